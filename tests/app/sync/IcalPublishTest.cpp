// Publishing the shared calendar: the text holds every shared, live event
// and every planned item of a shared course, in UTC, one property a line,
// and goes to the public-calendar service under the account's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace IcalPublishTestLocal {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;

constexpr int kHolder = 53, kCalendar = 8, kCourse = 20;
// Publish compares the whole URL with this one, so the closing "?" is part of the match.
const std::string kEndpoint = "http://127.0.0.1:9/public_calendars.php?";
const std::string kHeader =
    "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillon/KTL Calendar//EN\nCALSCALE:GREGORIAN\nMETHOD:PUBLISH\n";

double Day(int y, int m, int d) { return tovarin::core::LocalDayNumber({y, m, d}); }

// The arguments go in unchanged, so a caller spells out the escaped form itself: a line break in a
// title is expected as a backslash and an "n". The order of the properties matters, because most
// tests compare the complete text.
std::string Block(const std::string& summary, const std::string& description, const std::string& start,
                  const std::string& end, const std::string& category) {
    return "BEGIN:VEVENT\nSUMMARY:" + summary + "\nDESCRIPTION:" + description + "\nDTSTART:" + start +
           "\nDTEND:" + end + "\nCATEGORIES:" + category + "\nSTATUS:CONFIRMED\nEND:VEVENT\n";
}

ZVRValue Calendar(const char* name, bool share) {
    const ZVRValue calendar = Create(kCalendar);
    Set(calendar, "name", Text(name));
    Set(calendar, "share", B(share));
    return calendar;
}

// Days are day numbers and times are minutes from midnight, so 570 to 630 is 09:30 to 10:30. A
// start day of -1 stands for a deleted event. The calendar is held as an instance, whose share
// flag decides whether the row is published.
ZVRValue EventRow(double start, double end, double from, double to, const char* title, const char* description,
                  const ZVRValue& calendar) {
    return Array({N(start), N(end), N(from), N(to), Text(title), Text(description), calendar, B(false), B(true)});
}

// A task list in the list text form.
ZVRValue Tasks(const std::vector<std::string>& tasks) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const std::string& t : tasks) apptest::Builtin("ds_list_add", {list, Text(t)});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    // The written text holds the tasks by itself, so the list can go; a ds_list stays allocated
    // until it is destroyed.
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

// A course row: name, description and tasks at their columns.
ZVRValue Item(const char* name, const char* description, const std::vector<std::string>& tasks) {
    ZVRValue row = Array({});
    // All twelve columns are filled first so that the row has its full width; the three set below
    // are the ones that differ between tests.
    for (int k = 0; k < 12; ++k) tovarin::rt::SetElement(row, k, N(0));
    tovarin::rt::SetElement(row, 0, Text(name));
    tovarin::rt::SetElement(row, 1, Text(description));
    tovarin::rt::SetElement(row, 10, Tasks(tasks));
    return row;
}

// The four arrays run in parallel: entry i of the dates, starts and ends belongs to item i. Starts
// and ends are minutes from midnight. An item whose date is -1 or undefined is not planned, and a
// plain number in place of the dates array leaves the whole course without plans.
ZVRValue Course(const char* name, bool share, const ZVRValue& items, const ZVRValue& dates, const ZVRValue& starts,
                const ZVRValue& ends) {
    const ZVRValue course = Create(kCourse);
    Set(course, "course_name", Text(name));
    Set(course, "share", B(share));
    Set(course, "course_content", items);
    Set(course, "course_ai_dates", dates);
    Set(course, "start_times", starts);
    Set(course, "end_times", ends);
    return course;
}

// With no matching post the count stays 0 and the strings stay empty, so a test can tell an export
// that ended early from one that sent an empty calendar.
struct Published {
    int posts = 0;
    std::string userId, text, key;
};

