// The service's embedded SQLite store (WAL mode): accounts and their verifiers,
// account files as blobs with stamps, links, the library and public calendars.
#pragma once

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

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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

struct AccountRow {
  std::int64_t id = 0;
  std::string name;
  std::string verifier;
  std::string kind;  // "self" or "student"
  std::string mail;  // where mail for the account goes
  bool teacher = false;
  std::optional<std::string> welcome;  // set while the first-login wizard is pending
  std::int64_t lastLogin = 0;
};

struct NewAccount {
  std::string name;
  std::string verifier;
  std::string kind = "self";
  std::string mail;
  std::optional<std::string> welcome;
};

struct StoredFile {
  std::string content;
  std::optional<double> stamp;
};

enum class PutResult { Stored, KeptNewer };

class Store {
 public:
  // Opens (creating when needed) <dataDir>/tovarin.sqlite with a pool of connections.
  Store(const std::string& path, int connections);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Accounts.
  std::optional<AccountRow> findAccount(std::string_view canonicalName);
  // False when the name is already taken.
  bool createAccount(const NewAccount& account, std::int64_t now);
  void setVerifier(std::int64_t accountId, std::string_view verifier);
  void setTeacher(std::int64_t accountId, bool teacher);
  void recordLogin(std::int64_t accountId, std::int64_t now);

  // Files of an account. putFile keeps the stored copy when both carry stamps
  // and the stored one is greater; storing "account.info" ends a pending
  // first-login wizard.
  PutResult putFile(std::int64_t accountId, std::string_view name, std::string_view content,
                    std::optional<double> stamp, std::string_view syncId, std::int64_t now);
  std::optional<StoredFile> getFile(std::int64_t accountId, std::string_view name);
  std::vector<std::string> listFiles(std::int64_t accountId);
  void removeFile(std::int64_t accountId, std::string_view name);

  // Password-reset tokens, kept only as hashes.
  void addResetToken(std::int64_t accountId, std::string_view tokenHash, std::int64_t expires);
  // Consumes a valid token (and every other token of its account); the account id or nothing.
  std::optional<std::int64_t> takeResetToken(std::string_view tokenHash, std::int64_t now);

  // Teachers and their students. A link made by create_student marks the
  // student as the teacher's own; each link has a random nonce from which the
  // per-link credential is derived.
  struct StudentLink {
    std::int64_t teacherId = 0;
    std::int64_t studentId = 0;
    std::string studentName;
    bool createdStudent = false;
    std::string nonce;
  };
  // Creates the student account and its link in one transaction; false when the name is taken.
  bool createStudent(const NewAccount& student, std::int64_t teacherId, std::string_view nonce, std::int64_t now);
  std::vector<StudentLink> linksOfTeacher(std::int64_t teacherId);
  std::vector<StudentLink> linksOfStudent(std::int64_t studentId);
  void unlink(std::int64_t teacherId, std::int64_t studentId);
  void deleteAccount(std::int64_t accountId);

  // The published-course library. Ids are bound to their first publisher;
  // deletion only marks the entry, and every change leaves an audit record.
  struct Course {
    std::string courseId, agId, owner, name, description, content, generator;
    std::int64_t downloads = 0;
    bool deleted = false;
  };
  enum class PublishResult { Added, Updated, Denied };
  PublishResult publishCourse(const Course& course, const std::string& remote, std::int64_t now);
  std::optional<Course> findCourse(std::string_view courseId);  // deleted ones too
  std::vector<Course> listCourses();                             // without content, not deleted
  bool incrementDownloads(std::string_view courseId);
  bool deleteCourse(std::string_view courseId, const std::string& remote, std::int64_t now);
  bool restoreCourse(std::string_view courseId, std::int64_t now);

  // Public calendars and crash reports.
  void putPublicCalendar(std::string_view userId, std::string_view content, std::int64_t now);
  std::optional<std::string> getPublicCalendar(std::string_view userId);
  // Stores a report, then drops those older than `oldest` and all but the newest `keep`.
  void addCrashReport(std::string_view text, std::int64_t now, std::int64_t oldest, std::int64_t keep);
  std::int64_t crashReportCount();

  // A random secret kept in the store, made on first use (link credentials).
  std::string secret(std::string_view name, std::size_t bytes);

  // Runs fn(connection) with a pooled connection inside one IMMEDIATE
  // transaction; rolls back when fn throws.
  template <typename Fn>
  auto transaction(Fn&& fn);

  class Lease;
  Lease lease();

 private:
  void begin(Connection& c);
  void commit(Connection& c);
  void rollback(Connection& c) noexcept;
  void release(Connection* c);

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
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
int changedRows(Connection& c);

class Store::Lease {
 public:
  Lease(Store& store, Connection* c) : store_(&store), c_(c) {}
  Lease(Lease&& other) noexcept : store_(other.store_), c_(other.c_) { other.c_ = nullptr; }
  Lease(const Lease&) = delete;
  ~Lease() {
    if (c_) store_->release(c_);
  }
  Connection& operator*() const { return *c_; }
  Connection* operator->() const { return c_; }

 private:
  Store* store_;
  Connection* c_;
};

template <typename Fn>
auto Store::transaction(Fn&& fn) {
  Lease c = lease();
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
