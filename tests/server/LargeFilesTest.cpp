// Files of many JSON members (a 100,000-row course, an account.info of
// 100,000 members): uploaded, merged and served at a cost linear in their
// members, on the threads for large files, while other accounts' sign-ins
// and uploads are answered at once.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/CourseMerge.h"
#include "server/Protocol.h"
#include "shared/ContentDigest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using tovarin::server::escapeText;
using tovarin::testing::accessKey;
using tovarin::testing::bodyOf;
using tovarin::testing::RawConnection;
using tovarin::testing::rawPost;
using tovarin::testing::ServerProcess;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every member many times dearer, and on a small machine
// a sanitized merge of the full size runs past any fair wait: a fifth of the
// members still takes every path (the merge, the rewrite, the large files'
// threads beside the small requests), and the plain build keeps the full size
// that a search member by member never answered.
constexpr int kMembers = 20000;
#else
constexpr int kMembers = 100000;
#endif
// Far past what the work of these files takes on a loaded machine under the
// sanitizers, and far short of what it took when each member was searched
// for member by member (no answer within 300 s).
constexpr auto kLargeReply = 240s;

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) body += name + "=" + value + "&";
  return body + "key=" + accessKey();
}

std::string uploadOf(const std::string& address, const std::string& file, const std::string& text,
                     const std::string& base = {}) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"action", "upload"}, {"url", address + "/" + file}, {"text", escapeText(text)}};
  if (!base.empty()) fields.emplace_back("base", tovarin::shared::contentDigest(base));
  return rawPost(kSync, form(fields));
}

std::string getOf(const std::string& address, const std::string& file) {
  return "GET /php/hidden/accounts/" + address + "/" + file + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// A course of kMembers rows as the application writes it, row `ticked`
// ticked and row `graded` graded 90 (none when -1).
std::string courseText(long stamp, int ticked = -1, int graded = -1) {
  std::string text =
      R"({"sync_time":[)" + std::to_string(stamp) + R"(],"share":[true],"content":{)";
  for (int i = 0; i < kMembers; ++i) {
    if (i) text += ',';
    text +=
        '"' + std::to_string(i) + R"(":["Assignment )" + std::to_string(i) + R"(","",30,46010,1,")";
    text += i == ticked ? "ticked" : "unticked";
    text += R"(",-1,0,"",)" + std::to_string(i == graded ? 90 : -1) + R"(,"",46009,0,0])";
  }
  return text + R"(},"settings":{"main":["Chemistry","",46000,46030,1,"manual",3,"",480,960]}})";
}

