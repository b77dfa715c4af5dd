/*
 * Keeps the server's accounts, files, links, course library, calendars, crash reports, secrets and
 * rate limits in PostgreSQL through libpq. Store methods lease a connection from a bounded pool,
 * bind their values in binary with PgParams, run statements that each connection prepares once,
 * and decode the rows through PgResult. Work that must succeed or fail as a whole runs in
 * transaction(), which commits on return and rolls back on an exception. The constructor brings
 * the schema up to date before any other method can run. What must hold between server processes
 * is left to the database, through row locks, ON CONFLICT clauses and advisory locks; the mutexes
 * here guard only state inside one process.
 */
#include "server/PgStore.h"

#include "server/Protocol.h"

#include <libpq-fe.h>
#include <sodium.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tovarin::server {
namespace {

// Versioned migrations: step i brings the schema from version i to i + 1.
// Every text column is bytea: values are stored byte for byte, whatever the
// database's encoding, as in the SQLite store.
const std::vector<std::vector<const char*>>& migrations() {
  // The position in this list is the version kept in schema_version, so new steps go at the end: a
  // change to an old step would not reach a database that has already passed it. With the five
  // steps here, a database at version 3 runs the fourth and fifth and ends at 5.
  static const std::vector<std::vector<const char*>> steps = {
      {
          "CREATE TABLE accounts(id BIGSERIAL PRIMARY KEY, name BYTEA NOT NULL UNIQUE, verifier "
          "BYTEA NOT NULL, "
          "kind BYTEA NOT NULL, mail BYTEA NOT NULL, teacher BOOLEAN NOT NULL DEFAULT FALSE, "
          "welcome BYTEA, "
          "created BIGINT NOT NULL, last_login BIGINT)",
          "CREATE TABLE files(account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE "
          "CASCADE, "
          "name BYTEA NOT NULL, content BYTEA NOT NULL, stamp DOUBLE PRECISION, uploaded BIGINT "
          "NOT NULL, "
          "sync_id BYTEA, PRIMARY KEY(account_id, name))",
          "CREATE TABLE links(teacher_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE "
          "CASCADE, "
          "student_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, created_student "
          "BOOLEAN NOT NULL, "
          "nonce BYTEA NOT NULL, created BIGINT NOT NULL, PRIMARY KEY(teacher_id, student_id))",
          "CREATE INDEX links_by_student ON links(student_id)",
          "CREATE TABLE library(course_id BYTEA PRIMARY KEY, ag_id BYTEA NOT NULL, owner BYTEA NOT "
          "NULL, "
          "name BYTEA NOT NULL, description BYTEA NOT NULL, content BYTEA NOT NULL, generator "
          "BYTEA NOT NULL, "
          "downloads BIGINT NOT NULL DEFAULT 0, published BIGINT NOT NULL, updated BIGINT NOT "
          "NULL, deleted BIGINT)",
          "CREATE TABLE library_audit(id BIGSERIAL PRIMARY KEY, course_id BYTEA NOT NULL, action "
          "BYTEA NOT NULL, "
          "owner BYTEA NOT NULL, remote BYTEA NOT NULL, time BIGINT NOT NULL)",
          "CREATE TABLE public_calendars(user_id BYTEA PRIMARY KEY, content BYTEA NOT NULL, "
          "updated BIGINT NOT NULL)",
          "CREATE TABLE crash_reports(id BIGSERIAL PRIMARY KEY, text BYTEA NOT NULL, received "
          "BIGINT NOT NULL)",
          "CREATE TABLE meta(name BYTEA PRIMARY KEY, value BYTEA NOT NULL)",
          "CREATE TABLE resets(token_hash BYTEA PRIMARY KEY, "
          "account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, expires BIGINT "
          "NOT NULL)",
          "CREATE INDEX resets_by_account ON resets(account_id)",
      },
      {
          // Rate limits shared by every process on the database.
          "CREATE TABLE rate_limits(key BYTEA PRIMARY KEY, count INTEGER NOT NULL, window_start "
          "TIMESTAMPTZ NOT NULL)",
          "CREATE INDEX rate_limits_by_start ON rate_limits(window_start)",
      },
      {
          // Copies of the course files a teacher and a student both write,
          // as each had them: the bases of the merge of their writes.
          "CREATE TABLE file_copies(account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE "
          "CASCADE, name BYTEA NOT NULL, seq BIGINT NOT NULL, content BYTEA NOT NULL, stamp DOUBLE "
          "PRECISION, seen INTEGER NOT NULL, sent INTEGER NOT NULL, PRIMARY KEY(account_id, name, "
          "seq))",
      },
      {
          // Public calendars carry a stamp that every write changes (0: written before).
          "ALTER TABLE public_calendars ADD COLUMN stamp BIGINT NOT NULL DEFAULT 0",
      },
      {
          // Checks in flight, reserved against a rate limit by the server
          // process `owner`: they count only while that process holds its
          // lock (see PgStore::lifeline).
          "CREATE TABLE rate_reservations(key BYTEA NOT NULL, owner BIGINT NOT NULL, count INTEGER "
          "NOT NULL, PRIMARY KEY(key, owner))",
      },
  };
  return steps;
}

// Any number; taken for the length of the migration transaction so that
// processes starting together migrate one after the other.
constexpr std::int64_t kMigrationLock = 0x746f766172696eLL;

// Binary results arrive with the most significant byte first, so each byte pushes the earlier ones
// up by eight bits: 00 00 01 02 gives 258. The cast to unsigned char keeps a byte of 0x80 or more
// from being sign-extended over the bits already read. The length must not exceed 8, or the first
// bytes are shifted out.
std::uint64_t readBigEndian(const char* data, int length) {
  std::uint64_t value = 0;
  for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

// Fills the bytes from the last to the first, so 258 becomes six zero bytes, then 01 and 02.
// PostgreSQL's binary bigint and float8 both use this byte order.
std::string bigEndian(std::uint64_t value) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
  return out;
}

}  // namespace

// ---- PgParams ----

PgParams& PgParams::bytes(std::string_view value) {
  // The four lists grow together: entry i of each describes parameter $i+1, so a method that adds
  // to one must add to all. Format 1 means binary, where the value is taken by its length and may
  // contain zero bytes.
  values_.emplace_back(value);
  null_.push_back(false);
  lengths_.push_back(static_cast<int>(value.size()));
  formats_.push_back(1);
  return *this;
}

// Sent as the eight bytes of a bigint, so the statement has to read it as $n::bigint, even where
// the column is an INTEGER; the server then converts it.
PgParams& PgParams::int64(std::int64_t value) {
  values_.push_back(bigEndian(static_cast<std::uint64_t>(value)));
  null_.push_back(false);
  lengths_.push_back(8);
  formats_.push_back(1);
  return *this;
}

// Carries the bits of the double unchanged, so a stamp read back compares equal to the one stored.
// The statement has to read it as float8.
PgParams& PgParams::real(double value) {
  values_.push_back(bigEndian(std::bit_cast<std::uint64_t>(value)));
  null_.push_back(false);
  lengths_.push_back(8);
  formats_.push_back(1);
  return *this;
}

// The empty entry only keeps the lists aligned. pointers() turns it into a null pointer, which is
// how libpq tells NULL from an empty value of length 0.
PgParams& PgParams::null() {
  values_.emplace_back();
  null_.push_back(true);
  lengths_.push_back(0);
  formats_.push_back(1);
  return *this;
}

// The pointers lead into values_, so they hold only while this object lives and no parameter is
// added to it.
std::vector<const char*> PgParams::pointers() const {
  std::vector<const char*> out;
  for (std::size_t i = 0; i < values_.size(); ++i)
    out.push_back(null_[i] ? nullptr : values_[i].data());
  return out;
}

// ---- PgResult ----

PgResult::~PgResult() {
  // The pointer is null when libpq could not make a result at all and check() wrapped what it got.
  if (result_) PQclear(result_);
}

int PgResult::rows() const { return PQntuples(result_); }

