// Requests without an account against the real server: the calendar catalogue
// and its files, public calendars, the update check and crash reports.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"
#include "server/Store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

using tovarin::server::escapeText;
using tovarin::testing::bodyOf;
using tovarin::testing::RawConnection;
using tovarin::testing::ServerProcess;
using tovarin::testing::statusOf;
using tovarin::testing::testingPostgres;

namespace {

// A temporary catalogue folder: catalogue.json, two listed files and one that is not listed.
class Catalogue {
 public:
  Catalogue() {
    // The process id and the object's address make the name differ between test programs running
    // at once and between two catalogues alive in one program.
    dir_ = std::filesystem::temp_directory_path() /
           ("tovarin-catalogue-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    // The last two entries must not be listed: one points outside the folder, the other repeats a
    // file already named by the first.
    write("catalogue.json", R"({"calendars":[
      {"name":"US holidays","tags":"holidays,us","file":"us_holidays.ics"},
      {"name":"Moon","tags":["sky"],"file":"moon-phases.ics"},
      {"name":"Escape","tags":"","file":"../secret.ics"},
      {"name":"Twin","tags":"","file":"us_holidays.ics"}]})");
    write("us_holidays.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR");
    write("moon-phases.ics", "BEGIN:VCALENDAR\nX-WR-CALNAME:Moon\nEND:VCALENDAR");
    // This file exists in the folder but not in the list, which tells a server that serves by list
    // from one that serves whatever is on disk.
    write("unlisted.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR");
  }
  ~Catalogue() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path() const { return dir_.string(); }

 private:
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the file is complete when
    // write returns.
    std::ofstream(dir_ / name) << text;
  }
  std::filesystem::path dir_;
};

int status(ServerProcess& s, const std::string& path) {
  auto r = s.get(path);
  // No reply at all gives 0, which is no HTTP status, so the caller's comparison fails instead of
  // a null result being read.
  return r ? r->status : 0;
}

std::string uploadCalendar(ServerProcess& s, const std::string& id, const std::string& ical) {
  // The text is escaped because form bodies are split at each raw "&". The id goes in as given, so
  // that malformed ids reach the server's own check.
  return s.postFields(
      "/public_calendars.php?",
      {{"action", "upload_calendar"}, {"user_id", id}, {"calendar_content", escapeText(ical)}});
}

// Changes a public calendar's text in the server's store without the
// server, leaving its stamp as it was: the server answers the new text only
// if it reads the text again although the stamp did not change.
void rewriteBehindTheServer(const ServerProcess& s, const std::string& id,
                            const std::string& text) {
  if (testingPostgres()) {
    PGconn* conn = PQconnectdb(s.settings().at("database").c_str());
    // A failed ASSERT leaves only this function, with the failure recorded; the calling test goes
    // on.
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const char* values[] = {text.c_str(), id.c_str()};
    // Both parameters go as plain text, hence no lengths or formats, and convert_to turns them
    // into the bytes that are stored and compared.
    PGresult* result = PQexecParams(conn,
                                    "UPDATE public_calendars SET content = convert_to($1, 'UTF8') "
                                    "WHERE user_id = convert_to($2, 'UTF8')",
                                    2, nullptr, values, nullptr, nullptr, 0);
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    // An UPDATE that matches no row also succeeds, so the row count is what shows that the text
    // was really changed.
    EXPECT_STREQ(PQcmdTuples(result), "1");
    PQclear(result);
    PQfinish(conn);
    return;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((s.dataDir() + "/tovarin.sqlite").c_str(), &db), SQLITE_OK);
  // The running server has the same database open. With a timeout, a lock it holds is waited for
  // instead of failing the statement at once.
  sqlite3_busy_timeout(db, 60000);
  sqlite3_stmt* update = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE public_calendars SET content = ?1 WHERE user_id = ?2",
                               -1, &update, nullptr),
            SQLITE_OK);
  // The text is bound as a blob and the id as text. The type matters for the id, since in SQLite a
  // blob never equals a text value and the WHERE would match nothing.
  sqlite3_bind_blob(update, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(update, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_changes(db), 1);
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one
  // open.
  sqlite3_finalize(update);
  sqlite3_close(db);
}

}  // namespace

