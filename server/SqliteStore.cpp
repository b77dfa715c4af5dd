/*
 * Keeps accounts, their files, the remembered copies of shared files and reset tokens in one
 * SQLite database. A call borrows a connection from a fixed pool, prepares statements from that
 * connection's cache and gives the connection back at the end; writes run in a transaction that
 * takes SQLite's write lock at its start. The constructor opens the pool and brings the schema up
 * to date before the store can be used. After a write to an account or its files has committed,
 * the account's change counter is raised, so that answers kept in memory are read anew.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace tovarin::server {
namespace {

// Versioned migrations: step i brings the schema from version i to i + 1.
// Stores made before the schema_version table existed carry their version in
// PRAGMA user_version (1).
const char* const kSchemaV1 = R"SQL(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  verifier TEXT NOT NULL,
  kind TEXT NOT NULL,
  mail TEXT NOT NULL,
  teacher INTEGER NOT NULL DEFAULT 0,
  welcome TEXT,
  created INTEGER NOT NULL,
  last_login INTEGER
);
CREATE TABLE IF NOT EXISTS files(
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  content BLOB NOT NULL,
  stamp REAL,
  uploaded INTEGER NOT NULL,
  sync_id TEXT,
  PRIMARY KEY(account_id, name)
);
CREATE TABLE IF NOT EXISTS links(
  teacher_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  student_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_student INTEGER NOT NULL,
  nonce TEXT NOT NULL,
  created INTEGER NOT NULL,
  PRIMARY KEY(teacher_id, student_id)
);
CREATE INDEX IF NOT EXISTS links_by_student ON links(student_id);
CREATE TABLE IF NOT EXISTS library(
  course_id TEXT PRIMARY KEY,
  ag_id TEXT NOT NULL,
  owner TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  content BLOB NOT NULL,
  generator BLOB NOT NULL,
  downloads INTEGER NOT NULL DEFAULT 0,
  published INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  deleted INTEGER
);
CREATE TABLE IF NOT EXISTS library_audit(
  id INTEGER PRIMARY KEY,
  course_id TEXT NOT NULL,
  action TEXT NOT NULL,
  owner TEXT NOT NULL,
  remote TEXT NOT NULL,
  time INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS public_calendars(
  user_id TEXT PRIMARY KEY,
  content BLOB NOT NULL,
  updated INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS crash_reports(
  id INTEGER PRIMARY KEY,
  text BLOB NOT NULL,
  received INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS meta(
  name TEXT PRIMARY KEY,
  value BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS resets(
  token_hash BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires INTEGER NOT NULL
);
)SQL";

// Copies of the course files a teacher and a student both write, as each
// had them: the bases of the merge of their writes.
const char* const kSchemaV2 = R"SQL(
CREATE TABLE IF NOT EXISTS file_copies(
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  seq INTEGER NOT NULL,
  content BLOB NOT NULL,
  stamp REAL,
  seen INTEGER NOT NULL,
  sent INTEGER NOT NULL,
  PRIMARY KEY(account_id, name, seq)
);
)SQL";

// Public calendars carry a stamp that every write changes (0: written before).
const char* const kSchemaV3 = R"SQL(
ALTER TABLE public_calendars ADD COLUMN stamp INTEGER NOT NULL DEFAULT 0;
)SQL";

// The place in this array is the version a step starts from, so new steps go at the end and the
// order of the others must stay. A store at version 1 runs kMigrations[1] and kMigrations[2] and
// ends at version 3, the length of the array.
const char* const kMigrations[] = {kSchemaV1, kSchemaV2, kSchemaV3};
constexpr int kSchemaVersion = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);

// The message is the one of the latest call on db, so this has to be called before anything else
// uses the connection.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  // SQLite's messages name statements and constraints, never bound values.
  throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// ---- Statement ----

Statement::~Statement() {
  // The sqlite3_stmt stays in the connection's cache and is only reset here. Without the reset a
  // half-read SELECT would keep its read transaction open, and without clearing the bindings the
  // next user would start with this one's values.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes during the call, so the caller may bind a
  // temporary. The length is passed because a string_view need not end in a zero byte.
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
  // A zero-length blob still has to be a blob, not NULL.
  static const char empty = 0;
  // An empty string_view may hold a null pointer, which SQLite binds as NULL whatever the length;
  // a NOT NULL content column would then refuse an empty file.
  const void* data = bytes.empty() ? &empty : bytes.data();
  if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_, "bind");
  return *this;
}

Statement& Statement::bindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

// True means a row is ready to read, false that the statement has finished. Everything else
// throws, a lock still held by another writer after the busy timeout included.
bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

// Columns count from 0, while bound parameters count from 1. A NULL reads as 0 here, so a caller
// that must tell the two apart asks columnIsNull first.
std::int64_t Statement::columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }
double Statement::columnDouble(int index) const { return sqlite3_column_double(stmt_, index); }
bool Statement::columnIsNull(int index) const {
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string Statement::columnText(int index) const {
  // The text is fetched before its size: sqlite3_column_text may convert the value, and
  // sqlite3_column_bytes then gives the length of the converted form. Using that length keeps zero
  // bytes inside the text.
  const auto* text = sqlite3_column_text(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

std::string Statement::columnBlob(int index) const {
  // SQLite gives a null pointer for a zero-length blob as well as for NULL; both become an empty
  // string.
  const void* data = sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string();
}

// ---- Connection ----

namespace {

// Read through a memory map rather than a pread per page: the pages of a
// file being served are shared with the system's cache instead of copied
// into each connection's own. Past this size the rest is read as before.
constexpr const char* kMapSize = "PRAGMA mmap_size=1073741824";

// SQLite's global memory statistics take one mutex on every allocation of
// every connection; the service never reads them.
void turnOffMemoryStatistics() {
  static std::once_flag once;
  // SQLite takes this setting only before it is initialized, which the first open does; that is
  // why the constructor of Connection calls this before opening. The flag makes it happen once per
  // process, whichever thread comes first.
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Connection::Connection(const std::string& path) {
  turnOffMemoryStatistics();
  // NOMUTEX leaves out SQLite's own lock around the connection, so one thread at a time may use
  // it. The pool sees to that by handing a connection to one borrower until it is released.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // The destructor does not run when the constructor throws, so both happen here, the message
    // first.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open the store " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 15000);
  exec("PRAGMA journal_mode=WAL");
  // FULL: a commit that was answered survives a power loss too.
  exec("PRAGMA synchronous=FULL");
  // SQLite leaves foreign keys off by default, for each connection anew. Without this the
  // REFERENCES and ON DELETE CASCADE clauses of the schema would have no effect.
  exec("PRAGMA foreign_keys=ON");
  exec(kMapSize);
}

Connection::~Connection() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Statement Connection::prepare(const char* sql) {
  // The cache gives out one sqlite3_stmt per SQL text, so a second Statement for the same text
  // must not be asked for while the first is in use: they would share rows and bindings. Entries
  // stay until the connection closes, so values belong in parameters, not in the text.
  for (auto& [key, stmt] : cache_) {
    if (key == sql) return Statement(db_, stmt);
  }
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement of sql is compiled here. Text with several statements, like a
  // migration, goes through exec.
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    fail(db_, "prepare");
  }
  cache_.emplace_back(sql, stmt);
  return Statement(db_, stmt);
}

void Connection::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw StoreError(std::string("store: ") + message);
  }
}

// Both this and changedRows speak of the latest write on the connection, so they are called before
// another write on it and while it is still borrowed.
std::int64_t lastInsertRowId(Connection& c) { return sqlite3_last_insert_rowid(c.handle()); }
int changedRows(Connection& c) { return sqlite3_changes(c.handle()); }

// ---- Store ----

SqliteStore::SqliteStore(const std::string& path, int connections)
    : changes_(ChangeCounters::open(path + "-changes")) {
  // With no counters there is nothing to show that a kept answer is out of date, so there is no
  // cache and each lookup reads the database.
  if (changes_) fileCache_ = std::make_unique<AccountFileCache>(*changes_);
  // An empty pool would leave every lease waiting forever, and the migration below needs a first
  // connection.
  if (connections < 1) connections = 1;
  for (int i = 0; i < connections; ++i) {
    all_.push_back(std::make_unique<Connection>(path));
    free_.push_back(all_.back().get());
  }
  Connection& c = *all_.front();
  // The write lock is taken before the version is read, so two processes starting on one file
  // migrate in turn and the second finds the work done. All steps share this transaction: when one
  // fails, the store is left at the version it had.
  c.exec("BEGIN IMMEDIATE");
  try {
    migrate(c);
    c.exec("COMMIT");
  } catch (...) {
    rollback(c);
    throw;
  }
}

void SqliteStore::migrate(Connection& c) {
  c.exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
  int version = 0;
  {
    Statement s = c.prepare("SELECT version FROM schema_version");
    if (s.step()) {
      version = static_cast<int>(s.columnInt(0));
    } else {
      // No row yet: either a new file, whose user_version is 0 and which then runs every step, or
      // an older store, whose version is carried over. The row is written now because the loop
      // below only updates it.
      Statement legacy = c.prepare("PRAGMA user_version");
      if (legacy.step()) version = static_cast<int>(legacy.columnInt(0));
      c.prepare("INSERT INTO schema_version(version) VALUES(?1)")
          .bind(1, static_cast<std::int64_t>(version))
          .run();
    }
  }
  // A newer server may have changed tables in ways this code does not know, so the store is
  // refused before anything is altered; the constructor rolls back and passes the error on.
  if (version > kSchemaVersion) {
    throw StoreError("the store has schema version " + std::to_string(version) +
                     ", newer than this server's " + std::to_string(kSchemaVersion));
  }
  for (; version < kSchemaVersion; ++version) {
    // Step and version number are written in the same transaction, so the number never claims a
    // step that was not applied.
    c.exec(kMigrations[version]);
    c.prepare("UPDATE schema_version SET version = ?1")
        .bind(1, static_cast<std::int64_t>(version + 1))
        .run();
  }
  c.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
}

int SqliteStore::schemaVersion() {
  Lease c = lease();
  Statement s = c->prepare("SELECT version FROM schema_version");
  return s.step() ? static_cast<int>(s.columnInt(0)) : 0;
}

SqliteStore::~SqliteStore() = default;

SqliteStore::Lease SqliteStore::lease() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !free_.empty(); });
  // The connection given back last is taken first, as its page cache is the likeliest to be warm.
  // A thread that holds a lease should not ask for another: once the pool is empty it could wait
  // for itself.
  Connection* c = free_.back();
  free_.pop_back();
  return Lease(*this, c);
}

void SqliteStore::release(Connection* c) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(c);
  }
  // Notified after the mutex is let go, so the woken thread does not run straight into it. One
  // connection came back, so one waiter is enough.
  available_.notify_one();
}

// IMMEDIATE takes the write lock at the start, where the busy timeout applies. A plain BEGIN that
// reads first and writes later can fail at once when another connection has written in between.
void SqliteStore::begin(Connection& c) { c.prepare("BEGIN IMMEDIATE").run(); }
void SqliteStore::commit(Connection& c) { c.prepare("COMMIT").run(); }
void SqliteStore::rollback(Connection& c) noexcept {
  // SQLite ends the transaction by itself after some errors, such as a full disk, and a ROLLBACK
  // would then be an error of its own. The result is dropped, since this runs while another
  // exception is on its way.
  if (!sqlite3_get_autocommit(c.handle()))
    sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

// Reads the account columns "id, name, verifier, kind, mail, teacher,
// welcome, last_login", which a statement selects first in this order.
AccountRow accountFrom(Statement& s) {
  AccountRow row;
  row.id = s.columnInt(0);
  row.name = s.columnText(1);
  row.verifier = s.columnText(2);
  row.kind = s.columnText(3);
  row.mail = s.columnText(4);
  row.teacher = s.columnInt(5) != 0;
  if (!s.columnIsNull(6)) row.welcome = s.columnText(6);
  // An account that has never signed in has NULL here, which reads as 0.
  row.lastLogin = s.columnInt(7);
  return row;
}

}  // namespace

std::optional<AccountRow> SqliteStore::findAccount(std::string_view canonicalName) {
  // The lease is declared before the statement and so is destroyed after it: the statement is
  // reset while the connection is still this thread's. The other methods keep the same order.
  Lease c = lease();
  Statement s = c->prepare(
      "SELECT id, name, verifier, kind, mail, teacher, welcome, last_login FROM accounts WHERE "
      "name = ?1");
  s.bind(1, canonicalName);
  if (!s.step()) return std::nullopt;
  return accountFrom(s);
}

void SqliteStore::changed(std::int64_t accountId) {
  // Call this after the commit. Raised earlier, it could let a reader fetch the old row and keep
  // it as the current one.
  if (changes_) changes_->raise(accountId);
}

// One statement, so one read transaction and one lease; answered from
// memory while the account has not changed (any process's write counts).
// A file left out is not read from the database at all.
std::shared_ptr<const Store::AccountAndFile> SqliteStore::findAccountAndFile(
    std::string_view canonicalName, std::string_view fileName, std::size_t largestFile) {
  if (!fileCache_) return readAccountAndFile(canonicalName, fileName, largestFile);
  return fileCache_->get(canonicalName, fileName,
                         [&] { return readAccountAndFile(canonicalName, fileName, largestFile); });
}

std::shared_ptr<const Store::AccountAndFile> SqliteStore::readAccountAndFile(
    std::string_view canonicalName, std::string_view fileName, std::size_t largestFile) {
  Lease c = lease();
  // A blob's length is read without its pages; the content only when it fits.
  Statement s = c->prepare(
      "SELECT accounts.id, accounts.name, verifier, kind, mail, teacher, welcome, last_login"
      ", files.account_id, CASE WHEN length(files.content) <= ?3 THEN files.content END"
      ", files.stamp FROM accounts "
      "LEFT JOIN files ON files.account_id = accounts.id AND files.name = ?2 "
      "WHERE accounts.name = ?1");
  // The limit is cut to the largest signed value before the cast. A caller passing the greatest
  // size_t would otherwise bind -1, and no file would be short enough.
  const auto limit = static_cast<std::int64_t>(
      std::min<std::size_t>(largestFile, std::numeric_limits<std::int64_t>::max()));
  s.bind(1, canonicalName).bind(2, fileName).bind(3, limit);
  // Null means there is no such account. An account without the file still gives a row, through
  // the LEFT JOIN, and a result whose file is unset.
  if (!s.step()) return nullptr;
  auto found = std::make_shared<AccountAndFile>(AccountAndFile{accountFrom(s), std::nullopt});
  // Column 8 is NULL only when no file joined. Content itself is never NULL, so a NULL in column 9
  // beside a set column 8 means the CASE held it back: with a limit of 100, a file of 150 bytes is
  // reported as left out.
  if (!s.columnIsNull(8) && s.columnIsNull(9)) {
    found->fileLeftOut = true;
  } else if (!s.columnIsNull(8)) {
    StoredFile file;
    file.content = s.columnBlob(9);
    if (!s.columnIsNull(10)) file.stamp = s.columnDouble(10);
    found->file = std::move(file);
  }
  return found;
}

bool insertAccountRow(Connection& c, const NewAccount& account, std::int64_t now) {
  {
    // The check and the insert are two statements, so the caller must hold a write transaction;
    // otherwise another writer could take the name in between, and the UNIQUE constraint would
    // turn a plain false into a StoreError.
    Statement exists = c.prepare("SELECT 1 FROM accounts WHERE name = ?1");
    exists.bind(1, account.name);
    if (exists.step()) return false;
  }
  Statement s = c.prepare(
      "INSERT INTO accounts(name, verifier, kind, mail, welcome, created) VALUES(?1, ?2, ?3, ?4, "
      "?5, ?6)");
  s.bind(1, account.name).bind(2, account.verifier).bind(3, account.kind).bind(4, account.mail);
  if (account.welcome) {
    s.bind(5, *account.welcome);
  } else {
    s.bindNull(5);
  }
  s.bind(6, now).run();
  return true;
}

bool SqliteStore::createAccount(const NewAccount& account, std::int64_t now) {
  return transaction([&](Connection& c) { return insertAccountRow(c, account, now); });
}

void SqliteStore::setVerifier(std::int64_t accountId, std::string_view verifier) {
  transaction([&](Connection& c) {
    c.prepare("UPDATE accounts SET verifier = ?2 WHERE id = ?1")
        .bind(1, accountId)
        .bind(2, verifier)
        .run();
  });
  changed(accountId);
}

void SqliteStore::setTeacher(std::int64_t accountId, bool teacher) {
  transaction([&](Connection& c) {
    c.prepare("UPDATE accounts SET teacher = ?2 WHERE id = ?1")
        .bind(1, accountId)
        .bind(2, static_cast<std::int64_t>(teacher ? 1 : 0))
        .run();
  });
  changed(accountId);
}

void SqliteStore::recordLogin(std::int64_t accountId, std::int64_t now) {
  // With last_login at 10000, a sign-in at 13600 writes nothing (10000 < 10000 fails) and one at
  // 13601 does.
  const bool recorded = transaction([&](Connection& c) {
    // At most one write an hour per account, so sign-ins stay cheap.
    c.prepare(
         "UPDATE accounts SET last_login = ?2 WHERE id = ?1 AND (last_login IS NULL OR last_login "
         "< ?2 - 3600)")
        .bind(1, accountId)
        .bind(2, now)
        .run();
    return changedRows(c) > 0;
  });
  // Raised only for a real write, so most sign-ins leave the kept answer for the account usable.
  if (recorded) changed(accountId);
}

PutResult SqliteStore::putFile(std::int64_t accountId, std::string_view name,
                               std::string_view content, std::optional<double> stamp,
                               std::string_view syncId, std::int64_t now) {
  const PutResult result = transaction([&](Connection& c) {
    // An upload loses only to a strictly greater stamp: against a stored 12, a 10 is kept out and
    // another 12 replaces the file. When either side has no stamp the upload is stored.
    if (stamp) {
      Statement old = c.prepare("SELECT stamp FROM files WHERE account_id = ?1 AND name = ?2");
      old.bind(1, accountId).bind(2, name);
      if (old.step() && !old.columnIsNull(0) && old.columnDouble(0) > *stamp)
        return PutResult::KeptNewer;
    }
    // Every column but the key is replaced, so an upload without a stamp or sync id also clears
    // the old one.
    Statement put = c.prepare(
        "INSERT INTO files(account_id, name, content, stamp, uploaded, sync_id) VALUES(?1, ?2, ?3, "
        "?4, ?5, ?6) "
        "ON CONFLICT(account_id, name) DO UPDATE SET content = excluded.content, stamp = "
        "excluded.stamp, "
        "uploaded = excluded.uploaded, sync_id = excluded.sync_id");
    put.bind(1, accountId).bind(2, name).bindBlob(3, content);
    if (stamp) {
      put.bind(4, *stamp);
    } else {
      put.bindNull(4);
    }
    put.bind(5, now);
    if (syncId.empty()) {
      put.bindNull(6);
    } else {
      put.bind(6, syncId);
    }
    put.run();
    // Storing this file ends the welcome text given at account creation. Both writes share the
    // transaction, so neither is seen without the other.
    if (name == "account.info") {
      c.prepare("UPDATE accounts SET welcome = NULL WHERE id = ?1 AND welcome IS NOT NULL")
          .bind(1, accountId)
          .run();
    }
    return PutResult::Stored;
  });
  if (result == PutResult::Stored) changed(accountId);
  return result;
}

std::optional<StoredFile> SqliteStore::getFile(std::int64_t accountId, std::string_view name) {
  Lease c = lease();
  Statement s = c->prepare("SELECT content, stamp FROM files WHERE account_id = ?1 AND name = ?2");
  s.bind(1, accountId).bind(2, name);
  if (!s.step()) return std::nullopt;
  StoredFile file;
  file.content = s.columnBlob(0);
  if (!s.columnIsNull(1)) file.stamp = s.columnDouble(1);
  return file;
}

std::vector<std::string> SqliteStore::listFiles(std::int64_t accountId) {
  Lease c = lease();
  Statement s = c->prepare("SELECT name FROM files WHERE account_id = ?1 ORDER BY name");
  s.bind(1, accountId);
  std::vector<std::string> names;
  while (s.step()) names.push_back(s.columnText(0));
  return names;
}

void SqliteStore::removeFile(std::int64_t accountId, std::string_view name) {
  transaction([&](Connection& c) {
    c.prepare("DELETE FROM files WHERE account_id = ?1 AND name = ?2")
        .bind(1, accountId)
        .bind(2, name)
        .run();
    // The remembered copies go with the file. Left behind, they could serve as merge bases for a
    // later, unrelated file of the same name.
    c.prepare("DELETE FROM file_copies WHERE account_id = ?1 AND name = ?2")
        .bind(1, accountId)
        .bind(2, name)
        .run();
  });
  changed(accountId);
}

namespace {

// The order by seq matters: rememberCopies takes the last entry's seq as the greatest, and
// copiesToForget walks from the newest back.
std::vector<FileCopy> readCopies(Connection& c, std::int64_t accountId, std::string_view name) {
  Statement s = c.prepare(
      "SELECT seq, content, stamp, seen, sent FROM file_copies WHERE account_id = ?1 AND name = ?2 "
      "ORDER BY seq");
  s.bind(1, accountId).bind(2, name);
  std::vector<FileCopy> copies;
  while (s.step()) {
    FileCopy copy;
    copy.seq = s.columnInt(0);
    copy.content = s.columnBlob(1);
    if (!s.columnIsNull(2)) copy.stamp = s.columnDouble(2);
    copy.seen = static_cast<int>(s.columnInt(3));
    copy.sent = static_cast<int>(s.columnInt(4));
    copies.push_back(std::move(copy));
  }
  return copies;
}

void insertCopy(Connection& c, std::int64_t accountId, std::string_view name,
                const FileCopy& copy) {
  Statement s = c.prepare(
      "INSERT INTO file_copies(account_id, name, seq, content, stamp, seen, sent) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  s.bind(1, accountId).bind(2, name).bind(3, copy.seq).bindBlob(4, copy.content);
  if (copy.stamp) {
    s.bind(5, *copy.stamp);
  } else {
    s.bindNull(5);
  }
  s.bind(6, static_cast<std::int64_t>(copy.seen)).bind(7, static_cast<std::int64_t>(copy.sent));
  s.run();
}

void deleteCopy(Connection& c, std::int64_t accountId, std::string_view name, std::int64_t seq) {
  c.prepare("DELETE FROM file_copies WHERE account_id = ?1 AND name = ?2 AND seq = ?3")
      .bind(1, accountId)
      .bind(2, name)
      .bind(3, seq)
      .run();
}

void rememberCopies(Connection& c, std::int64_t accountId, std::string_view name,
                    std::vector<FileCopy> copies, const std::vector<FileCopy>& added) {
  // The namespace's function decides which rows go and which come; this one supplies the SQL. The
  // copies must be the table's present rows, read or checked in the same transaction, since new
  // numbers follow from them. With rows 3, 4 and 5, adding the text of row 3 deletes that row and
  // inserts it as 6 with the sides of both joined.
  tovarin::server::rememberCopies(
      std::move(copies), added, [&](std::int64_t seq) { deleteCopy(c, accountId, name, seq); },
      [&](const FileCopy& copy) { insertCopy(c, accountId, name, copy); });
}

// What a decision about a shared file is made from.
struct SharedFileState {
  std::optional<StoredFile> current;
  std::vector<FileCopy> copies;
};

SharedFileState readSharedFile(Connection& c, std::int64_t accountId, std::string_view name) {
  SharedFileState state;
  Statement s = c.prepare("SELECT content, stamp FROM files WHERE account_id = ?1 AND name = ?2");
  s.bind(1, accountId).bind(2, name);
  if (s.step()) {
    StoredFile file;
    file.content = s.columnBlob(0);
    if (!s.columnIsNull(1)) file.stamp = s.columnDouble(1);
    state.current = std::move(file);
  }
  state.copies = readCopies(c, accountId, name);
  return state;
}

// Whether the file and its remembered copies are still what `state` holds. A
// remembered copy is never changed in place (one seen again is stored anew
// under a greater seq), so its seq and sides stand for it.
bool stillAsRead(Connection& c, std::int64_t accountId, std::string_view name,
                 const SharedFileState& state) {
  {
    // SQLite compares the content itself, so a large file is not copied out again. It is bound as
    // a blob because a blob never equals a text value in SQLite, even with the same bytes.
    Statement s =
        c.prepare("SELECT content = ?3, stamp FROM files WHERE account_id = ?1 AND name = ?2");
    s.bind(1, accountId).bind(2, name).bindBlob(3, state.current ? state.current->content : "");
    if (!s.step()) {
      if (state.current) return false;
    } else {
      if (!state.current || s.columnInt(0) != 1) return false;
      const std::optional<double> stamp =
          s.columnIsNull(1) ? std::nullopt : std::optional<double>(s.columnDouble(1));
      if (stamp != state.current->stamp) return false;
    }
  }
  Statement s = c.prepare(
      "SELECT seq, seen, sent FROM file_copies WHERE account_id = ?1 AND name = ?2 ORDER BY seq");
  s.bind(1, accountId).bind(2, name);
  // Both lists are in seq order and are walked together. If 4 and 5 were read, a table with 4, 5
  // and 6 fails at the third row, and one with only 4 fails at the final count.
  std::size_t i = 0;
  for (; s.step(); ++i) {
    if (i == state.copies.size()) return false;
    const FileCopy& copy = state.copies[i];
    if (s.columnInt(0) != copy.seq || s.columnInt(1) != copy.seen || s.columnInt(2) != copy.sent)
      return false;
  }
  return i == state.copies.size();
}

// Stores what the decision says; true when the file itself was written.
bool writeSharedPut(Connection& c, std::int64_t accountId, std::string_view name,
                    std::string_view syncId, std::int64_t now, std::vector<FileCopy> copies,
                    const SharedPut& put) {
  // A decision may leave the file alone and still have copies to remember, for instance an older
  // upload of what is stored already. The result is then false and no counter needs raising.
  if (put.content) {
    Statement s = c.prepare(
        "INSERT INTO files(account_id, name, content, stamp, uploaded, sync_id) VALUES(?1, ?2, "
        "?3, ?4, ?5, ?6) "
        "ON CONFLICT(account_id, name) DO UPDATE SET content = excluded.content, stamp = "
        "excluded.stamp, uploaded = excluded.uploaded, sync_id = excluded.sync_id");
    s.bind(1, accountId).bind(2, name).bindBlob(3, *put.content);
    if (put.stamp) {
      s.bind(4, *put.stamp);
    } else {
      s.bindNull(4);
    }
    s.bind(5, now);
    if (syncId.empty()) {
      s.bindNull(6);
    } else {
      s.bind(6, syncId);
    }
    s.run();
  }
  rememberCopies(c, accountId, name, std::move(copies), put.remember);
  return put.content.has_value();
}

}  // namespace

// Every writer of the store takes turns under one write lock, and deciding
// (a merge of a large course file) can take a second or more: it is done
// from a read of the file, outside the lock, and stored under it only when
// the file and its copies are still as read; else it is decided again. Only
// a file written meanwhile every time is decided under the lock, where
// nothing else can change it.
PutResult SqliteStore::putSharedFile(std::int64_t accountId, std::string_view name,
                                     std::string_view syncId, std::int64_t now,
                                     const SharedPutDecision& decide) {
  // The decision may be made several times for one upload, so decide must depend on its arguments
  // alone and leave no effects behind.
  for (int attempt = 0; attempt < kDecisionsOutsideTheLock; ++attempt) {
    SharedFileState state;
    {
      // One read transaction, so that the file and its copies agree.
      Lease c = lease();
      // A plain BEGIN takes no write lock; its first SELECT fixes the snapshot both reads see. The
      // lease ends with this block, so no connection is held during the decision.
      c->prepare("BEGIN").run();
      try {
        state = readSharedFile(*c, accountId, name);
        c->prepare("COMMIT").run();
      } catch (...) {
        rollback(*c);
        throw;
      }
    }
    const SharedPut put = decide(state.current, state.copies);
    // Nothing to write: the answer stands as of the read.
    if (!put.content && put.remember.empty()) return put.result;
    bool written = false, stored = false;
    transaction([&](Connection& c) {
      // Returning here writes nothing and leaves written false, so the next round reads the file
      // afresh.
      if (!stillAsRead(c, accountId, name, state)) return;
      written = true;
      stored = writeSharedPut(c, accountId, name, syncId, now, std::move(state.copies), put);
    });
    if (stored) changed(accountId);
    if (written) return put.result;
  }
  bool stored = false;
  // Reading, deciding and writing share one write transaction here, so no check is needed and this
  // attempt is the last.
  const PutResult result = transaction([&](Connection& c) {
    SharedFileState state = readSharedFile(c, accountId, name);
    const SharedPut put = decide(state.current, state.copies);
    stored = writeSharedPut(c, accountId, name, syncId, now, std::move(state.copies), put);
    return put.result;
  });
  if (stored) changed(accountId);
  return result;
}

void SqliteStore::noteCopyHad(std::int64_t accountId, std::string_view name, int side,
                              std::string_view content, std::optional<double> stamp) {
  {
    // Most GETs hand out a copy the side already had: one read, no write.
    Lease c = lease();
    // A copy that only the other side has had does not count: its seen bits lack this side, and
    // the write below adds it.
    Statement s = c->prepare(
        "SELECT seen FROM file_copies WHERE account_id = ?1 AND name = ?2 AND content = ?3 "
        "ORDER BY seq DESC LIMIT 1");
    s.bind(1, accountId).bind(2, name).bindBlob(3, content);
    if (s.step() && (s.columnInt(0) & side) != 0) return;
  }
  // Another call may have noted the same copy since the read. That does no harm: the copies are
  // read again here, and an equal text replaces its row instead of adding a second.
  transaction([&](Connection& c) {
    FileCopy copy;
    copy.content = std::string(content);
    copy.stamp = stamp;
    copy.seen = side;
    rememberCopies(c, accountId, name, readCopies(c, accountId, name), {copy});
  });
}

std::vector<FileCopy> SqliteStore::fileCopies(std::int64_t accountId, std::string_view name) {
  Lease c = lease();
  return readCopies(*c, accountId, name);
}

void SqliteStore::addResetToken(std::int64_t accountId, std::string_view tokenHash,
                                std::int64_t expires) {
  transaction([&](Connection& c) {
    // Old rows are cleared by the new token's expiry: if that is 1000000, rows that expired before
    // 395200 go. These are all past their time as long as tokens live no longer than seven days.
    c.prepare("DELETE FROM resets WHERE expires < ?1").bind(1, expires - 7 * 86400).run();
    c.prepare("INSERT INTO resets(token_hash, account_id, expires) VALUES(?1, ?2, ?3)")
        .bindBlob(1, tokenHash)
        .bind(2, accountId)
        .bind(3, expires)
        .run();
  });
}

std::optional<std::int64_t> SqliteStore::takeResetToken(std::string_view tokenHash,
                                                        std::int64_t now) {
  return transaction([&](Connection& c) -> std::optional<std::int64_t> {
    // Looking up and deleting happen under one write lock, so of two requests with the same token
    // only one gets the account.
    std::optional<std::int64_t> account;
    {
      Statement s = c.prepare("SELECT account_id, expires FROM resets WHERE token_hash = ?1");
      s.bindBlob(1, tokenHash);
      // A token is still good in the very second it expires.
      if (s.step() && s.columnInt(1) >= now) account = s.columnInt(0);
    }
    if (account) {
      // Using one token ends all others of the account, so an earlier one cannot be used
      // afterwards. In the other branch an expired row is removed, and an unknown hash matches
      // nothing.
      c.prepare("DELETE FROM resets WHERE account_id = ?1").bind(1, *account).run();
    } else {
      c.prepare("DELETE FROM resets WHERE token_hash = ?1").bindBlob(1, tokenHash).run();
    }
    return account;
  });
}

}  // namespace tovarin::server
