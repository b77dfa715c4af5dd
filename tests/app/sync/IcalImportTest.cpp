// Reading a calendar file: each event block becomes one unsaved row of its
// calendar, its times in local time (UTC values from UTC, zoned values from
// their zone, floating values from the calendar's zone line), and the open
// calendar view is laid out again afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;

// Object indices for Create, First and instance_number. In these tests the holder carries the
// imported rows in calendar_event, the selector is a sidebar with its list, and the persistent
// object is the one whose alarm 6 shows that the year was planned again.
constexpr int kHolder = 53, kCalendar = 8, kSelector = 6, kPersistent = 54, kMonth = 51, kDaysTop = 28, kYear = 75;
// Used both for writing the file into the save area and as the script's argument, so the two must
// stay the same string. The folder is the one the last test reads calendar.events from.
constexpr const char* kIcs = "ann@x.org/g_a.ics";

// Day and July take a day of the month in 2024 and give the day number that rows store. A plain 0
// in a row's date fields means the event had no date.
double Day(int d) { return tovarin::core::LocalDayNumber({2024, 1, d}); }
double July(int d) { return tovarin::core::LocalDayNumber({2024, 7, d}); }

// A row as the reader writes it, with the calendar's id filled in later.
json Row(double startDate, double endDate, double startTime, double endTime, const std::string& title = "",
         const std::string& description = "") {
    // Field order is start day, end day, start minute, end minute, title, description, calendar id
    // and two flags. Index 6 holds a placeholder text that RunImports overwrites. The last flag is
    // false on imported rows and true on the user's own row in the last test.
    return {startDate, endDate, startTime, endTime, title, description, "calendar", false, false};
}

// The body must bring its own final newline, or its last line would run into END:VCALENDAR; Event
// has the same rule. Both use bare LF, so the CR LF case and the cut-off case spell their files
// out instead.
std::string Calendar(const std::string& body) { return "BEGIN:VCALENDAR\nVERSION:2.0\n" + body + "END:VCALENDAR\n"; }
std::string Event(const std::string& lines) { return "BEGIN:VEVENT\n" + lines + "END:VEVENT\n"; }

// One file and the rows it must give. The name is only printed when the comparison fails.
struct ImportCase {
    const char* name;
    std::string file;
    std::function<json()> rows;  // computed in the run's zone
};

// Imports each case's file into an empty store of its own and compares the rows.
void RunImports(const char* tz, const std::vector<ImportCase>& cases) {
    SaveArea area;
    // Sized up front so that the run can fill both by case index; the comparison waits until the
    // run is over.
    std::vector<json> got(cases.size()), want(cases.size());
    Harness_Run(std::string(R"({"tz": ")") + tz + R"("})", [&](const HarnessFrames&) {
        SignIn(false);
        // All cases share this calendar and holder, so a zone line must not outlive its file: the
        // floating value without a calendar zone is read after several files that had one, and
        // must still stay as written.
        const ZVRValue calendar = Create(kCalendar);
        const ZVRValue holder = Create(kHolder, "la_9");
        for (size_t i = 0; i < cases.size(); ++i) {
            area.Write(kIcs, cases[i].file);
            // Loading adds to the rows already there, so without this a case would also see the
            // rows of the cases before it.
            Set(holder, "calendar_event", Array({}));
            Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
            got[i] = ToJson(Get(holder, "calendar_event"));
            // Called inside the run, because Day and July work out local day numbers and need the
            // run's zone in effect.
            want[i] = cases[i].rows();
            // The calendar's id is known only once the instance exists, so it replaces the
            // placeholder here.
            for (json& row : want[i]) row[6] = tovarin::rt::Number(calendar);
        }
    });
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], want[i]) << cases[i].name;
}

