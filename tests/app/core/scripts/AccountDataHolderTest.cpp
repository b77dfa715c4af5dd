// `ob_persistent_events`: the order in which an account load reads the
// account's files, and the installation of a downloaded public calendar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Global;
using tovarin::rt::TextOf;

// The tests lay out account folders in a SaveArea, sign in inside Harness_Run, and let object 53
// read them, through the load script or by creating the object directly. Files must be written
// before that, since the holder fills calendar_event from them as it is created. The download
// tests then put a request id in the holder's file array and deliver a reply, built by hand as a
// map or fetched from a loopback server. They compare the calendar on disk with the events in the
// holder, using values copied out during the run.
constexpr int kHolder = 53, kCalendar = 8;

// The index decides which courses load and in what order: x.course precedes a.course because it is
// indexed first, and hidden.course is skipped because it is on disk only. Entries in a subfolder,
// of another account, with a further or upper-case extension, or with nothing before the extension
// are passed over. The other files need no index entry: preferences.info is opened without one.
TEST(AccountDataHolder, AnAccountLoadReadsTheAccountsFilesInItsOrder) {
    SaveArea area;
    for (const char* name : {"preferences.info", "x.course", "a.course", "hidden.course", "calendar.events",
                             "teacher_calendar.events", "view.info", "sub/z.course", ".course"})
        area.Write(std::string("ann@x.org/") + name, "{}");
    // g_missing has no file on disk. The events of g_a and g_b must both arrive, so a gap in the
    // list does not end the import.
    area.Write("ann@x.org/icals.info", R"({"icals":["g_a","g_missing","g_b"]})");
    area.Write("ann@x.org/g_a.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:from a\nEND:VEVENT\nEND:VCALENDAR\n");
    area.Write("ann@x.org/g_b.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:from b\nEND:VEVENT\nEND:VCALENDAR\n");
    std::vector<std::string> reads;
    json holder;
    double holders = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(true);
        Script(ktl_Script_sc_save_account);
        // The index is replaced after the save and before the load, so that the load sees these
        // entries and none that saving added.
        tovarin::storage::SetIndex({"list_of_files.txt", "ann@x.org/account.info", "ann@x.org/x.course",
                                    "ann@x.org/calendar.events", "ann@x.org/g_a.ics", "ann@x.org/a.course",
                                    "ann@x.org/sub/z.course", "bob@x.org/b.course", "ann@x.org/x.course.bak",
                                    "ann@x.org/X.COURSE", "ann@x.org/.course"});
        apptest::BuiltinSpy opened("file_text_open_read", true);
        Script(ktl_Script_sc_load_account);
        reads = opened.Calls();
        holders = tovarin::rt::Number(apptest::Builtin("instance_number", {N(kHolder)}));
        const ZVRValue h = First(kHolder);
        std::vector<std::string> titles;
        const ZVRValue store = Get(h, "calendar_event");
        for (int i = 0; i < tovarin::rt::Length(store); ++i)
            titles.push_back(TextOf(tovarin::rt::Element(tovarin::rt::Element(store, i), 4)));
        // Sorted because this test checks which events arrived, not the order in which the
        // calendars were imported.
        std::sort(titles.begin(), titles.end());
        holder = {ToJson(Get(h, "uninitiated")), titles, ToJson(Get(h, "file")), ToJson(Get(h, "time_free_array")),
                  tovarin::rt::Length(Get(h, "calendar_types"))};
    });
    // The imported calendars are read whole, in one block, not as text files:
    // their events below show they were read.
    const std::vector<std::string> expected = {"ann@x.org/account.info",
                                               "ann@x.org/preferences.info",
                                               "ann@x.org/icals.info",
                                               "ann@x.org/x.course",
                                               "ann@x.org/a.course",
                                               "ann@x.org/calendar.events",
                                               "ann@x.org/teacher_calendar.events",
                                               "ann@x.org/view.info"};
    EXPECT_EQ(reads, expected);
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(holder, json::parse(R"([true, ["from a", "from b"], 0, [], 2])"));
}

// With no files the load must still leave defined values: an empty event list, -1 as the earliest
// course date, and no course instance (object 20). google_id is then the number 0, not an array of
// calendar ids.
TEST(AccountDataHolder, AnAccountWithoutFilesLoadsNothingAndStillEndsInitiated) {
    SaveArea area;
    json holder;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        Script(ktl_Script_sc_load_account);
        const ZVRValue h = First(kHolder);
        holder = {ToJson(Get(h, "uninitiated")), ToJson(Get(h, "calendar_event")),
                  ToJson(Get(h, "earliest_course_date")), ToJson(Global("google_id")),
                  tovarin::rt::Number(apptest::Builtin("instance_number", {N(20)}))};
    });
    EXPECT_EQ(holder, json::parse("[true, [], -1, 0, 0]"));
}

