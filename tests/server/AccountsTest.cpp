// Sign-in, registration, forgotten password and Google sign-in against the real
// server: exact replies, case-insensitive names, key checks and rate limits.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using tovarin::testing::accessKey;
using tovarin::testing::filesBelow;
using tovarin::testing::readFile;
using tovarin::testing::ServerProcess;

namespace {

std::string create(ServerProcess& s, const std::string& name, const std::string& password) {
  return s.postFields(kLogin, {{"action", "new"}, {"argument0", name}, {"argument1", password}});
}

std::string login(ServerProcess& s, const std::string& address) {
  return s.postFields(kLogin, {{"action", "login"}, {"url", address}});
}

// Mail files the default transport wrote, oldest first.
std::vector<std::string> mails(const ServerProcess& s) {
  auto files = filesBelow(s.dataDir() + "/mail");
  std::sort(files.begin(), files.end());
  return files;
}

// Waits until the mail directory holds a mail to `to` (a bound only a
// server that never mails reaches). Mails are sent one after another in the
// order they were asked for, so once it is there every request made before
// it has had its mail, or none.
std::vector<std::string> waitForMailTo(const ServerProcess& s, const std::string& to) {
  auto found = [&] {
    for (const auto& file : mails(s)) {
      if (readFile(file).find("To: " + to + "\r\n") != std::string::npos) return true;
    }
    return false;
  };
  for (int i = 0; i < 12000 && !found(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return mails(s);
}

}  // namespace

TEST(Accounts, RegisterThenSignInWithAnyCaseOfTheName) {
  ServerProcess s;
  EXPECT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "LOGIN");
  EXPECT_EQ(login(s, "ANN@X.com(secret1)"), "LOGIN");
  EXPECT_EQ(login(s, "ann@x.com(Secret1)"), "NO LOGIN");
  EXPECT_EQ(login(s, "ann@x.com(secret1"), "NO LOGIN");
  EXPECT_EQ(login(s, "bob@x.com(secret1)"), "NO LOGIN");
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login"}}), "NO LOGIN");
}

TEST(Accounts, RegistrationIsRefusedWithAMessage) {
  ServerProcess s;
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  const std::pair<std::string, std::string> refused[] = {
      {"ann@x.com", "another1"},   // taken
      {"ANN@X.COM", "another1"},   // taken, other case
      {"annx.com", "secret1"},     // no "@"
      {"t@x.com#kid", "secret1"},  // "#" names are made by teachers only
      {"a b@x.com", "secret1"},    // blank
      {"", "secret1"},
      {"bob@x.com", "short"},      // under 6 characters
      {"bob@x.com", "has space"},  // breaks the address and list formats
      {"bob@x.com", "pa(ss)word"},
      {"bob@x.com", "pass/word"},
      {"bob@x.com",
       "p\xC3\xA9sswords"},  // outside 32-126: the account file's cipher would change it
  };
  for (const auto& [name, password] : refused) {
    const std::string reply = create(s, name, password);
    EXPECT_EQ(reply.rfind("USER_NEW:", 0), 0u) << name << " / " << password << " -> " << reply;
    EXPECT_GT(reply.size(), 9u);
  }
  EXPECT_EQ(create(s, "ann@x.com", "another1"),
            "USER_NEW:An account with this email address already exists.");
  EXPECT_EQ(login(s, "ann@x.com(another1)"), "NO LOGIN");
  EXPECT_EQ(login(s, "bob@x.com(short)"), "NO LOGIN");
}

TEST(Accounts, MissingOrWrongKeyChangesNothing) {
  ServerProcess s;
  const std::string k = accessKey();
  const std::string bodies[] = {
      "action=new&argument0=ann@x.com&argument1=secret1",
      "action=new&argument0=ann@x.com&argument1=secret1&key=",
      "action=new&argument0=ann@x.com&argument1=secret1&key=" + k.substr(0, 53),
      "action=new&argument0=ann@x.com&argument1=secret1&key=" + k + "x",
      "action=new&argument0=ann@x.com&argument1=secret1&key=" + k +
          "&tail=1",  // the key must end the body
      "key=" + k + "&action=new&argument0=ann@x.com&argument1=secret1",
      "",
      "&&&",
  };
  for (const auto& body : bodies) EXPECT_EQ(s.post(kLogin, body), "ERROR:KEY") << body;
  EXPECT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");  // the name was never taken
  EXPECT_EQ(s.post(kLogin, "action=login&url=ann@x.com(secret1)&key=wrong"), "ERROR:KEY");
  EXPECT_EQ(s.postFields(kLogin, {{"action", "fly"}}), "ERROR:ACTION");
  EXPECT_EQ(s.postFields(kLogin, {{"nothing", "x"}}), "ERROR:ACTION");
  EXPECT_EQ(s.post("/php/nowhere.php?", "action=login&key=" + k), "<status 404>");
}

TEST(Accounts, GoogleSignInNeverHandsOutAnAccount) {
  ServerProcess s;
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login_from_google"}, {"email", "ann@x.com"}}),
            "LOGIN_GOOGLE:NO");
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login_from_google"}, {"email", "nobody@x.com"}}),
            "LOGIN_GOOGLE:NO");
}

