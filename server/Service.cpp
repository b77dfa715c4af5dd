#include "server/Service.h"

#include "server/Log.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tovarin::server {
namespace {

void makePrivateDir(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create directory " + dir + ": " + std::strerror(errno));
  }
  ::chmod(dir.c_str(), 0700);
}

std::unique_ptr<Store> prepareStore(const ServerConfig& config, int connections) {
  makePrivateDir(config.dataDir);  // mail files and ready-made calendars live there with any store
  auto store = openStore(config, connections);
  if (config.store == "sqlite") ::chmod((config.dataDir + "/tovarin.sqlite").c_str(), 0600);
  return store;
}

std::string readSecretFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ConfigError("cannot read " + path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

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

int poolSize(const ServerConfig& config) { return std::max(4, std::min(config.threads, 32)); }

}  // namespace

Reply text(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

Service::Service(const ServerConfig& config)
    : config_(config),
      store_(prepareStore(config, poolSize(config))),
      hasher_(config.hashOps, config.hashMemoryKiB, config.hashParallel),
      failuresByName_(config.failLimitPerName, std::chrono::seconds(config.failWindowSeconds),
                      store_->sharedCounters(), "fail-name/"),
      failuresByAddress_(config.failLimitPerAddress, std::chrono::seconds(config.failWindowSeconds),
                         store_->sharedCounters(), "fail-addr/"),
      accountActionsByAddress_(config.accountActionsPerAddress,
                               std::chrono::seconds(config.failWindowSeconds),
                               store_->sharedCounters(), "account-actions/"),
      resetsByName_(3, std::chrono::seconds(config.failWindowSeconds), store_->sharedCounters(),
                    "resets/"),
      openActionsByAddress_(config.openActionsPerAddress,
                            std::chrono::seconds(config.failWindowSeconds),
                            store_->sharedCounters(), "open-actions/"),
      writesById_(config.writesPerId, std::chrono::seconds(config.failWindowSeconds),
                  store_->sharedCounters(), "writes/"),
      incrementsByAddress_(1, std::chrono::seconds(config.failWindowSeconds),
                           store_->sharedCounters(), "increments/"),
      mail_(makeTransport(config)) {
  publicBase_ = config.publicUrl.empty()
                    ? "http://" + config.host + ":" + std::to_string(config.port)
                    : config.publicUrl;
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
  linkSecret_ = store_->secret("link_secret", 32);
  if (config_.calendarsDir.empty()) config_.calendarsDir = config_.dataDir + "/calendars";
}

Service::~Service() { jobs_.drain(); }

Reply Service::post(std::string_view path, std::string_view rawBody, const std::string& remote) {
  const auto route = routes_.find(path);
  if (route == routes_.end()) {
    Reply reply = text("ERROR:NOT FOUND");
    reply.status = 404;
    return reply;
  }
  const FormBody body(rawBody);
  // Every body ends with "&key=" + the access key; anything else has no effect.
  const auto& fields = body.fields();
  if (fields.empty() || fields.back().first != "key" ||
      fields.back().second.size() != config_.accessKey.size() ||
      sodium_memcmp(fields.back().second.data(), config_.accessKey.data(),
                    config_.accessKey.size()) != 0) {
    return text("ERROR:KEY");
  }
  const auto action = body.get("action");
  if (!action) return text("ERROR:ACTION");
  const auto handler = route->second.find(std::string(*action));
  if (handler == route->second.end()) return text("ERROR:ACTION");
  return (this->*(handler->second))(body, remote);
}

std::optional<AccountRow> Service::authenticate(const AccountAddress& address,
                                                const std::string& remote) {
  if (address.name.size() > 254 || address.password.size() > 128) return std::nullopt;
  auto account = store_->findAccount(address.name);
  if (account && hasher_.recentlyVerified(account->verifier, address.password)) return account;
  const std::string nameKey = "name:" + address.name;
  const std::string addressKey = "addr:" + remote;
  if (failuresByName_.exhausted(nameKey) || failuresByAddress_.exhausted(addressKey)) {
    logLine("refused a credential check while locked (" + address.name + " from " + remote + ")");
    return std::nullopt;
  }
  if (account) {
    // A teacher's credential for a linked student opens that student's account.
    for (const auto& link : store_->linksOfStudent(account->id)) {
      const std::string credential = linkCredential(link);
      if (credential.size() == address.password.size() &&
          sodium_memcmp(credential.data(), address.password.data(), credential.size()) == 0) {
        return account;
      }
    }
  }
  bool ok = false;
  if (account) {
    ok = hasher_.verify(account->verifier, address.password);
  } else {
    hasher_.burn(address.password);  // unknown names cost the same as wrong passwords
  }
  if (!ok) {
    failuresByName_.count(nameKey);
    failuresByAddress_.count(addressKey);
    return std::nullopt;
  }
  failuresByName_.clear(nameKey);
  return account;
}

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
  for (int i = 0; i < 24; ++i) out.push_back(kAlphabet[mac[i] % 62]);
  return out;
}

bool Service::openActionAllowed(const std::string& remote, const std::string& id) {
  if (!openActionsByAddress_.tryCount("addr:" + remote)) return false;
  return id.empty() || writesById_.tryCount(id);
}

}  // namespace tovarin::server