TEST(IcalImport, EventBlocksBecomeRowsInLocalTime) {
    // New York is five hours behind UTC in January, so a floating 09:30 under this line becomes
    // 14:30 UTC, minute 870, while 09:30Z stays at 570.
    const std::string ny = "X-WR-TIMEZONE:America/New_York\n";
    // Minutes count from local midnight. An event without DTEND ends where it starts. An end date
    // is exclusive: DTEND 20240116 gives day 15, minute 1439, and an end at exactly 00:00 is
    // treated alike. Days can move too: 00:30 in Berlin is 23:30 UTC the day before, day 14,
    // minute 1410.
    const std::vector<ImportCase> cases = {
        {"a UTC value is read in local time", Calendar(Event("DTSTART:20240115T093000Z\n")),
         [] { return json{Row(Day(15), Day(15), 570, 570)}; }},
        {"the calendar's zone leaves UTC values alone", Calendar(ny + Event("DTSTART:20240115T093000Z\n")),
         [] { return json{Row(Day(15), Day(15), 570, 570)}; }},
        {"a floating value is in the calendar's zone", Calendar(ny + Event("DTSTART:20240115T093000\n")),
         [] { return json{Row(Day(15), Day(15), 870, 870)}; }},
        {"past midnight backwards: the day before",
         Calendar("X-WR-TIMEZONE:Europe/Berlin\n" + Event("DTSTART:20240115T003000\n")),
         [] { return json{Row(Day(14), Day(14), 1410, 1410)}; }},
        {"an all-day event ends at its own day's last minute",
         Calendar(ny + Event("DTSTART;VALUE=DATE:20240115\nDTEND;VALUE=DATE:20240116\n")),
         [] { return json{Row(Day(15), Day(15), 0, 1439)}; }},
        {"a value's own zone wins over the calendar's",
         Calendar("X-WR-TIMEZONE:Asia/Tokyo\n" + Event("DTSTART;TZID=Europe/Paris:20240115T090000\n")),
         [] { return json{Row(Day(15), Day(15), 480, 480)}; }},
        {"an end at local midnight ends the day before",
         Calendar(Event("DTSTART:20240115T140000Z\nDTEND:20240116T000000Z\n")),
         [] { return json{Row(Day(15), Day(15), 840, 1439)}; }},
        {"only floating values after the zone line take its zone",
         Calendar(Event("DTSTART:20240115T093000\n") + ny + Event("DTSTART:20240115T093000\n")),
         [] {
             // The zone takes effect from its line onwards: the first event comes before it and
             // keeps 09:30 (570), the second comes after it and moves to 14:30 (870).
             return json{Row(Day(15), Day(15), 570, 570), Row(Day(15), Day(15), 870, 870)};
         }},
        // Each value from its own zone, never shifted by the calendar zone's
        // one offset: a UTC lecture and a Paris seminar in a Paris calendar,
        // read on a machine in UTC.
        {"a UTC value and a zoned value in a calendar with a zone",
         Calendar("X-WR-TIMEZONE:Europe/Paris\n" +
                  Event("SUMMARY:UTC lecture\nDTSTART:20240115T140000Z\nDTEND:20240115T150000Z\n") +
                  Event("SUMMARY:Paris seminar\nDTSTART;TZID=Europe/Paris:20240115T093000\n"
                        "DTEND;TZID=Europe/Paris:20240115T110000\n")),
         [] {
             // Paris is one hour ahead in January: the seminar's 09:30 to 11:00 becomes 08:30 to
             // 10:00, minutes 510 to 600. The lecture is already in UTC and stays at 840 to 900.
             return json{Row(Day(15), Day(15), 840, 900, "UTC lecture"),
                         Row(Day(15), Day(15), 510, 600, "Paris seminar")};
         }},
        {"a zoned value in summer time takes the summer offset",
         Calendar(Event("DTSTART;TZID=Europe/Paris:20240715T093000\nDTEND;TZID=Europe/Paris:20240715T110000\n")),
         [] { return json{Row(July(15), July(15), 450, 540)}; }},
        {"summer time of the southern half: January in Sydney",
         Calendar(Event("DTSTART;TZID=Australia/Sydney:20240115T093000\n")),
         [] { return json{Row(Day(14), Day(14), 1350, 1350)}; }},
        {"and its winter in July", Calendar(Event("DTSTART;TZID=Australia/Sydney:20240715T093000\n")),
         [] { return json{Row(July(14), July(14), 1410, 1410)}; }},
        {"a quoted zone name", Calendar(Event("DTSTART;TZID=\"America/New_York\":20240715T093000\n")),
         [] { return json{Row(July(15), July(15), 810, 810)}; }},
        {"a floating value in summer takes the calendar zone's summer offset",
         Calendar("X-WR-TIMEZONE:Europe/Paris\n" + Event("DTSTART:20240715T093000\n")),
         [] { return json{Row(July(15), July(15), 450, 450)}; }},
        {"a floating value without a calendar zone stays as written",
         Calendar(Event("DTSTART:20240715T093000\nDTEND:20240715T110000\n")),
         [] { return json{Row(July(15), July(15), 570, 660)}; }},
        {"all-day dates are days, not shifted by any zone",
         Calendar("X-WR-TIMEZONE:Pacific/Auckland\n" +
                  Event("DTSTART;VALUE=DATE:20240714\nDTEND;VALUE=DATE:20240717\n")),
         [] { return json{Row(July(14), July(16), 0, 1439)}; }},
        {"a zone known nowhere leaves floating values as written",
         Calendar("X-WR-TIMEZONE:Mars/Olympus\n" + Event("DTSTART:20240115T093000\n")),
         [] { return json{Row(Day(15), Day(15), 570, 570)}; }},
        {"an alarm's lines stay the alarm's",
         Calendar(Event("SUMMARY:Exam\nDESCRIPTION:Bring pens\nBEGIN:VALARM\nSUMMARY:Ring\n"
                        "DESCRIPTION:Reminder\nEND:VALARM\n")),
         [] { return json{Row(0, 0, 0, 0, "Exam", "Bring pens")}; }},
        // A damaged block ends with its event: the events after it keep their rows.
        {"an alarm left open ends with its event",
         Calendar(Event("SUMMARY:First\nBEGIN:VALARM\nSUMMARY:Ring\n") + Event("SUMMARY:Second\n") +
                  Event("SUMMARY:Third\n")),
         [] {
             // END:VEVENT must close the open alarm along with the event. If the alarm stayed
             // open, the titles of the later events would be taken for alarm lines. "Ring" belongs
             // to the alarm and must not replace "First".
             return json{Row(0, 0, 0, 0, "First"), Row(0, 0, 0, 0, "Second"), Row(0, 0, 0, 0, "Third")};
         }},
        {"an event left open runs on to the next event's end only",
         Calendar("BEGIN:VEVENT\nSUMMARY:First\n" + Event("SUMMARY:Second\n") + Event("SUMMARY:Third\n")),
         [] {
             // The second BEGIN:VEVENT starts no new row. Its SUMMARY overwrites "First" in the
             // event still open, and the first END:VEVENT closes that one event, so two rows come
             // out of three titles.
             return json{Row(0, 0, 0, 0, "Second"), Row(0, 0, 0, 0, "Third")};
         }},
        {"an open alarm in an open event",
         Calendar("BEGIN:VEVENT\nSUMMARY:First\nBEGIN:VALARM\n" + Event("SUMMARY:Second\n") + Event("SUMMARY:Third\n")),
         [] {
             // Here the open alarm swallows the second event's lines, its title included, until
             // END:VEVENT closes both. The first row therefore keeps "First", and "Second" appears
             // nowhere.
             return json{Row(0, 0, 0, 0, "First"), Row(0, 0, 0, 0, "Third")};
         }},
        {"a folded title is joined", Calendar(Event("SUMMARY:Long ti\n tle\n")),
         [] { return json{Row(0, 0, 0, 0, "Long title")}; }},
        {"escapes are undone", Calendar(Event("DESCRIPTION:a\\nb a\\,b c\\;d e\\\\f\n")),
         [] { return json{Row(0, 0, 0, 0, "", "a\nb a,b c;d e\\f")}; }},
        {"a property with parameters is read", Calendar(Event("SUMMARY;LANGUAGE=en:Lunch\n")),
         [] { return json{Row(0, 0, 0, 0, "Lunch")}; }},
        {"a date that does not parse leaves its event out, the others stay",
         Calendar(Event("DTSTART:2025AB01\nSUMMARY:Lost\n") + Event("SUMMARY:Kept\n")),
         [] { return json{Row(0, 0, 0, 0, "Kept")}; }},
        {"CR LF line ends", "BEGIN:VEVENT\r\nDTSTART:20240115T093000Z\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\n",
         [] { return json{Row(Day(15), Day(15), 570, 570, "Lunch")}; }},
        {"a file ending inside a block gives its row", "BEGIN:VEVENT\nSUMMARY:Cut\nDTSTART:20240115T093000Z",
         [] { return json{Row(Day(15), Day(15), 570, 570, "Cut")}; }},
        {"an indented line continues the one before", Calendar(" BEGIN:VEVENT\nSUMMARY:Outside\nEND:VEVENT\n"),
         [] { return json::array(); }},
    };
    // With the machine in UTC, the expected minutes are simply the UTC times of the values.
    RunImports("UTC0", cases);
}