TEST(PublicCalendars, CatalogueListsAndServesOnlyItsFiles) {
  Catalogue catalogue;
  ServerProcess s(std::map<std::string, std::string>{{"calendars_dir", catalogue.path()}});
  const std::string reply = s.postFields("/php/calendars.php?", {{"action", "get_calendars"}});
  ASSERT_EQ(reply.rfind("CALENDARS:", 0), 0u) << reply;
  // 10 is the length of "CALENDARS:". The ordered parser keeps the keys as sent, so begin() below
  // is the reply's first member.
  const auto json = nlohmann::ordered_json::parse(reply.substr(10));
  const auto& list = json.begin().value();
  ASSERT_EQ(list.size(), 2u);  // the escaping and the duplicate entries are dropped
  // Of the two entries for us_holidays.ics the first one wins, so the name is "US holidays" and
  // not "Twin".
  EXPECT_EQ(list[0]["name"], "US holidays");
  EXPECT_EQ(list[0]["tags"], "holidays,us");
  EXPECT_EQ(list[0]["file"], "us_holidays.ics");
  EXPECT_EQ(list[1]["file"], "moon-phases.ics");

  // The path with a doubled slash and the one with a single slash both reach the catalogue's
  // files.
  auto r = s.get("/php//calendars/moon-phases.ics");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "BEGIN:VCALENDAR\nX-WR-CALNAME:Moon\nEND:VCALENDAR");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/calendar; charset=utf-8");
  EXPECT_EQ(status(s, "/php/calendars/us_holidays.ics"), 200);
  EXPECT_EQ(status(s, "/php//calendars/unlisted.ics"), 404);
  EXPECT_EQ(status(s, "/php//calendars/../secret.ics"), 404);
  EXPECT_EQ(status(s, "/php//calendars/..%2Fcatalogue.json"), 404);
  // The list itself lies in the same folder and is still not served, as it names no such entry.
  EXPECT_EQ(status(s, "/php//calendars/catalogue.json"), 404);
}

TEST(PublicCalendars, NoCatalogueGivesAnEmptyList) {
  ServerProcess s;
  EXPECT_EQ(s.postFields("/php/calendars.php?", {{"action", "get_calendars"}}),
            R"(CALENDARS:{"calendars":[]})");
}

TEST(PublicCalendars, SharedCalendarsNeedAPlainIdAndAreServedAsCalendars) {
  ServerProcess s;
  // The text holds "&", "=" and "%", so reading it back unchanged below also shows that the server
  // undid the escaping.
  const std::string ical = "BEGIN:VCALENDAR\nSUMMARY:Test & check = 100%\nEND:VCALENDAR";
  // 401 characters is one over the limit, since an id of 400 is stored below. The last id holds an
  // encoded slash, which is refused as it stands.
  for (const std::string& bad :
       {std::string(), std::string("a_b"), std::string("a/b"), std::string("..x"),
        std::string(401, 'a'), std::string("YW5u%2F")}) {
    EXPECT_EQ(uploadCalendar(s, bad, ical).rfind("PUBLIC_CALENDAR:ERROR", 0), 0u) << bad;
  }
  EXPECT_EQ(uploadCalendar(s, "YW5uQHguY29t", "not a calendar").rfind("PUBLIC_CALENDAR:ERROR", 0),
            0u);
  // The id is a good one, so the 404 shows that the refused text above was not stored.
  EXPECT_EQ(status(s, "/public_calendars/YW5uQHguY29t.ics"), 404);
  EXPECT_EQ(uploadCalendar(s, "YW5uQHguY29t", ical), "PUBLIC_CALENDAR:STORED");
  EXPECT_EQ(uploadCalendar(s, std::string(400, 'a'), ical), "PUBLIC_CALENDAR:STORED");
  auto r = s.get("/public_calendars/YW5uQHguY29t.ics");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, ical);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/calendar; charset=utf-8");
  EXPECT_EQ(status(s, "/public_calendars/YW5uQHguY29t"), 404);
  EXPECT_EQ(status(s, "/public_calendars/..%2Fx.ics"), 404);
}

