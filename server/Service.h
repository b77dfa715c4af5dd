// The web service's request handling, apart from HTTP: it checks the access
// key, verifies account addresses and answers each action with its fixed reply.
#pragma once

#include "server/Config.h"
#include "server/Mail.h"
#include "server/Passwords.h"
#include "server/Protocol.h"
#include "server/RateLimiter.h"
#include "server/Store.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovarin::server {

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
};

class Service {
 public:
  explicit Service(const ServerConfig& config);
  ~Service();

  // Base of links in mails (password reset), e.g. http://127.0.0.1:8471.
  void setPublicBase(std::string base) { publicBase_ = std::move(base); }

  // A POST to one of the protocol's paths ("/php/login.php", ...), body raw.
  Reply post(std::string_view path, std::string_view body, const std::string& remote);
  // A GET of "/php/hidden/accounts/" + rest, rest already percent-decoded.
  Reply getAccountFile(std::string_view rest, const std::string& remote);
  // "/php//calendars/" + file: only files named in the catalogue.
  Reply getCatalogueFile(std::string_view file);
  // "/public_calendars/" + id + ".ics".
  Reply getPublicCalendar(std::string_view fileName);
  // The password-reset page that reset mails link to.
  Reply resetForm(const std::string& token);
  Reply resetSubmit(const std::string& token, const std::string& password,
                    const std::string& repeat, const std::string& remote);

  // Waits until queued mail jobs have run (tests, shutdown).
  void drainJobs() { jobs_.drain(); }

  Store& store() { return *store_; }

 private:
  using Action = Reply (Service::*)(const FormBody&, const std::string&);

  // login.php
  Reply login(const FormBody& body, const std::string& remote);
  Reply newAccount(const FormBody& body, const std::string& remote);
  Reply forgotPassword(const FormBody& body, const std::string& remote);
  Reply loginFromGoogle(const FormBody& body, const std::string& remote);
  // sync.php
  Reply upload(const FormBody& body, const std::string& remote);
  Reply download(const FormBody& body, const std::string& remote);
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
  // count per name and per client address; past the limit no password is
  // checked (a credential verified recently still passes).
  std::optional<AccountRow> authenticate(const AccountAddress& address, const std::string& remote);
  void startReset(const std::string& name);

  ServerConfig config_;
  std::unique_ptr<Store> store_;
  PasswordHasher hasher_;
  RateLimiter failuresByName_;
  RateLimiter failuresByAddress_;
  RateLimiter accountActionsByAddress_;
  RateLimiter resetsByName_;
  RateLimiter openActionsByAddress_;
  RateLimiter writesById_;
  RateLimiter incrementsByAddress_;
  std::string linkSecret_;
  std::unique_ptr<MailTransport> mail_;
  std::string publicBase_;
  std::map<std::string, std::map<std::string, Action>, std::less<>> routes_;
  JobQueue jobs_;  // last: its worker stops before the rest goes away
};

// Text replies of the protocol (status 200, no trailing newline).
Reply text(std::string body);

}  // namespace tovarin::server
