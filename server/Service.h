// The web service's request handling, apart from HTTP: it checks the access
// key, verifies account addresses and answers each action with its fixed reply.
#pragma once

#include "server/Config.h"
#include "server/CourseMerge.h"
#include "server/DigestMemo.h"
#include "server/Mail.h"
#include "server/Passwords.h"
#include "server/Protocol.h"
#include "server/RateLimiter.h"
#include "server/StampedCopies.h"
#include "server/Store.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace tovarin::server {

struct Reply {
  int status = 200;
  std::string body;
  // When set, the body instead: bytes shared with whoever holds them (a
  // store's remembered file), sent without a copy.
  std::shared_ptr<const std::string> sharedBody;
  std::string contentType = "text/plain; charset=utf-8";
};

// Work a request waits for before its handler can go on: a sign-in delay, or
// a password hash to check or to make. Handlers run on store threads and
// never wait there for either; they stop with a Pending instead, the front
// does the work elsewhere (a timer, the hashing threads), records it in the
// request's context and runs the handler again from the start.
//
// LargeFile: the request reads or writes a file larger than its run may (see
// RequestContext::largestFile): it runs again on the threads for large files.
//
// Room: a credential check that cannot start yet: the checks in flight from
// its address already take what its failure limits leave. It runs again
// after `delay`, by when one of them may have ended (a check that passed
// leaves its place free; one that failed is counted).
struct Pending {
  enum class Kind { Delay, Verify, MakeVerifier, LargeFile, Room };
  Kind kind = Kind::Delay;
  std::chrono::milliseconds delay{0};  // Delay, Room
  std::string name;                    // Delay: the account name it is for
  std::string verifier;                // Verify
  std::string password;                // Verify, MakeVerifier
};

// One request's progress between runs of its handler. Whatever a handler
// does before it stops must repeat harmlessly or be remembered here (rate
// counts, generated passwords), so that a run after a stop does it once.
struct RequestContext {
  RequestContext() = default;
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;
  // Gives back the reservations of the checks still held: a request that
  // ends in any other way than a check's verdict counts nothing.
  ~RequestContext();

  std::string remote;  // the client's address
  // The largest file a run of the handler reads or writes; past it, the run
  // stops with a LargeFile (the front keeps large files off its threads).
  std::size_t largestFile = Store::kAnySize;
  std::set<std::string> delaysServed;
  int roomWaits = 0;                     // times a check waited for room (Pending::Kind::Room)
  std::map<std::string, bool> verified;  // (verifier, password) -> match
  std::map<std::string, std::string> remembered;  // made verifiers and the like
  // Credential checks in flight, by name and address: what gives each one's
  // reservations back.
  std::map<std::string, std::function<void()>> heldChecks;
};

using Outcome = std::variant<Reply, Pending>;

class Service {
 public:
  explicit Service(const ServerConfig& config);
  ~Service();

  // Base of links in mails (password reset), e.g. http://127.0.0.1:8471.
  void setPublicBase(std::string base) { publicBase_ = std::move(base); }

  // Whether a POST to this path ("/php/login.php", ...) reaches a handler.
  bool routes(std::string_view path) const { return routes_.count(path) != 0; }
  // The largest body a POST to this path may have.
  std::size_t bodyLimit(std::string_view path) const;
  // A POST to one of the protocol's paths ("/php/login.php", ...), body raw.
  // The access key is checked before the body is split into fields.
  Outcome post(std::string_view path, std::string_view body, RequestContext& context);
  // A GET of "/php/hidden/accounts/" + rest, rest already percent-decoded.
  Outcome getAccountFile(std::string_view rest, RequestContext& context);
  // "/php//calendars/" + file: only files named in the catalogue.
  Reply getCatalogueFile(std::string_view file);
  // "/public_calendars/" + id + ".ics", counted per client address. The
  // calendar is read from the store only when its stamp changed; replies
  // share one copy of it.
  Reply getPublicCalendar(std::string_view fileName, const std::string& remote);
  // The password-reset page that reset mails link to.
  Reply resetForm(const std::string& token);
  Outcome resetSubmit(const std::string& token, const std::string& password,
                      const std::string& repeat, RequestContext& context);

  // Does the hashing a request waits for and records its result in the
  // context (runs on a hashing thread; a Delay is the front's to serve).
  // True when it was a password check that failed.
  bool complete(const Pending& pending, RequestContext& context);

  // Waits until queued mail jobs have run (tests, shutdown).
  void drainJobs() { jobs_.drain(); }

  Store& store() { return *store_; }

 private:
  using Action = Reply (Service::*)(const FormBody&, const std::string&);

  // login.php
  // Runs one handler with the request's context current; a stop becomes the Pending.
  template <typename Run>
  Outcome runInContext(RequestContext& context, Run&& run);
  RequestContext& context();
  // Stops the request until `pending` is done (see Pending).
  [[noreturn]] void wait(Pending pending);
  // Stops the request to run it again on the threads for large files.
  [[noreturn]] void waitForLargeFile();
  // The verifier of a new password, made once per request on a hashing thread.
  std::string newVerifier(const std::string& password);
  // Whether the password matches the verifier, checked once per request on a hashing thread.
  bool checkPassword(const std::string& verifier, const std::string& password);
  // Counts one event against a limiter once per request, whatever the reruns.
  bool tryCountOnce(RateLimiter& limiter, const std::string& key);
  // The name under which tryCountOnce remembers its answer for the request.
  static std::string countMemo(const RateLimiter& limiter, const std::string& key);
  // A value made once per request (e.g. a generated password), kept across reruns.
  std::string rememberOnce(const std::string& key, const std::function<std::string()>& make);

