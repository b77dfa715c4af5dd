/*
 * Copies a SQLite store into an empty PostgreSQL database, driven by a list that pairs each
 * table's SELECT with its INSERT and its counting queries. Control runs one way: both schemas are
 * prepared, the target is checked for rows, each row read from SQLite is bound and inserted at
 * once, the id sequences are moved, and the transaction is committed. The totals taken from the
 * SQLite snapshot during the copy are then compared with fresh counts from PostgreSQL. A
 * StoreError thrown before the commit leaves none of the copied rows behind.
 */
#include "server/StoreCopy.h"

#include "server/PgStore.h"
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace tovarin::server {
namespace {

// How a column travels: SQLite's value, bound with its PostgreSQL type.
enum class Kind { Int, Real, Bytes };

// One table: the same columns read from SQLite and written to PostgreSQL
// (SQLite's 0/1 integers become booleans in the INSERT itself).
struct TableSpec {
  const char* name;
  const char* select;
  const char* insert;
  // Position ties the three together: entry 0 describes the SELECT's first column and is bound as
  // $1, so the SELECT, this list and the INSERT must change together. In files, content is third:
  // Bytes here, $3::bytea in the INSERT.
  std::vector<Kind> columns;
  const char* sqliteCount;
  const char* pgCount;
  // The cast to BLOB makes LENGTH count bytes, as OCTET_LENGTH does on the other side; on text it
  // would count characters, so a UTF-8 "é" would weigh 1 here and 2 there. This query and pgBytes
  // must both be set or both be null, or a table with contents would be reported as different.
  const char* sqliteBytes;  // null: no contents to weigh
  const char* pgBytes;
};

// Parents before children: links, files and resets refer to accounts.
const std::vector<TableSpec>& tables() {
  using K = Kind;
  // Built on the first call and the same vector afterwards, so an index into it also fits the list
  // of results that the copy fills in this order.
  static const std::vector<TableSpec> specs = {
      {"accounts",
       "SELECT id, name, verifier, kind, mail, teacher, welcome, created, last_login FROM accounts",
       "INSERT INTO accounts(id, name, verifier, kind, mail, teacher, welcome, created, "
       "last_login) VALUES($1::bigint, $2::bytea, $3::bytea, $4::bytea, $5::bytea, "
       "$6::bigint <> 0, $7::bytea, $8::bigint, $9::bigint)",
       {K::Int, K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Int, K::Bytes, K::Int, K::Int},
       "SELECT COUNT(*) FROM accounts",
       "SELECT COUNT(*) FROM accounts",
       nullptr,
       nullptr},
      {"files",
       "SELECT account_id, name, content, stamp, uploaded, sync_id FROM files",
       "INSERT INTO files(account_id, name, content, stamp, uploaded, sync_id) "
       "VALUES($1::bigint, $2::bytea, $3::bytea, $4::float8, $5::bigint, $6::bytea)",
       {K::Int, K::Bytes, K::Bytes, K::Real, K::Int, K::Bytes},
       "SELECT COUNT(*) FROM files",
       "SELECT COUNT(*) FROM files",
       "SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB))), 0) FROM files",
       "SELECT COALESCE(SUM(OCTET_LENGTH(content)), 0)::bigint FROM files"},
      {"file_copies",
       "SELECT account_id, name, seq, content, stamp, seen, sent FROM file_copies",
       "INSERT INTO file_copies(account_id, name, seq, content, stamp, seen, sent) "
       "VALUES($1::bigint, $2::bytea, $3::bigint, $4::bytea, $5::float8, $6::bigint, $7::bigint)",
       {K::Int, K::Bytes, K::Int, K::Bytes, K::Real, K::Int, K::Int},
       "SELECT COUNT(*) FROM file_copies",
       "SELECT COUNT(*) FROM file_copies",
       "SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB))), 0) FROM file_copies",
       "SELECT COALESCE(SUM(OCTET_LENGTH(content)), 0)::bigint FROM file_copies"},
      {"links",
       "SELECT teacher_id, student_id, created_student, nonce, created FROM links",
       "INSERT INTO links(teacher_id, student_id, created_student, nonce, created) "
       "VALUES($1::bigint, $2::bigint, $3::bigint <> 0, $4::bytea, $5::bigint)",
       {K::Int, K::Int, K::Int, K::Bytes, K::Int},
       "SELECT COUNT(*) FROM links",
       "SELECT COUNT(*) FROM links",
       nullptr,
       nullptr},
      {"library",
       "SELECT course_id, ag_id, owner, name, description, content, generator, downloads, "
       "published, updated, deleted FROM library",
       "INSERT INTO library(course_id, ag_id, owner, name, description, content, generator, "
       "downloads, published, updated, deleted) VALUES($1::bytea, $2::bytea, $3::bytea, "
       "$4::bytea, $5::bytea, $6::bytea, $7::bytea, $8::bigint, $9::bigint, $10::bigint, "
       "$11::bigint)",
       {K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Int, K::Int,
        K::Int, K::Int},
       "SELECT COUNT(*) FROM library",
       "SELECT COUNT(*) FROM library",
       "SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB)) + LENGTH(CAST(generator AS BLOB))), 0) "
       "FROM library",
       "SELECT COALESCE(SUM(OCTET_LENGTH(content) + OCTET_LENGTH(generator)), 0)::bigint "
       "FROM library"},
      {"library_audit",
       "SELECT id, course_id, action, owner, remote, time FROM library_audit",
       "INSERT INTO library_audit(id, course_id, action, owner, remote, time) "
       "VALUES($1::bigint, $2::bytea, $3::bytea, $4::bytea, $5::bytea, $6::bigint)",
       {K::Int, K::Bytes, K::Bytes, K::Bytes, K::Bytes, K::Int},
       "SELECT COUNT(*) FROM library_audit",
       "SELECT COUNT(*) FROM library_audit",
       nullptr,
       nullptr},
      {"public_calendars",
       "SELECT user_id, content, updated, stamp FROM public_calendars",
       "INSERT INTO public_calendars(user_id, content, updated, stamp) "
       "VALUES($1::bytea, $2::bytea, $3::bigint, $4::bigint)",
       {K::Bytes, K::Bytes, K::Int, K::Int},
       "SELECT COUNT(*) FROM public_calendars",
       "SELECT COUNT(*) FROM public_calendars",
       "SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB))), 0) FROM public_calendars",
       "SELECT COALESCE(SUM(OCTET_LENGTH(content)), 0)::bigint FROM public_calendars"},
      {"crash_reports",
       "SELECT id, text, received FROM crash_reports",
       "INSERT INTO crash_reports(id, text, received) VALUES($1::bigint, $2::bytea, $3::bigint)",
       {K::Int, K::Bytes, K::Int},
       "SELECT COUNT(*) FROM crash_reports",
       "SELECT COUNT(*) FROM crash_reports",
       nullptr,
       nullptr},
      {"meta",
       "SELECT name, value FROM meta",
       "INSERT INTO meta(name, value) VALUES($1::bytea, $2::bytea)",
       {K::Bytes, K::Bytes},
       "SELECT COUNT(*) FROM meta",
       "SELECT COUNT(*) FROM meta",
       nullptr,
       nullptr},
      {"resets",
       "SELECT token_hash, account_id, expires FROM resets",
       "INSERT INTO resets(token_hash, account_id, expires) "
       "VALUES($1::bytea, $2::bigint, $3::bigint)",
       {K::Bytes, K::Int, K::Int},
       "SELECT COUNT(*) FROM resets",
       "SELECT COUNT(*) FROM resets",
       nullptr,
       nullptr},
  };
  return specs;
}

// The id sequences continue after the copied ids.
constexpr const char* kSequenceSteps[] = {
    "SELECT setval(pg_get_serial_sequence('accounts', 'id'), "
    "(SELECT COALESCE(MAX(id), 0) + 1 FROM accounts), false)",
    "SELECT setval(pg_get_serial_sequence('library_audit', 'id'), "
    "(SELECT COALESCE(MAX(id), 0) + 1 FROM library_audit), false)",
    "SELECT setval(pg_get_serial_sequence('crash_reports', 'id'), "
    "(SELECT COALESCE(MAX(id), 0) + 1 FROM crash_reports), false)",
};

// A read-only SQLite connection holding one read transaction.
class SqliteReader {
 public:
  explicit SqliteReader(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      fail("cannot open " + path);
    }
    // Waits up to ten seconds for a lock held by a writer; after that SQLite reports busy, which
    // ends in a StoreError.
    sqlite3_busy_timeout(db_, 10000);
    // A plain BEGIN is deferred: the snapshot is fixed by the first SELECT that follows, and the
    // later reads, the counts included, see that same state.
    exec("BEGIN");
  }
  ~SqliteReader() {
    // Nothing was written, so the rollback merely ends the read transaction.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  // The object owns its handle, and a copy would close it a second time.
  SqliteReader(const SqliteReader&) = delete;
  SqliteReader& operator=(const SqliteReader&) = delete;

  // Calls `row(stmt)` for each row of `sql`.
  template <typename Row>
  void each(const char* sql, Row&& row) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK) fail("cannot read");
    // Finalizes the statement on every way out, also when `row` throws because an INSERT failed.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(raw)) == SQLITE_ROW) row(raw);
    // The loop stops on errors as well as at the end. Without this check a read cut short, by a
    // busy or damaged file for example, would pass for a complete table.
    if (status != SQLITE_DONE) fail("cannot read");
  }

  // For queries that give a single number; a query without rows gives 0.
  std::int64_t number(const char* sql) {
    std::int64_t value = 0;
    each(sql, [&](sqlite3_stmt* stmt) { value = sqlite3_column_int64(stmt, 0); });
    return value;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot read");
  }
  [[noreturn]] void fail(const std::string& what) {
    // A failed open normally still leaves a handle to read the message from; it is null when
    // SQLite could not allocate one.
    throw StoreError(what + " (SQLite: " + (db_ ? sqlite3_errmsg(db_) : "out of memory") + ")");
  }

  sqlite3* db_ = nullptr;
};