// A UTC value lands at the local time of the machine's zone, while a date
// stays the same day everywhere.
TEST(IcalImport, AUtcValueLandsAtTheLocalTime) {
    // Start and end are of different kinds on purpose: the start is an instant and shifts with the
    // machine, the end is an exclusive date and gives day 16, minute 1439, in each zone.
    const std::string file = Calendar(Event("DTSTART:20240115T093000Z\nDTEND;VALUE=DATE:20240117\n"));
    // POSIX zone strings count hours west of Greenwich, so CET-1 is one hour ahead and EST5 five
    // behind: 09:30Z is 10:30 (630) in the first and 04:30 (270) in the second.
    for (auto [tz, minute] : {std::pair{"UTC0", 570}, std::pair{"CET-1", 630}, std::pair{"EST5", 270}}) {
        SaveArea area;
        area.Write(kIcs, file);
        json rows, want;
        // The copy of minute is needed because a structured binding cannot be captured by
        // reference before C++20.
        Harness_Run(std::string(R"({"tz": ")") + tz + R"("})", [&, minute = minute](const HarnessFrames&) {
            SignIn(false);
            Create(kCalendar);
            const ZVRValue holder = Create(kHolder, "la_9");
            Set(holder, "calendar_event", Array({}));
            // The calendar is passed as the plain number 7, and the row must carry that same
            // number in its id field.
            Script(ktl_Script_sc_ical_load, {Text(kIcs), N(7)});
            rows = ToJson(Get(holder, "calendar_event"));
            want = json{{Day(15), Day(16), minute, 1439, "", "", 7, false, false}};
        });
        EXPECT_EQ(rows, want) << tz;
    }
}

// The issue's calendar on machines in other zones, summer time included:
// each value lands at the machine's local time of its own instant. The
// machine's zone is the run's (the harness sets it), never the test
// machine's own, which is set here to one far from all of them.
TEST(IcalImport, ZonedValuesLandAtTheLocalTimeOfTheirInstant) {
    // Chatham's offset from UTC ends in three quarters of an hour, so a value converted with the
    // wrong zone would miss each expected minute below, which all fall on a full or half hour.
    const test_env::Scoped testMachine("TZ", std::string("Pacific/Chatham"));
    const std::string file =
        Calendar("X-WR-TIMEZONE:Europe/Paris\n" + Event("DTSTART:20240115T140000Z\n") +
                 Event("DTSTART;TZID=Europe/Paris:20240115T093000\n") + Event("DTSTART:20240715T140000Z\n") +
                 Event("DTSTART;TZID=Europe/Paris:20240715T093000\n"));
    struct Machine {
        const char* tz;
        // Index 0 is the value written in UTC and index 1 the one written in Paris time; july
        // follows the same order.
        int january[2];
        int july[2];
    };
    // 14:00Z is minute 840 in UTC. 09:30 in Paris is 08:30Z in January (510) and 07:30Z in July
    // (450). New York is five hours behind in January and four in July, so the UTC value moves
    // from 540 to 600 while the Paris value stays at 210. The third entry spells out the Paris
    // rules as a POSIX string and must give the same minutes.
    const Machine machines[] = {
        {"UTC0", {840, 510}, {840, 450}},
        {"Europe/Paris", {900, 570}, {960, 570}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {900, 570}, {960, 570}},
        {"America/New_York", {540, 210}, {600, 210}},
    };
    for (const Machine& m : machines) {
        SaveArea area;
        area.Write(kIcs, file);
        json rows, want;
        Harness_Run(std::string(R"({"tz": ")") + m.tz + R"("})", [&](const HarnessFrames&) {
            SignIn(false);
            Create(kCalendar);
            const ZVRValue holder = Create(kHolder, "la_9");
            Set(holder, "calendar_event", Array({}));
            Script(ktl_Script_sc_ical_load, {Text(kIcs), N(7)});
            rows = ToJson(Get(holder, "calendar_event"));
            // In each of these zones the four instants stay on the 15th, so only the minutes
            // differ between machines.
            want = json{{Day(15), Day(15), m.january[0], m.january[0], "", "", 7, false, false},
                        {Day(15), Day(15), m.january[1], m.january[1], "", "", 7, false, false},
                        {July(15), July(15), m.july[0], m.july[0], "", "", 7, false, false},
                        {July(15), July(15), m.july[1], m.july[1], "", "", 7, false, false}};
        });
        EXPECT_EQ(rows, want) << m.tz;
    }
}

// The display name renames the record and its row in every sidebar that
// shows it; a sidebar without such a row is left as it was.
TEST(IcalImport, TheCalendarsNameReachesEverySidebarShowingIt) {
    SaveArea area;
    area.Write(kIcs, Calendar("X-WR-CALNAME:Holidays\n"));
    json lists;
    std::vector<double> updates;
    std::string name;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        // The second calendar is there to show that its rows keep their label "x".
        const ZVRValue calendar = Create(kCalendar), other = Create(kCalendar);
        const ZVRValue showing = Create(kSelector), first = Create(kSelector), without = Create(kSelector);
        Set(showing, "list", Array({Array({Text("g_a"), Text(""), calendar})}));
        // The renamed calendar stands second and third here, so the search has to pass another
        // calendar's row and stop after its first hit.
        Set(first, "list",
            Array({Array({Text("x"), Text(""), other}), Array({Text("g_a"), Text(""), calendar}),
                   Array({Text("again"), Text(""), calendar})}));
        Set(without, "list", Array({Array({Text("x"), Text(""), other})}));
        // Cleared beforehand so that a set flag can only come from the load.
        for (const ZVRValue& s : {showing, first, without}) Set(s, "update", B(false));
        Create(kHolder, "la_9");
        Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
        for (const ZVRValue& s : {showing, first, without}) {
            json labels = json::array();
            const ZVRValue list = Get(s, "list");
            for (int i = 0; i < tovarin::rt::Length(list); ++i)
                labels.push_back(ToJson(tovarin::rt::Element(tovarin::rt::Element(list, i), 0)));
            lists.push_back(labels);
            // The fallback of -1 keeps a missing flag apart from a cleared one.
            updates.push_back(tovarin::rt::Number(Get(s, "update"), -1));
        }
        name = tovarin::rt::TextOf(Get(calendar, "name"));
    });
    EXPECT_EQ(name, "Holidays");
    // Only the first row showing the calendar is renamed.
    EXPECT_EQ(lists, json::parse(R"([["Holidays"], ["x", "Holidays", "again"], ["x"]])"));
    // Only the two sidebars with a renamed row are asked to update; the third keeps its 0.
    EXPECT_EQ(updates, (std::vector<double>{1, 1, 0}));
}