TEST(PublicCalendars, OverwritesAreThrottledPerId) {
  ServerProcess s(std::map<std::string, std::string>{{"writes_per_id", "2"}});
  const std::string ical = "BEGIN:VCALENDAR\nEND:VCALENDAR";
  // The first upload already counts as a write: with an allowance of two, one overwrite passes and
  // the next is denied. Another id has its own count.
  EXPECT_EQ(uploadCalendar(s, "abc", ical), "PUBLIC_CALENDAR:STORED");
  EXPECT_EQ(uploadCalendar(s, "abc", ical + "\n"), "PUBLIC_CALENDAR:STORED");
  EXPECT_EQ(uploadCalendar(s, "abc", "BEGIN:VCALENDAR\nX-WR-CALNAME:Vandal\nEND:VCALENDAR"),
            "PUBLIC_CALENDAR:DENIED");
  EXPECT_EQ(uploadCalendar(s, "other", ical), "PUBLIC_CALENDAR:STORED");
  auto r = s.get("/public_calendars/abc.ics");
  ASSERT_TRUE(r);
  // A denied upload leaves the last accepted text in place.
  EXPECT_EQ(r->body, ical + "\n");
}

// GETs of public calendars are counted per client address, and one address
// past its allowance leaves the others served.
TEST(PublicCalendars, GetsAreCountedPerAddress) {
  ServerProcess s(std::map<std::string, std::string>{{"public_gets_per_address", "3"}});
  const std::string ical = "BEGIN:VCALENDAR\nEND:VCALENDAR";
  ASSERT_EQ(uploadCalendar(s, "abc", ical), "PUBLIC_CALENDAR:STORED");
  const std::string get = "GET /public_calendars/abc.ics HTTP/1.1\r\nHost: x\r\n\r\n";
  RawConnection greedy(s.port(), "127.0.0.41");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(greedy.send(get));
    EXPECT_EQ(bodyOf(greedy.readReply()), ical) << i;
  }
  // The fourth GET on the same connection is over the allowance of three. It gets a full reply,
  // not a dropped connection.
  ASSERT_TRUE(greedy.send(get));
  const std::string refused = greedy.readReply();
  EXPECT_EQ(statusOf(refused), 503);
  EXPECT_EQ(bodyOf(refused), "ERROR:BUSY");
  RawConnection other(s.port(), "127.0.0.42");
  ASSERT_TRUE(other.send(get));
  EXPECT_EQ(bodyOf(other.readReply()), ical);
}