// Runs the export and reads what it posted to the public-calendar service.
Published Publish() {
    Script(ktl_Script_sc_ical_save_to_cloud);
    Published out;
    // The request list covers the whole run, so Publish is meant to be called once per run; a
    // second call would count the first one's post again.
    for (const HarnessRequest& r : Harness_Requests()) {
        if (r.kind != "post" || r.url != kEndpoint) continue;
        // Counted before the body is taken apart: a post in an unexpected form still shows in the
        // count, while its fields stay empty.
        ++out.posts;
        const std::string body = r.body;
        const std::string head = "action=upload_calendar&user_id=";
        // The key is the last field, so its marker is searched from the end.
        const size_t content = body.find("&calendar_content="), key = body.rfind("&key=");
        // rfind with position 0 matches at the very start or not at all, which makes it a prefix
        // test.
        if (body.rfind(head, 0) != 0 || content == std::string::npos || key == std::string::npos) continue;
        out.userId = body.substr(head.size(), content - head.size());
        // 18 is the length of "&calendar_content=" and 5 that of "&key=". The transport encoding
        // is undone here so that tests compare plain calendar text.
        out.text = tovarin::sync::SafeForServerReverse(body.substr(content + 18, key - content - 18));
        out.key = body.substr(key + 5);
    }
    return out;
}

TEST(IcalPublish, SharedEventsAndPlannedItemsAreWrittenInUtc) {
    SaveArea area;
    Published got;
    Harness_Run(R"({"tz": "CET-1"})", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue shared = Calendar("School", true), hidden = Calendar("Private", false);
        const ZVRValue holder = Create(kHolder, "la_9");
        const double d15 = Day(2024, 1, 15), d16 = Day(2024, 1, 16);
        // Two of the five rows must stay out: "Deleted" for its start day of -1 and "Secret" for
        // its unshared calendar. The "Club" row crosses midnight, from 1380 (23:00) on the 15th to
        // 30 (00:30) on the 16th, which in UTC, an hour earlier, is 22:00 to 23:30 on the 15th.
        Set(holder, "calendar_event",
            Array({EventRow(d15, d15, 570, 630, "Maths", "Bring\ncompass", shared),
                   EventRow(-1, d15, 600, 660, "Deleted", "", shared),
                   EventRow(d15, d15, 600, 660, "Secret", "", hidden),
                   EventRow(d15, d16, 1380, 30, "Club, A; B\\", "", shared),
                   EventRow(d16, d16, 0, 1439, "Two\nlines", "", shared)}));
        // "Essay" has the date -1 and "Unplanned" an undefined one, so only "Draft" and "Talk" are
        // published. The empty task between "Sketch" and "Polish" must not leave a bullet of its
        // own.
        Course("Art", true,
               Array({Item("Draft", "", {"Sketch", "", "Polish"}), Item("Essay", "Read", {"", "Notes"}),
                      Item("Unplanned", "x", {}), Item("Talk", "Slides", {"Rehearse"})}),
               Array({N(d16), N(-1), ZVRValue{}, N(d16)}), Array({N(540), N(0), N(0), N(600)}),
               Array({N(600), N(0), N(0), N(615)}));
        Course("Hidden", false, Array({Item("No", "", {})}), Array({N(d16)}), Array({N(540)}), Array({N(600)}));
        // The dates are a bare number instead of an array, and the export has to pass over the
        // course without failing on it.
        Course("Unplanned course", true, Array({Item("No", "", {})}), N(-1), Array({N(540)}), Array({N(600)}));
        got = Publish();
    });
    EXPECT_EQ(got.posts, 1);
    EXPECT_EQ(got.key, std::string(tovarin::shared::kServiceAccessKey));
    // Events come first in row order, then the course items. "Two lines" fills the 16th from
    // minute 0 to 1439, so in UTC it starts at 23:00 on the 15th and ends at 22:59 on the 16th.
    // "Talk" shows the blank line between a description and its tasks, which "Draft", having no
    // description, does without.
    const std::string expected =
        kHeader + Block("Maths", "Bring\\ncompass", "20240115T083000Z", "20240115T093000Z", "School") +
        Block("Club, A; B\\", "", "20240115T220000Z", "20240115T233000Z", "School") +
        Block("Two\\nlines", "", "20240115T230000Z", "20240116T225900Z", "School") +
        Block("Draft", "Tasks:\\n - Sketch\\n - Polish", "20240116T080000Z", "20240116T090000Z", "Art") +
        Block("Talk", "Slides\\n\\nTasks:\\n - Rehearse", "20240116T090000Z", "20240116T091500Z", "Art") +
        "END:VCALENDAR";
    EXPECT_EQ(got.text, expected);
}