// A calendar whose id would name a file outside the account folder is not read.
TEST(AccountDataHolder, AnImportedCalendarIdThatLeavesTheFolderIsNotRead) {
    SaveArea area;
    // Appended to ann's folder, this id leads to bob's g_x.ics, which the next line really
    // creates. An empty store therefore shows that the id was refused, not that the file was
    // absent.
    area.Write("ann@x.org/icals.info", R"({"icals":["../bob@x.org/g_x"]})");
    area.Write("bob@x.org/g_x.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:bob's\nEND:VEVENT\nEND:VCALENDAR\n");
    json store;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        store = ToJson(Get(Create(kHolder, "la_9"), "calendar_event"));
    });
    EXPECT_EQ(store, json::array());
}

constexpr const char* kCalendarText =
    "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20260105T090000\nDTEND:20260105T100000\nSUMMARY:new\nEND:VEVENT\n"
    "END:VCALENDAR\n";

// Kept as a named string for the whole program because the case table stores only the pointer from
// c_str(), which a temporary would leave dangling. The three bytes are the UTF-8 byte order mark.
const std::string kCalendarWithMark = std::string("\xEF\xBB\xBF") + kCalendarText;

// One reply and its expected outcome. id is looked up in the holder's file array, status is the
// transfer's own result (0 finished, -1 failed), and httpStatus is the server's answer.
struct DownloadCase {
    const char* name;
    double id, status, httpStatus;
    const char* written;  // the body that landed in the download file; null: none
    const char* file;     // the download file, relative to the account folder
    bool installed;
};

// Imported calendars g_a and g_b; the download 101 was started for g_a, 102
// for g_b, but g_a's was started when g_b stood first in the list.
TEST(AccountDataHolder, OnlyAFinishedCalendarDownloadReplacesItsCalendar) {
    // The error page differs from a good reply in both status and body, so two further rows
    // separate them: a real calendar under 500 and a page under 200. Both must be refused, so
    // neither check can stand in for the other. The last row has a known id and a good body, but
    // its file name leads to no listed calendar.
    const DownloadCase cases[] = {
        {"a calendar", 101, 0, 200, kCalendarText, "g_a_new.ics", true},
        {"a calendar after a byte order mark", 101, 0, 200, kCalendarWithMark.c_str(), "g_a_new.ics", true},
        {"an unknown request", 999, 0, 200, kCalendarText, "g_a_new.ics", false},
        {"an empty download", 101, 0, 200, "", "g_a_new.ics", false},
        {"an error page", 101, 0, 404, "<html>Not found</html>", "g_a_new.ics", false},
        {"a calendar under an error status", 101, 0, 500, kCalendarText, "g_a_new.ics", false},
        {"a page that is no calendar", 101, 0, 200, "<html>moved</html>", "g_a_new.ics", false},
        {"a failed write", 101, -1, 200, kCalendarText, "g_a_new.ics", false},
        {"a file that cannot be opened", 101, 0, 200, nullptr, "g_a_new.ics", false},
        {"a file of no listed calendar", 101, 0, 200, kCalendarText, "g_gone_new.ics", false},
    };
    for (const DownloadCase& c : cases) {
        SaveArea area;
        area.Write("ann@x.org/icals.info", R"({"icals":["g_a","g_b"]})");
        const std::string old = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:old\nEND:VEVENT\nEND:VCALENDAR\n";
        area.Write("ann@x.org/g_a.ics", old);
        area.Write("ann@x.org/g_b.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:b's\nEND:VEVENT\nEND:VCALENDAR\n");
        // Null and the empty string are different cases: null leaves the reply naming a file that
        // does not exist, while an empty string creates one with no bytes.
        if (c.written) area.Write(std::string("ann@x.org/") + c.file, c.written);
        std::vector<std::string> titles, queued;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SignIn(false);
            const ZVRValue holder = Create(kHolder, "la_9");
            Set(holder, "file", Array({N(101), N(102)}));
            // The list changed while the download ran: g_a now stands second.
            const ZVRValue calendars = Global("google_id");
            // Request 101 stands at position 0 of file, where the list now holds g_b, so choosing
            // the calendar by position would overwrite g_b. The file name has to decide:
            // g_a_new.ics leads to g_a.
            tovarin::rt::SetGlobal("google_id",
                                   Array({tovarin::rt::Element(calendars, 1), tovarin::rt::Element(calendars, 0)}));
            ClearQueue();
            const ZVRValue reply = apptest::Builtin("ds_map_create");
            apptest::Builtin("ds_map_add", {reply, Text("id"), N(c.id)});
            apptest::Builtin("ds_map_add", {reply, Text("status"), N(c.status)});
            apptest::Builtin("ds_map_add", {reply, Text("http_status"), N(c.httpStatus)});
            apptest::Builtin("ds_map_add",
                             {reply, Text("result"), Text(area.Path(std::string("ann@x.org/") + c.file))});
            // The event takes its reply from this global, so it must hold the map before the call.
            // It goes back to -1 before the map is destroyed, so that nothing later reads a map
            // that is gone.
            g_HTTP_AsyncLoad = int(tovarin::rt::Number(reply));
            ZVRValue ignored;
            ktl_Object_ob_persistent_events_Other_62(tovarin::rt::InstanceOf(holder), nullptr, ignored, 0, nullptr);
            g_HTTP_AsyncLoad = -1;
            apptest::Builtin("ds_map_destroy", {reply});
            const ZVRValue store = Get(holder, "calendar_event");
            for (int i = 0; i < tovarin::rt::Length(store); ++i)
                titles.push_back(TextOf(tovarin::rt::Element(tovarin::rt::Element(store, i), 4)));
            queued = Queued();
        });
        if (c.installed) {
            // The whole body is compared, so a byte order mark must survive in the installed file
            // even though the event behind it is still parsed.
            EXPECT_EQ(area.Read("ann@x.org/g_a.ics"), c.written) << c.name;
            EXPECT_FALSE(area.Has("ann@x.org/g_a_new.ics")) << c.name;
            // Not sorted, unlike the refused cases: the old event is taken out and the new one
            // stands behind the event that remains.
            EXPECT_EQ(titles, (std::vector<std::string>{"b's", "new"})) << c.name;
            // The renamed file entered the index; g_b.ics was never indexed.
            EXPECT_EQ(queued, (std::vector<std::string>{"ann@x.org(pw)/icals.info", "ann@x.org(pw)/g_a.ics"}))
                << c.name;
        } else {
            EXPECT_EQ(area.Read("ann@x.org/g_a.ics"), old) << c.name;
            std::sort(titles.begin(), titles.end());
            EXPECT_EQ(titles, (std::vector<std::string>{"b's", "old"})) << c.name;
            EXPECT_TRUE(queued.empty()) << c.name;
        }
    }
}