  Reply accountFile(std::string_view rest, const std::string& remote);
  Reply resetSubmitNow(const std::string& token, const std::string& password,
                       const std::string& repeat, const std::string& remote);

  Reply login(const FormBody& body, const std::string& remote);
  Reply newAccount(const FormBody& body, const std::string& remote);
  Reply forgotPassword(const FormBody& body, const std::string& remote);
  Reply loginFromGoogle(const FormBody& body, const std::string& remote);
  // sync.php
  Reply upload(const FormBody& body, const std::string& remote);
  Reply download(const FormBody& body, const std::string& remote);
  // The answer to a program that asks whether one file changed since the
  // copy it holds (its digest, `base`): the file's name when the stored
  // copy is another, an empty list when it is that copy (or gone).
  Reply downloadIfChanged(const FileAddress& address, std::string_view base,
                          const std::string& remote);
  Reply remove(const FormBody& body, const std::string& remote);

  // students.php
  Reply downloadStudentFiles(const FormBody& body, const std::string& remote);
  Reply createStudent(const FormBody& body, const std::string& remote);
  Reply removeStudent(const FormBody& body, const std::string& remote);
  // library.php
  Reply getLibrary(const FormBody& body, const std::string& remote);
  Reply downloadCourse(const FormBody& body, const std::string& remote);
  Reply incrementCourse(const FormBody& body, const std::string& remote);
  Reply courseStatus(const FormBody& body, const std::string& remote);
  Reply publishCourse(const FormBody& body, const std::string& remote);
  Reply deleteCourse(const FormBody& body, const std::string& remote);
  // calendars.php, update.php, error.php, public_calendars.php
  Reply getCalendars(const FormBody& body, const std::string& remote);
  Reply updateCheck(const FormBody& body, const std::string& remote);
  Reply crashReport(const FormBody& body, const std::string& remote);
  Reply uploadPublicCalendar(const FormBody& body, const std::string& remote);

  // The credential a teacher uses for a linked student: derived from a
  // secret of the store and the link, so it is never stored and dies with the link.
  std::string linkCredential(const Store::StudentLink& link);
  // Whether an action without a password may run now for this address (and id).
  bool openActionAllowed(const std::string& remote, const std::string& id = {});

  // The account when the address names it with a matching password. Failures
  // count per (name, address) and per client address, and past either limit
  // that address gets nothing checked, not even a credential verified
  // recently. Only a check that failed counts: a check in flight refuses no
  // other. It holds a place against both allowances from the moment it
  // starts until its verdict (its place goes with its request, or its
  // process), and a check for which the failures and the places held leave
  // no room waits for a verdict, so that checks sent at once stop at the
  // limits as checks sent one after another do, and right ones all pass. A
  // name's failures from everywhere only delay its checks.
  // `side`, when given, says whose credential it was: the account's own
  // password (Student) or a teacher's link credential (Teacher).
  std::optional<AccountRow> authenticate(const AccountAddress& address, const std::string& remote,
                                         Side* side = nullptr);
  // The same for an account already read from the store (or none of that name).
  std::optional<AccountRow> authenticateFound(const AccountAddress& address,
                                              const std::string& remote,
                                              std::optional<AccountRow> account,
                                              Side* side = nullptr);
  // Whether a file of this account is one that a teacher and the student
  // both write, so that writes to it are merged (server/SharedCourseFiles.h).
  bool sharedFile(const AccountRow& account, Side side, std::string_view file);
  // Whether an address has used up either allowance with failed checks.
  bool addressLocked(const std::string& pairKey, const std::string& addressKey);
  // Reserves a credential check against both allowances of its address once
  // per request: Reserved; or nothing reserved, Locked when failures alone
  // use up either allowance, Full when the checks in flight take the rest.
  enum class Room { Reserved, Locked, Full };
  Room reserveCheck(const std::string& pairKey, const std::string& addressKey);
  // The check passed: its reservations are given back and the name's
  // failures from the address forgotten.
  void passCheck(const std::string& pairKey, const std::string& addressKey);
  // The check failed: its reservations become counted failures.
  void failCheck(const std::string& pairKey, const std::string& addressKey);
  void startReset(const std::string& name);

  ServerConfig config_;
  std::unique_ptr<Store> store_;
  PasswordHasher hasher_;
  RateLimiter failuresByNameAndAddress_;
  RateLimiter failuresByAddress_;
  RateLimiter failuresByName_;  // counted for the sign-in delay, never a lock
  RateLimiter accountActionsByAddress_;
  RateLimiter studentsByTeacher_;
  RateLimiter resetsByName_;
  RateLimiter openActionsByAddress_;
  RateLimiter writesById_;
  RateLimiter incrementsByAddress_;
  RateLimiter publicGetsByAddress_;
  StampedCopies publicCalendars_;
  DigestMemo fileDigests_;  // of the files asked about on the programs' beat
  std::string linkSecret_;
  std::unique_ptr<MailTransport> mail_;
  std::string publicBase_;
  std::map<std::string, std::map<std::string, Action>, std::less<>> routes_;
  JobQueue jobs_;  // last: its worker stops before the rest goes away
};

// Text replies of the protocol (status 200, no trailing newline).
Reply text(std::string body);

}  // namespace tovarin::server
