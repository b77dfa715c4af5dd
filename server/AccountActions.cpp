// Sign-in, registration, forgotten password and the password-reset page.
#include "server/Log.h"
#include "server/Service.h"

#include <ctime>

namespace tovarin::server {
namespace {

// The mail built in startReset says "within one hour", so that text has to change together with
// this value.
constexpr std::int64_t kResetLifetimeSeconds = 3600;
constexpr std::string_view kDefaultWelcome =
    "Welcome to Tovarin! Your teacher has made this account for you. Let's set it up.";

// Accepts exactly 64 characters, digits or lowercase a to f; an uppercase letter is refused.
// Because nothing else passes, formFor can write the token into an attribute without escaping it.
bool isResetToken(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Both arguments go into the markup as they are, so a caller must escape any text that is not
// fixed.
Reply page(const std::string& title, const std::string& inner) {
  Reply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
               "</title></head><body><h1>" + title + "</h1>" + inner + "</body></html>";
  return reply;
}

// The token must have passed isResetToken and the problem must already be HTML, since neither is
// escaped here. An empty problem leaves its paragraph out, as on the first visit.
std::string formFor(const std::string& token, const std::string& problem) {
  std::string html;
  if (!problem.empty()) html += "<p><strong>" + problem + "</strong></p>";
  html +=
      "<form method=\"post\" action=\"/reset\">"
      "<input type=\"hidden\" name=\"token\" value=\"" +
      token +
      "\">"
      "<p><label>New password <input type=\"password\" name=\"password\" "
      "autocomplete=\"new-password\"></label></p>"
      "<p><label>Repeat it <input type=\"password\" name=\"repeat\" "
      "autocomplete=\"new-password\"></label></p>"
      "<p><button type=\"submit\">Set password</button></p></form>";
  return html;
}

// Passwords-rule texts hold only fixed characters, but keep the page safe if they change.
std::string htmlEscape(const std::string& text) {
  // Builds a new string in one pass over the input, so the ampersand that begins a replacement is
  // never escaped a second time.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// A missing url, one that does not parse and a failed authentication all get the same answer, so
// the reply does not tell which it was.
Reply Service::login(const FormBody& body, const std::string& remote) {
  const auto url = body.get("url");
  const auto address = url ? parseAccountAddress(*url) : std::nullopt;
  if (!address) return text("NO LOGIN");
  const auto account = authenticate(*address, remote);
  if (!account) return text("NO LOGIN");
  // The last sign-in is kept to the hour; most sign-ins then write nothing.
  const std::int64_t now = std::time(nullptr);
  // With a recorded time of 10000, a sign-in at 13599 writes nothing and one at 13600 is recorded.
  if (now - account->lastLogin >= 3600) store_->recordLogin(account->id, now);
  // Absent and empty differ here: no welcome gives the plain "LOGIN", an empty one gives the
  // default text.
  if (account->welcome) {
    // An empty text after "LOGIN:" would not start the first-login wizard.
    const std::string welcome =
        account->welcome->empty() ? std::string(kDefaultWelcome) : *account->welcome;
    return text("LOGIN:" + escapeText(welcome));
  }
  return text("LOGIN");
}

Reply Service::newAccount(const FormBody& body, const std::string& remote) {
  // Runs before the input is looked at, so refused names and passwords count too. The limiter and
  // its key are the ones password resets use, so all three actions draw on one allowance per
  // address.
  if (!tryCountOnce(accountActionsByAddress_, "addr:" + remote)) {
    return text("USER_NEW:Too many requests from this address. Please try again later.");
  }
  const std::string name = canonicalName(body.get("argument0").value_or(""));
  const std::string password(body.get("argument1").value_or(""));
  if (name.size() > 254 || !isValidEmail(name, false)) {
    return text("USER_NEW:Your email address is invalid. Make sure you typed it in properly.");
  }
  if (const std::string problem = passwordProblem(password); !problem.empty()) {
    return text("USER_NEW:" + problem);
  }
  NewAccount account;
  account.name = name;
  account.mail = name;
  account.verifier = newVerifier(password);
  // A taken name is noticed only through this result; there is no lookup beforehand whose answer
  // could be outdated by the time of the insert.
  if (!store_->createAccount(account, std::time(nullptr))) {
    return text("USER_NEW:An account with this email address already exists.");
  }
  logLine("account created: " + name);
  return text("USER CREATED");
}

Reply Service::forgotPassword(const FormBody& body, const std::string& remote) {
  // The reply never tells whether the account exists; the work, when there is
  // any, runs off the request thread so the timing does not tell either.
  const std::string name = canonicalName(body.get("email").value_or(""));
  // The order matters: a malformed name uses up no allowance, and an address over its own limit
  // does not use up the name's. A request stopped here still gets the usual reply.
  if (name.size() <= 254 && isValidEmail(name, true) &&
      accountActionsByAddress_.tryCount("addr:" + remote) &&
      resetsByName_.tryCount("reset:" + name)) {
    // The name is captured by value because the job may run after this call has returned; the
    // Service itself must outlive the job.
    jobs_.post([this, name] { startReset(name); });
  }
  return text("FORGOT:OK");
}

// Runs as a posted job, so an unknown name simply ends it: there is no caller to tell.
void Service::startReset(const std::string& name) {
  const auto account = store_->findAccount(name);
  if (!account) return;
  // The token itself goes only into the mail. The store gets its hash, and resetSubmitNow hashes
  // what is submitted to find it again.
  const std::string token = randomHex(32);
  store_->addResetToken(account->id, hashToken(token), std::time(nullptr) + kResetLifetimeSeconds);
  MailMessage message;
  // A student made by a teacher without an e-mail gets its mail through the teacher.
  const auto hash = account->name.find('#');
  // An account named "T#anna" gets its mail at "T", the part before the first '#'; a name without
  // '#' uses the account's mail field.
  message.to = hash == std::string::npos ? account->mail : account->name.substr(0, hash);
  message.subject = "Reset your Tovarin password";
  message.body = "Someone asked to reset the password of the Tovarin account " + account->name +
                 ".\n\nTo choose a new password, open this link within one hour:\n\n" +
                 publicBase_ + "/reset?token=" + token +
                 "\n\nIf you did not ask for this, you can ignore this message; "
                 "your password stays as it is.\n";
  mail_->send(message);
  logLine("password reset mailed for " + account->name);
}

Reply Service::loginFromGoogle(const FormBody&, const std::string&) {
  // The request carries no proof of identity, so it never signs anyone in.
  return text("LOGIN_GOOGLE:NO");
}

// Checks only the token's shape and neither looks it up nor uses it up. An expired link therefore
// still shows the form and is refused on submission.
Reply Service::resetForm(const std::string& token) {
  if (!isResetToken(token)) return page("Reset password", "<p>This link is not valid.</p>");
  return page("Reset password", formFor(token, ""));
}

// The token is taken only after every check on the input has passed, so a refused or mistyped
// password brings the form back with the same, still usable token.
Reply Service::resetSubmitNow(const std::string& token, const std::string& password,
                              const std::string& repeat, const std::string& remote) {
  if (!tryCountOnce(accountActionsByAddress_, "addr:" + remote)) {
    return page("Reset password", "<p>Too many requests. Please try again later.</p>");
  }
  if (!isResetToken(token)) return page("Reset password", "<p>This link is not valid.</p>");
  if (const std::string problem = passwordProblem(password); !problem.empty()) {
    return page("Reset password", formFor(token, htmlEscape(problem)));
  }
  if (password != repeat)
    return page("Reset password", formFor(token, "The passwords do not match."));
  // Hashed before the token is taken, so a stop for the hash leaves the token for the rerun.
  const std::string verifier = newVerifier(password);
  const auto accountId = store_->takeResetToken(hashToken(token), std::time(nullptr));
  if (!accountId) return page("Reset password", "<p>This link is not valid any more.</p>");
  store_->setVerifier(*accountId, verifier);
  return page("Reset password",
              "<p>Your password has been changed. Sign in with it in Tovarin.</p>");
}

}  // namespace tovarin::server