// An account.info of kMembers small members besides its row, with a proof
// that is not the student's, so every copy handed out is read and rewritten.
std::string accountInfoText(const std::string& name) {
  std::string text =
      R"({"sync_time":[202600000001],"main":[1,"Ann","not the proof",")" + name + R"(","x","1"])";
  for (int i = 0; i < kMembers; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

std::string credentialOf(const std::string& list, const std::string& name) {
  const auto at = list.find(name + "(");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  const auto end = list.find("):", start);
  return end == std::string::npos ? std::string() : list.substr(start, end - start);
}

}  // namespace

TEST(LargeFiles, ManyMembersAreUploadedMergedAndServedBesideOtherAccounts) {
  // Two threads for small requests and one for large files: what the large
  // files hold up, the small requests would meet at once.
  ServerProcess s({{"io_threads", "1"}, {"threads", "2"}, {"body_timeout_seconds", "3600"}});
  ASSERT_NO_FATAL_FAILURE(s.makeTeacher("t@x.com", "teach1"));
  std::string student;
  ASSERT_NO_FATAL_FAILURE(s.makeStudent("t@x.com", "teach1", "kid@x.com", &student));
  const std::string teacher =
      "kid@x.com(" +
      credentialOf(s.postFields(kStudents, {{"action", "download_student_files"},
                                            {"account", "t@x.com(teach1)"}}),
                   "kid@x.com") +
      ")";
  for (const auto& [name, password] :
       {std::pair{"ann@x.com", "secret1"}, {"bob@x.com", "secret2"}}) {
    ASSERT_EQ(
        s.postFields(kLogin, {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
        "USER CREATED");
  }
  const std::string ann = "ann@x.com(secret1)", bob = "bob@x.com(secret2)";

  // Every text is made before its request: a connection left idle while a
  // sanitized build makes one is closed by the service.
  const std::string pushed = courseText(202600000010);
  const std::string ticked = courseText(202600000020, 7);
  const std::string graded = courseText(202600000030, -1, kMembers - 1);
  const std::string info = accountInfoText("ann@x.com");
  const std::string other = std::string(R"({"other":1,)") + info.substr(1);
  auto ask = [&](const std::string& request) {
    RawConnection c(s.port(), "127.0.0.2");
    return c.send(request) ? bodyOf(c.readReply(kLargeReply)) : "<not sent>";
  };
  // The teacher pushes the course; the student ticks row 7 of it since.
  ASSERT_EQ(ask(uploadOf(teacher, "c1.course", pushed)), "UPLOADED:c1.course");
  ASSERT_EQ(ask(getOf(student, "c1.course")), pushed);
  ASSERT_EQ(ask(uploadOf(student, "c1.course", ticked, pushed)), "UPLOADED:c1.course");
  ASSERT_EQ(ask(uploadOf(ann, "account.info", info)), "UPLOADED:account.info");

  // At once: the teacher's grade of the last row, from the copy it pushed
  // (merged into the student's), a new large file of Ann's, and GETs of
  // both large files; then another account signs in and uploads.
  struct Large {
    std::string request, reply;
    std::optional<RawConnection> connection;
  };
  std::vector<Large> large;
  large.push_back({uploadOf(teacher, "c1.course", graded, pushed), "", std::nullopt});
  large.push_back({uploadOf(ann, "other.info", other), "", std::nullopt});
  large.push_back({getOf(ann, "account.info"), "", std::nullopt});
  large.push_back({getOf(student, "c1.course"), "", std::nullopt});
  const std::string signIn = rawPost(kLogin, form({{"action", "login"}, {"url", bob}}));
  const std::string small = uploadOf(bob, "notes.info", R"({"sync_time":[202600000040]})");
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i].connection.emplace(s.port(), "127.0.0." + std::to_string(3 + i));
    ASSERT_TRUE(large[i].connection->send(large[i].request));
  }
  RawConnection another(s.port(), "127.0.0.9");
  ASSERT_TRUE(another.send(signIn));
  EXPECT_EQ(bodyOf(another.readReply()), "LOGIN");
  ASSERT_TRUE(another.send(small));
  EXPECT_EQ(bodyOf(another.readReply()), "UPLOADED:notes.info");
  int answered = 0;
  for (Large& l : large) answered += l.connection->readable(0ms) ? 1 : 0;
  EXPECT_LT(answered, static_cast<int>(large.size()))
      << "the other account waited for every large file";

  for (Large& l : large) l.reply = bodyOf(l.connection->readReply(kLargeReply));
  EXPECT_EQ(large[0].reply, "UPLOADED:c1.course");
  EXPECT_EQ(large[1].reply, "UPLOADED:other.info");
  // Rewritten for the flag, every member kept in its place.
  std::string rewritten = info;
  rewritten.replace(rewritten.find("not the proof"), 13, "");
  EXPECT_EQ(large[2].reply, rewritten);
  // The student's copy, whichever of the merge it was read beside.
  const auto served = tovarin::server::parseCourse(large[3].reply);
  ASSERT_TRUE(served);
  EXPECT_EQ((*served)["content"].size(), static_cast<std::size_t>(kMembers));

  // The merge kept both: the student's tick and the teacher's grade.
  const auto merged = tovarin::server::parseCourse(ask(getOf(student, "c1.course")));
  ASSERT_TRUE(merged);
  const auto& rows = (*merged)["content"];
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMembers));
  EXPECT_EQ(rows["7"][5], "ticked");
  EXPECT_EQ(rows[std::to_string(kMembers - 1)][9], 90);
  EXPECT_EQ(rows["8"][5], "unticked");
  EXPECT_EQ(rows.begin().key(), "0");
  EXPECT_EQ((--rows.end()).key(), std::to_string(kMembers - 1));
  EXPECT_EQ(ask(getOf(ann, "other.info")), other);
}
