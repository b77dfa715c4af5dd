// The calendar record's defaults, writing a view object back into its row of
// the event store, and moving events to another calendar (which re-plans in
// the calendar rooms only).
#include <gtest/gtest.h>

#include <vector>

#include "app/core/ScreenHooks.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace CalendarStoreTestLocal {

using accountfixture::ToJson;
using replantest::Count;
using replantest::Create;
using replantest::Find;
using replantest::N;
using replantest::SetVar;
using replantest::Var;
using json = nlohmann::json;
using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::Text;

// Runs the app's scripts inside Harness_Run and copies what they leave into json or plain numbers,
// most of which are checked once the run is over. StoreRow builds a nine-column row of the store
// and ViewObject an object whose variables match those columns, linked to its row by
// calendar_event_index. The write-back test compares the whole store, so a change to a
// neighbouring row fails it too. The move test swaps the planning passes for two stubs that count
// into g_counts, which therefore has to be cleared before the step being measured.
constexpr int kCalendar = 8, kDayEvent = 24, kHolder = 53;

TEST(CalendarRecord, ANewRecordIsUnplacedShownSharedAndDrawnWithTwoLines) {
    json fields;
    // Starts below zero so that a run which never fills it in is stopped by the assertion after
    // it.
    double heightMin = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        heightMin = Number(Global("event_height_min"));
        const ZVRValue record = Create(kCalendar, "la_9");
        for (const char* name : {"order", "color", "bars_only", "event_height_bar", "event_height_original",
                                 "event_height", "name", "unique_id", "google", "show", "share"})
            fields[name] = ToJson(Var(record, name));
    });
    // The height checks below are computed from this value, so a zero would let them pass on
    // meaningless numbers.
    ASSERT_GT(heightMin, 0);
    EXPECT_EQ(fields["order"], -1);
    EXPECT_EQ(fields["color"], 0);
    EXPECT_EQ(fields["bars_only"], false);
    EXPECT_EQ(fields["event_height_bar"], heightMin);
    // Two lines of the minimum height plus 2: a minimum of 18 would give 38.
    EXPECT_EQ(fields["event_height_original"], 2 * heightMin + 2);
    EXPECT_EQ(fields["event_height"], 2 * heightMin + 2);
    EXPECT_EQ(fields["name"], "");
    EXPECT_EQ(fields["unique_id"], "");
    EXPECT_EQ(fields["google"], false);
    EXPECT_EQ(fields["show"], true);
    EXPECT_EQ(fields["share"], true);
}

// Columns in order: start date, end date, start time, end time, title, description, calendar,
// recover, save. Tests index them by position, 4 for the title and 6 for the calendar, so a new
// column may only go at the end.
ZVRValue StoreRow(double day, const char* title, const ZVRValue& calendar) {
    return Array(
        {N(day), N(day), N(600), N(660), Text(title), Text(""), calendar, ZVRValue::Bool(false), ZVRValue::Bool(true)});
}

// A view object of the row, with every field changed.
ZVRValue ViewObject(double index, const ZVRValue& calendar) {
    // The values differ from those StoreRow writes, down to the two swapped flags, so a column the
    // script skips shows up in the comparison.
    const ZVRValue view = Create(kDayEvent, "la_10");
    SetVar(view, "start_date", N(46010));
    SetVar(view, "end_date", N(46011));
    SetVar(view, "start_time", N(30));
    SetVar(view, "end_time", N(90));
    SetVar(view, "title", Text("Moved"));
    SetVar(view, "description", Text("new text"));
    SetVar(view, "calendar", calendar);
    SetVar(view, "recover", ZVRValue::Bool(true));
    SetVar(view, "save", ZVRValue::Bool(false));
    // The link from the object to its row; the cases below also pass indices that fit no row, such
    // as -1 and 0.5.
    SetVar(view, "calendar_event_index", N(index));
    return view;
}

