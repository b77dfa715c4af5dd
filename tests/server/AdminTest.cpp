// The operator command that makes an account a teacher: the service's own flag
// and a newer account.info whose element 2 proves teacher status to the client.
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"
#include "shared/TextCipher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using tovarin::server::escapeText;
using tovarin::server::unescapeText;
using tovarin::shared::decipher;
using tovarin::shared::encipher;
using tovarin::testing::ServerProcess;

namespace {

// An account.info as the application writes it for a student (element 2 empty).
std::string studentAccountFile(const std::string& typedName, const std::string& password) {
  nlohmann::ordered_json file;
  file["sync_time"] = {20265140800LL};
  file["main"] = {1, "Ann Lee", "", escapeText(typedName), escapeText(encipher(password)), "1"};
  return file.dump();
}

}  // namespace

TEST(Admin, MakeTeacherStoresANewerTeacherAccountFile) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  const std::string original = studentAccountFile("Ann@X.com", "secret1");
  ASSERT_EQ(s.postFields("/php/sync.php?", {{"action", "upload"},
                                            {"url", "Ann@X.com(secret1)/account.info"},
                                            {"text", escapeText(original)}}),
            "UPLOADED:account.info");

  std::string output;
  ASSERT_EQ(s.runCommand({"admin", "make-teacher", "ANN@x.com"}, &output), 0)
      << output;  // while serving

  auto r = s.get("/php/hidden/accounts/ann@x.com(secret1)/account.info");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  const auto file = nlohmann::json::parse(r->body);
  const auto& main = file["main"];
  ASSERT_EQ(main.size(), 6u);
  // The client's test: decipher(unescape(e2)) == unescape(e3).
  EXPECT_EQ(decipher(unescapeText(main[2].get<std::string>())),
            unescapeText(main[3].get<std::string>()));
  EXPECT_EQ(decipher(unescapeText(main[4].get<std::string>())), "secret1");  // untouched
  EXPECT_EQ(main[1], "Ann Lee");
  EXPECT_GT(file["sync_time"][0].get<double>(), 20265140800.0);

  // A second run still yields a newer stamp.
  const double first = file["sync_time"][0].get<double>();
  ASSERT_EQ(s.runCommand({"admin", "make-teacher", "ann@x.com"}, &output), 0) << output;
  auto again = s.get("/php/hidden/accounts/ann@x.com(secret1)/account.info");
  ASSERT_TRUE(again);
  EXPECT_GT(nlohmann::json::parse(again->body)["sync_time"][0].get<double>(), first);
}

TEST(Admin, MakeTeacherRefusesWhatItCannotDo) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  std::string output;
  EXPECT_NE(s.runCommand({"admin", "make-teacher", "nobody@x.com"}, &output), 0);
  EXPECT_NE(output.find("no account"), std::string::npos) << output;
  EXPECT_NE(s.runCommand({"admin", "make-teacher", "ann@x.com"}, &output),
            0);  // no account.info yet
  EXPECT_NE(output.find("account.info"), std::string::npos) << output;
  EXPECT_NE(s.runCommand({"admin", "make-nothing", "ann@x.com"}, &output), 0);
}

namespace {

// Whether the account file the service hands out proves a teacher to the client.
bool servedAsTeacher(ServerProcess& s, const std::string& address) {
  auto r = s.get("/php/hidden/accounts/" + address + "/account.info");
  if (!r || r->status != 200) {
    ADD_FAILURE() << "no account.info for " << address;
    return false;
  }
  const auto main = nlohmann::json::parse(r->body)["main"];
  return decipher(unescapeText(main[2].get<std::string>())) ==
         unescapeText(main[3].get<std::string>());
}

std::string upload(ServerProcess& s, const std::string& address, const std::string& content) {
  return s.postFields(
      "/php/sync.php?",
      {{"action", "upload"}, {"url", address + "/account.info"}, {"text", escapeText(content)}});
}

// A newer copy of the file as a client that has not seen the change would upload it.
std::string staleCopy(bool teacher, long long stamp) {
  nlohmann::ordered_json file;
  file["sync_time"] = {stamp};
  file["main"] = {1,
                  "Ann Lee",
                  teacher ? escapeText(encipher("Ann@X.com")) : "",
                  escapeText("Ann@X.com"),
                  escapeText(encipher("secret1")),
                  "1"};
  return file.dump();
}

}  // namespace

TEST(Admin, TheServedAccountFileFollowsTheFlagWhateverWasUploadedSince) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  ASSERT_EQ(upload(s, "Ann@X.com(secret1)", studentAccountFile("Ann@X.com", "secret1")),
            "UPLOADED:account.info");
  std::string output;
  ASSERT_EQ(s.runCommand({"admin", "make-teacher", "ann@x.com"}, &output), 0) << output;

  // A client still holding the student's copy uploads it with a newer stamp:
  // it is stored (its other fields are the user's), but served as a teacher's.
  ASSERT_EQ(upload(s, "Ann@X.com(secret1)", staleCopy(false, 209900000000LL)),
            "UPLOADED:account.info");
  EXPECT_TRUE(servedAsTeacher(s, "ann@x.com(secret1)"));

  ASSERT_EQ(s.runCommand({"admin", "make-student", "ANN@x.com"}, &output), 0) << output;
  EXPECT_NE(output.find("no longer a teacher"), std::string::npos) << output;
  EXPECT_FALSE(servedAsTeacher(s, "ann@x.com(secret1)"));
  ASSERT_EQ(upload(s, "Ann@X.com(secret1)", staleCopy(true, 209900000100LL)),
            "UPLOADED:account.info");
  EXPECT_FALSE(servedAsTeacher(s, "ann@x.com(secret1)"));

  // Creating students follows the flag too.
  EXPECT_EQ(s.postFields("/php/students.php?", {{"action", "create_student"},
                                                {"email", "kid@x.com"},
                                                {"teacher", "ann@x.com"},
                                                {"account", "ann@x.com(secret1)"},
                                                {"welcome", "Hi"},
                                                {"student_no_email", "FALSE"}})
                .rfind("CREATE_STUDENT:ERROR", 0),
            0u);
  EXPECT_NE(s.runCommand({"admin", "make-student", "nobody@x.com"}, &output), 0);
  EXPECT_NE(output.find("no account"), std::string::npos) << output;
}