// Binds the current row's columns in order. The result is used before the next step, as SQLite's
// blob pointers do not outlive it.
PgParams paramsOf(sqlite3_stmt* stmt, const std::vector<Kind>& columns) {
  PgParams params;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    // Asked before a value is read: SQLite's readers turn NULL into 0 or an empty value, so a file
    // without a stamp would arrive with stamp 0. The type is also no longer reliable once a read
    // has converted the value.
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
      params.null();
      continue;
    }
    switch (columns[static_cast<std::size_t>(i)]) {
      case Kind::Int:
        params.int64(sqlite3_column_int64(stmt, i));
        break;
      case Kind::Real:
        params.real(sqlite3_column_double(stmt, i));
        break;
      case Kind::Bytes: {
        const void* data = sqlite3_column_blob(stmt, i);
        // Taken after the blob call, so that it is the size of that representation. The explicit
        // length keeps zero bytes inside the data, and for an empty value SQLite may return a null
        // pointer, which is valid in a view of length 0.
        const int size = sqlite3_column_bytes(stmt, i);
        params.bytes(
            std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)));
        break;
      }
    }
  }
  return params;
}

std::int64_t pgNumber(PgConnection& c, const char* sql) {
  PgResult r = c.run(sql);
  // No row and a NULL both count as 0.
  return r.rows() > 0 && !r.isNull(0, 0) ? r.int64(0, 0) : 0;
}

}  // namespace