// Adds up the lengths of the values, stops after the row that reaches the limit, and caps the sum
// there. With a limit of 100 and rows of 60 bytes it reads two rows and returns 100, so a result
// of many rows need not be counted to its end.
std::size_t PgResult::bytes(std::size_t limit) const {
  std::size_t total = 0;
  const int columns = PQnfields(result_);
  for (int row = 0; row < PQntuples(result_) && total < limit; ++row) {
    for (int column = 0; column < columns; ++column) {
      total += static_cast<std::size_t>(PQgetlength(result_, row, column));
    }
  }
  return std::min(total, limit);
}
bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

// Goes by the width of the value, so one reader serves BOOLEAN (1 byte, read as 0 or 1), INTEGER
// (4) and BIGINT (8). NULL reads as 0, so a caller that must tell the two apart asks isNull()
// first.
std::int64_t PgResult::int64(int row, int column) const {
  if (isNull(row, column)) return 0;
  const int length = PQgetlength(result_, row, column);
  const char* data = PQgetvalue(result_, row, column);
  switch (length) {
    case 1:
      return data[0] != 0;
    case 4:
      // The step through int32_t keeps the sign when the value is widened: ff ff ff ff becomes -1,
      // where the unsigned number would be 4294967295.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(readBigEndian(data, 4)));
    case 8:
      return static_cast<std::int64_t>(readBigEndian(data, 8));
    default:
      throw StoreError("store: unexpected integer column");
  }
}

// A NULL has length 0 and so throws here. Callers test isNull() first and leave their optional
// stamp unset.
double PgResult::real(int row, int column) const {
  if (PQgetlength(result_, row, column) != 8) throw StoreError("store: unexpected real column");
  return std::bit_cast<double>(readBigEndian(PQgetvalue(result_, row, column), 8));
}

// Copies by length rather than up to a zero byte, so binary content comes back whole. NULL gives
// an empty string; where the difference matters, callers test isNull() first.
std::string PgResult::bytes(int row, int column) const {
  return std::string(PQgetvalue(result_, row, column),
                     static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

// libpq hands the count over as text, empty for commands that have no count, which then reads as
// 0.
std::int64_t PgResult::affected() const {
  const char* text = PQcmdTuples(result_);
  return text && *text ? std::stoll(text) : 0;
}

// ---- PgConnection ----

PgConnection::PgConnection(const std::string& conninfo, const std::string& password) {
  // The connection string is expanded as "dbname"; a password given apart
  // comes after it and so takes precedence.
  const char* keys[] = {"dbname", "fallback_application_name",
                        password.empty() ? nullptr : "password", nullptr};
  // Runs parallel to keys, and libpq stops at the first null key. With an empty password the third
  // key is already null, so a password in conninfo or from libpq's own defaults stays in force.
  const char* values[] = {conninfo.c_str(), "tovarin-server",
                          password.empty() ? nullptr : password.c_str(), nullptr};
  // Blocks until the connection is up or has failed. A failed attempt still returns an object,
  // null only when memory ran out, and its message has to be copied before PQfinish frees it.
  conn_ = PQconnectdbParams(keys, values, 1);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    // libpq's message names the host and user, never the password.
    std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
    // libpq ends its messages with a newline, which does not belong in the text of an exception.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    // A constructor that throws gets no destructor call, so the failed connection is freed here.
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    throw StoreError("cannot connect to the PostgreSQL store: " + message);
  }
  // Quiets notices such as the one CREATE TABLE IF NOT EXISTS gives for a table that is there. The
  // setting belongs to the session, so each new connection makes it again.
  command("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

// Looks only at the state libpq last noted, without asking the server. A connection that was
// dropped while idle can therefore still look good until it is next used.
bool PgConnection::broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

// PQconsumeInput takes in whatever has arrived without waiting for more, which lets a closed
// socket show although no query is running. It has to come before broken(), whose answer it brings
// up to date.
bool PgConnection::alive() { return conn_ && PQconsumeInput(conn_) != 0 && !broken(); }

// Wraps the result before looking at it, so it is freed on the throwing path too. A null result
// counts as a fatal error, and only the two success states, with and without rows, get through.
PgResult PgConnection::check(pg_result* result, const char* what) {
  PgResult owned(result);
  const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return owned;
  // The primary message names statements and constraints; the detail, which
  // can quote stored values, is left out.
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  // An error raised by libpq itself, such as a lost connection, has no primary message from the
  // server; the connection's own text stands in for it.
  std::string message = primary ? primary : PQerrorMessage(conn_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw StoreError(std::string(what) + ": " + message);
}

// A connection that moved a value past this is closed rather than kept in
// the pool (see PgConnection::swollen).
constexpr std::size_t kSwollenBytes = std::size_t(1) << 20;

// Prepares a statement the first time this connection is given it and afterwards executes it by
// name. Prepared statements belong to the session, so each connection keeps its own list. Results
// are asked for in binary (the final 1), which is the form PgResult decodes.
PgResult PgConnection::run(const char* sql, const PgParams& params) {
  const std::string* name = nullptr;
  // The text is found again by its address, so callers pass literals or strings that live as long
  // as the program. A text built anew for each call would be prepared again and again, or be taken
  // for another one that once stood at the same address.
  for (const auto& [key, prepared] : prepared_) {
    if (key == sql) {
      name = &prepared;
      break;
    }
  }
  if (!name) {
    // Entries are only appended, so the size gives a name not yet used in this session: tovarin_0,
    // tovarin_1 and so on. The entry is added after the server has accepted the statement, so a
    // failed prepare leaves nothing behind and is tried again.
    std::string fresh = "tovarin_" + std::to_string(prepared_.size());
    check(PQprepare(conn_, fresh.c_str(), sql, 0, nullptr), "prepare");
    prepared_.emplace_back(sql, std::move(fresh));
    name = &prepared_.back().second;
  }
  const auto pointers = params.pointers();
  // Done before the query, so a connection that fails while sending a large value is marked as
  // well. Parameters are judged one at a time: one of exactly 1048576 bytes does not mark the
  // connection, one byte more does.
  for (const int length : params.lengths()) {
    if (static_cast<std::size_t>(length) > kSwollenBytes) swollen_ = true;
  }
  PgResult result = check(PQexecPrepared(conn_, name->c_str(), params.size(), pointers.data(),
                                         params.lengths().data(), params.formats().data(), 1),
                          "query");
  // bytes() never returns more than its limit, so reaching the limit is the only possible test.
  // Here the values of the whole result count together.
  if (result.bytes(kSwollenBytes) >= kSwollenBytes) swollen_ = true;
  return result;
}

// For statements without parameters that are not worth preparing, such as migration steps.
// PQexecParams accepts one statement per call, so a step with several is a list.
void PgConnection::command(const char* sql) {
  check(PQexecParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 1), "command");
}

// ---- the pool ----

class PgStore::Lease {
 public:
  // Holds one pooled connection for a scope and hands it back in the destructor, also when an
  // exception passes through. The store has to outlive the lease.
  Lease(PgStore& store, std::unique_ptr<PgConnection> c) : store_(&store), c_(std::move(c)) {}
  // Moving empties c_, so the destructor of the moved-from lease returns nothing and the
  // connection goes back once.
  Lease(Lease&&) noexcept = default;
  ~Lease() {
    if (c_) store_->release(c_.release());
  }
  PgConnection& operator*() const { return *c_; }
  PgConnection* operator->() const { return c_.get(); }

 private:
  PgStore* store_;
  std::unique_ptr<PgConnection> c_;
};

// Waits, with no time limit, until a connection is free or fewer than capacity_ are open. A method
// that leases while it still holds a lease can wait for itself forever, as it surely would with a
// capacity of 1. That is why helpers take a PgConnection& and a first lease is closed before
// transaction() is called.
PgStore::Lease PgStore::lease() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !free_.empty() || open_ < capacity_; });
  if (!free_.empty()) {
    // The connection returned last is lent out first, so under light load the same few stay in
    // use, with their statements already prepared.
    auto c = std::move(free_.back());
    free_.pop_back();
    return Lease(*this, std::move(c));
  }
  // The place is counted before the lock is dropped, so concurrent callers cannot open more than
  // capacity_. Connecting can take long and runs unlocked, so others can still lease and release
  // meanwhile.
  ++open_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<PgConnection>(conninfo_, password_));
  } catch (...) {
    // Gives the place back and wakes one waiter, which may then try to connect itself. Without
    // this, each failed attempt would shrink the pool for good.
    lock.lock();
    --open_;
    available_.notify_one();
    throw;
  }
}