TEST(Accounts, FailedSignInsLockTheNameButNotOthers) {
  ServerProcess s({{"fail_limit_per_name", "3"}, {"fail_limit_per_address", "1000"}});
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  ASSERT_EQ(create(s, "bob@x.com", "secret2"), "USER CREATED");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(login(s, "ann@x.com(guess" + std::to_string(i) + ")"), "NO LOGIN");
  // Locked: even the right password is not checked now.
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "NO LOGIN");
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "SYNC:NO ACCOUNT");
  EXPECT_EQ(login(s, "bob@x.com(secret2)"), "LOGIN");
}

TEST(Accounts, AVerifiedCredentialOutlivesALockStartedByOthers) {
  ServerProcess s(std::map<std::string, std::string>{{"fail_limit_per_name", "2"}});
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  ASSERT_EQ(login(s, "ann@x.com(secret1)"), "LOGIN");
  tovarin::testing::RawConnection other(s.port(), "127.0.0.2");
  for (const char* guess : {"guess1", "guess2", "guess3"}) {
    ASSERT_TRUE(other.send(tovarin::testing::rawPost(
        kLogin, "action=login&url=ann@x.com(" + std::string(guess) + ")&key=" + accessKey())));
    EXPECT_EQ(tovarin::testing::bodyOf(other.readReply()), "NO LOGIN");
  }
  // The owner's client, already signed in, keeps syncing.
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:");
}

TEST(Accounts, FailedSignInsLockTheClientAddress) {
  ServerProcess s({{"fail_limit_per_name", "100"}, {"fail_limit_per_address", "4"}});
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(login(s, "n" + std::to_string(i) + "@x.com(guess)"), "NO LOGIN");
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "NO LOGIN");
}

TEST(Accounts, ForgottenPasswordAnswersAlikeAndMailsOnlyAResetLink) {
  ServerProcess s;
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  ASSERT_EQ(create(s, "bob@x.com", "secret2"), "USER CREATED");
  const std::string known =
      s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "ANN@x.com"}});
  const std::string unknown =
      s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "zed@x.com"}});
  const std::string invalid =
      s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "not an email"}});
  EXPECT_EQ(known, "FORGOT:OK");
  EXPECT_EQ(unknown, known);
  EXPECT_EQ(invalid, known);

  // Bob's reset is asked for last: once it is mailed, so is whatever the
  // others made, and the unknown name made nothing.
  ASSERT_EQ(s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "bob@x.com"}}),
            "FORGOT:OK");
  const auto files = waitForMailTo(s, "bob@x.com");
  ASSERT_EQ(files.size(), 2u);
  const std::string mail = readFile(files[0]).find("To: ann@x.com") != std::string::npos
                               ? readFile(files[0])
                               : readFile(files[1]);
  EXPECT_NE(mail.find("To: ann@x.com"), std::string::npos);
  EXPECT_EQ(mail.find("secret1"), std::string::npos);
  const auto at = mail.find("/reset?token=");
  ASSERT_NE(at, std::string::npos);
  const std::string token = mail.substr(at + 13, 64);

  // The password stays until the link is used.
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "LOGIN");
  httplib::Client web("127.0.0.1", s.port());
  auto form = web.Get(("/reset?token=" + token).c_str());
  ASSERT_TRUE(form);
  EXPECT_NE(form->body.find("<form"), std::string::npos);
  auto mismatch = web.Post("/reset", "token=" + token + "&password=newpass1&repeat=newpass2",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(mismatch);
  EXPECT_NE(mismatch->body.find("do not match"), std::string::npos);
  auto done = web.Post("/reset", "token=" + token + "&password=newpass1&repeat=newpass1",
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(done);
  EXPECT_NE(done->body.find("has been changed"), std::string::npos);
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "NO LOGIN");
  EXPECT_EQ(login(s, "ann@x.com(newpass1)"), "LOGIN");
  // A link works once.
  auto again = web.Post("/reset", "token=" + token + "&password=newpass3&repeat=newpass3",
                        "application/x-www-form-urlencoded");
  ASSERT_TRUE(again);
  EXPECT_NE(again->body.find("not valid"), std::string::npos);
  EXPECT_EQ(login(s, "ann@x.com(newpass3)"), "NO LOGIN");
}