// A stored day is a calendar day: an event and a planned item of Tuesday
// 29 December 2026 (day 46385) go out at their clock times of that date in
// the machine's zone, west of UTC, at it and east of it alike.
TEST(IcalPublish, AStoredDayIsPublishedAsThatDateInEveryZone) {
    // In December New York is five hours behind UTC and Tokyo nine ahead. The event at 570 (09:30)
    // therefore becomes 14:30 and 00:30, and the item at 540 (09:00) becomes 14:00 and 00:00,
    // which is as early as it can be without slipping to the day before.
    const struct {
        const char* tz;
        const char* eventStart;
        const char* itemStart;
    } cases[] = {
        {"America/New_York", "20261229T143000Z", "20261229T140000Z"},
        {"UTC0", "20261229T093000Z", "20261229T090000Z"},
        {"Asia/Tokyo", "20261229T003000Z", "20261229T000000Z"},
    };
    // The zone is a start setting of the run, so each case needs its own run and its own save
    // area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        SaveArea area;
        Published got;
        Harness_Run(std::string(R"({"tz": ")") + c.tz + R"("})", [&](const HarnessFrames&) {
            SignIn(false);
            const ZVRValue shared = Calendar("School", true);
            const ZVRValue holder = Create(kHolder, "la_9");
            Set(holder, "calendar_event", Array({EventRow(46385, 46385, 570, 570, "Maths", "", shared)}));
            Course("Art", true, Array({Item("Draft", "", {})}), Array({N(46385)}), Array({N(540)}), Array({N(540)}));
            got = Publish();
        });
        // The searched text runs from the title through to the start time, which ties the time to
        // that one event; a match on the time alone could come from the other entry.
        EXPECT_NE(got.text.find(std::string("SUMMARY:Maths\nDESCRIPTION:\nDTSTART:") + c.eventStart), std::string::npos)
            << got.text;
        EXPECT_NE(got.text.find(std::string("SUMMARY:Draft\nDESCRIPTION:\nDTSTART:") + c.itemStart), std::string::npos)
            << got.text;
    }
}

// Items without a planned date are skipped; an item whose first task is
// empty lists the rest without a "Tasks:" line.
TEST(IcalPublish, AnItemWithoutItsFirstTaskHasNoTasksLine) {
    SaveArea area;
    Published got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames&) {
        SignIn(false);
        Set(Create(kHolder, "la_9"), "calendar_event", Array({}));
        const double d = Day(2024, 3, 1);
        Course("Lit", true, Array({Item("Essay", "Read", {"", "Notes"})}), Array({N(d)}), Array({N(60)}),
               Array({N(90)}));
        got = Publish();
    });
    // "Notes" follows "Read" after a single escaped line break, without the blank line that goes
    // before "Tasks:". Minutes 60 and 90 are 01:00 and 01:30, unchanged in UTC.
    EXPECT_EQ(got.text, kHeader + Block("Essay", "Read\\n - Notes", "20240301T010000Z", "20240301T013000Z", "Lit") +
                            "END:VCALENDAR");
}

TEST(IcalPublish, NothingSharedStillPublishesAnEmptyCalendar) {
    SaveArea area;
    Published got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue hidden = Calendar("Private", false);
        // The store holds one event, but of an unshared calendar, so the post is made with header
        // and footer alone.
        Set(Create(kHolder, "la_9"), "calendar_event",
            Array({EventRow(Day(2024, 1, 1), Day(2024, 1, 1), 0, 60, "x", "", hidden)}));
        got = Publish();
    });
    EXPECT_EQ(got.posts, 1);
    EXPECT_EQ(got.text, kHeader + "END:VCALENDAR");
    EXPECT_NE(got.text.back(), '\n');
}

// An event of a calendar whose record is gone ends the export: nothing is
// posted, and the program goes on.
TEST(IcalPublish, ARowWhoseCalendarIsGoneEndsTheExportWithoutAPost) {
    SaveArea area;
    Published got;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue gone = Calendar("Gone", true);
        apptest::Builtin("instance_destroy", {gone});
        // The frame lets the destruction run its course, so the row below refers to an instance
        // that no longer exists.
        frames(1);
        Set(Create(kHolder, "la_9"), "calendar_event",
            Array({EventRow(Day(2024, 1, 1), Day(2024, 1, 1), 0, 60, "x", "", gone)}));
        got = Publish();
    });
    EXPECT_EQ(got.posts, 0);
}

