// Reading an imported calendar's ".ics" file into the event store, and
// removing one calendar's events from it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Global;
using tovarin::rt::TextOf;

// These are object indexes for Create. kMonthBar and kDayBlock are the two kinds that carry a
// calendar_event_index in the deletion test.
constexpr int kHolder = 53, kCalendar = 8, kSelector = 6, kMonthBar = 48, kDayBlock = 24;
// The path is relative to the save area. The missing-file test passes it to the script without
// writing it first.
constexpr const char* kIcs = "ann@x.org/g_a.ics";

// Expected days come from the application's own LocalDayNumber, so the tests check which date was
// read and not how days are numbered.
double Day(int y, int m, int d) { return tovarin::core::LocalDayNumber({y, m, d}); }

TEST(CalendarImport, EventBlocksBecomeUnsavedRowsOfTheCalendar) {
    SaveArea area;
    // The doubled backslashes put a real backslash into the file, so the description arrives with
    // the calendar format's own escapes for a line break and a comma. The three events are a timed
    // one, an all-day one and one whose start is cut short.
    area.Write(kIcs,
               "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Holidays\r\n"
               "BEGIN:VEVENT\r\nDTSTART:20240115T093000Z\r\nDTEND:20240115T101500Z\r\nSUMMARY:Lunch & talk\r\n"
               "DESCRIPTION:one\\ntwo\\, three\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240115\r\nDTEND;VALUE=DATE:20240116\r\n"
               "SUMMARY;LANGUAGE=en:skipped\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nDTSTART:2024\r\nSUMMARY:short start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Results leave the run as JSON, text and numbers, so the checks after it need no runtime
    // value. update starts at -1, so a run that leaves it unset cannot pass.
    json store, label;
    std::string name;
    double calendarId = -1, update = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        // Bars and sidebar first: the holder's load asks for a room change.
        const ZVRValue calendar = Create(kCalendar);
        Set(calendar, "unique_id", Text("g_a"));
        const ZVRValue selector = Create(kSelector);
        // Cell 2 holds the calendar a row stands for. The "other" row holds something else there,
        // so its label has to survive while the "g_a" row takes the imported name.
        Set(selector, "list",
            Array({Array({Text("other"), Text(""), Global("impactful_id"), B(true)}),
                   Array({Text("g_a"), Text(""), calendar, B(true)})}));
        const ZVRValue holder = Create(kHolder, "la_9");
        // A row already in the store shows that the import appends: it must still come first,
        // unchanged.
        Set(holder, "calendar_event", Array({Array({N(1)})}));
        Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
        store = ToJson(Get(holder, "calendar_event"));
        name = TextOf(Get(calendar, "name"));
        calendarId = tovarin::rt::Number(calendar);
        label = {ToJson(tovarin::rt::Element(tovarin::rt::Element(Get(selector, "list"), 0), 0)),
                 ToJson(tovarin::rt::Element(tovarin::rt::Element(Get(selector, "list"), 1), 0))};
        update = tovarin::rt::Number(Get(selector, "update"));
    });
    const double d15 = Day(2024, 1, 15);
    // A row holds start day, end day, start minute, end minute, title, description, calendar and
    // two flags. 09:30 gives 9 * 60 + 30 = 570 and 10:15 gives 615. The all-day event's DTEND
    // names the day after it, 16 January, so its end steps back to the 15th at 23 * 60 + 59 =
    // 1439.
    const json expected = {{1},
                           // Text escapes are undone.
                           {d15, d15, 570, 615, "Lunch & talk", "one\ntwo, three", calendarId, false, false},
                           // An all-day event ends at the last minute of its own day; a
                           // property with parameters is read.
                           {d15, d15, 0, 1439, "skipped", "", calendarId, false, false}};
    // A start without its digits ("DTSTART:2024") drops its event alone.
    EXPECT_EQ(store, expected);
    EXPECT_EQ(name, "Holidays");
    EXPECT_EQ(label, json::parse(R"(["other","Holidays"])"));
    EXPECT_EQ(update, 1);
}

TEST(CalendarImport, AMissingFileAddsNothing) {
    SaveArea area;
    json store;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue calendar = Create(kCalendar);
        const ZVRValue holder = Create(kHolder, "la_9");
        Script(ktl_Script_sc_ical_load, {Text(kIcs), calendar});
        store = ToJson(Get(holder, "calendar_event"));
    });
    EXPECT_EQ(store, json::array());
}

// Rows 0 and 2 belong to the deleted calendar, so rows 1 and 3 become 0 and 1. Objects pointing at
// a deleted row are destroyed, and the others must follow their row to its new index.
TEST(CalendarImport, DeletingACalendarsEventsKeepsTheRestAndRenumbersTheViewsObjects) {
    SaveArea area;
    json store, indices;
    double left = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        // Both calendars are instances of the same object, so rows have to be matched by instance,
        // not by object index.
        const ZVRValue gone = Create(kCalendar), kept = Create(kCalendar);
        std::vector<ZVRValue> objects;
        // Index 3 comes before 2, so an object's place in the creation order does not give away
        // its row.
        for (auto [object, index] :
             {std::pair{kMonthBar, 0}, std::pair{kMonthBar, 1}, std::pair{kDayBlock, 3}, std::pair{kDayBlock, 2}}) {
            objects.push_back(Create(object));
            Set(objects.back(), "calendar_event_index", N(index));
        }
        const ZVRValue holder = Create(kHolder, "la_9");
        // Cell 6 names the owning calendar and cell 4 the title, by which the surviving rows are
        // recognised below.
        Set(holder, "calendar_event",
            Array({Array({N(0), N(0), N(0), N(0), Text("g1"), Text(""), gone}),
                   Array({N(0), N(0), N(0), N(0), Text("k1"), Text(""), kept}),
                   Array({N(0), N(0), N(0), N(0), Text("g2"), Text(""), gone}),
                   Array({N(0), N(0), N(0), N(0), Text("k2"), Text(""), kept})}));
        Script(ktl_Script_sc_delete_calendar_events, {gone});
        json titles = json::array();
        const ZVRValue rows = Get(holder, "calendar_event");
        for (int i = 0; i < tovarin::rt::Length(rows); ++i)
            titles.push_back(TextOf(tovarin::rt::Element(tovarin::rt::Element(rows, i), 4)));
        store = titles;
        // Existence is asked first because a destroyed instance has no index left to read.
        for (const ZVRValue& o : objects)
            indices.push_back(tovarin::rt::Truthy(apptest::Builtin("instance_exists", {o}))
                                  ? ToJson(Get(o, "calendar_event_index"))
                                  : json("gone"));
        left = tovarin::rt::Number(apptest::Builtin("instance_number", {N(kMonthBar)}));
    });
    EXPECT_EQ(store, json::parse(R"(["k1","k2"])"));
    EXPECT_EQ(indices, json::parse(R"(["gone", 0, 1, "gone"])"));
    EXPECT_EQ(left, 1);
}

}  // namespace
