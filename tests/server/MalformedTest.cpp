// Bad input on every action: missing, empty and hostile field values get a
// text reply (never a dropped connection or a crash), and change nothing;
// bodies in codings the service cannot read are refused unread.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using tovarin::testing::accessKey;
using tovarin::testing::bodyOf;
using tovarin::testing::RawConnection;
using tovarin::testing::ServerProcess;
using tovarin::testing::statusOf;

TEST(Malformed, EveryActionSurvivesHostileFields) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  const std::pair<std::string, std::string> actions[] = {
      {"/php/login.php?", "login"},
      {"/php/login.php?", "new"},
      {"/php/login.php?", "forgot_password"},
      {"/php/login.php?", "login_from_google"},
      {"/php/sync.php?", "upload"},
      {"/php/sync.php?", "download"},
      {"/php/sync.php?", "remove"},
      {"/php/students.php?", "download_student_files"},
      {"/php/students.php?", "create_student"},
      {"/php/students.php?", "remove_student"},
      {"/php/library.php?", "get_library"},
      {"/php/library.php?", "download_course_files_content"},
      {"/php/library.php?", "library_increment"},
      {"/php/library.php?", "status"},
      {"/php/library.php?", "upload_course_files"},
      {"/php/library.php?", "delete_course"},
      {"/php/calendars.php?", "get_calendars"},
      {"/php/update.php?", "update_check"},
      {"/php/error.php?", "error"},
      {"/public_calendars.php?", "upload_calendar"},
  };
  const std::string values[] = {
      "",
      "(",
      ")",
      "()",
      "ann@x.com(",
      "ann@x.com()",
      "ann@x.com(secret1)/",
      "ann@x.com(secret1)/../../etc/passwd",
      "ann@x.com(secret1)/a.course/",
      std::string("ann@x.com(secret1)/a\0b.course", 29),
      "\xFF\xFE\xC3(\xE2\x82)",
      "%00%2e%2e%2f",
      "QwErTy[AND]QwErTy[EQUALS]",
      std::string(5000, '('),
  };
  const char* fieldNames[] = {"url",       "account",   "teacher_url", "student_url",
                              "email",     "argument0", "argument1",   "text",
                              "course_id", "ag_id",     "user_id",     "calendar_content",
                              "version",   "welcome"};
  for (const auto& [path, action] : actions) {
    for (const auto& value : values) {
      std::string body = "action=" + action;
      for (const char* name : fieldNames) body += std::string("&") + name + "=" + value;
      body += "&ag_content=" + value + "&key=" + accessKey();
      const std::string reply = s.post(path, body);
      EXPECT_NE(reply, "<no reply>") << path << " " << action;
      EXPECT_EQ(reply.find("<status 5"), std::string::npos)
          << path << " " << action << " -> " << reply;
    }
    // Only the action and the key.
    EXPECT_NE(s.post(path, "action=" + action + "&key=" + accessKey()), "<no reply>") << action;
  }
  // Nothing was stored for Ann, and she still signs in.
  EXPECT_EQ(s.postFields("/php/sync.php?", {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:");
  EXPECT_EQ(s.postFields("/php/login.php?", {{"action", "login"}, {"url", "ann@x.com(secret1)"}}),
            "LOGIN");
}

TEST(Malformed, HostileGetPathsAreRefused) {
  ServerProcess s;
  const char* paths[] = {
      "/php/hidden/accounts/",
      "/php/hidden/accounts/(",
      "/php/hidden/accounts/ann@x.com(secret1)",
      "/php/hidden/accounts/ann@x.com(secret1)/",
      "/php/hidden/accounts/ann@x.com(secret1)/..",
      "/php/hidden/accounts/%2e%2e/%2e%2e/etc/passwd",
      "/php/hidden/accounts/ann@x.com(secret1)/%00.info",
      "/php//calendars/",
      "/php//calendars/%2e%2e%2fetc%2fpasswd",
      "/public_calendars/",
      "/public_calendars/.ics",
  };
  for (const char* path : paths) {
    auto r = s.get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_GE(r->status, 400) << path;
    EXPECT_LT(r->status, 500) << path;
  }
}

// Transfer codings the service does not implement are refused before the
// body is read, the connection closed: what would follow the body (here a
// second request hidden in it) is never taken for a request. The service
// decodes only "chunked", last and once: a list whose body length cannot be
// told is 400 (RFC 9112 requires it of a request whose last coding is not
// "chunked", and of any coding in an HTTP/1.0 request); "chunked" under a
// coding it does not decode is 501.
TEST(Malformed, TransferCodingsTheServiceDoesNotImplementAreRefused) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  const std::string form = "action=login&url=ann@x.com(secret1)&key=" + accessKey();
  auto chunked = [](const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  const std::string hidden = "GET /php//calendars/x.ics HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* lines;  // the head's Transfer-Encoding lines
    const char* version;
    int status;
  };
  const Case cases[] = {
      {"Transfer-Encoding: xchunked\r\n", "1.1", 400},
      {"Transfer-Encoding: chunked, identity\r\n", "1.1", 400},
      {"Transfer-Encoding: chunked, chunked\r\n", "1.1", 400},
      {"Transfer-Encoding: gzip\r\n", "1.1", 400},
      {"Transfer-Encoding: chunked;\r\n", "1.1", 400},
      {"Transfer-Encoding: \r\n", "1.1", 400},
      {"Transfer-Encoding: chunked\r\n", "1.0", 400},
      {"Transfer-Encoding: gzip, chunked\r\n", "1.1", 501},
      {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", "1.1", 501},
      {"Transfer-Encoding: x-new;level=1, chunked\r\n", "1.1", 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    RawConnection connection(s.port());
    ASSERT_TRUE(connection.send(std::string("POST /php/login.php? HTTP/") + c.version +
                                "\r\nHost: x\r\n" + c.lines + "\r\n" + chunked(form) + hidden));
    const std::string reply = connection.readReply();
    EXPECT_EQ(statusOf(reply), c.status) << reply;
    EXPECT_NE(bodyOf(reply), "LOGIN");
    // Nothing more: the hidden request is not answered, the connection ends.
    EXPECT_EQ(connection.readReply(), "");
    EXPECT_TRUE(connection.ended());
  }
  // "chunked" alone, in any case and with blanks and empty list elements, is read.
  for (const char* lines :
       {"Transfer-Encoding: chunked\r\n", "Transfer-Encoding: , CHUNKED \r\n"}) {
    RawConnection connection(s.port());
    ASSERT_TRUE(connection.send(std::string("POST /php/login.php? HTTP/1.1\r\nHost: x\r\n") +
                                lines + "\r\n" + chunked(form)));
    EXPECT_EQ(bodyOf(connection.readReply()), "LOGIN") << lines;
  }
}