TEST(CalendarEventStore, AViewObjectWritesItsNineFieldsIntoItsRowOnly) {
    struct Case {
        const char* name;
        double index;
        // The store holds two rows, so index 2 is the first free place and is appended, while 5
        // would leave a gap and is refused.
        int changedRow;  // -1: the store stays as it was
    } const cases[] = {
        {"its own row", 1, 1}, {"the next row, a new event", 2, 2}, {"past the end", 5, -1},
        {"no row", -1, -1},    {"not a whole row", 0.5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json store, before;
        double calendar = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue holder = Create(kHolder);
            const ZVRValue neutral = Global("neutral_id"), impactful = Global("impactful_id");
            calendar = Number(neutral);
            SetVar(holder, "calendar_event", Array({StoreRow(46000, "a", impactful), StoreRow(46001, "b", impactful)}));
            // Taken before the script runs, as the expected store is this snapshot with at most
            // one row replaced.
            before = ToJson(Var(holder, "calendar_event"));
            const ZVRValue view = ViewObject(c.index, neutral);
            tovarin::rt::RunScript(ktl_Script_sc_update_event, tovarin::rt::InstanceOf(view));
            store = ToJson(Var(holder, "calendar_event"));
        });
        json expected = before;
        // For row 2 the json array has only two elements, and assigning to the index one past its
        // end appends the third, which is the growth expected of the store.
        if (c.changedRow >= 0)
            expected[size_t(c.changedRow)] =
                json::array({46010, 46011, 30, 90, "Moved", "new text", calendar, true, false});
        EXPECT_EQ(store, expected);
    }
}

struct Counts {
    int freeTime = 0, automatic = 0;
};
// Global because the stubs below are plain script functions and have no captured state to count
// into.
Counts g_counts;

// Stands in for the free time pass: it counts the call and hands the result back untouched, so no
// planning work alters the scene.
TOVARIN_SCRIPT_SIGNATURE(CountFreeTime) {
    (void)self, (void)other, (void)argc, (void)args;
    ++g_counts.freeTime;
    return result;
}
TOVARIN_SCRIPT_SIGNATURE(CountPlanning) {
    (void)self, (void)other, (void)argc, (void)args;
    ++g_counts.automatic;
    return result;
}

TEST(CalendarEventStore, MovingEventsToAnotherCalendarRePlansOnceInTheCalendarRoomsOnly) {
    struct Case {
        double room;
        bool byObject;  // every view object, named by its object
        // Expected calls of both passes. By object two views move in room 6, yet the count stays
        // 1: the plan is made once per move, not once per event.
        int replans;
    } const cases[] = {{4, false, 1}, {6, true, 1}, {7, false, 1}, {9, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        g_counts = {};
        // The planning passes only count; the rest is the start's own.
        HarnessStartHook hook([] {
            // Begins from the start's own hooks and replaces two of them, so the others keep
            // working.
            tovarin::replan::ReplanHooks hooks = tovarin::core::StartReplanHooks();
            hooks.freeTime = CountFreeTime;
            hooks.automatic = CountPlanning;
            tovarin::replan::SetReplanHooks(hooks);
        });
        json store;
        double neutral = -1;
        Harness_Run(R"({"globals": {"today": 46000}})", [&](const HarnessFrames& frames) {
            apptest::Builtin("room_goto", {N(c.room)});
            // Lets the room change take effect before the scene is built in the new room.
            frames(2);
            g_counts = {};  // the month room's own start re-plans; only the move counts
            const ZVRValue holder = replantest::MakeEvents(46000, 46030, {540, 960});
            replantest::Row row;
            replantest::MakeSidebar({replantest::MakeCourse({row}, 31, {540, 960})});
            const ZVRValue impactful = Global("impactful_id");
            neutral = Number(Global("neutral_id"));
            SetVar(holder, "calendar_event",
                   Array({StoreRow(46000, "a", impactful), StoreRow(46001, "b", impactful),
                          StoreRow(46002, "c", impactful)}));
            // Rows 0 and 2 get a view object and row 1 none, so row 1 must keep its calendar even
            // when the move names the object.
            const ZVRValue first = ViewObject(0, impactful), last = ViewObject(2, impactful);
            // ViewObject titles its object "Moved"; the row's own title is put back because column
            // 4 is expected to read "a" after the move.
            SetVar(first, "title", Text("a"));
            SetVar(last, "title", Text("c"));
            // The first argument is either one instance or the object index, which stands for all
            // its instances.
            apptest::Script(ktl_Script_sc_calendar_event_change_calendars,
                            {c.byObject ? N(kDayEvent) : first, Global("neutral_id")});
            store = ToJson(Var(holder, "calendar_event"));
        });
        EXPECT_EQ(g_counts.freeTime, c.replans);
        EXPECT_EQ(g_counts.automatic, c.replans);  // the work is planned again, not only the free time
        EXPECT_EQ(store[0][6], neutral);
        EXPECT_EQ(store[0][4], "a");
        EXPECT_NE(store[1][6], neutral);
        // Row 2 follows only when the move was by object; naming the first view must leave the
        // last one's row alone.
        EXPECT_EQ(store[2][6] == neutral, c.byObject);
    }
}

}  // namespace CalendarStoreTestLocal
}  // namespace
