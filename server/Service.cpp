/*
 * Finds the handler for a form request's path and action and runs it with the request's context
 * current on the thread. A handler that needs a hash, a delay, a large file or room for a
 * credential check throws a Stop, which reaches the caller as a Pending. Once complete() has
 * recorded the result in the context, the handler runs again from the start and finds it there, so
 * each step before a stop must bear repeating. A credential check reserves a place in two rate
 * limiters before it hashes; the verdict gives the places back or turns them into counted
 * failures.
 */
#include "server/Service.h"

#include "server/Log.h"
#include "server/SharedCourseFiles.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace tovarin::server {
namespace {

// An existing directory is accepted, and the chmod then narrows it too, since mkdir's mode applies
// only to a directory it creates. Only the last path component is made, so the parent must exist.
void makePrivateDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create directory " + dir + ": " + std::strerror(errno));
  }
  ::chmod(dir.c_str(), 0700);
}

// Runs in the constructor's initializer list. The directory has to exist before the store opens,
// and the SQLite file's mode can be set only after opening, when the file is there.
std::unique_ptr<Store> prepareStore(const ServerConfig& config, int connections) {
  makePrivateDir(config.dataDir);  // mail files and ready-made calendars live there with any store
  auto store = openStore(config, connections);
  if (config.store == "sqlite") ::chmod((config.dataDir + "/tovarin.sqlite").c_str(), 0600);
  return store;
}

// Only the first line counts, and trailing spaces and carriage returns are dropped, so "abc \r"
// reads as "abc" and a secret cannot end in a space. Leading spaces are kept, and an empty file
// gives an empty string rather than an error.
std::string readSecretFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ConfigError("cannot read " + path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The mail directory lies inside the data directory, which prepareStore has already made: store_
// is declared before mail_, so it is initialized first.
std::unique_ptr<MailTransport> makeTransport(const ServerConfig& config) {
  if (!config.smtpUrl.empty()) {
    std::string password =
        config.smtpPasswordFile.empty() ? std::string() : readSecretFile(config.smtpPasswordFile);
    return std::make_unique<SmtpMailTransport>(config.smtpUrl, config.smtpUser, std::move(password),
                                               config.mailFrom);
  }
  const std::string dir = config.dataDir + "/mail";
  makePrivateDir(dir);
  return std::make_unique<FileMailTransport>(dir, config.mailFrom);
}

// One store connection per store thread and per thread for large files,
// one per I/O thread (which reads a local store itself, see HttpServer) and
// one for the operator's odd job.
int poolSize(const ServerConfig& config) {
  // With 4 store threads, 2 for large files and 3 I/O threads, SQLite gets 4 + 2 + 3 + 1 = 10
  // connections and any other store 7.
  return storeThreads(config) + largeFileThreads(config) +
         (config.store == "sqlite" ? ioThreads(config) : 0) + 1;
}

// The largest body of each path: only uploads need the file size limit.
constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kMediumBody = 4u << 20;
constexpr int kMaxFormFields = 64;  // no action sends more than a dozen
// Credentials longer than any account can have are refused unread.
constexpr std::size_t kMaxNameBytes = 254;
constexpr std::size_t kMaxPasswordBytes = 128;
// A check waiting for room looks again after this, doubling to the longest:
// soon after a verdict without asking the store many times a second.
constexpr std::chrono::milliseconds kFirstRoomWait{5};
constexpr std::chrono::milliseconds kLongestRoomWait{80};

// A request's context while its handler runs on this thread.
thread_local RequestContext* tCurrent = nullptr;

// Thrown by a handler that has to wait; caught where the handler was started.
struct Stop {
  Pending pending;
};

// The NUL keeps the two parts apart: without it, verifier "ab" with password "c" and verifier "a"
// with password "bc" would share one remembered verdict.
std::string verifiedKey(const std::string& verifier, const std::string& password) {
  std::string key = verifier;
  key.push_back('\0');
  key += password;
  return key;
}

}  // namespace

