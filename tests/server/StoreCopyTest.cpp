// `admin copy-to-postgresql`: a SQLite store with something in every table
// copied into a real PostgreSQL database (the test cluster), then served
// from there: the same sign-ins, files, teacher links, library, public
// calendars and crash reports, new accounts after the copied ones, and a
// second copy into the filled database refused.
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"
#include "server/Store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using tovarin::server::escapeText;
using tovarin::testing::accessKey;
using tovarin::testing::ServerProcess;

namespace {

std::string publish(ServerProcess& s, const std::string& id, const std::string& content) {
  return s.post(kLibrary, "action=upload_course_files&course_id=" + escapeText(id) +
                              "&ag_id=" + escapeText(id + ".ag") + "&course_name=N" +
                              "&course_description=D&account=t@x.com&course_content=" +
                              escapeText(content) + "&ag_content=g&key=" + accessKey());
}

// What a client sees of everything the store holds.
struct Seen {
  std::string annFile, studentFiles, library, course, calendar;
};

Seen look(ServerProcess& s) {
  Seen seen;
  auto body = [](const httplib::Result& r) { return r ? r->body : std::string("<no reply>"); };
  seen.annFile = body(s.get("/php/hidden/accounts/ann@x.com(secret1)/big.course"));
  seen.studentFiles = s.postFields(
      kStudents, {{"action", "download_student_files"}, {"account", "t@x.com(teach1)"}});
  seen.library = s.postFields(kLibrary, {{"action", "get_library"}});
  seen.course = s.postFields(kLibrary, {{"action", "download_course_files_content"},
                                        {"course_id", "1.1.course"},
                                        {"generate_id", "1.1.course.ag"}});
  seen.calendar = body(s.get("/public_calendars/YW5u.ics"));
  return seen;
}

// Runs the copy from the SQLite store of `source` into `database`.
int copy(ServerProcess& source, const std::string& database, std::string* output,
         std::vector<std::string> options = {}) {
  ::setenv("TOVARIN_SERVER_DATABASE", database.c_str(), 1);
  options.insert(options.end(), {"admin", "copy-to-postgresql"});
  const int status = source.runCommand(options, output);
  ::unsetenv("TOVARIN_SERVER_DATABASE");
  return status;
}

}  // namespace

TEST(StoreCopy, EverySqliteRowIsServedFromPostgresql) {
  if (!tovarin::testing::testingPostgres()) {
    GTEST_SKIP() << "needs the PostgreSQL test cluster: runs as server-pg/StoreCopy.*";
  }
  ServerProcess source(std::map<std::string, std::string>{{"store", "sqlite"}});
  ASSERT_NO_FATAL_FAILURE(source.makeTeacher("t@x.com", "teach1"));
  ASSERT_EQ(source.postFields(
                kLogin, {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  std::string binary;
  for (int i = 0; i < 3 << 20; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
  ASSERT_EQ(source.postFields(kSync, {{"action", "upload"},
                                      {"url", "ann@x.com(secret1)/big.course"},
                                      {"text", escapeText(binary)}}),
            "UPLOADED:big.course");
  ASSERT_EQ(source
                .postFields(kStudents, {{"action", "create_student"},
                                        {"email", "kid@x.com"},
                                        {"teacher", "t@x.com"},
                                        {"account", "t@x.com(teach1)"},
                                        {"welcome", "Hi"},
                                        {"student_no_email", "FALSE"}})
                .rfind("CREATE_STUDENT:DONE", 0),
            0u);
  ASSERT_EQ(publish(source, "1.1.course", "kept & shown"), "LIBRARY:ADDED_TO");
  ASSERT_EQ(publish(source, "2.2.course", "removed"), "LIBRARY:ADDED_TO");
  ASSERT_EQ(source.postFields(kLibrary, {{"action", "delete_course"}, {"course_id", "2.2.course"}}),
            "LIBRARY:DELETED");
  ASSERT_EQ(source.postFields("/public_calendars.php?",
                              {{"action", "upload_calendar"},
                               {"user_id", "YW5u"},
                               {"calendar_content", escapeText("BEGIN:VCALENDAR\nEND:VCALENDAR")}}),
            "PUBLIC_CALENDAR:STORED");
  ASSERT_EQ(source.postFields("/php/error.php?", {{"action", "error"}, {"text", "it broke"}}),
            "REPORT:STORED");
  ASSERT_EQ(source.postFields(kLogin, {{"action", "forgot_password"}, {"email", "ann@x.com"}}),
            "FORGOT:OK");
  const Seen before = look(source);
  ASSERT_EQ(before.annFile, binary);
  source.stop();

  const std::string database = tovarin::testing::newTestDatabase();
  std::string output;
  ASSERT_EQ(copy(source, database, &output), 0) << output;
  for (const char* line : {"accounts 3", "files 2", "links 1", "library 2", "library_audit 3",
                           "public_calendars 1", "crash_reports 1", "meta 1", "resets 1"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
  }

  ServerProcess target({{"store", "postgresql"}, {"database", database}});
  EXPECT_EQ(target.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}}),
            "LOGIN");
  const Seen after = look(target);
  EXPECT_EQ(after.annFile, before.annFile);
  // The teacher's credential for each student is derived from the store's
  // secret and the link: the same list means both came across.
  EXPECT_EQ(after.studentFiles, before.studentFiles);
  EXPECT_EQ(after.library, before.library);
  EXPECT_EQ(after.course, before.course);
  EXPECT_EQ(after.calendar, before.calendar);
  EXPECT_EQ(target.openStore()->crashReportCount(), 1);
  // The removed course and its audit records came across: it can be restored.
  ASSERT_EQ(target.runCommand({"admin", "restore-course", "2.2.course"}, &output), 0) << output;
  // New rows take ids after the copied ones.
  EXPECT_EQ(target.postFields(
                kLogin, {{"action", "new"}, {"argument0", "new@x.com"}, {"argument1", "secret2"}}),
            "USER CREATED");
  EXPECT_EQ(target.postFields(kLogin, {{"action", "login"}, {"url", "new@x.com(secret2)"}}),
            "LOGIN");

  // A database that holds data is refused and left as it was.
  EXPECT_NE(copy(source, database, &output), 0);
  EXPECT_NE(output.find("already holds data"), std::string::npos) << output;
  EXPECT_EQ(target.postFields(kLogin, {{"action", "login"}, {"url", "new@x.com(secret2)"}}),
            "LOGIN");
}

TEST(StoreCopy, RefusesWhatItCannotCopy) {
  ServerProcess source(std::map<std::string, std::string>{{"store", "sqlite"}});
  std::string output;
  EXPECT_EQ(source.runCommand({"admin", "copy-to-postgresql"}, &output), 2) << output;
  EXPECT_NE(output.find("setting database"), std::string::npos) << output;
  // A data directory without a store: nothing is made there, nothing copied.
  const std::string empty = source.root() + "/no-store";
  EXPECT_NE(copy(source, "host=/nonexistent dbname=none", &output, {"--data", empty}), 0);
  EXPECT_NE(output.find("no SQLite store"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(empty + "/tovarin.sqlite"));
}