// With no account data loaded there is no event store to read: the export
// ends without a post rather than replace the published calendar with one
// that has lost every event.
TEST(IcalPublish, WithoutTheAccountDataHolderNothingIsPosted) {
    SaveArea area;
    Published got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames&) {
        SignIn(false);
        const double d = Day(2024, 3, 1);
        // The course is shared and its item planned, so there would be something to publish; the
        // missing holder alone accounts for the absent post.
        Course("Lit", true, Array({Item("Essay", "Read", {})}), Array({N(d)}), Array({N(60)}), Array({N(90)}));
        got = Publish();
    });
    EXPECT_EQ(got.posts, 0);
}

TEST(IcalPublish, TheUserIdIsTheAccountNamesBase64LettersAndDigits) {
    SaveArea area;
    std::vector<std::string> ids;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Set(Create(kHolder, "la_9"), "calendar_event", Array({}));
        for (const char* account : {"zoe@q.io", "a>b?@x.org"}) {
            // The account is set directly instead of through SignIn, because the user id is
            // derived from its name and this test needs two different ones in one run.
            tovarin::rt::SetGlobal("accounts",
                                   Array({Array({B(false), Text("Z"), B(true), Text(account), Text("pw"), B(true)})}));
            // Requests add up over the run; starting from the earlier count keeps the first
            // account's id from being collected twice.
            const size_t before = Harness_Requests().size();
            Script(ktl_Script_sc_ical_save_to_cloud);
            const std::vector<HarnessRequest> all = Harness_Requests();
            for (size_t i = before; i < all.size(); ++i) {
                const std::string& body = all[i].body;
                // 8 is the length of "user_id="; the id ends at the next "&".
                const size_t at = body.find("user_id=") + 8;
                ids.push_back(body.substr(at, body.find('&', at) - at));
            }
        }
    });
    // "a>b?@x.org" is "YT5iP0B4Lm9yZw==": "+", "/" and "=" are dropped.
    EXPECT_EQ(ids, (std::vector<std::string>{"em9lQHEuaW8", "YT5iP0B4Lm9yZw"}));
}

TEST(IcalPublish, DatesAreTheUtcFormOfTheLocalTime) {
    // In these zone strings the number is what must be added to local time to reach UTC, so
    // "EET-2" lies two hours ahead and "EST5" five behind. The cases cross date borders both ways:
    // 00:30 on 1 March 2024 falls back to 29 February, as 2024 is a leap year, and 22:05:09 on 31
    // December moves into the next year.
    struct Case {
        const char* tz;
        std::vector<double> parts;
        const char* text;
    } const cases[] = {
        {"EET-2", {2024, 3, 1, 0, 30, 0}, "20240229T223000Z"},
        {"CET-1", {2024, 1, 15, 9, 30, 0}, "20240115T083000Z"},
        {"EST5", {2024, 12, 31, 22, 5, 9}, "20250101T030509Z"},
        {"UTC0", {2028, 2, 29, 3, 4, 5}, "20280229T030405Z"},
    };
    for (const Case& c : cases) {
        std::string text, hour;
        Harness_Run(std::string(R"({"tz": ")") + c.tz + R"("})", [&](const HarnessFrames&) {
            std::vector<ZVRValue> args;
            for (double p : c.parts) args.push_back(N(p));
            text = tovarin::rt::TextOf(Script(ktl_Script_sc_date_to_ical_format, args));
            // The date built-ins are back in local time afterwards.
            const ZVRValue noon = apptest::Builtin("date_create_datetime", {N(2024), N(6), N(1), N(12), N(0), N(0)});
            // Noon must read as hour 12 again; had the script left the built-ins in UTC, later
            // local dates in the program would be shifted. The hour is kept as text so that a run
            // that never got here leaves it empty and fails.
            hour = std::to_string(int(tovarin::rt::Number(apptest::Builtin("date_get_hour", {noon}))));
        });
        EXPECT_EQ(text, c.text) << c.tz;
        EXPECT_EQ(hour, "12") << c.tz;
    }
}

}  // namespace IcalPublishTestLocal
}  // namespace
