// The course library against the real server: publication bound to its first
// owner, status, content with its separator, the list's JSON, counts and removal.
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using tovarin::server::escapeText;
using tovarin::testing::accessKey;
using tovarin::testing::ServerProcess;

namespace {

const std::string kId = "46023.55123456.78.course";
const std::string kAgId = "46023.55123456.78.ag";

std::string publish(ServerProcess& s, const std::string& owner, const std::string& content,
                    const std::string& generator, const std::string& id = kId,
                    const std::string& agId = kAgId) {
  // The generator goes in unescaped, as the client sends it.
  const std::string body =
      "action=upload_course_files&course_id=" + escapeText(id) + "&ag_id=" + escapeText(agId) +
      "&course_name=" + escapeText("Maths & more") +
      "&course_description=" + escapeText("50% fun = 100+") + "&account=" + escapeText(owner) +
      "&course_content=" + escapeText(content) + "&ag_content=" + generator + "&key=" + accessKey();
  return s.post(kLibrary, body);
}

std::string action(ServerProcess& s, const std::string& name, const std::string& id = kId) {
  return s.postFields(kLibrary, {{"action", name}, {"course_id", id}});
}

std::string content(ServerProcess& s, const std::string& id = kId) {
  return s.postFields(
      kLibrary,
      {{"action", "download_course_files_content"}, {"course_id", id}, {"generate_id", kAgId}});
}

}  // namespace

TEST(Library, PublishIsBoundToTheFirstOwner) {
  ServerProcess s;
  const std::string generator = R"({"tiers":["a&b=c+d%e"],"sync_time":[1]})";
  EXPECT_EQ(action(s, "status"), "LIBRARY:STATUS:FALSE");
  EXPECT_EQ(publish(s, "Ann@X.com", R"({"course":"v1 & 1+1=2"})", generator), "LIBRARY:ADDED_TO");
  EXPECT_EQ(action(s, "status"), "LIBRARY:STATUS:TRUE");
  EXPECT_EQ(content(s), std::string(R"(LIBRARY:DOWNLOAD:{"course":"v1 & 1+1=2"})") +
                            "KfAwJf[ZGGC_QNFR]" + generator);
  EXPECT_EQ(publish(s, "ann@x.com", "v2", generator), "LIBRARY:UPDATED");
  EXPECT_EQ(publish(s, "mallory@x.com", "hijacked", ""), "LIBRARY:DENIED");
  EXPECT_EQ(content(s), "LIBRARY:DOWNLOAD:v2KfAwJf[ZGGC_QNFR]" + generator);
  EXPECT_EQ(action(s, "status", "99.1.course"), "LIBRARY:STATUS:FALSE");
  EXPECT_EQ(content(s, "99.1.course"), "LIBRARY:NOTFOUND");
}

TEST(Library, TheSeparatorComesEvenWithAnEmptyGenerator) {
  ServerProcess s;
  ASSERT_EQ(publish(s, "ann@x.com", "course text", ""), "LIBRARY:ADDED_TO");
  EXPECT_EQ(content(s), "LIBRARY:DOWNLOAD:course textKfAwJf[ZGGC_QNFR]");
}

TEST(Library, ListIsJsonWithTheCoursesFirstAndNumericDownloads) {
  ServerProcess s;
  ASSERT_EQ(publish(s, "Ann@X.com", "c", "g"), "LIBRARY:ADDED_TO");
  EXPECT_EQ(action(s, "library_increment"), "LIBRARY:INCREMENTED");
  EXPECT_EQ(action(s, "library_increment"), "LIBRARY:INCREMENTED");  // same address: counted once
  const std::string reply = s.postFields(kLibrary, {{"action", "get_library"}});
  ASSERT_EQ(reply.rfind("LIBRARY:CONTENTS:", 0), 0u) << reply;
  const auto json = nlohmann::ordered_json::parse(reply.substr(17));
  ASSERT_TRUE(json.is_object());
  const auto& list = json.begin().value();
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 1u);
  const auto& entry = list[0];
  EXPECT_EQ(entry["course_id"], kId);
  EXPECT_EQ(entry["user"], "Ann@X.com");
  EXPECT_EQ(entry["course_name"], escapeText("Maths & more"));  // as received, escaped
  EXPECT_EQ(entry["course_description"], escapeText("50% fun = 100+"));
  ASSERT_TRUE(entry["downloads"].is_number());
  EXPECT_EQ(entry["downloads"], 1);
}

TEST(Library, RemovalHidesTheCourseUntilRestored) {
  ServerProcess s;
  ASSERT_EQ(publish(s, "ann@x.com", "c", "g"), "LIBRARY:ADDED_TO");
  EXPECT_EQ(action(s, "delete_course"), "LIBRARY:DELETED");
  EXPECT_EQ(action(s, "status"), "LIBRARY:STATUS:FALSE");
  EXPECT_EQ(content(s), "LIBRARY:NOTFOUND");
  EXPECT_EQ(s.postFields(kLibrary, {{"action", "get_library"}}),
            R"(LIBRARY:CONTENTS:{"courses":[]})");
  // The id stays bound to its owner while removed.
  EXPECT_EQ(publish(s, "mallory@x.com", "hijacked", ""), "LIBRARY:DENIED");
  std::string output;
  ASSERT_EQ(s.runCommand({"admin", "restore-course", kId}, &output), 0) << output;
  EXPECT_EQ(action(s, "status"), "LIBRARY:STATUS:TRUE");
  EXPECT_EQ(content(s), "LIBRARY:DOWNLOAD:cKfAwJf[ZGGC_QNFR]g");
}

TEST(Library, RefusesIdsThatAreNoBareCourseNames) {
  ServerProcess s;
  EXPECT_NE(publish(s, "ann@x.com", "c", "g", "../x.course"), "LIBRARY:ADDED_TO");
  EXPECT_NE(publish(s, "ann@x.com", "c", "g", "x.ag"), "LIBRARY:ADDED_TO");
  EXPECT_NE(publish(s, "ann@x.com", "c", "g", kId, "../x.ag"), "LIBRARY:ADDED_TO");
  EXPECT_NE(publish(s, "not an account", "c", "g"), "LIBRARY:ADDED_TO");
  EXPECT_EQ(s.postFields(kLibrary, {{"action", "get_library"}}),
            R"(LIBRARY:CONTENTS:{"courses":[]})");
}

TEST(Library, WritesAreThrottledPerCourse) {
  ServerProcess s(std::map<std::string, std::string>{{"writes_per_id", "3"}});
  ASSERT_EQ(publish(s, "ann@x.com", "1", "g"), "LIBRARY:ADDED_TO");
  ASSERT_EQ(publish(s, "ann@x.com", "2", "g"), "LIBRARY:UPDATED");
  ASSERT_EQ(publish(s, "ann@x.com", "3", "g"), "LIBRARY:UPDATED");
  EXPECT_EQ(publish(s, "ann@x.com", "4", "g"), "LIBRARY:DENIED");
  EXPECT_EQ(action(s, "delete_course"), "LIBRARY:DENIED");
  EXPECT_EQ(content(s), "LIBRARY:DOWNLOAD:3KfAwJf[ZGGC_QNFR]g");
}