TEST(Accounts, ResetRequestsAreThrottledPerName) {
  ServerProcess s;
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  ASSERT_EQ(create(s, "bob@x.com", "secret2"), "USER CREATED");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "ann@x.com"}}),
              "FORGOT:OK");
  }
  // Bob's, asked for last, is mailed after whatever Ann's requests made.
  ASSERT_EQ(s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "bob@x.com"}}),
            "FORGOT:OK");
  EXPECT_EQ(waitForMailTo(s, "bob@x.com").size(), 4u);  // three for Ann, one for Bob
}

// Behind a reverse proxy every request comes from the proxy's address; the
// address it forwards must be what per-address limits count.
TEST(Accounts, AddressLimitsCountTheClientsATrustedProxyNames) {
  ServerProcess s({{"fail_limit_per_name", "100"},
                   {"fail_limit_per_address", "2"},
                   {"trusted_proxies", "127.0.0.1"}});
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  httplib::Client client("127.0.0.1", s.port());
  auto loginFrom = [&](const std::string& forwarded, const std::string& address) {
    httplib::Headers headers;
    if (!forwarded.empty()) headers.emplace("X-Real-IP", forwarded);
    auto r = client.Post(kLogin, headers, "action=login&url=" + address + "&key=" + accessKey(),
                         "application/x-www-form-urlencoded");
    return r ? r->body : std::string("<no reply>");
  };
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(loginFrom("203.0.113.7", "n" + std::to_string(i) + "@x.com(guess)"), "NO LOGIN");
  EXPECT_EQ(loginFrom("203.0.113.7", "ann@x.com(secret1)"), "NO LOGIN");  // that client is locked
  EXPECT_EQ(loginFrom("198.51.100.9", "ann@x.com(secret1)"), "LOGIN");    // another is not
  EXPECT_EQ(loginFrom("", "ann@x.com(secret1)"), "LOGIN");                // nor the proxy itself
  // A header that is not an address is ignored.
  EXPECT_EQ(loginFrom("203.0.113.7, 1.2.3.4", "ann@x.com(secret1)"), "LOGIN");
}

TEST(Accounts, AnUntrustedPeerCannotChooseItsAddress) {
  ServerProcess s({{"fail_limit_per_name", "100"}, {"fail_limit_per_address", "2"}});
  ASSERT_EQ(create(s, "ann@x.com", "secret1"), "USER CREATED");
  httplib::Client client("127.0.0.1", s.port());
  for (int i = 0; i < 3; ++i) {
    httplib::Headers headers{{"X-Real-IP", "192.0.2." + std::to_string(i)}};
    auto r =
        client.Post(kLogin, headers,
                    "action=login&url=n" + std::to_string(i) + "@x.com(guess)&key=" + accessKey(),
                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
  }
  EXPECT_EQ(login(s, "ann@x.com(secret1)"), "NO LOGIN");
}