// Counts of the two drawing passes a test installs in place of the views'.
int g_dayDrawings = 0, g_monthDrawings = 0;
// Counts the call and hands the result back untouched, so nothing is drawn.
ZVRValue& CountDay(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return ++g_dayDrawings, result; }
ZVRValue& CountMonth(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return ++g_monthDrawings, result; }

TEST(IcalImport, TheOpenCalendarViewIsLaidOutAgain) {
    struct Case {
        const char* name;
        int room;
        bool fileThere;
        int viewObject;      // whose user event 0 runs, -1 none
        int days, months;    // drawing passes run
        bool yearReplanned;  // sc_ai_change ran (the controller's alarm 6 set)
    } const cases[] = {
        {"month view", 6, true, kMonth, 0, 1, false},
        {"days view", 4, true, kDaysTop, 1, 0, false},
        {"year view", 7, true, -1, 0, 0, true},
        {"dashboard", 9, true, -1, 0, 0, false},
        {"a missing file in the month view", 6, false, -1, 0, 0, false},
    };
    // Starts from the installed table and replaces just the two drawing passes, so the other
    // layout scripts keep working. The hook is declared outside the loop and so stays in place for
    // all the cases.
    HarnessStartHook hook{[] {
        tovarin::core::RoomLayoutScripts scripts = tovarin::core::InstalledRoomLayoutScripts();
        scripts.dayDrawing = CountDay;
        scripts.monthDrawing = CountMonth;
        tovarin::core::SetRoomLayoutScripts(scripts);
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        if (c.fileThere) area.Write(kIcs, Calendar(Event("DTSTART:20240115T093000Z\n")));
        std::vector<std::string> userEvents;
        double views = -1, alarm = -2, rows = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn(false);
            apptest::Builtin("room_goto", {N(c.room)});
            // The room change needs frames to take effect; the calendar and holder are created
            // after it so that they belong to the new room.
            frames(2);
            // Makes sure the year case has its year object, without adding a second one if the
            // room already brought it.
            if (c.room == 7 && tovarin::rt::Number(apptest::Builtin("instance_number", {N(kYear)})) == 0) Create(kYear);
            const ZVRValue calendar = Create(kCalendar);
            const ZVRValue holder = Create(kHolder, "la_9");
            Set(holder, "calendar_event", Array({}));
            // Switches the alarm off, so that a value of 10 afterwards must have been set by the
            // load.
            tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(First(kPersistent)), 6, -1);
            // Reset only now, because entering the room may already have run the drawing passes.
            g_dayDrawings = g_monthDrawings = 0;
            {
                // The spy lives just around the load, so user events from entering the room or
                // from later frames are not recorded.
                apptest::BuiltinSpy spy("event_user", true);
                Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
                userEvents = spy.Calls();
            }
            views = c.viewObject < 0 ? 0 : tovarin::rt::Number(apptest::Builtin("instance_number", {N(c.viewObject)}));
            // Read before another frame runs, since an alarm counts down with each step and would
            // no longer be at 10.
            alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(First(kPersistent)), 6);
            rows = tovarin::rt::Length(Get(holder, "calendar_event"));
        });
        EXPECT_EQ(rows, c.fileThere ? 1 : 0);
        if (c.viewObject >= 0) {
            // Guards the next check: with no view instance present, an empty list of user events
            // would match and prove nothing.
            EXPECT_GE(views, 1);
        }
        // Each view instance must get user event 0 exactly once: two instances mean the list "0",
        // "0", and a case without a view object expects an empty list.
        EXPECT_EQ(userEvents, std::vector<std::string>(size_t(views), "0"));
        EXPECT_EQ(g_dayDrawings, c.days);
        EXPECT_EQ(g_monthDrawings, c.months);
        // Compared as two truth values, so the cases other than the year view also fail if the
        // alarm was set to 10.
        EXPECT_EQ(alarm == 10, c.yearReplanned) << alarm;
    }
}

}  // namespace

namespace {

// Imported rows live in memory only: the account's calendar file keeps the
// user's own events and never the feed's.
TEST(IcalImport, ImportedRowsAreNeverWrittenToTheCalendarFile) {
    SaveArea area;
    area.Write(kIcs, Calendar(Event("DTSTART:20240115T093000Z\nSUMMARY:From the feed\n")));
    std::string stored;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue calendar = Create(kCalendar);
        const ZVRValue holder = Create(kHolder, "la_9");
        // The user's own event, 09:00 to 10:00, is in memory before the feed is read, so the save
        // meets both kinds of row side by side.
        Set(holder, "calendar_event",
            Array({Array({N(Day(15)), N(Day(15)), N(540), N(600), Text("My own"), Text(""),
                          tovarin::rt::Global("impactful_id"), B(false), B(true)})}));
        Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
        // Has to follow the load: only then is the feed's row in memory for the save to leave out.
        Script(ktl_Script_sc_save_calendars);
    });
    stored = area.Read("ann@x.org/calendar.events");
    // Checked first because it shows that the file was written and that the load kept the user's
    // row; without it, an empty file would satisfy the check below.
    EXPECT_NE(stored.find("My own"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("From the feed"), std::string::npos) << stored;
}

}  // namespace