// Takes over the pointer that Lease let go of. It is owned outside the locked block, so a dropped
// connection is closed after the mutex is free again.
void PgStore::release(PgConnection* raw) {
  std::unique_ptr<PgConnection> c(raw);
  {
    std::lock_guard lock(mutex_);
    if (c->broken() || c->swollen()) {
      // A lost connection is dropped, as is one whose buffers grew to a
      // large file's size; the next lease opens a fresh one.
      --open_;
    } else {
      free_.push_back(std::move(c));
    }
  }
  // Either branch lets one waiter go on, with the returned connection or with the place that was
  // freed.
  available_.notify_one();
}

// Runs fn between BEGIN and COMMIT on one leased connection and returns what fn returns. Any
// normal return commits, also one that says no: publishCourse returns Denied and its audit entry
// stays. To undo its work, fn has to throw.
template <typename Fn>
auto PgStore::transaction(Fn&& fn) {
  Lease c = lease();
  c->run("BEGIN");
  try {
    if constexpr (std::is_void_v<decltype(fn(*c))>) {
      fn(*c);
      c->run("COMMIT");
    } else {
      // The result is kept until COMMIT has succeeded, so a caller is never told of success for
      // work that was not committed.
      auto result = fn(*c);
      c->run("COMMIT");
      return result;
    }
  } catch (...) {
    // An error from ROLLBACK must not replace the one that caused it, so it is swallowed. On a
    // lost connection there is nothing to send: the server rolls back when the session ends.
    try {
      if (!c->broken()) c->run("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

// A capacity below 1 is raised to 1, as lease() would otherwise wait forever. The first lease
// connects at once, so a wrong address or password shows here as a StoreError and not at the first
// request.
PgStore::PgStore(std::string conninfo, std::string password, int connections)
    : conninfo_(std::move(conninfo)),
      password_(std::move(password)),
      capacity_(connections < 1 ? 1 : connections) {
  // The pending migrations commit together or not at all. PostgreSQL rolls back CREATE and ALTER
  // TABLE like any other change, so a failure halfway leaves the schema as it was.
  Lease c = lease();
  c->run("BEGIN");
  try {
    migrate(*c);
    c->run("COMMIT");
  } catch (...) {
    try {
      if (!c->broken()) c->run("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

PgStore::~PgStore() = default;

// Has to run inside a transaction, as the advisory lock is held until its end. A second process
// waits on the first line, then reads the version the first one committed and finds nothing left
// to do.
void PgStore::migrate(PgConnection& c) {
  c.run("SELECT pg_advisory_xact_lock($1::bigint)", PgParams().int64(kMigrationLock));
  // Comes after the lock, because IF NOT EXISTS alone does not stop two sessions that create the
  // table at the same moment from failing on each other.
  c.command("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
  int version = 0;
  {
    PgResult r = c.run("SELECT version FROM schema_version");
    if (r.rows() > 0) {
      version = static_cast<int>(r.int64(0, 0));
    } else {
      // A database without this row is new and starts at 0, so the loop below runs every step. The
      // UPDATE there needs the row to exist.
      c.run("INSERT INTO schema_version(version) VALUES(0)");
    }
  }
  const int latest = static_cast<int>(migrations().size());
  // Refuses to start on a schema this build does not know, before anything in it is changed.
  if (version > latest) {
    throw StoreError("the store has schema version " + std::to_string(version) +
                     ", newer than this server's " + std::to_string(latest));
  }
  // Coming from version 3 with five steps, the loop runs the entries at index 3 and 4 and records
  // 4, then 5. At the latest version it does nothing.
  for (; version < latest; ++version) {
    for (const char* step : migrations()[static_cast<std::size_t>(version)]) c.command(step);
    c.run("UPDATE schema_version SET version = $1::bigint", PgParams().int64(version + 1));
  }
}

int PgStore::schemaVersion() {
  Lease c = lease();
  PgResult r = c->run("SELECT version FROM schema_version");
  return r.rows() > 0 ? static_cast<int>(r.int64(0, 0)) : 0;
}

// ---- accounts and files ----

namespace {

// The account columns "id, name, verifier, kind, mail, teacher, welcome,
// last_login", which a statement selects first in this order.
AccountRow accountFrom(const PgResult& r) {
  // Reads row 0 without a check, so callers return early when rows() is 0. Further columns may
  // follow the eight read here, as in findAccountAndFile.
  AccountRow row;
  row.id = r.int64(0, 0);
  row.name = r.bytes(0, 1);
  row.verifier = r.bytes(0, 2);
  row.kind = r.bytes(0, 3);
  row.mail = r.bytes(0, 4);
  row.teacher = r.int64(0, 5) != 0;
  // Left unset for NULL, so having no welcome text differs from having an empty one.
  if (!r.isNull(0, 6)) row.welcome = r.bytes(0, 6);
  // An account that has not signed in yet holds NULL here, which int64() turns into 0.
  row.lastLogin = r.int64(0, 7);
  return row;
}

}  // namespace

// BYTEA compares byte by byte, with no folding of case, so the name has to come in the same
// canonical form in which it was stored.
std::optional<AccountRow> PgStore::findAccount(std::string_view canonicalName) {
  Lease c = lease();
  PgResult r = c->run(
      "SELECT id, name, verifier, kind, mail, teacher, welcome, last_login FROM accounts WHERE "
      "name = $1::bytea",
      PgParams().bytes(canonicalName));
  if (r.rows() == 0) return std::nullopt;
  return accountFrom(r);
}

namespace {

// Fills $1 to $6 of kInsertAccount in their order. createAccount and createStudent share the pair,
// so a change to one has to be matched in the other.
PgParams accountParams(const NewAccount& account, std::int64_t now) {
  PgParams p;
  p.bytes(account.name).bytes(account.verifier).bytes(account.kind).bytes(account.mail);
  if (account.welcome) {
    p.bytes(*account.welcome);
  } else {
    p.null();
  }
  p.int64(now);
  return p;
}

// A name already taken yields no row instead of an error, and callers read that from rows(). The
// returned id is what createStudent needs for the link.
constexpr const char* kInsertAccount =
    "INSERT INTO accounts(name, verifier, kind, mail, welcome, created) "
    "VALUES($1::bytea, $2::bytea, $3::bytea, $4::bytea, $5::bytea, $6::bigint) "
    "ON CONFLICT(name) DO NOTHING RETURNING id";

}  // namespace

// The UNIQUE constraint on the name decides, so when two processes create the same name at once,
// just one of them gets true.
bool PgStore::createAccount(const NewAccount& account, std::int64_t now) {
  Lease c = lease();
  return c->run(kInsertAccount, accountParams(account, now)).rows() > 0;
}

void PgStore::setVerifier(std::int64_t accountId, std::string_view verifier) {
  Lease c = lease();
  c->run("UPDATE accounts SET verifier = $2::bytea WHERE id = $1::bigint",
         PgParams().int64(accountId).bytes(verifier));
}

// The flag travels as a bigint of 1 or 0, which the statement turns into a boolean.
void PgStore::setTeacher(std::int64_t accountId, bool teacher) {
  Lease c = lease();
  c->run("UPDATE accounts SET teacher = ($2::bigint <> 0) WHERE id = $1::bigint",
         PgParams().int64(accountId).int64(teacher ? 1 : 0));
}

// With a stored login of 10000, a call at 13600 writes nothing, as 10000 < 10000 is false, and one
// at 13601 does. The stored time can therefore lag behind the latest sign-in by up to an hour.
void PgStore::recordLogin(std::int64_t accountId, std::int64_t now) {
  Lease c = lease();
  // At most one write an hour per account, so sign-ins stay cheap.
  c->run(
      "UPDATE accounts SET last_login = $2::bigint WHERE id = $1::bigint "
      "AND (last_login IS NULL OR last_login < $2::bigint - 3600)",
      PgParams().int64(accountId).int64(now));
}

// Stores an upload unless the stored row has a newer stamp. With 5 stored and 4 sent, the WHERE is
// false, no row comes back and the answer is KeptNewer. Equal stamps overwrite, and so does an
// upload when either side has no stamp.
PutResult PgStore::putFile(std::int64_t accountId, std::string_view name, std::string_view content,
                           std::optional<double> stamp, std::string_view syncId, std::int64_t now) {
  return transaction([&](PgConnection& c) {
    PgParams p;
    p.int64(accountId).bytes(name).bytes(content);
    if (stamp) {
      p.real(*stamp);
    } else {
      p.null();
    }
    p.int64(now);
    if (syncId.empty()) {
      p.null();
    } else {
      p.bytes(syncId);
    }
    // One statement decides and writes under the row's lock, so uploads of the
    // same file from several processes keep the newest stamp in any order.
    PgResult r = c.run(
        "INSERT INTO files AS f(account_id, name, content, stamp, uploaded, sync_id) "
        "VALUES($1::bigint, $2::bytea, $3::bytea, $4::float8, $5::bigint, $6::bytea) "
        "ON CONFLICT(account_id, name) DO UPDATE SET content = excluded.content, stamp = "
        "excluded.stamp, "
        "uploaded = excluded.uploaded, sync_id = excluded.sync_id "
        "WHERE f.stamp IS NULL OR excluded.stamp IS NULL OR f.stamp <= excluded.stamp "
        "RETURNING 1",
        p);
    if (r.rows() == 0) return PutResult::KeptNewer;
    // Storing this file clears the welcome text in the same transaction, so the two change
    // together. An upload turned down as older has already returned and leaves the text alone. The
    // IS NOT NULL test spares the account row a write when there is nothing to clear.
    if (name == "account.info") {
      c.run("UPDATE accounts SET welcome = NULL WHERE id = $1::bigint AND welcome IS NOT NULL",
            PgParams().int64(accountId));
    }
    return PutResult::Stored;
  });
}

// No such file gives nullopt; a file stored without a stamp comes back with its content and the
// stamp unset.
std::optional<StoredFile> PgStore::getFile(std::int64_t accountId, std::string_view name) {
  Lease c = lease();
  PgResult r =
      c->run("SELECT content, stamp FROM files WHERE account_id = $1::bigint AND name = $2::bytea",
             PgParams().int64(accountId).bytes(name));
  if (r.rows() == 0) return std::nullopt;
  StoredFile file;
  file.content = r.bytes(0, 0);
  if (!r.isNull(0, 1)) file.stamp = r.real(0, 1);
  return file;
}

// One statement. A large file that replies still hold is not read again
// while its row is the same version (see heldFiles_).
std::shared_ptr<const Store::AccountAndFile> PgStore::findAccountAndFile(
    std::string_view canonicalName, std::string_view fileName, std::size_t largestFile) {
  // The name's length first: no name and file pair can spell another's key.
  std::string key = std::to_string(canonicalName.size()) + ":";
  // The pairs "ab" with "c" and "a" with "bc" give the keys 2:abc and 1:abc.
  key.append(canonicalName).append(fileName);
  std::shared_ptr<const AccountAndFile> held;
  std::string heldVersion;
  {
    std::lock_guard lock(heldMutex_);
    const auto it = heldFiles_.find(key);
    if (it != heldFiles_.end()) {
      // The map has only weak references, so this yields the copy if someone still holds it and
      // null otherwise. From here on `held` keeps it alive until the query has answered.
      held = it->second.found.lock();
      heldVersion = it->second.version;
    }
  }
  Lease c = lease();
  // Goes round at most twice. A held copy sends its version as $3; if the file is unchanged but
  // the account is not, the copy is dropped and the second round sends NULL. No version equals
  // NULL, so the content is then selected, unless it is too large.
  for (;;) {
    PgParams params;
    params.bytes(canonicalName).bytes(fileName);
    if (held) {
      params.bytes(heldVersion);
    } else {
      params.null();
    }
    // Clamped to the range of bigint, as size_t reaches further and a huge limit would otherwise
    // turn negative and shut out every file.
    params.int64(static_cast<std::int64_t>(
        std::min<std::size_t>(largestFile, std::numeric_limits<std::int64_t>::max())));
    // The content is left out (never read from its table) when the row is
    // the version of the copy at hand, or larger than asked for (its length
    // is read without it).
    PgResult r = c->run(
        "SELECT accounts.id, accounts.name, verifier, kind, mail, teacher, welcome, last_login, "
        "files.account_id, files.xmin::text, "
        "CASE WHEN files.xmin::text = $3::text OR octet_length(files.content) > $4::bigint THEN "
        "NULL ELSE files.content END, files.stamp "
        "FROM accounts LEFT JOIN files ON files.account_id = accounts.id AND files.name = "
        "$2::bytea "
        "WHERE accounts.name = $1::bytea",
        params);
    // No row means no such account, and the answer is a null pointer. An account without the file
    // still gives a row because of the LEFT JOIN.
    if (r.rows() == 0) return nullptr;
    AccountRow account = accountFrom(r);
    // Column 8 is files.account_id, which is never NULL in a stored row, so NULL means the join
    // found no file.
    if (r.isNull(0, 8)) {
      return std::make_shared<const AccountAndFile>(
          AccountAndFile{std::move(account), std::nullopt});
    }
    std::string version = r.bytes(0, 9);
    // The content column is NOT NULL, so a NULL here comes from the CASE. If the row is not the
    // version at hand, the file exceeded largestFile, which the `true` reports to the caller.
    if (r.isNull(0, 10) && !(held && version == heldVersion)) {
      return std::make_shared<const AccountAndFile>(
          AccountAndFile{std::move(account), std::nullopt, true});
    }
    if (r.isNull(0, 10)) {
      // The file is the copy at hand; so is the account, or it is read again whole.
      if (held && held->account == account) return held;
      held.reset();
      continue;
    }
    StoredFile file;
    file.content = r.bytes(0, 10);
    if (!r.isNull(0, 11)) file.stamp = r.real(0, 11);
    const bool large = file.content.size() > kHeldFileBytes;
    auto found =
        std::make_shared<const AccountAndFile>(AccountAndFile{std::move(account), std::move(file)});
    // Only large files are worth remembering, as small ones are cheap to read again. The entry
    // does not keep the content in memory: it expires once the last reply lets go of it.
    if (large) {
      std::lock_guard lock(heldMutex_);
      heldFiles_[key] = HeldFile{std::move(version), found};
      // Expired entries are cleared when the map has reached the threshold, not at each insert,
      // which keeps the average cost low. If a sweep leaves 300 entries, the next comes at 600, or
      // at kFirstSweep if that is more.
      if (heldFiles_.size() >= nextSweep_) {
        std::erase_if(heldFiles_, [](const auto& entry) { return entry.second.found.expired(); });
        nextSweep_ = std::max(kFirstSweep, heldFiles_.size() * 2);
      }
    }
    return found;
  }
}

// Names are bytea, so the order is by byte value and does not depend on the database's language
// settings.
std::vector<std::string> PgStore::listFiles(std::int64_t accountId) {
  Lease c = lease();
  PgResult r = c->run("SELECT name FROM files WHERE account_id = $1::bigint ORDER BY name",
                      PgParams().int64(accountId));
  std::vector<std::string> names;
  for (int i = 0; i < r.rows(); ++i) names.push_back(r.bytes(i, 0));
  return names;
}

// file_copies refers to accounts and not to files, so no cascade removes the copies. Left behind,
// they would serve as merge bases for a later file of the same name.
void PgStore::removeFile(std::int64_t accountId, std::string_view name) {
  transaction([&](PgConnection& c) {
    c.run("DELETE FROM files WHERE account_id = $1::bigint AND name = $2::bytea",
          PgParams().int64(accountId).bytes(name));
    c.run("DELETE FROM file_copies WHERE account_id = $1::bigint AND name = $2::bytea",
          PgParams().int64(accountId).bytes(name));
  });
}

namespace {

// The lock that one file's shared writes take for their transaction, from
// every process on the database: a number made of the account and the name
// (FNV-1a), the same in every process.
std::int64_t sharedFileLock(std::int64_t accountId, std::string_view name) {
  // Mixes in the eight bytes of the account id, lowest first, then the name. Two files that happen
  // to share a number only wait for each other, so a collision costs time and nothing else.
  // Processes on one database must agree on this function, or they would take different locks for
  // the same file.
  std::uint64_t h = 14695981039346656037ULL;
  auto mix = [&](unsigned char byte) {
    h ^= byte;
    h *= 1099511628211ULL;
  };
  for (int i = 0; i < 8; ++i)
    mix(static_cast<unsigned char>(static_cast<std::uint64_t>(accountId) >> (8 * i)));
  for (const char ch : name) mix(static_cast<unsigned char>(ch));
  return static_cast<std::int64_t>(h);
}

// Gives the copies with the lowest seq first. Callers that go on to write already hold the file's
// advisory lock, so the list stays true until they commit.
std::vector<FileCopy> readCopies(PgConnection& c, std::int64_t accountId, std::string_view name) {
  PgResult r = c.run(
      "SELECT seq, content, stamp, seen::bigint, sent::bigint FROM file_copies WHERE account_id = "
      "$1::bigint AND name = $2::bytea ORDER BY seq",
      PgParams().int64(accountId).bytes(name));
  std::vector<FileCopy> copies;
  for (int i = 0; i < r.rows(); ++i) {
    FileCopy copy;
    copy.seq = r.int64(i, 0);
    copy.content = r.bytes(i, 1);
    if (!r.isNull(i, 2)) copy.stamp = r.real(i, 2);
    copy.seen = static_cast<int>(r.int64(i, 3));
    copy.sent = static_cast<int>(r.int64(i, 4));
    copies.push_back(std::move(copy));
  }
  return copies;
}

void deleteCopy(PgConnection& c, std::int64_t accountId, std::string_view name, std::int64_t seq) {
  c.run(
      "DELETE FROM file_copies WHERE account_id = $1::bigint AND name = $2::bytea AND seq = "
      "$3::bigint",
      PgParams().int64(accountId).bytes(name).int64(seq));
}

void insertCopy(PgConnection& c, std::int64_t accountId, std::string_view name,
                const FileCopy& copy) {
  PgParams p;
  p.int64(accountId).bytes(name).int64(copy.seq).bytes(copy.content);
  if (copy.stamp) {
    p.real(*copy.stamp);
  } else {
    p.null();
  }
  // Bound as bigint while the columns are INTEGER: the server converts them and refuses a value
  // that does not fit.
  p.int64(copy.seen).int64(copy.sent);
  c.run(
      "INSERT INTO file_copies(account_id, name, seq, content, stamp, seen, sent) "
      "VALUES($1::bigint, $2::bytea, $3::bigint, $4::bytea, $5::float8, $6::bigint, "
      "$7::bigint)",
      p);
}

// Leaves the choice of what to drop and what to add to the function of the enclosing namespace,
// which the qualified name selects, and turns its two callbacks into statements on the caller's
// connection and so in the caller's transaction.
void rememberCopies(PgConnection& c, std::int64_t accountId, std::string_view name,
                    std::vector<FileCopy> copies, const std::vector<FileCopy>& added) {
  tovarin::server::rememberCopies(
      std::move(copies), added, [&](std::int64_t seq) { deleteCopy(c, accountId, name, seq); },
      [&](const FileCopy& copy) { insertCopy(c, accountId, name, copy); });
}

}  // namespace

// Reads the file and its copies, lets `decide` choose, and writes the choice, all under one lock,
// so no other shared write comes between reading and writing. `decide` runs while the lock and a
// connection are held: it should be quick and must not lease from this store. If it throws,
// nothing is changed.
PutResult PgStore::putSharedFile(std::int64_t accountId, std::string_view name,
                                 std::string_view syncId, std::int64_t now,
                                 const SharedPutDecision& decide) {
  return transaction([&](PgConnection& c) {
    // A row lock would not do, since the file may have no row yet. Commit or rollback frees this
    // one.
    c.run("SELECT pg_advisory_xact_lock($1::bigint)",
          PgParams().int64(sharedFileLock(accountId, name)));
    std::optional<StoredFile> current;
    {
      PgResult r = c.run(
          "SELECT content, stamp FROM files WHERE account_id = $1::bigint AND name = $2::bytea",
          PgParams().int64(accountId).bytes(name));
      if (r.rows() > 0) {
        StoredFile file;
        file.content = r.bytes(0, 0);
        if (!r.isNull(0, 1)) file.stamp = r.real(0, 1);
        current = std::move(file);
      }
    }
    std::vector<FileCopy> copies = readCopies(c, accountId, name);
    const SharedPut put = decide(current, copies);
    // Without content the stored file stays as it is, but the copies are still brought up to date
    // below.
    if (put.content) {
      PgParams p;
      p.int64(accountId).bytes(name).bytes(*put.content);
      if (put.stamp) {
        p.real(*put.stamp);
      } else {
        p.null();
      }
      p.int64(now);
      if (syncId.empty()) {
        p.null();
      } else {
        p.bytes(syncId);
      }
      // Unlike putFile, this compares no stamps: the choice was already made under the lock, and a
      // test here could overrule it.
      c.run(
          "INSERT INTO files AS f(account_id, name, content, stamp, uploaded, sync_id) "
          "VALUES($1::bigint, $2::bytea, $3::bytea, $4::float8, $5::bigint, $6::bytea) "
          "ON CONFLICT(account_id, name) DO UPDATE SET content = excluded.content, stamp = "
          "excluded.stamp, uploaded = excluded.uploaded, sync_id = excluded.sync_id",
          p);
    }
    rememberCopies(c, accountId, name, std::move(copies), put.remember);
    return put.result;
  });
}

// `side` is a bit in `seen`. If seen is 1, a call for side 1 returns after the read, while one for
// side 2 finds 1 & 2 = 0 and goes on to record the copy.
void PgStore::noteCopyHad(std::int64_t accountId, std::string_view name, int side,
                          std::string_view content, std::optional<double> stamp) {
  {
    // Most GETs hand out a copy the side already had: one read, no write.
    Lease c = lease();
    PgResult r = c->run(
        "SELECT seen::bigint FROM file_copies WHERE account_id = $1::bigint AND name = $2::bytea "
        "AND content = $3::bytea ORDER BY seq DESC LIMIT 1",
        PgParams().int64(accountId).bytes(name).bytes(content));
    if (r.rows() > 0 && (r.int64(0, 0) & side) != 0) return;
  }
  // The check above ran without the lock, so another process may have changed the copies since.
  // They are read again here, under it. The first lease has ended by now, which a pool of one
  // connection depends on.
  transaction([&](PgConnection& c) {
    c.run("SELECT pg_advisory_xact_lock($1::bigint)",
          PgParams().int64(sharedFileLock(accountId, name)));
    FileCopy copy;
    copy.content = std::string(content);
    copy.stamp = stamp;
    copy.seen = side;
    rememberCopies(c, accountId, name, readCopies(c, accountId, name), {copy});
  });
}

// Takes no lock, so it sees the copies as last committed, and they may change right after.
std::vector<FileCopy> PgStore::fileCopies(std::int64_t accountId, std::string_view name) {
  Lease c = lease();
  return readCopies(*c, accountId, name);
}

void PgStore::addResetToken(std::int64_t accountId, std::string_view tokenHash,
                            std::int64_t expires) {
  transaction([&](PgConnection& c) {
    // The method is given no current time, so old tokens are measured against the new one's
    // expiry. With expires at 1000000, rows below 1000000 - 604800 = 395200 go. This only saves
    // space; takeResetToken checks the expiry itself.
    c.run("DELETE FROM resets WHERE expires < $1::bigint", PgParams().int64(expires - 7 * 86400));
    c.run(
        "INSERT INTO resets(token_hash, account_id, expires) VALUES($1::bytea, $2::bigint, "
        "$3::bigint)",
        PgParams().bytes(tokenHash).int64(accountId).int64(expires));
  });
}

std::optional<std::int64_t> PgStore::takeResetToken(std::string_view tokenHash, std::int64_t now) {
  return transaction([&](PgConnection& c) -> std::optional<std::int64_t> {
    // Deleting first makes the token single-use even under concurrent requests.
    PgResult r =
        c.run("DELETE FROM resets WHERE token_hash = $1::bytea RETURNING account_id, expires",
              PgParams().bytes(tokenHash));
    // Returning nullopt commits, so an expired token stays deleted. A token that expires exactly
    // at `now` is still accepted.
    if (r.rows() == 0 || r.int64(0, 1) < now) return std::nullopt;
    const std::int64_t account = r.int64(0, 0);
    // A token that was used also ends the account's other ones, so an earlier reset message no
    // longer works.
    c.run("DELETE FROM resets WHERE account_id = $1::bigint", PgParams().int64(account));
    return account;
  });
}

// ---- links ----

namespace {

// Depends on the column order that linksOfTeacher and linksOfStudent both select; any statement
// given to readLinks has to follow it.
Store::StudentLink readLink(const PgResult& r, int row) {
  Store::StudentLink link;
  link.teacherId = r.int64(row, 0);
  link.studentId = r.int64(row, 1);
  link.studentName = r.bytes(row, 2);
  link.createdStudent = r.int64(row, 3) != 0;
  link.nonce = r.bytes(row, 4);
  return link;
}

// The links one statement picks by an account id, in its order.
std::vector<Store::StudentLink> readLinks(PgConnection& c, const char* sql,
                                          std::int64_t accountId) {
  PgResult r = c.run(sql, PgParams().int64(accountId));
  std::vector<Store::StudentLink> out;
  for (int i = 0; i < r.rows(); ++i) out.push_back(readLink(r, i));
  return out;
}

}  // namespace

// The account and its link appear together or not at all. A taken name returns false before the
// link is written, so an account that already exists is not tied to the teacher this way.
bool PgStore::createStudent(const NewAccount& student, std::int64_t teacherId,
                            std::string_view nonce, std::int64_t now) {
  return transaction([&](PgConnection& c) {
    PgResult r = c.run(kInsertAccount, accountParams(student, now));
    if (r.rows() == 0) return false;
    c.run(
        "INSERT INTO links(teacher_id, student_id, created_student, nonce, created) "
        "VALUES($1::bigint, $2::bigint, TRUE, $3::bytea, $4::bigint)",
        PgParams().int64(teacherId).int64(r.int64(0, 0)).bytes(nonce).int64(now));
    return true;
  });
}

// The join on t.teacher leaves out links whose teacher account has lost its teacher flag. The rows
// stay in the table and show again once the flag is back.
std::vector<Store::StudentLink> PgStore::linksOfTeacher(std::int64_t teacherId) {
  Lease c = lease();
  return readLinks(
      *c,
      "SELECT l.teacher_id, l.student_id, a.name, l.created_student, l.nonce FROM links l "
      "JOIN accounts a ON a.id = l.student_id JOIN accounts t ON t.id = l.teacher_id AND t.teacher "
      "WHERE l.teacher_id = $1::bigint ORDER BY a.name",
      teacherId);
}

// Uses the same filter on the teacher's flag. The name in each link is again the student's, not
// the teacher's, and no order is promised.
std::vector<Store::StudentLink> PgStore::linksOfStudent(std::int64_t studentId) {
  Lease c = lease();
  return readLinks(
      *c,
      "SELECT l.teacher_id, l.student_id, a.name, l.created_student, l.nonce FROM links l "
      "JOIN accounts a ON a.id = l.student_id JOIN accounts t ON t.id = l.teacher_id AND t.teacher "
      "WHERE l.student_id = $1::bigint",
      studentId);
}

void PgStore::unlink(std::int64_t teacherId, std::int64_t studentId) {
  Lease c = lease();
  c->run("DELETE FROM links WHERE teacher_id = $1::bigint AND student_id = $2::bigint",
         PgParams().int64(teacherId).int64(studentId));
}

// The cascade also covers the kept file copies, and links where the account is on either side; the
// accounts at the other end stay. Library courses name their owner by text without a foreign key,
// so they are not touched.
void PgStore::deleteAccount(std::int64_t accountId) {
  Lease c = lease();
  // Files, links and reset tokens go with it (foreign keys cascade).
  c->run("DELETE FROM accounts WHERE id = $1::bigint", PgParams().int64(accountId));
}

// ---- the library ----

namespace {

// Runs on the caller's connection, so the entry is committed or rolled back with the change it
// records.
void audit(PgConnection& c, std::string_view courseId, std::string_view action,
           std::string_view owner, const std::string& remote, std::int64_t now) {
  c.run(
      "INSERT INTO library_audit(course_id, action, owner, remote, time) "
      "VALUES($1::bytea, $2::bytea, $3::bytea, $4::bytea, $5::bigint)",
      PgParams().bytes(courseId).bytes(action).bytes(owner).bytes(remote).int64(now));
}

}  // namespace

// A new id is settled by the insert alone. A conflict leads on to the owner check, then to a
// denial or an update, and each of these outcomes leaves an audit entry in the same transaction.
Store::PublishResult PgStore::publishCourse(const Course& course, const std::string& remote,
                                            std::int64_t now) {
  return transaction([&](PgConnection& c) {
    PgResult added = c.run(
        "INSERT INTO library(course_id, ag_id, owner, name, description, content, generator, "
        "published, updated) "
        "VALUES($1::bytea, $2::bytea, $3::bytea, $4::bytea, $5::bytea, $6::bytea, $7::bytea, "
        "$8::bigint, $8::bigint) "
        "ON CONFLICT(course_id) DO NOTHING RETURNING 1",
        PgParams()
            .bytes(course.courseId)
            .bytes(course.agId)
            .bytes(course.owner)
            .bytes(course.name)
            .bytes(course.description)
            .bytes(course.content)
            .bytes(course.generator)
            .int64(now));
    if (added.rows() > 0) {
      audit(c, course.courseId, "publish", course.owner, remote, now);
      return PublishResult::Added;
    }
    // The id exists: lock its row so owner check and update are one step.
    PgResult existing = c.run(
        "SELECT owner, deleted IS NOT NULL FROM library WHERE course_id = $1::bytea FOR UPDATE",
        PgParams().bytes(course.courseId));
    // Removing a course only marks its row, so after a conflict the row is expected to be there.
    // If it is gone, the exception undoes the transaction.
    if (existing.rows() == 0) throw StoreError("store: library entry vanished during publication");
    const bool deleted = existing.int64(0, 1) != 0;
    // Both names are compared in canonical form, so a different spelling of the same name still
    // counts as the owner.
    if (canonicalName(existing.bytes(0, 0)) != canonicalName(course.owner)) {
      audit(c, course.courseId, "denied", course.owner, remote, now);
      return PublishResult::Denied;
    }
    // owner, published and downloads are left out, so a course that is updated or brought back
    // keeps its download count and its place in listCourses, which sorts by published.
    c.run(
        "UPDATE library SET ag_id = $2::bytea, name = $3::bytea, description = $4::bytea, content "
        "= $5::bytea, "
        "generator = $6::bytea, updated = $7::bigint, deleted = NULL WHERE course_id = $1::bytea",
        PgParams()
            .bytes(course.courseId)
            .bytes(course.agId)
            .bytes(course.name)
            .bytes(course.description)
            .bytes(course.content)
            .bytes(course.generator)
            .int64(now));
    audit(c, course.courseId, deleted ? "republish" : "update", course.owner, remote, now);
    // A course its owner had removed comes back as a new entry of the library.
    return deleted ? PublishResult::Added : PublishResult::Updated;
  });
}

// Also returns courses that were removed, with `deleted` set, so callers have to look at that
// flag.
std::optional<Store::Course> PgStore::findCourse(std::string_view courseId) {
  Lease c = lease();
  PgResult r = c->run(
      "SELECT course_id, ag_id, owner, name, description, content, generator, downloads, deleted "
      "IS NOT NULL "
      "FROM library WHERE course_id = $1::bytea",
      PgParams().bytes(courseId));
  if (r.rows() == 0) return std::nullopt;
  Course course;
  course.courseId = r.bytes(0, 0);
  course.agId = r.bytes(0, 1);
  course.owner = r.bytes(0, 2);
  course.name = r.bytes(0, 3);
  course.description = r.bytes(0, 4);
  course.content = r.bytes(0, 5);
  course.generator = r.bytes(0, 6);
  course.downloads = r.int64(0, 7);
  course.deleted = r.int64(0, 8) != 0;
  return course;
}

// Selects neither content nor generator, so a listing does not load the courses themselves; those
// fields keep their defaults. course_id settles the order of courses published in the same second
// or otherwise at equal times.
std::vector<Store::Course> PgStore::listCourses() {
  Lease c = lease();
  PgResult r = c->run(
      "SELECT course_id, owner, name, description, downloads FROM library WHERE deleted IS NULL "
      "ORDER BY published, course_id");
  std::vector<Course> out;
  for (int i = 0; i < r.rows(); ++i) {
    Course course;
    course.courseId = r.bytes(i, 0);
    course.owner = r.bytes(i, 1);
    course.name = r.bytes(i, 2);
    course.description = r.bytes(i, 3);
    course.downloads = r.int64(i, 4);
    out.push_back(std::move(course));
  }
  return out;
}

// The addition happens in the database, so downloads at the same moment are all counted. An
// unknown or removed course matches no row and gives false.
bool PgStore::incrementDownloads(std::string_view courseId) {
  Lease c = lease();
  return c->run(
              "UPDATE library SET downloads = downloads + 1 WHERE course_id = $1::bytea AND "
              "deleted IS NULL",
              PgParams().bytes(courseId))
             .affected() > 0;
}

// Sets a time instead of deleting the row, so restoreCourse can undo it. The test for NULL makes a
// second call return false, without moving the time or adding an audit entry.
bool PgStore::deleteCourse(std::string_view courseId, const std::string& remote, std::int64_t now) {
  return transaction([&](PgConnection& c) {
    PgResult r = c.run(
        "UPDATE library SET deleted = $2::bigint WHERE course_id = $1::bytea AND deleted IS NULL "
        "RETURNING owner",
        PgParams().bytes(courseId).int64(now));
    if (r.rows() == 0) return false;
    audit(c, courseId, "delete", r.bytes(0, 0), remote, now);
    return true;
  });
}

// Clears the mark and leaves the rest of the row as it was. It takes no remote address, so the
// audit entry carries the word "operator" in that column.
bool PgStore::restoreCourse(std::string_view courseId, std::int64_t now) {
  return transaction([&](PgConnection& c) {
    PgResult r = c.run(
        "UPDATE library SET deleted = NULL WHERE course_id = $1::bytea AND deleted IS NOT NULL "
        "RETURNING owner",
        PgParams().bytes(courseId));
    if (r.rows() == 0) return false;
    audit(c, courseId, "restore", r.bytes(0, 0), "operator", now);
    return true;
  });
}

// ---- public calendars, crash reports, secrets ----

void PgStore::putPublicCalendar(std::string_view userId, std::string_view content,
                                std::int64_t now) {
  // The stamp is replaced with each write. getPublicCalendar tests it only for equality, so a new
  // stamp has to differ from the old one but need not be larger.
  Lease c = lease();
  c->run(
      "INSERT INTO public_calendars(user_id, content, updated, stamp) VALUES($1::bytea, "
      "$2::bytea, $3::bigint, $4::bigint) "
      "ON CONFLICT(user_id) DO UPDATE SET content = excluded.content, updated = excluded.updated, "
      "stamp = excluded.stamp",
      PgParams().bytes(userId).bytes(content).int64(now).int64(newContentStamp()));
}

// When knownStamp matches, the calendar comes back with its stamp and without the text, which
// tells the caller that its copy is current. Without knownStamp, $2 is NULL, the comparison is
// never true, and the text is always selected.
std::optional<Store::PublicCalendar> PgStore::getPublicCalendar(
    std::string_view userId, std::optional<std::int64_t> knownStamp) {
  Lease c = lease();
  // The text is fetched (and detoasted) only when the stamp differs.
  PgParams params;
  params.bytes(userId);
  if (knownStamp) {
    params.int64(*knownStamp);
  } else {
    params.null();
  }
  PgResult r = c->run(
      "SELECT stamp, CASE WHEN stamp = $2::bigint THEN NULL ELSE content END "
      "FROM public_calendars WHERE user_id = $1::bytea",
      params);
  if (r.rows() == 0) return std::nullopt;
  PublicCalendar calendar;
  calendar.stamp = r.int64(0, 0);
  // Mirrors the CASE in the statement, so the column is read just when it was filled.
  if (!knownStamp || calendar.stamp != *knownStamp) calendar.content = r.bytes(0, 1);
  return calendar;
}

// The new report goes in first and so counts toward `keep`. With keep at 2 and ids 5, 6 and 7 left
// after the age limit, report 5 is deleted.
void PgStore::addCrashReport(std::string_view text, std::int64_t now, std::int64_t oldest,
                             std::int64_t keep) {
  transaction([&](PgConnection& c) {
    c.run("INSERT INTO crash_reports(text, received) VALUES($1::bytea, $2::bigint)",
          PgParams().bytes(text).int64(now));
    c.run("DELETE FROM crash_reports WHERE received < $1::bigint", PgParams().int64(oldest));
    c.run(
        "DELETE FROM crash_reports WHERE id NOT IN (SELECT id FROM crash_reports ORDER BY id DESC "
        "LIMIT $1::bigint)",
        PgParams().int64(keep));
  });
}

// COUNT gives one row even for an empty table, so row 0 can be read without a check.
std::int64_t PgStore::crashReportCount() {
  Lease c = lease();
  return c->run("SELECT COUNT(*) FROM crash_reports").int64(0, 0);
}

// Makes a random candidate on each call but returns what the database holds. `bytes` therefore
// matters only when a name is first stored: later calls get the stored length, whatever they ask
// for. No transaction is open, so the insert is already committed when the SELECT runs.
std::string PgStore::secret(std::string_view name, std::size_t bytes) {
  std::string value(bytes, '\0');
  randombytes_buf(value.data(), value.size());
  Lease c = lease();
  // The first process to store it wins; every other one reads that value.
  c->run("INSERT INTO meta(name, value) VALUES($1::bytea, $2::bytea) ON CONFLICT(name) DO NOTHING",
         PgParams().bytes(name).bytes(value));
  PgResult r = c->run("SELECT value FROM meta WHERE name = $1::bytea", PgParams().bytes(name));
  if (r.rows() == 0) throw StoreError("store: secret missing after insert");
  return r.bytes(0, 0);
}

// ---- shared rate limits ----

namespace {

// The owners whose processes live: each holds the session lock of its id
// (the upper and lower 31 bits as the two keys) on a connection of its own,
// in this database. The lock goes when the connection does, however the
// process ends.
const std::string kLiveOwners =
    "(SELECT (l.classid::bigint << 31) | l.objid::bigint FROM pg_locks l WHERE l.locktype = "
    "'advisory' AND l.objsubid = 2 AND l.granted AND l.database = (SELECT oid FROM pg_database "
    "WHERE datname = current_database()))";

// Statements built once: a statement is prepared under its text's address.
const std::string& sweepDeadOwners() {
  // reserveIfRoom() already leaves dead owners out of its sum, so this only frees space and may
  // run late.
  static const std::string sql = "DELETE FROM rate_reservations WHERE owner NOT IN " + kLiveOwners;
  return sql;
}

// Adds a reservation if the events ($3) and the live owners' reservations together stay below the
// limit ($4). With 3 events, 1 reservation and a limit of 5, 4 < 5 lets one in; the next finds 5 <
// 5 false and gets no row. A limit of 0 or less refuses all, unlike in add().
const std::string& reserveIfRoom() {
  static const std::string sql =
      "INSERT INTO rate_reservations AS v(key, owner, count) SELECT $1::bytea, $2::bigint, 1 "
      "WHERE $3::bigint + (SELECT coalesce(sum(x.count), 0) FROM rate_reservations x WHERE "
      "x.key = $1::bytea AND x.owner IN " +
      kLiveOwners +
      ") < $4::bigint ON CONFLICT(key, owner) DO UPDATE SET count = v.count + 1 RETURNING v.count";
  return sql;
}

// Two halves of 31 bits, so each fits a signed int4 without touching its sign bit.
constexpr std::int64_t kOwnerBits = 62;
// Dead owners' reservations are swept after this many reservations.
constexpr unsigned kReservationsBeforeSweep = 1000;

// 0 is kept out because owner_ == 0 means that no id has been chosen.
std::int64_t randomOwner() {
  std::uint64_t value = 0;
  randombytes_buf(&value, sizeof value);
  value &= (std::uint64_t(1) << kOwnerBits) - 1;
  return value == 0 ? 1 : static_cast<std::int64_t>(value);
}

}  // namespace

// Returns the id under which this process reserves, after making sure that its session lock is
// held. After a lost connection it tries for the same id again. The mutex is held throughout,
// connecting included, so concurrent callers wait and share one id.
std::int64_t PgStore::lifeline() {
  std::lock_guard lock(lifelineMutex_);
  if (lifeline_ && lifeline_->alive()) return owner_;
  // The lock belongs to the old session, and a new one cannot take it while that lasts, so the old
  // connection is closed first.
  lifeline_.reset();
  for (;;) {
    // Kept outside the pool, because release() may close a pooled connection and the lock would go
    // with it. It is not counted in capacity_, so a process can have one connection more than
    // that.
    auto c = std::make_unique<PgConnection>(conninfo_, password_);
    if (owner_ == 0) owner_ = randomOwner();
    // An id of 2147483653 gives the keys 1 and 5, and kLiveOwners joins them again. Locks taken
    // with two keys show in pg_locks with objsubid 2, which keeps them apart from the one-key
    // locks of migrations and shared files.
    PgResult r = c->run(
        "SELECT pg_try_advisory_lock(($1::bigint >> 31)::int4, ($1::bigint & 2147483647)::int4)",
        PgParams().int64(owner_));
    if (r.int64(0, 0) != 0) {
      // The id was free: whatever it still reserves is a dead process's.
      c->run("DELETE FROM rate_reservations WHERE owner = $1::bigint", PgParams().int64(owner_));
      lifeline_ = std::move(c);
      return owner_;
    }
    owner_ = 0;  // a live process has it
  }
}

// A row whose window has ended reads as 0 although it is still stored. Time comes from the
// database's clock, so processes on different machines agree on it. Reservations are not included.
int PgStore::current(const std::string& key, std::chrono::seconds window) {
  Lease c = lease();
  PgResult r = c->run(
      "SELECT count FROM rate_limits WHERE key = $1::bytea "
      "AND window_start > clock_timestamp() - $2::bigint * interval '1 second'",
      PgParams().bytes(key).int64(window.count()));
  return r.rows() > 0 ? static_cast<int>(r.int64(0, 0)) : 0;
}

// Counts one event and tells whether it was within the limit. With a limit of 3, three calls count
// 1, 2 and 3; the fourth finds 3 < 3 false, changes nothing and returns false. A limit of 0 or
// less counts without bound.
bool PgStore::add(const std::string& key, std::chrono::seconds window, int limit) {
  Lease c = lease();
  if (++adds_ % 1000 == 0) {
    // Forget windows that ended long ago (no window is longer than a week).
    c->run("DELETE FROM rate_limits WHERE window_start < clock_timestamp() - interval '8 days'");
  }
  // Window reset, limit check and count in one statement under the row's lock.
  PgResult r = c->run(
      "INSERT INTO rate_limits AS r(key, count, window_start) VALUES($1::bytea, 1, "
      "clock_timestamp()) "
      "ON CONFLICT(key) DO UPDATE SET "
      "count = CASE WHEN r.window_start <= clock_timestamp() - $2::bigint * interval '1 second' "
      "THEN 1 ELSE r.count + 1 END, "
      "window_start = CASE WHEN r.window_start <= clock_timestamp() - $2::bigint * interval '1 "
      "second' "
      "THEN clock_timestamp() ELSE r.window_start END "
      "WHERE $3::bigint <= 0 OR r.count < $3::bigint "
      "OR r.window_start <= clock_timestamp() - $2::bigint * interval '1 second' "
      "RETURNING r.count",
      PgParams().bytes(key).int64(window.count()).int64(limit));
  return r.rows() > 0;
}

// Holds a place for a check whose outcome is still open and returns false if there is none.
// settle() later turns the place into a counted event, and unreserve() just gives it back.
bool PgStore::reserve(const std::string& key, std::chrono::seconds window, int limit) {
  const std::int64_t owner = lifeline();
  // The lease sits in a block of its own so that its connection is back in the pool before
  // transaction() takes one.
  if (++reservations_ % kReservationsBeforeSweep == 0) {
    Lease c = lease();
    c->run(sweepDeadOwners().c_str());
  }
  // The insert starts at 0, since a reservation is not yet an event. DO UPDATE is needed even when
  // it changes nothing: DO NOTHING would neither lock the row nor return its count.
  return transaction([&](PgConnection& c) {
    // The key's row, locked for the transaction (reservations of one key are
    // made one after another), with its events in the current window.
    PgResult events = c.run(
        "INSERT INTO rate_limits AS r(key, count, window_start) VALUES($1::bytea, 0, "
        "clock_timestamp()) "
        "ON CONFLICT(key) DO UPDATE SET "
        "count = CASE WHEN r.window_start <= clock_timestamp() - $2::bigint * interval '1 second' "
        "THEN 0 ELSE r.count END, "
        "window_start = CASE WHEN r.window_start <= clock_timestamp() - $2::bigint * interval '1 "
        "second' THEN clock_timestamp() ELSE r.window_start END "
        "RETURNING r.count",
        PgParams().bytes(key).int64(window.count()));
    // A statement of its own: it sees every reservation made before the lock was taken.
    PgResult reserved =
        c.run(reserveIfRoom().c_str(),
              PgParams().bytes(key).int64(owner).int64(events.int64(0, 0)).int64(limit));
    return reserved.rows() > 0;
  });
}

// Takes one off this process's count: a row at 1 is deleted, one at 2 becomes 1. Both parts see
// the table as it was at the start, so the lowered row is not deleted too. PostgreSQL runs the
// DELETE although `gone` is never read. Without a reservation nothing happens.
void PgStore::unreserve(const std::string& key) {
  const std::int64_t owner = lifeline();
  Lease c = lease();
  c->run(
      "WITH gone AS (DELETE FROM rate_reservations WHERE key = $1::bytea AND owner = $2::bigint "
      "AND count <= 1 RETURNING 1) "
      "UPDATE rate_reservations SET count = count - 1 WHERE key = $1::bytea AND owner = "
      "$2::bigint AND count > 1",
      PgParams().bytes(key).int64(owner));
}

// The 0 passed to add() means no limit: the event has happened and has to be counted even when the
// key is already full.
void PgStore::settle(const std::string& key, std::chrono::seconds window) {
  // Counted before the reservation goes: no moment between shows the check
  // as neither (a crash between leaves only the count, as a failure should).
  add(key, window, 0);
  unreserve(key);
}

// Answers for two keys in one statement, each against its own limit and within an open window.
// Reservations are not included, and a key without a row never counts as full.
bool PgStore::eitherAtLimit(const std::string& first, int firstLimit, const std::string& second,
                            int secondLimit, std::chrono::seconds window) {
  Lease c = lease();
  PgResult r = c->run(
      "SELECT 1 FROM rate_limits WHERE window_start > clock_timestamp() - $5::bigint * interval "
      "'1 second' AND ((key = $1::bytea AND count >= $2::bigint) OR (key = $3::bytea AND count >= "
      "$4::bigint)) LIMIT 1",
      PgParams()
          .bytes(first)
          .int64(firstLimit)
          .bytes(second)
          .int64(secondLimit)
          .int64(window.count()));
  return r.rows() > 0;
}

// Forgets the counted events only. Reservations still open for the key stay until they are settled
// or given back.
void PgStore::clear(const std::string& key) {
  Lease c = lease();
  c->run("DELETE FROM rate_limits WHERE key = $1::bytea", PgParams().bytes(key));
}

}  // namespace tovarin::server