std::vector<CopiedTable> copySqliteToPostgres(const std::string& sqlitePath,
                                              const std::string& conninfo,
                                              const std::string& password) {
  // Tested before the stores are opened, since opening one creates a missing schema: a mistyped
  // path must end in an error, not in the copy of an empty store.
  if (!std::filesystem::is_regular_file(sqlitePath)) {
    throw StoreError("no SQLite store at " + sqlitePath);
  }
  // Both schemas brought to this build's version first.
  SqliteStore(sqlitePath, 1).schemaVersion();
  // Both stores are temporaries, gone at the end of their statements, before the copy opens its
  // own connections.
  PgStore(conninfo, password, 1).schemaVersion();

  PgConnection target(conninfo, password);
  target.command("BEGIN");
  std::string held;
  for (const TableSpec& table : tables()) {
    const std::int64_t rows = pgNumber(target, table.pgCount);
    // Collects all the tables that hold rows, so one error names them together, such as "3
    // accounts, 5 files".
    if (rows > 0) held += (held.empty() ? "" : ", ") + std::to_string(rows) + " " + table.name;
  }
  if (!held.empty()) {
    throw StoreError("the PostgreSQL database already holds data (" + held +
                     "): copy into a new, empty database");
  }

  SqliteReader source(sqlitePath);
  std::vector<CopiedTable> copied;
  for (const TableSpec& table : tables()) {
    source.each(table.select, [&](sqlite3_stmt* stmt) {
      // One INSERT per row as it is read, so no table is gathered in memory.
      target.run(table.insert, paramsOf(stmt, table.columns));
    });
    CopiedTable entry;
    entry.name = table.name;
    // Counted by a query in the same snapshot, not in the loop above, so that the final check does
    // not rest on the loop being right. Rows a service adds meanwhile are in neither.
    entry.rows = source.number(table.sqliteCount);
    if (table.sqliteBytes) entry.bytes = source.number(table.sqliteBytes);
    copied.push_back(std::move(entry));
  }
  // With false as its last argument, setval makes the next id the given value itself: after a
  // highest id of 41 the next is 42, and in an empty table it is 1. Without this step new rows
  // would be given ids that the copied ones already hold.
  for (const char* step : kSequenceSteps) target.run(step);
  target.command("COMMIT");

  // Counted again on the committed side.
  std::string differences;
  for (std::size_t i = 0; i < tables().size(); ++i) {
    const TableSpec& table = tables()[i];
    const std::int64_t rows = pgNumber(target, table.pgCount);
    // Stays 0 for tables without contents, matching the default of CopiedTable::bytes.
    const std::int64_t bytes = table.pgBytes ? pgNumber(target, table.pgBytes) : 0;
    // These counts run after the transaction has ended, so a service already writing to the new
    // database could make them differ.
    if (rows != copied[i].rows || bytes != copied[i].bytes) {
      differences += std::string(differences.empty() ? "" : "; ") + table.name + ": SQLite " +
                     std::to_string(copied[i].rows) + " rows (" + std::to_string(copied[i].bytes) +
                     " bytes), PostgreSQL " + std::to_string(rows) + " rows (" +
                     std::to_string(bytes) + " bytes)";
    }
  }
  // The commit stands when this is thrown: the copied rows remain, and while they do, another run
  // into that database is refused.
  if (!differences.empty()) throw StoreError("the copy differs from the store: " + differences);
  return copied;
}

}  // namespace tovarin::server
