// The embedded SQLite store (WAL mode), the default: one file in the data
// directory, with a pool of connections and a cache of prepared statements.
#pragma once

#include "server/AccountFileCache.h"
#include "server/ChangeCounters.h"
#include "server/Store.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tovarin::server {

// One open connection with its cache of prepared statements.
class Connection;

// A prepared statement borrowed from a connection's cache; reset on destruction.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bindBlob(int index, std::string_view bytes);
  Statement& bindNull(int index);

  // Advances; true while a row is available.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::int64_t columnInt(int index) const;
  double columnDouble(int index) const;
  bool columnIsNull(int index) const;
  std::string columnText(int index) const;
  std::string columnBlob(int index) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class SqliteStore final : public Store {
 public:
  // Opens (creating when needed) the database file with a pool of connections.
  SqliteStore(const std::string& path, int connections);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // putSharedFile decides from a read, outside the write lock, this many
  // times at most while the file keeps changing meanwhile; then once under it.
  static constexpr int kDecisionsOutsideTheLock = 3;

  bool readsAreLocal() const override { return true; }
  TOVARIN_STORE_OVERRIDES

  // Runs fn(connection) with a pooled connection inside one IMMEDIATE
  // transaction; rolls back when fn throws.
  template <typename Fn>
  auto transaction(Fn&& fn);

  class Lease;
  Lease lease();

 private:
  void migrate(Connection& c);
  void begin(Connection& c);
  void commit(Connection& c);
  void rollback(Connection& c) noexcept;
  void release(Connection* c);
  std::shared_ptr<const AccountAndFile> readAccountAndFile(std::string_view canonicalName,
                                                           std::string_view fileName,
                                                           std::size_t largestFile);
  // Called once a change to an account's row or files is committed.
  void changed(std::int64_t accountId);

  std::mutex mutex_;
  std::mutex writeMutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
  // Both null when the counters file cannot be had: every GET then reads.
  std::unique_ptr<ChangeCounters> changes_;
  std::unique_ptr<AccountFileCache> fileCache_;
};

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Statement prepare(const char* sql);
  void exec(const char* sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

// The row id of the last insert, and the rows the last statement changed.
std::int64_t lastInsertRowId(Connection& c);
// Inserts an account row unless the name is taken; false when it is.
bool insertAccountRow(Connection& c, const NewAccount& account, std::int64_t now);
int changedRows(Connection& c);

class SqliteStore::Lease {
 public:
  Lease(SqliteStore& store, Connection* c) : store_(&store), c_(c) {}
  Lease(Lease&& other) noexcept : store_(other.store_), c_(other.c_) { other.c_ = nullptr; }
  Lease(const Lease&) = delete;
  ~Lease() {
    if (c_) store_->release(c_);
  }
  Connection& operator*() const { return *c_; }
  Connection* operator->() const { return c_; }

 private:
  SqliteStore* store_;
  Connection* c_;
};

template <typename Fn>
auto SqliteStore::transaction(Fn&& fn) {
  Lease c = lease();
  // Writers of this process queue here and are woken in turn; left to
  // SQLite's busy handler they would poll with sleeps of up to 100 ms, which
  // under load caps writes at a few dozen a second. Other processes on the
  // same file still meet the busy timeout.
  std::lock_guard writer(writeMutex_);
  begin(*c);
  try {
    if constexpr (std::is_void_v<decltype(fn(*c))>) {
      fn(*c);
      commit(*c);
    } else {
      auto result = fn(*c);
      commit(*c);
      return result;
    }
  } catch (...) {
    rollback(*c);
    throw;
  }
}

}  // namespace tovarin::server
