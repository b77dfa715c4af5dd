// Files a hostile owner can upload, against the real server: texts nested
// far deeper than any of the application's files (refused at upload, and
// when already stored never a way to stop the service or the operator's
// commands), and account files whose teacher proof the application reads
// otherwise than it looks (every copy handed out still says what the
// service's flag says).
#include "tests/server/ServerProcess.h"

#include "server/BoundedJson.h"
#include "server/Protocol.h"
#include "server/Store.h"
#include "shared/CipherEscapes.h"
#include "shared/TextCipher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>

using tovarin::server::escapeText;
using tovarin::server::unescapeText;
using tovarin::testing::ServerProcess;
using Json = nlohmann::ordered_json;

namespace {

// A list nested `levels` deep, inside an account file's members or alone.
std::string nested(std::size_t levels, const std::string& inner = "0") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

std::string upload(ServerProcess& s, const std::string& fileAddress, const std::string& content) {
  return s.postFields(kSync, {{"action", "upload"},
                              {"url", fileAddress},
                              {"text", escapeText(content)},
                              {"sync_id", "run1"},
                              {"override", "true"}});
}

// The body of a GET, or "<status N>".
std::string fetch(ServerProcess& s, const std::string& path) {
  auto r = s.get("/php/hidden/accounts/" + path);
  if (!r) return "<no reply>";
  if (r->status != 200) return "<status " + std::to_string(r->status) + ">";
  return r->body;
}

void createAccount(ServerProcess& s, const std::string& name, const std::string& password) {
  ASSERT_EQ(s.postFields(kLogin, {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
            "USER CREATED");
}

// An account file as the application writes one (without a stamp, so that
// each is stored), with the given proof and name elements.
std::string accountFile(const Json& proof, const Json& name) {
  Json file;
  file["main"] = {1, "Ann Lee", proof, name, escapeText(tovarin::shared::encipher("secret1")), "1"};
  return file.dump();
}

// Whether a copy handed out makes the application take the account for a
// teacher's, read as the application reads it: both elements' escapes
// undone, a text up to its first NUL, the deciphered proof's cipher escapes
// undone, compared with the name. A name that is no text the application
// compares in its printed form, which no proof the service writes matches
// unless it deciphers to that form: such a copy must decipher to "student".
bool appTakesForTeacher(const std::string& copy) {
  const Json file = Json::parse(copy);
  const Json& main = file.at("main");
  auto text = [](const Json& element) {
    const std::string raw = element.get<std::string>();
    return unescapeText(raw.substr(0, raw.find('\0')));
  };
  const std::string proof =
      tovarin::shared::unescapeFromCipher(tovarin::shared::decipher(text(main.at(2))));
  if (!main.at(3).is_string()) {
    EXPECT_EQ(proof, "student") << copy;
    return false;
  }
  return proof == text(main.at(3));
}

}  // namespace

// Texts nested past the bound are refused with the reason, whatever the
// file, and the service goes on; one at the bound, and a text that is no
// JSON however many brackets it holds, are stored.
TEST(DeepFiles, AreRefusedAtUploadWithTheReason) {
  ServerProcess s;
  createAccount(s, "ann@x.com", "secret1");
  const std::size_t bound = tovarin::server::kMaxJsonDepth;
  struct Case {
    const char* file;
    std::string text;
    const char* reply;
  };
  const Case cases[] = {
      // The reproducers: 200 KB and 2 MB.
      {"account.info", R"({"main":)" + nested(100000) + "}",
       "UPLOADED:ERROR file nested too deeply"},
      {"a.course", R"({"content":)" + nested(1000000) + "}",
       "UPLOADED:ERROR file nested too deeply"},
      {"b.course", "  " + nested(bound + 1), "UPLOADED:ERROR file nested too deeply"},
      {"c.course", nested(bound), "UPLOADED:c.course"},
      // Brackets inside a string do not nest.
      {"d.course", R"({"x":")" + std::string(bound * 2, '[') + R"("})", "UPLOADED:d.course"},
      {"e.ics", "BEGIN:" + nested(bound * 2), "UPLOADED:e.ics"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upload(s, std::string("ann@x.com(secret1)/") + c.file, c.text), c.reply) << c.file;
  }
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:c.course,d.course,e.ics,");
}

// Deep files already in the store (written before uploads were refused):
// the account file's GET is withheld, the course file is handed out as it
// is and an upload over it from a student with a teacher (a merge) stores
// the upload, the admin commands refuse the account with their reason, and
// the service answers throughout.
TEST(DeepFiles, AlreadyStoredNeverStopTheServiceOrTheAdminCommands) {
  ServerProcess s;
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
  std::string kid;
  ASSERT_NO_FATAL_FAILURE(s.makeStudent("t@x.com", "teach1", "kid@x.com", &kid));
  const std::string deepAccount =
      R"({"sync_time":[20265140800],"main":[1,"Kid","","kid@x.com","x",)" + nested(100000) + "]}";
  const std::string deepCourse =
      R"({"sync_time":[20265140800],"content":)" + nested(1000000, R"({"0":[1]})") + "}";
  {
    auto store = s.openStore();
    const auto account = store->findAccount("kid@x.com");
    ASSERT_TRUE(account);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_EQ(store->putFile(account->id, "account.info", deepAccount, 20265140800.0, "old", now),
              tovarin::server::PutResult::Stored);
    ASSERT_EQ(store->putFile(account->id, "c1.course", deepCourse, 20265140800.0, "old", now),
              tovarin::server::PutResult::Stored);
    // As if the student had sent it: the base of the student's next write.
    store->noteCopyHad(account->id, "c1.course", tovarin::server::CopySides::kStudent, deepCourse,
                       20265140800.0);
  }
  EXPECT_EQ(fetch(s, kid + "/account.info"), "<status 404>");
  EXPECT_TRUE(fetch(s, kid + "/c1.course") == deepCourse) << "not the stored copy";
  const std::string course = R"({"sync_time":[20265140900],"content":{"0":[1]}})";
  EXPECT_EQ(upload(s, kid + "/c1.course", course), "UPLOADED:c1.course");
  EXPECT_EQ(fetch(s, kid + "/c1.course"), course);
  for (const char* command : {"make-teacher", "make-student"}) {
    std::string output;
    EXPECT_EQ(s.runCommand({"admin", command, "kid@x.com"}, &output), 1) << output;
    EXPECT_NE(output.find("is not an account file"), std::string::npos) << output;
  }
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login"}, {"url", kid}}), "LOGIN");
}

// Account files whose proof reads otherwise to the application than a plain
// comparison of the two texts: every copy handed out says what the flag
// says, as the application reads it; a copy already saying it goes out byte
// for byte; a text the service cannot read is withheld. The first row is the
// issue's reproducer (found by fuzz_protocol): with the name empty, an empty
// proof "proved" a student a teacher.
TEST(TeacherFlagCopies, SayWhatTheFlagSaysAsTheApplicationReadsThem) {
  using tovarin::shared::encipher;
  using tovarin::shared::escapeForCipher;
  ServerProcess s;
  createAccount(s, "ann@x.com", "secret1");
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
  struct Case {
    const char* what;
    std::string file;
    bool asStored;  // handed out byte for byte to the student
    bool asStoredForTeacher;
  };
  const Case cases[] = {
      {"the reproducer", R"({"main":[0,0,"","",0,0]})", false, true},
      {"an application's student copy", accountFile("", "Ann@x.com"), true, false},
      {"an application's teacher copy",
       accountFile(escapeText(encipher(escapeForCipher("Ann@x.com"))), "Ann@x.com"), false, true},
      {"a name that is a NUL and more", accountFile("", std::string("\0ann", 4)), false, true},
      {"a name that is a number", accountFile("", 0), false, false},
      {"a proof in the cipher's escapes", accountFile(escapeText(encipher("\\u0041")), "A"), false,
       false},
      {"a name the cipher cannot carry", accountFile("", "Zo\xc3\xab \xe2\x82\xac"), true, false},
      {"a proof that is no text", accountFile(0, "Ann@x.com"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(upload(s, "ann@x.com(secret1)/account.info", c.file), "UPLOADED:account.info");
    ASSERT_EQ(upload(s, "t@x.com(teach1)/account.info", c.file), "UPLOADED:account.info");
    const std::string student = fetch(s, "ann@x.com(secret1)/account.info");
    const std::string teacher = fetch(s, "t@x.com(teach1)/account.info");
    ASSERT_EQ(student.front(), '{') << student;
    ASSERT_EQ(teacher.front(), '{') << teacher;
    EXPECT_FALSE(appTakesForTeacher(student)) << student;
    if (Json::parse(c.file)["main"][3].is_string()) {
      EXPECT_TRUE(appTakesForTeacher(teacher)) << teacher;
    }
    EXPECT_EQ(student == c.file, c.asStored) << student;
    EXPECT_EQ(teacher == c.file, c.asStoredForTeacher) << teacher;
    // Only the proof changed.
    Json left = Json::parse(student), right = Json::parse(c.file);
    left["main"][2] = right["main"][2] = nullptr;
    EXPECT_EQ(left, right);
  }
  // What the application may read as an object and the service cannot.
  const std::string unreadables[] = {R"({"main":[1,"A","","ann@x.com","x","1"],} )",
                                     "{\"main\":[\"\xff\"]}",
                                     R"({"main":)" + nested(tovarin::server::kMaxJsonDepth) + "}"};
  for (const std::string& unreadable : unreadables) {
    tovarin::server::PutResult stored;
    {
      auto store = s.openStore();
      const auto account = store->findAccount("ann@x.com");
      ASSERT_TRUE(account);
      stored = store->putFile(account->id, "account.info", unreadable, std::nullopt, "odd",
                              static_cast<std::int64_t>(std::time(nullptr)));
    }
    ASSERT_EQ(stored, tovarin::server::PutResult::Stored);
    EXPECT_EQ(fetch(s, "ann@x.com(secret1)/account.info"), "<status 404>") << unreadable;
  }
}