// A calendar read many times is read from the store once per change: the
// server asks the store only for its stamp, and reads the text when the
// stamp changed. A text changed behind the server's back (its stamp kept)
// shows which GETs read it: none until the next upload, and after it only
// the first. GETs from several addresses, one after another and at once.
TEST(PublicCalendars, ACalendarIsReadFromTheStoreOncePerChange) {
  ServerProcess s;
  const std::string first = "BEGIN:VCALENDAR\nSUMMARY:first\nEND:VCALENDAR";
  const std::string second = "BEGIN:VCALENDAR\nSUMMARY:second\nEND:VCALENDAR";
  const std::string get = "GET /public_calendars/abc.ics HTTP/1.1\r\nHost: x\r\n\r\n";
  auto readAll = [&](int round) {
    std::vector<std::string> bodies;
    std::vector<RawConnection> readers;
    for (int i = 0; i < 8; ++i) {
      readers.emplace_back(s.port(), "127.0.0." + std::to_string(50 + (round + i) % 4));
      EXPECT_TRUE(readers.back().send(get));
      // Even readers wait for their reply before the next one starts. Odd ones leave theirs unread
      // until the loop below, so their requests overlap with the ones after them.
      if (i % 2 == 0) bodies.push_back(bodyOf(readers.back().readReply()));
    }
    for (std::size_t i = 1; i < readers.size(); i += 2)
      bodies.push_back(bodyOf(readers[i].readReply()));
    return bodies;
  };
  auto allAre = [](const std::vector<std::string>& bodies, const std::string& text) {
    // An empty list would pass as well, but readAll returns eight bodies.
    return std::count(bodies.begin(), bodies.end(), text) == static_cast<long>(bodies.size());
  };
  ASSERT_EQ(uploadCalendar(s, "abc", first), "PUBLIC_CALENDAR:STORED");
  EXPECT_TRUE(allAre(readAll(0), first));
  rewriteBehindTheServer(s, "abc", "BEGIN:VCALENDAR\nSUMMARY:behind\nEND:VCALENDAR");
  // Had any of these GETs read the store, its body would be "behind".
  EXPECT_TRUE(allAre(readAll(1), first)) << "an unchanged stamp read the text again";
  ASSERT_EQ(uploadCalendar(s, "abc", second), "PUBLIC_CALENDAR:STORED");
  // This single GET makes the server take in the second text before it is rewritten. Without it,
  // the first reader of the next round would fetch "behind again" and the check would fail.
  auto r = s.get("/public_calendars/abc.ics");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, second) << "a changed stamp was not read";
  rewriteBehindTheServer(s, "abc", "BEGIN:VCALENDAR\nSUMMARY:behind again\nEND:VCALENDAR");
  EXPECT_TRUE(allAre(readAll(2), second)) << "an unchanged stamp read the text again";
}

TEST(Updates, AnswersFromTheManifest) {
  ServerProcess plain;
  auto check = [](ServerProcess& s, const std::string& version, const std::string& os) {
    return s.postFields("/php/update.php?",
                        {{"action", "update_check"}, {"version", version}, {"os", os}});
  };
  // With no update configured the answer is the same as for a client that is up to date.
  EXPECT_EQ(check(plain, "202641", "macosx"), "UPDATE:NONE");
  ServerProcess s({{"update_version", "202650"}, {"update_url", "https://tovarin.example/get"}});
  // Only a version below the configured one gets the address. An equal one, a newer one and one
  // that is no number all get NONE.
  EXPECT_EQ(check(s, "202641", "linux"), "UPDATE:https://tovarin.example/get");
  EXPECT_EQ(check(s, "202650", "linux"), "UPDATE:NONE");
  EXPECT_EQ(check(s, "202651", "macosx"), "UPDATE:NONE");
  EXPECT_EQ(check(s, "banana", "linux"), "UPDATE:NONE");
}

TEST(CrashReports, AreStoredWithinTheRetentionLimits) {
  // All three reports are answered as stored although only two are kept: the limit works by
  // dropping a report, not by refusing the new one.
  ServerProcess s(std::map<std::string, std::string>{{"crash_max_reports", "2"}});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(
        s.postFields("/php/error.php?",
                     {{"action", "error"}, {"text", escapeText("crash #" + std::to_string(i))}}),
        "REPORT:STORED");
  }
  // 300 KiB of plain letters need no escaping, so the size sent is the size of the report.
  EXPECT_EQ(s.postFields("/php/error.php?",
                         {{"action", "error"}, {"text", std::string(300 * 1024, 'x')}}),
            "REPORT:ERROR too large");
  // The server is stopped before the test opens its store, so the count is of what it left behind.
  s.stop();
  EXPECT_EQ(s.openStore()->crashReportCount(), 2);
}