// Each release is caught on its own: an exception leaving a destructor would end the process, and
// one failed release must not keep the others from running. The callbacks use the service's
// limiters, so a context that holds checks must be destroyed before its Service.
RequestContext::~RequestContext() {
  for (auto& [key, giveBack] : heldChecks) {
    try {
      giveBack();
    } catch (const std::exception& e) {
      logLine(std::string("a check's reservations were not given back: ") + e.what());
    }
  }
}

Reply text(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

// Members are initialized in the order Service.h declares them, and store_ must stay ahead of the
// limiters, which take its shared counters. The prefixes keep their counts apart, as several
// limiters use the same "addr:" keys. failuresByName_ has the largest possible limit because only
// its current count is read, to set the sign-in delay.
Service::Service(const ServerConfig& config)
    : config_(config),
      store_(prepareStore(config, poolSize(config))),
      hasher_(config.hashOps, config.hashMemoryKiB, config.hashParallel),
      failuresByNameAndAddress_(config.failLimitPerNameAndAddress,
                                std::chrono::seconds(config.failWindowSeconds),
                                store_->sharedCounters(), "fail-name-addr/"),
      failuresByAddress_(config.failLimitPerAddress, std::chrono::seconds(config.failWindowSeconds),
                         store_->sharedCounters(), "fail-addr/"),
      failuresByName_(std::numeric_limits<int>::max(),
                      std::chrono::seconds(config.failWindowSeconds), store_->sharedCounters(),
                      "fail-name/"),
      accountActionsByAddress_(config.accountActionsPerAddress,
                               std::chrono::seconds(config.failWindowSeconds),
                               store_->sharedCounters(), "account-actions/"),
      studentsByTeacher_(config.studentsPerTeacher, std::chrono::seconds(config.failWindowSeconds),
                         store_->sharedCounters(), "students/"),
      resetsByName_(3, std::chrono::seconds(config.failWindowSeconds), store_->sharedCounters(),
                    "resets/"),
      openActionsByAddress_(config.openActionsPerAddress,
                            std::chrono::seconds(config.failWindowSeconds),
                            store_->sharedCounters(), "open-actions/"),
      writesById_(config.writesPerId, std::chrono::seconds(config.failWindowSeconds),
                  store_->sharedCounters(), "writes/"),
      incrementsByAddress_(1, std::chrono::seconds(config.failWindowSeconds),
                           store_->sharedCounters(), "increments/"),
      publicGetsByAddress_(config.publicGetsPerAddress,
                           std::chrono::seconds(config.failWindowSeconds), store_->sharedCounters(),
                           "public-gets/"),
      mail_(makeTransport(config)) {
  // Only a starting value: setPublicBase can replace it later.
  publicBase_ = config.publicUrl.empty()
                    ? "http://" + config.host + ":" + std::to_string(config.port)
                    : config.publicUrl;
  // The outer map is keyed by path, the inner one by the form's "action" field, which is required
  // even where a path has a single action.
  routes_["/php/login.php"] = {{"login", &Service::login},
                               {"new", &Service::newAccount},
                               {"forgot_password", &Service::forgotPassword},
                               {"login_from_google", &Service::loginFromGoogle}};
  routes_["/php/sync.php"] = {
      {"upload", &Service::upload}, {"download", &Service::download}, {"remove", &Service::remove}};
  routes_["/php/students.php"] = {{"download_student_files", &Service::downloadStudentFiles},
                                  {"create_student", &Service::createStudent},
                                  {"remove_student", &Service::removeStudent}};
  routes_["/php/library.php"] = {{"get_library", &Service::getLibrary},
                                 {"download_course_files_content", &Service::downloadCourse},
                                 {"library_increment", &Service::incrementCourse},
                                 {"status", &Service::courseStatus},
                                 {"upload_course_files", &Service::publishCourse},
                                 {"delete_course", &Service::deleteCourse}};
  routes_["/php/calendars.php"] = {{"get_calendars", &Service::getCalendars}};
  routes_["/php/update.php"] = {{"update_check", &Service::updateCheck}};
  routes_["/php/error.php"] = {{"error", &Service::crashReport}};
  routes_["/public_calendars.php"] = {{"upload_calendar", &Service::uploadPublicCalendar}};
  // linkCredential uses this as its hash key, so another value would change the credential of
  // every linked student at once.
  linkSecret_ = store_->secret("link_secret", 32);
  if (config_.calendarsDir.empty()) config_.calendarsDir = config_.dataDir + "/calendars";
}

// Queued jobs finish here, while all members still exist for them to use.
Service::~Service() { jobs_.drain(); }

// With maxFileBytes at 1 MiB, the file paths accept 4 + 1 = 5 MiB; the extra 1 MiB leaves room for
// the other fields. A path not listed here gets the small limit.
std::size_t Service::bodyLimit(std::string_view path) const {
  // Escaped texts grow; the unescaped size is checked against max_file_bytes.
  const std::size_t files = config_.maxFileBytes * 4 + (1u << 20);
  if (path == "/php/sync.php" || path == "/php/library.php" || path == "/public_calendars.php")
    return files;
  if (path == "/php/students.php" || path == "/php/error.php") return kMediumBody;
  return kSmallBody;
}

// Scope clears the thread's context however the run ends, by a reply, a Stop or another exception,
// which passes on to the caller. Runs must not nest on one thread: the inner one would clear the
// context the outer one still needs.
template <typename Run>
Outcome Service::runInContext(RequestContext& context, Run&& run) {
  struct Scope {
    explicit Scope(RequestContext* c) { tCurrent = c; }
    ~Scope() { tCurrent = nullptr; }
  } scope(&context);
  try {
    return run();
  } catch (Stop& stop) {
    return std::move(stop.pending);
  }
}

// Throws outside runInContext, which is why complete(), running on other threads, takes the
// context as a parameter instead.
RequestContext& Service::context() {
  if (!tCurrent) throw std::logic_error("a request handler ran without its context");
  return *tCurrent;
}

// The throw unwinds the handler, so nothing after the call runs. Stop does not derive from
// std::exception: a handler's catch for that type lets it through, but a catch-all would have to
// rethrow it.
void Service::wait(Pending pending) { throw Stop{std::move(pending)}; }

// complete() lifts largestFile to kAnySize for this kind, so the next run gets past the size check
// that stopped this one.
void Service::waitForLargeFile() {
  Pending pending;
  pending.kind = Pending::Kind::LargeFile;
  wait(std::move(pending));
}

// Each case leaves the mark that the rerun looks for; a kind that left none would stop the handler
// at the same place again and again. The keys must therefore match those that checkPassword,
// newVerifier and authenticateFound look up.
bool Service::complete(const Pending& pending, RequestContext& context) {
  switch (pending.kind) {
    case Pending::Kind::Verify: {
      const bool match = hasher_.verify(pending.verifier, pending.password);
      context.verified[verifiedKey(pending.verifier, pending.password)] = match;
      return !match;
    }
    case Pending::Kind::MakeVerifier:
      context.remembered["verifier:" + pending.password] = hasher_.makeVerifier(pending.password);
      break;
    case Pending::Kind::Delay:
      context.delaysServed.insert(pending.name);
      break;
    case Pending::Kind::LargeFile:
      context.largestFile = Store::kAnySize;
      break;
    case Pending::Kind::Room:
      // No result to keep here: the rerun asks for room afresh, and the count only lengthens its
      // next wait.
      ++context.roomWaits;
      break;
  }
  return false;
}

// The first call in a request stops it; the rerun finds the verifier that complete() stored under
// the same "verifier:" key.
std::string Service::newVerifier(const std::string& password) {
  auto& remembered = context().remembered;
  const auto it = remembered.find("verifier:" + password);
  if (it != remembered.end()) return it->second;
  Pending pending;
  pending.kind = Pending::Kind::MakeVerifier;
  pending.password = password;
  wait(std::move(pending));
}

// Looks for a recent success, then for this request's own verdict, and stops the request for a
// hash only when it has neither. A mismatch is remembered as well, so the rerun returns false
// instead of hashing again.
bool Service::checkPassword(const std::string& verifier, const std::string& password) {
  if (hasher_.recentlyVerified(verifier, password)) return true;
  const auto& verified = context().verified;
  const auto it = verified.find(verifiedKey(verifier, password));
  if (it != verified.end()) return it->second;
  Pending pending;
  pending.kind = Pending::Kind::Verify;
  pending.verifier = verifier;
  pending.password = password;
  wait(std::move(pending));
}

// The limiter's address is part of the key, so that two limiters asked about the same key in one
// request keep separate answers.
std::string Service::countMemo(const RateLimiter& limiter, const std::string& key) {
  return "count:" + std::to_string(reinterpret_cast<std::uintptr_t>(&limiter)) + ":" + key;
}

// A refusal is remembered like a success, so each rerun gets the answer of the first.
bool Service::tryCountOnce(RateLimiter& limiter, const std::string& key) {
  return rememberOnce(countMemo(limiter, key),
                      [&] { return std::string(limiter.tryCount(key) ? "1" : "0"); }) == "1";
}

std::string Service::rememberOnce(const std::string& key,
                                  const std::function<std::string()>& make) {
  auto& remembered = context().remembered;
  const auto it = remembered.find(key);
  if (it != remembered.end()) return it->second;
  // The right side is evaluated first (C++17), so a make() that throws, or stops the request,
  // leaves no empty entry to be taken for a result.
  return remembered[key] = make();
}

// Only an unknown path (404) and too many fields (400) change the status; a wrong key or action
// gets its error text with status 200.
Outcome Service::post(std::string_view path, std::string_view rawBody, RequestContext& context) {
  const auto route = routes_.find(path);
  if (route == routes_.end()) {
    Reply reply = text("ERROR:NOT FOUND");
    reply.status = 404;
    return reply;
  }
  // Every body ends with "&key=" + the access key; anything else has no
  // effect, and is turned away before the body is split at all.
  if (!endsWithKey(rawBody, config_.accessKey)) return text("ERROR:KEY");
  const FormBody body(rawBody, kMaxFormFields, "ag_content");
  if (body.tooManyFields()) {
    Reply reply = text("ERROR:FIELDS");
    reply.status = 400;
    return reply;
  }
  const auto action = body.get("action");
  if (!action) return text("ERROR:ACTION");
  // The inner map has no transparent comparison, unlike routes_, so the lookup needs a
  // std::string.
  const auto handler = route->second.find(std::string(*action));
  if (handler == route->second.end()) return text("ERROR:ACTION");
  return runInContext(context, [&] { return (this->*(handler->second))(body, context.remote); });
}

Outcome Service::getAccountFile(std::string_view rest, RequestContext& context) {
  return runInContext(context, [&] { return accountFile(rest, context.remote); });
}

Outcome Service::resetSubmit(const std::string& token, const std::string& password,
                             const std::string& repeat, RequestContext& context) {
  return runInContext(context,
                      [&] { return resetSubmitNow(token, password, repeat, context.remote); });
}

// Oversized credentials are turned away before the store is read, and count as no failure. `side`
// is not written in that case, so it means something only when an account comes back.
std::optional<AccountRow> Service::authenticate(const AccountAddress& address,
                                                const std::string& remote, Side* side) {
  if (address.name.size() > kMaxNameBytes || address.password.size() > kMaxPasswordBytes)
    return std::nullopt;
  return authenticateFound(address, remote, store_->findAccount(address.name), side);
}

// The cheap answers come first: the address's limits, a recently verified password, then the
// teachers' link credentials. Only what is left reserves a place, serves the name's delay and
// hashes. Each stop in between reruns all of it, and heldChecks, delaysServed and verified carry
// the request past the steps already done.
std::optional<AccountRow> Service::authenticateFound(const AccountAddress& address,
                                                     const std::string& remote,
                                                     std::optional<AccountRow> account,
                                                     Side* side) {
  if (side) *side = Side::Student;
  if (address.name.size() > kMaxNameBytes || address.password.size() > kMaxPasswordBytes)
    return std::nullopt;
  const std::string nameKey = "name:" + address.name;
  // Also the key in heldChecks, by which a rerun recognizes its own reservation.
  const std::string pairKey = "name:" + address.name + " addr:" + remote;
  const std::string addressKey = "addr:" + remote;
  // A request that holds a check was let in before; any other from an
  // address past a limit is answered at once, whatever it carries.
  const bool held = context().heldChecks.count(pairKey) != 0;
  if (!held && addressLocked(pairKey, addressKey)) {
    logLine("refused a credential check from a failing address (" + address.name + " from " +
            remote + ")");
    return std::nullopt;
  }
  if (account && hasher_.recentlyVerified(account->verifier, address.password)) {
    // The request runs again once its hash has ended, and by then the hash
    // has made the credential a recently verified one: the check it started
    // passes here.
    passCheck(pairKey, addressKey);
    return account;
  }
  if (account) {
    // A teacher's credential for a linked student opens that student's
    // account: compared at once, so it reserves nothing.
    for (const auto& link : store_->linksOfStudent(account->id)) {
      const std::string credential = linkCredential(link);
      // sodium_memcmp takes a single length for both sides, so the sizes must be equal before it
      // is called. Its time does not depend on where the bytes differ.
      if (credential.size() == address.password.size() &&
          sodium_memcmp(credential.data(), address.password.data(), credential.size()) == 0) {
        if (side) *side = Side::Teacher;
        passCheck(pairKey, addressKey);
        return account;
      }
    }
  }
  // On a rerun the place is already held, and this returns Reserved without taking a second one.
  switch (reserveCheck(pairKey, addressKey)) {
    case Room::Reserved:
      break;
    case Room::Locked:
      logLine("refused a credential check from a failing address (" + address.name + " from " +
              remote + ")");
      return std::nullopt;
    case Room::Full: {
      // Checks in flight are no failures: this one waits for their verdicts.
      Pending pending;
      pending.kind = Pending::Kind::Room;
      // Waits run 5, 10, 20, 40 and then 80 ms: roomWaits of 2 gives 5 * 4 = 20. Capping the
      // exponent at 4 keeps the shift in range however often a request waits.
      pending.delay =
          std::min(kFirstRoomWait * (1 << std::min(context().roomWaits, 4)), kLongestRoomWait);
      wait(std::move(pending));
    }
  }
  // A name others have guessed at is checked more slowly, from every address,
  // but never refused: the delay doubles with each failure, up to a cap.
  if (config_.failDelayMs > 0 && !context().delaysServed.count(address.name)) {
    const int failures = failuresByName_.current(nameKey);
    if (failures > 0) {
      // With failDelayMs 500 and failDelayMaxMs 3000, 1 failure waits 500 ms, 2 wait 1000, 3 wait
      // 2000, and 4 reach 4000, which is cut to 3000. The loop ends once the cap is reached, so a
      // large count cannot overflow the delay.
      long long delay = config_.failDelayMs;
      for (int i = 1; i < failures && delay < config_.failDelayMaxMs; ++i) delay *= 2;
      Pending pending;
      pending.kind = Pending::Kind::Delay;
      pending.delay = std::chrono::milliseconds(std::min<long long>(delay, config_.failDelayMaxMs));
      pending.name = address.name;
      wait(std::move(pending));
    }
  }
  // Unknown names cost the same as wrong passwords.
  const bool ok =
      checkPassword(account ? account->verifier : hasher_.dummyVerifier(), address.password) &&
      account.has_value();
  // A run without a verdict has already stopped inside checkPassword, so only a mismatch or an
  // unknown name is counted here. The name's own count, which sets later delays, is kept apart
  // from the two that failCheck settles.
  if (!ok) {
    failCheck(pairKey, addressKey);
    failuresByName_.count(nameKey);
    logLine("a credential check failed (" + address.name + " from " + remote + ")");
    return std::nullopt;
  }
  passCheck(pairKey, addressKey);
  return account;
}

// The name test comes first because it needs no store. A teacher's side already proves a link, so
// only the student's own sign-in has to look for one.
bool Service::sharedFile(const AccountRow& account, Side side, std::string_view file) {
  if (!isSharedFileName(file)) return false;
  return side == Side::Teacher || !store_->linksOfStudent(account.id).empty();
}

bool Service::addressLocked(const std::string& pairKey, const std::string& addressKey) {
  return RateLimiter::eitherExhausted(failuresByNameAndAddress_, pairKey, failuresByAddress_,
                                      addressKey);
}

// Both places are taken or neither: when the address has no room, the pair's place is given back.
// With a limit of 5, 3 failures and 2 checks in flight give Full, which waiting can resolve; 5
// failures give Locked.
Service::Room Service::reserveCheck(const std::string& pairKey, const std::string& addressKey) {
  auto& held = context().heldChecks;
  if (held.count(pairKey)) return Room::Reserved;
  if (!failuresByNameAndAddress_.tryReserve(pairKey)) {
    return failuresByNameAndAddress_.exhausted(pairKey) ? Room::Locked : Room::Full;
  }
  if (!failuresByAddress_.tryReserve(addressKey)) {
    failuresByNameAndAddress_.unreserve(pairKey);
    return failuresByAddress_.exhausted(addressKey) ? Room::Locked : Room::Full;
  }
  // The keys are captured by value because the callback outlives this call: it runs from the
  // context's destructor if no verdict comes.
  held[pairKey] = [this, pairKey, addressKey] {
    failuresByNameAndAddress_.unreserve(pairKey);
    failuresByAddress_.unreserve(addressKey);
  };
  return Room::Reserved;
}

void Service::passCheck(const std::string& pairKey, const std::string& addressKey) {
  auto& held = context().heldChecks;
  const auto it = held.find(pairKey);
  // Nothing is held when the credential was accepted without a reservation, as a recently verified
  // or a link credential can be. The failures counted so far then stay.
  if (it == held.end()) return;
  // Removed from the context first, so that its destructor cannot give the same places back a
  // second time.
  held.erase(it);
  failuresByNameAndAddress_.unreserve(pairKey);
  failuresByAddress_.unreserve(addressKey);
  // A name's failures from this address are forgotten once it passes.
  failuresByNameAndAddress_.clear(pairKey);
}

// Without a held reservation this does nothing. Once settled, the entry is gone, and another check
// in the same request would have to reserve again.
void Service::failCheck(const std::string& pairKey, const std::string& addressKey) {
  auto& held = context().heldChecks;
  const auto it = held.find(pairKey);
  if (it == held.end()) return;
  held.erase(it);
  failuresByNameAndAddress_.settle(pairKey);
  failuresByAddress_.settle(addressKey);
}

// The same link and secret give the same result each time, so it can be recomputed for comparison.
// The colons keep teacher 1 with student 23 ("1:23") apart from teacher 12 with student 3
// ("12:3"). A change to the message, the alphabet or the length would invalidate the credentials
// in use.
std::string Service::linkCredential(const Store::StudentLink& link) {
  const std::string message = "link:" + std::to_string(link.teacherId) + ":" +
                              std::to_string(link.studentId) + ":" + link.nonce;
  unsigned char mac[32];
  crypto_generichash(mac, sizeof mac, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), reinterpret_cast<const unsigned char*>(linkSecret_.data()),
                     linkSecret_.size());
  // Letters and digits only: the credential sits in "name(credential)" and in lists.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  // Each of the first 24 hash bytes picks one character: byte 200 gives 200 % 62 = 14, the letter
  // O. The length has to stay within kMaxPasswordBytes, or authenticate would refuse the
  // credential unread.
  for (int i = 0; i < 24; ++i) out.push_back(kAlphabet[mac[i] % 62]);
  return out;
}

// The address is counted first, so a refused address uses up nothing of the id's allowance, while
// a refused id has still cost the address one. Every call counts anew, without the per-request
// memory of tryCountOnce. An empty id skips the second limit.
bool Service::openActionAllowed(const std::string& remote, const std::string& id) {
  if (!openActionsByAddress_.tryCount("addr:" + remote)) return false;
  return id.empty() || writesById_.tryCount(id);
}

}  // namespace tovarin::server
