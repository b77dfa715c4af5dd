// The service's storage interface (accounts and their verifiers, account
// files with stamps, links, the library, public calendars, shared counters).
#pragma once

#include "server/RateLimiter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovarin::server {

struct ServerConfig;

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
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

  bool operator==(const AccountRow&) const = default;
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

  bool operator==(const StoredFile&) const = default;
};

// KeptNewer: the stored copy stands (the stamp rule). BaseUnknown: the
// upload named the copy its edit began from, and no copy the service holds
// is that one: nothing is stored, and the writer is asked for that copy.
enum class PutResult { Stored, KeptNewer, BaseUnknown };

// A copy of a file that a teacher or the student has had: sent up, or been
// handed by a GET. Kept for the course files that both write, as the bases
// their writes are merged against (server/SharedCourseFiles.h).
struct FileCopy {
  std::int64_t seq = 0;  // grows with each copy of the file
  std::string content;
  std::optional<double> stamp;
  int seen = 0;  // CopySides bits: who has had this copy
  int sent = 0;  // CopySides bits: who sent it up
};

namespace CopySides {
constexpr int kStudent = 1;
constexpr int kTeacher = 2;
}  // namespace CopySides

// What an upload of a shared file comes to, decided from the stored copy and
// the remembered ones inside the store's transaction.
struct SharedPut {
  PutResult result = PutResult::KeptNewer;
  // What to store (its stamp beside it); nothing keeps the stored file.
  std::optional<std::string> content;
  std::optional<double> stamp;
  // Copies to remember, in order.
  std::vector<FileCopy> remember;
  // What a merge could not settle with certainty, for the log.
  std::vector<std::string> doubts;
};
using SharedPutDecision =
    std::function<SharedPut(const std::optional<StoredFile>&, const std::vector<FileCopy>&)>;

// The remembered copies a file keeps: the newest kCopiesPerSide that each
// side has had, the newest each side sent, and the newest of all; the seqs
// of the others (oldest first).
constexpr std::size_t kCopiesPerSide = 4;
std::vector<std::int64_t> copiesToForget(const std::vector<FileCopy>& copies);

// Remembers the `added` copies after the file's `copies` (oldest first): a
// copy already remembered with the same bytes becomes the newest, with both
// records' sides, and what the file no longer keeps is forgotten. The store
// deletes a copy by its seq with `forget` and stores one with `insert`.
void rememberCopies(std::vector<FileCopy> copies, const std::vector<FileCopy>& added,
                    const std::function<void(std::int64_t seq)>& forget,
                    const std::function<void(const FileCopy&)>& insert);

// Every operation is atomic on its own, also when several server processes
// share one database.
class Store {
 public:
  virtual ~Store() = default;

  // Accounts.
  virtual std::optional<AccountRow> findAccount(std::string_view canonicalName) = 0;
  // False when the name is already taken.
  virtual bool createAccount(const NewAccount& account, std::int64_t now) = 0;
  virtual void setVerifier(std::int64_t accountId, std::string_view verifier) = 0;
  virtual void setTeacher(std::int64_t accountId, bool teacher) = 0;
  virtual void recordLogin(std::int64_t accountId, std::int64_t now) = 0;

  // Files of an account. putFile keeps the stored copy when both carry stamps
  // and the stored one is greater; storing "account.info" ends a pending
  // first-login wizard.
  virtual PutResult putFile(std::int64_t accountId, std::string_view name, std::string_view content,
                            std::optional<double> stamp, std::string_view syncId,
                            std::int64_t now) = 0;
  virtual std::optional<StoredFile> getFile(std::int64_t accountId, std::string_view name) = 0;
  // An account and one of its files read together, the file read whatever
  // the caller goes on to decide (a GET checks the password after): one
  // round to the store for what a file's GET needs. Null: no such account.
  // Shared, so that a store that remembers reads answers without a copy.
  // A file larger than `largestFile` bytes is left out unread (`file` none,
  // `fileLeftOut` set).
  struct AccountAndFile {
    AccountRow account;
    std::optional<StoredFile> file;
    bool fileLeftOut = false;
  };
  static constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
  virtual std::shared_ptr<const AccountAndFile> findAccountAndFile(
      std::string_view canonicalName, std::string_view fileName,
      std::size_t largestFile = kAnySize) {
    auto account = findAccount(canonicalName);
    if (!account) return nullptr;
    auto file = getFile(account->id, fileName);
    if (file && file->content.size() > largestFile) {
      return std::make_shared<const AccountAndFile>(
          AccountAndFile{std::move(*account), std::nullopt, true});
    }
    return std::make_shared<const AccountAndFile>(
        AccountAndFile{std::move(*account), std::move(file)});
  }
  virtual std::vector<std::string> listFiles(std::int64_t accountId) = 0;
  // Removes the file and the copies remembered of it.
  virtual void removeFile(std::int64_t accountId, std::string_view name) = 0;