// Through the runtime: a real download, delivered as the asynchronous event
// of every instance that has one.
TEST(AccountDataHolder, ADownloadFromTheNetworkReplacesTheCalendarOnlyWhenItIsOne) {
    for (const int status : {200, 404}) {
        LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
            c.Reply(status, status == 200 ? kCalendarText : "<html>Not found</html>");
        });
        SaveArea area;
        area.Write("ann@x.org/icals.info", R"({"icals":["g_a"]})");
        const std::string old = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:old\nEND:VEVENT\nEND:VCALENDAR\n";
        area.Write("ann@x.org/g_a.ics", old);
        std::vector<std::string> titles;
        Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
            SignIn(false);
            Script(ktl_Script_sc_load_account);
            frames(2);  // the room the load asked for
            const ZVRValue holder = First(kHolder);
            const ZVRValue request =
                apptest::Builtin("http_get_file", {Text(server.Url("/basic.ics")), Text("ann@x.org/g_a_new.ics")});
            // The reply is delivered inside a later frame, so the id must be listed before the
            // next frames call. A reply whose id is not in file is ignored, as the 999 row above
            // shows.
            Set(holder, "file", Array({request}));
            // Waits up to 500 times 5 ms, 2.5 seconds, for the request to reach the server,
            // without running a frame meanwhile.
            for (int i = 0; i < 500 && server.Requests().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Answered, written, then delivered at an asynchronous phase.
            for (int i = 0; i < 40; ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Success ends the wait early. Under 404 the calendar must not change, so all 40
                // frames run, which gives a wrong replacement time to show.
                if (area.Read("ann@x.org/g_a.ics") != old) break;
            }
            const ZVRValue store = Get(holder, "calendar_event");
            for (int i = 0; i < tovarin::rt::Length(store); ++i)
                titles.push_back(TextOf(tovarin::rt::Element(tovarin::rt::Element(store, i), 4)));
        });
        if (status == 200) {
            EXPECT_EQ(area.Read("ann@x.org/g_a.ics"), kCalendarText);
            EXPECT_EQ(titles, std::vector<std::string>{"new"});
        } else {
            // The error page arrived and stays where it landed.
            EXPECT_EQ(area.Read("ann@x.org/g_a_new.ics"), "<html>Not found</html>");
            EXPECT_EQ(area.Read("ann@x.org/g_a.ics"), old);
            EXPECT_EQ(titles, std::vector<std::string>{"old"});
        }
    }
}

}  // namespace
