// The PostgreSQL store (through libpq) for several server processes sharing
// one database: every operation is one atomic statement or one transaction.
#pragma once

#include "server/Store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tovarin::server {

// Parameters of one statement. Every value goes in binary form with an
// explicit type in the SQL ($1::bytea, $2::bigint, $3::float8), so no value is
// ever parsed as SQL or as text in the database's encoding.
class PgParams {
 public:
  PgParams& bytes(std::string_view value);
  PgParams& int64(std::int64_t value);
  PgParams& real(double value);
  PgParams& null();

  int size() const { return static_cast<int>(values_.size()); }
  std::vector<const char*> pointers() const;
  const std::vector<int>& lengths() const { return lengths_; }
  const std::vector<int>& formats() const { return formats_; }

 private:
  std::vector<std::string> values_;
  std::vector<bool> null_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

// A result in binary form; bigint, integer, boolean, float8 and bytea columns.
class PgResult {
 public:
  explicit PgResult(pg_result* result) : result_(result) {}
  PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  ~PgResult();

  int rows() const;
  // The bytes of its values, counted up to `limit` (past it, `limit`).
  std::size_t bytes(std::size_t limit) const;
  bool isNull(int row, int column) const;
  std::int64_t int64(int row, int column) const;
  double real(int row, int column) const;
  std::string bytes(int row, int column) const;
  // Rows an INSERT, UPDATE or DELETE changed.
  std::int64_t affected() const;

 private:
  pg_result* result_;
};

// One connection; statements are prepared on first use and kept.
class PgConnection {
 public:
  PgConnection(const std::string& conninfo, const std::string& password);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs `sql` (a string literal: its address keys the statement cache) as a
  // prepared statement.
  PgResult run(const char* sql, const PgParams& params = {});
  // A statement without parameters through the extended protocol (schema steps).
  void command(const char* sql);
  bool broken() const;
  // Whether the connection still stands, read without waiting: an idle
  // connection learns that the server closed it only when it reads.
  bool alive();
  // Whether a statement sent or received a large value: libpq grows its
  // buffers to hold a whole message and never shrinks them, so such a
  // connection keeps that memory for as long as it lives.
  bool swollen() const { return swollen_; }

 private:
  PgResult check(pg_result* result, const char* what);

  pg_conn* conn_ = nullptr;
  std::vector<std::pair<const char*, std::string>> prepared_;
  bool swollen_ = false;
};

class PgStore final : public Store, private RateCounter {
 public:
  // `conninfo` is a libpq connection string; `password`, when not empty,
  // overrides any password it holds. Connections open as needed, at most `connections`.
  PgStore(std::string conninfo, std::string password, int connections);
  ~PgStore() override;
  PgStore(const PgStore&) = delete;
  PgStore& operator=(const PgStore&) = delete;

  TOVARIN_STORE_OVERRIDES
  RateCounter* sharedCounters() override { return this; }

 private:
  class Lease;
  Lease lease();
  void release(PgConnection* c);
  template <typename Fn>
  auto transaction(Fn&& fn);
  void migrate(PgConnection& c);

  // Rate limits counted in the database, windows by the database's clock.
  int current(const std::string& key, std::chrono::seconds window) override;
  bool add(const std::string& key, std::chrono::seconds window, int limit) override;
  void clear(const std::string& key) override;
  bool eitherAtLimit(const std::string& first, int firstLimit, const std::string& second,
                     int secondLimit, std::chrono::seconds window) override;
  // Reservations, in the table rate_reservations under this process's owner
  // id, counted for everyone only while the process lives.
  bool reserve(const std::string& key, std::chrono::seconds window, int limit) override;
  void unreserve(const std::string& key) override;
  void settle(const std::string& key, std::chrono::seconds window) override;
  // This process's owner id, held live: a connection of its own holds the
  // id's session lock for as long as the process runs (reopened, with the
  // same id when it is still free, when the connection was lost). Opened at
  // the first reservation, so the operator's commands never take one.
  std::int64_t lifeline();

  // Large files read for replies, found again while some reply holds them,
  // by account name and file name, with the version of the row they were
  // read from (its xmin: every write of a row makes a new version with the
  // id of its transaction, so an equal xmin is the same content; a copy lives
  // only while replies send it, far too short for the ids to wrap around).
  // A read that finds the same version answers with that copy, so the
  // replies of one large file share it and it is read once.
  struct HeldFile {
    std::string version;
    std::weak_ptr<const AccountAndFile> found;
  };
  static constexpr std::size_t kHeldFileBytes = 64 * 1024;  // smaller files are read every time
  static constexpr std::size_t kFirstSweep = 1024;
  std::mutex heldMutex_;
  std::unordered_map<std::string, HeldFile> heldFiles_;
  std::size_t nextSweep_ = kFirstSweep;

  std::string conninfo_;
  std::string password_;
  int capacity_;
  std::mutex mutex_;
  std::condition_variable available_;
  int open_ = 0;
  std::vector<std::unique_ptr<PgConnection>> free_;
  std::atomic<unsigned> adds_{0};
  std::atomic<unsigned> reservations_{0};
  std::mutex lifelineMutex_;
  std::unique_ptr<PgConnection> lifeline_;
  std::int64_t owner_ = 0;
};

}  // namespace tovarin::server