  // A file two people write: the stored copy and the remembered copies
  // (oldest first) are read, `decide` says what to store and remember, and
  // all of it is written, as if in one transaction that held the file
  // against every other writer (other processes on the database included);
  // the copies beyond what a file keeps are forgotten in it. `decide` may be
  // called more than once (a store may decide from a read and write only
  // if the file is still as read): the last call's answer is the one stored.
  virtual PutResult putSharedFile(std::int64_t accountId, std::string_view name,
                                  std::string_view syncId, std::int64_t now,
                                  const SharedPutDecision& decide) = 0;
  // Remembers that a side (CopySides bit) has had this copy of a shared file.
  virtual void noteCopyHad(std::int64_t accountId, std::string_view name, int side,
                           std::string_view content, std::optional<double> stamp) = 0;
  // The remembered copies of a file, oldest first (tests, inspection).
  virtual std::vector<FileCopy> fileCopies(std::int64_t accountId, std::string_view name) = 0;

  // Password-reset tokens, kept only as hashes.
  virtual void addResetToken(std::int64_t accountId, std::string_view tokenHash,
                             std::int64_t expires) = 0;
  // Consumes a valid token (and every other token of its account); the account id or nothing.
  virtual std::optional<std::int64_t> takeResetToken(std::string_view tokenHash,
                                                     std::int64_t now) = 0;

  // Teachers and their students. A link made by create_student marks the
  // student as the teacher's own; each link has a random nonce from which the
  // per-link credential is derived. The links of an account that is no
  // longer a teacher are left out of both lists: a demotion ends what the
  // links gave (the credentials, the list of the students' files, the merge
  // of the students' course files), and a promotion again gives it back.
  struct StudentLink {
    std::int64_t teacherId = 0;
    std::int64_t studentId = 0;
    std::string studentName;
    bool createdStudent = false;
    std::string nonce;
  };
  // Creates the student account and its link in one transaction; false when the name is taken.
  virtual bool createStudent(const NewAccount& student, std::int64_t teacherId,
                             std::string_view nonce, std::int64_t now) = 0;
  virtual std::vector<StudentLink> linksOfTeacher(std::int64_t teacherId) = 0;
  virtual std::vector<StudentLink> linksOfStudent(std::int64_t studentId) = 0;
  virtual void unlink(std::int64_t teacherId, std::int64_t studentId) = 0;
  virtual void deleteAccount(std::int64_t accountId) = 0;

  // The published-course library. Ids are bound to their first publisher;
  // deletion only marks the entry, and every change leaves an audit record.
  struct Course {
    std::string courseId, agId, owner, name, description, content, generator;
    std::int64_t downloads = 0;
    bool deleted = false;
  };
  enum class PublishResult { Added, Updated, Denied };
  virtual PublishResult publishCourse(const Course& course, const std::string& remote,
                                      std::int64_t now) = 0;
  virtual std::optional<Course> findCourse(std::string_view courseId) = 0;  // deleted ones too
  virtual std::vector<Course> listCourses() = 0;  // without content, not deleted
  virtual bool incrementDownloads(std::string_view courseId) = 0;
  virtual bool deleteCourse(std::string_view courseId, const std::string& remote,
                            std::int64_t now) = 0;
  virtual bool restoreCourse(std::string_view courseId, std::int64_t now) = 0;

  // Public calendars and crash reports. Each calendar carries a stamp that
  // every write changes (a random tag, never 0 once written), so a reader
  // that holds a copy can tell from the stamp alone whether it is current.
  struct PublicCalendar {
    std::int64_t stamp = 0;
    std::optional<std::string> content;  // left out when the stamp was the caller's
  };
  virtual void putPublicCalendar(std::string_view userId, std::string_view content,
                                 std::int64_t now) = 0;
  // Nothing when there is no such calendar; its text only when its stamp is
  // not `knownStamp` (the text is then not read at all).
  virtual std::optional<PublicCalendar> getPublicCalendar(
      std::string_view userId, std::optional<std::int64_t> knownStamp) = 0;
  // Stores a report, then drops those older than `oldest` and all but the newest `keep`.
  virtual void addCrashReport(std::string_view text, std::int64_t now, std::int64_t oldest,
                              std::int64_t keep) = 0;
  virtual std::int64_t crashReportCount() = 0;

  // A random secret kept in the store, made on first use (link credentials).
  // Every process sharing the store gets the same one.
  virtual std::string secret(std::string_view name, std::size_t bytes) = 0;

  // Counters that every process sharing the store sees (rate limits), or
  // null when the store belongs to one process and counting in memory is enough.
  virtual RateCounter* sharedCounters() { return nullptr; }

  // Whether reads are answered from this machine's files (no network round
  // trip), so that a short read may run where the request was read.
  virtual bool readsAreLocal() const { return false; }

  // The schema version the store is at after opening.
  virtual int schemaVersion() = 0;
};

// The operations every back end implements, declared once for all of them:
// a back end's class names them with TOVARIN_STORE_OVERRIDES in its public part.
#define TOVARIN_STORE_OVERRIDES                                                                   \
  std::optional<AccountRow> findAccount(std::string_view canonicalName) override;                 \
  bool createAccount(const NewAccount& account, std::int64_t now) override;                       \
  void setVerifier(std::int64_t accountId, std::string_view verifier) override;                   \
  void setTeacher(std::int64_t accountId, bool teacher) override;                                 \
  void recordLogin(std::int64_t accountId, std::int64_t now) override;                            \
  PutResult putFile(std::int64_t accountId, std::string_view name, std::string_view content,      \
                    std::optional<double> stamp, std::string_view syncId, std::int64_t now)       \
      override;                                                                                   \
  std::optional<StoredFile> getFile(std::int64_t accountId, std::string_view name) override;      \
  std::shared_ptr<const AccountAndFile> findAccountAndFile(                                       \
      std::string_view canonicalName, std::string_view fileName,                                  \
      std::size_t largestFile = kAnySize) override;                                               \
  std::vector<std::string> listFiles(std::int64_t accountId) override;                            \
  void removeFile(std::int64_t accountId, std::string_view name) override;                        \
  PutResult putSharedFile(std::int64_t accountId, std::string_view name, std::string_view syncId, \
                          std::int64_t now, const SharedPutDecision& decide) override;            \
  void noteCopyHad(std::int64_t accountId, std::string_view name, int side,                       \
                   std::string_view content, std::optional<double> stamp) override;               \
  std::vector<FileCopy> fileCopies(std::int64_t accountId, std::string_view name) override;       \
  void addResetToken(std::int64_t accountId, std::string_view tokenHash, std::int64_t expires)    \
      override;                                                                                   \
  std::optional<std::int64_t> takeResetToken(std::string_view tokenHash, std::int64_t now)        \
      override;                                                                                   \
  bool createStudent(const NewAccount& student, std::int64_t teacherId, std::string_view nonce,   \
                     std::int64_t now) override;                                                  \
  std::vector<StudentLink> linksOfTeacher(std::int64_t teacherId) override;                       \
  std::vector<StudentLink> linksOfStudent(std::int64_t studentId) override;                       \
  void unlink(std::int64_t teacherId, std::int64_t studentId) override;                           \
  void deleteAccount(std::int64_t accountId) override;                                            \
  PublishResult publishCourse(const Course& course, const std::string& remote, std::int64_t now)  \
      override;                                                                                   \
  std::optional<Course> findCourse(std::string_view courseId) override;                           \
  std::vector<Course> listCourses() override;                                                     \
  bool incrementDownloads(std::string_view courseId) override;                                    \
  bool deleteCourse(std::string_view courseId, const std::string& remote, std::int64_t now)       \
      override;                                                                                   \
  bool restoreCourse(std::string_view courseId, std::int64_t now) override;                       \
  void putPublicCalendar(std::string_view userId, std::string_view content, std::int64_t now)     \
      override;                                                                                   \
  std::optional<PublicCalendar> getPublicCalendar(                                                \
      std::string_view userId, std::optional<std::int64_t> knownStamp) override;                  \
  void addCrashReport(std::string_view text, std::int64_t now, std::int64_t oldest,               \
                      std::int64_t keep) override;                                                \
  std::int64_t crashReportCount() override;                                                       \
  std::string secret(std::string_view name, std::size_t bytes) override;                          \
  int schemaVersion() override;

// Opens the store the configuration names ("store" = sqlite, the default, in
// the data directory; or postgresql with the "database" connection string),
// creating or migrating its schema. `connections` bounds the connection pool.
std::unique_ptr<Store> openStore(const ServerConfig& config, int connections);
// The SQLite store's file in the data directory.
std::string sqliteStorePath(const ServerConfig& config);
// The first line of database_password_file, or empty (libpq's own sources then).
std::string databasePassword(const ServerConfig& config);
// A new stamp for a stored text: random, never 0.
std::int64_t newContentStamp();

}  // namespace tovarin::server
