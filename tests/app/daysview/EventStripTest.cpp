// The calendar event strip: which store rows get boxes, the read-only rules,
// the write-back before a rebuild with its one re-plan, alarm 9, and the
// strip's height, content height and scroll offset from its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ScreenHooks.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {
namespace EventStripTestLocal {

using namespace daysroom;

constexpr int kEventsHolder = 53;

// The tests zero these right before the rebuild they measure, because entering the room can run
// both hooks as well.
int g_changes = 0, g_replans = 0;
// Counts one layout and passes the call on unchanged, so the boxes are still placed as usual.
ZVRValue& CountedLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_changes;
    return ktl_Script_sc_ob_day_process_drawing(self, other, result, argc, args);
}
// Counts one computation of the free time and then runs the real one. Together with the layout
// count it tells a full re-plan from a layout alone.
ZVRValue& CountedFreeTime(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_replans;
    return ktl_Script_sc_ai_free_time(self, other, result, argc, args);
}

// Every sc_ai_change in the days room runs the layout hook; one that
// computes the free time anew (its first argument true) also the other.
struct CountChanges {
    // The set starts from the app's own hooks and both counters go in at once, so every other hook
    // keeps working. Tests declare the object before Harness_Run.
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::core::StartReplanHooks();
        hooks.daysLayout = CountedLayout;
        hooks.freeTime = CountedFreeTime;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

// Expects the holder to exist already, so it is used only after EnterWeek.
ZVRValue Holder() { return First(kEventsHolder); }

// Makes a new calendar on each call. The id and the google flag feed the read-only rules, and
// `show` decides whether the calendar's rows may get boxes at all.
ZVRValue ShownCalendar(const char* id = "", bool google = false, bool show = true) {
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "show", B(show));
    Set(calendar, "unique_id", Text(id));
    Set(calendar, "google", B(google));
    return calendar;
}

// A store row; days are offsets from the week's first day.
ZVRValue Row(double first, double last, double start, double end, const ZVRValue& calendar, bool save = true,
             bool deleted = false) {
    // A deleted row is marked by -1 as its first day and keeps its other fields. Otherwise offsets
    // are added to kS, so Row(6, 8, ...) runs from the week's last day to two days after the week.
    return Array({N(deleted ? -1 : kS + first), N(kS + last), N(start), N(end), Text("event"), Text(""), calendar,
                  B(false), B(save)});
}

// The week from kS shown, an empty store and no planned course.
ZVRValue EnterWeek(const HarnessFrames& frames) {
    // The date entered only opens the room. The first shown day is then set to kS, because the
    // rows' offsets count from there.
    Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
    Set(First(kDays), "view_start_date", N(kS));
    EmptyEventStore();
    return First(kDaysTop);
}

// A new store replaces the old boxes too: a box left over would write
// itself back into the new store.
void NewStore(const ZVRValue& rows) {
    while (Count(kDayEvent) > 0) apptest::Builtin("instance_destroy", {First(kDayEvent)});
    Set(Holder(), "calendar_event", rows);
}

// The rebuild, then a frame, which takes the destroyed boxes away.
void Rebuild(const HarnessFrames& frames, const ZVRValue& strip) {
    tovarin::rt::RunScript(ktl_Object_ob_days_top_Other_10, tovarin::rt::InstanceOf(strip));
    frames(1);
}

TEST(EventStrip, ARowGetsABoxWhenItTouchesTheShownDaysOrThePlannedRange) {
    // The shown week is offsets 0 to 6. A row on -2 to -1 misses it, but gets a box when the plan
    // runs from -5 to 3 and none when the plan starts at 0. A row from 6 to 8 touches the last
    // shown day, while one on 7 does not. With school from 540 to 960, the overnight row from 1200
    // to 360 is left out in the "school" range, yet the early one from 360 to 420 still gets its
    // box.
    struct Case {
        const char* name;
        double first, last, start, end;
        bool deleted, hidden;
        double earliest, latest;  // offsets, or -1 for none planned
        const char* range;
        int boxes;
    } const cases[] = {
        {"deleted", 0, 0, 600, 660, true, false, -1, -1, "24", 0},
        {"hidden calendar", 0, 0, 600, 660, false, true, -1, -1, "24", 0},
        {"the two days before, nothing planned", -2, -1, 600, 660, false, false, -1, -1, "24", 0},
        {"the two days before, inside the plan", -2, -1, 600, 660, false, false, -5, 3, "24", 1},
        {"the two days before, the plan after", -2, -1, 600, 660, false, false, 0, 3, "24", 0},
        {"from the last day on", 6, 8, 600, 660, false, false, -1, -1, "24", 1},
        {"the day after the week", 7, 7, 600, 660, false, false, -1, -1, "24", 0},
        {"school: overnight outside school", 0, 1, 1200, 360, false, false, -1, -1, "school", 0},
        {"school: early morning", 0, 0, 360, 420, false, false, -1, -1, "school", 1},
        {"whole day: overnight", 0, 1, 1200, 360, false, false, -1, -1, "24", 1},
        {"whole day: early morning", 0, 0, 360, 420, false, false, -1, -1, "24", 1},
    };
    std::vector<int> boxes;
    std::vector<double> indices;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // The cases share one room, so each sets the range, the plan and the store itself before
        // its rebuild.
        const ZVRValue strip = EnterWeek(frames);
        tovarin::rt::SetGlobal("school_start_time_default", N(540));
        tovarin::rt::SetGlobal("school_end_time_default", N(960));
        for (const Case& c : cases) {
            tovarin::rt::SetGlobal("day_display_type", Text(c.range));
            // `latest` alone decides whether a plan exists, and without one both dates become a
            // plain -1. Adding kS to the -1 would give a real date, the day before the week.
            Set(Holder(), "earliest_course_date", N(c.latest == -1 ? -1 : kS + c.earliest));
            Set(Holder(), "latest_course_date", N(c.latest == -1 ? -1 : kS + c.latest));
            // A deleted row first, so the case's row stands at index 1.
            const ZVRValue calendar = ShownCalendar("", false, !c.hidden);
            NewStore(Array({Row(0, 0, 600, 660, calendar, true, true),
                            Row(c.first, c.last, c.start, c.end, calendar, true, c.deleted)}));
            Rebuild(frames, strip);
            boxes.push_back(Count(kDayEvent));
            // The index is the row's place in the store with deleted rows counted, so it must be 1
            // although the box is the only one. It is compared only in cases that expect a box.
            indices.push_back(Count(kDayEvent) ? Num(First(kDayEvent), "calendar_event_index") : -1);
        }
    });
    // Guards the loop, which would otherwise pass on an empty list if the run ended early.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i], cases[i].boxes) << cases[i].name;
        if (cases[i].boxes) {
            EXPECT_EQ(indices[i], 1) << cases[i].name;
        }
    }
}

TEST(EventStrip, BoxesOfSavedRestrictedOrPublicEventsAreReadOnly) {
    // In their own account, a student needs permission 5 for saved rows of "impactful" and 6 for
    // those of "neutral"; unsaved rows stay open. Holding the other permission doesn't help, as
    // the neutral case with 5 shows. The "feed" calendar with the google flag is read-only even
    // for a teacher with both permissions, but the same flag on "impactful" doesn't lock its row.
    struct Case {
        const char* name;
        bool student, fromTeacher, permission5, permission6;
        const char* calendar;
        bool google, save, readOnly;
    } const cases[] = {
        {"student, impactful, saved", true, false, false, false, "impactful", false, true, true},
        {"student, impactful, unsaved", true, false, false, false, "impactful", false, false, false},
        {"student with 5, impactful", true, false, true, false, "impactful", false, true, false},
        {"teacher, impactful", false, false, false, false, "impactful", false, true, false},
        {"teacher in the account, impactful", true, true, false, false, "impactful", false, true, false},
        {"student, neutral, saved", true, false, true, false, "neutral", false, true, true},
        {"student, neutral, unsaved", true, false, false, false, "neutral", false, false, false},
        {"student with 6, neutral", true, false, false, true, "neutral", false, true, false},
        {"teacher in the account, neutral", true, true, false, false, "neutral", false, true, false},
        {"public calendar, teacher", false, false, true, true, "feed", true, false, true},
        {"public impactful calendar", false, false, true, true, "impactful", true, false, false},
        {"own calendar, student", true, false, false, false, "mine", false, true, false},
    };
    std::vector<bool> readOnly;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue strip = EnterWeek(frames);
        for (const Case& c : cases) {
            // The third field is the student flag. Together with loaded_student_from_teacher it
            // tells a student from a teacher working in the student's account.
            tovarin::rt::SetGlobal("accounts", Array({Array({Text("a"), Text("b"), B(c.student)})}));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            ZVRValue permissions = Array({});
            // Only entries 5 and 6 can be true, so a result can't come from another permission.
            for (int i = 0; i < 10; ++i)
                tovarin::rt::SetElement(permissions, i, B((i == 5 && c.permission5) || (i == 6 && c.permission6)));
            tovarin::rt::SetGlobal("permissions", permissions);
            NewStore(Array({Row(0, 0, 600, 660, ShownCalendar(c.calendar, c.google), c.save)}));
            Rebuild(frames, strip);
            readOnly.push_back(Count(kDayEvent) == 1 && Truthy(Get(First(kDayEvent), "readonly")));
        }
    });
    ASSERT_EQ(readOnly.size(), std::size(cases));
    for (size_t i = 0; i < readOnly.size(); ++i) EXPECT_EQ(readOnly[i], cases[i].readOnly) << cases[i].name;
}

TEST(EventStrip, ABoxsEditReachesItsRowBeforeTheRebuildAndTheFirstRebuildReplans) {
    CountChanges counting;
    double stored = -1, shown = -1;
    int firstChanges = -1, firstReplans = -1, nextChanges = -1, nextReplans = -1, emptyChanges = -1;
    bool cleared = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue strip = EnterWeek(frames);
        // Set directly, without NewStore, because the empty store has left no box that could write
        // itself back.
        Set(Holder(), "calendar_event", Array({Row(1, 1, 600, 660, ShownCalendar())}));
        // With this flag up, the next rebuild must compute the free time once and lower the flag.
        // The second rebuild finds it down and only lays out the day.
        Set(Holder(), "uninitiated", B(true));
        g_changes = g_replans = 0;
        Rebuild(frames, strip);
        firstChanges = g_changes, firstReplans = g_replans;
        cleared = !Truthy(Get(Holder(), "uninitiated"));

        // The edit goes to the box and not to its row: 10:00 to 11:00 becomes 12:00 to 13:00. The
        // rebuild must copy it into the store before it replaces the boxes, or the new box would
        // come from the old row and show 600 again.
        Set(First(kDayEvent), "start_time", N(720));
        Set(First(kDayEvent), "end_time", N(780));
        // Zeroed again so that the second rebuild is measured apart from the first.
        g_changes = g_replans = 0;
        Rebuild(frames, strip);
        nextChanges = g_changes, nextReplans = g_replans;
        // Field 2 of a row is its start minute, here read from the store itself. The next line
        // reads the same time from the rebuilt box.
        stored = Number(tovarin::rt::Element(tovarin::rt::Element(Get(Holder(), "calendar_event"), 0), 2));
        shown = Num(First(kDayEvent), "start_time");

        // Even with no rows left, the rebuild must still run one layout.
        NewStore(Array({}));
        g_changes = 0;
        Rebuild(frames, strip);
        emptyChanges = g_changes;
    });
    EXPECT_EQ(firstChanges, 1);
    EXPECT_EQ(firstReplans, 1);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(nextChanges, 1);
    EXPECT_EQ(nextReplans, 0);
    EXPECT_EQ(stored, 720);
    EXPECT_EQ(shown, 720);
    EXPECT_EQ(emptyChanges, 1);
}

TEST(EventStrip, AlarmNineEndsTheDaySelection) {
    std::vector<bool> shown;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // Set before the room is entered, because the strip starts its alarm from this value when
        // it is made.
        tovarin::rt::SetGlobal("show_day_selection_time", N(5));
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));  // the strip made in its first step
        // Entering has already used one of the 5 counts, so the first reading has 4 left and the
        // next three have 3, 2 and 1. The alarm fires before the fifth, which gives four true
        // readings and then false.
        for (int i = 0; i < 8; ++i) {
            shown.push_back(Truthy(Get(First(kDaysTop), "show_day_selection")));
            frames(1);
        }
    });
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, false, false, false}));
}

// Overlapping events of one day stack in rows; the strip grows with them up
// to `h_max`. The room layout puts the controller back at the room's width,
// so a width set by hand survives exactly the frames without a layout.
TEST(EventStrip, TheStripGrowsWithItsRowsUpToItsLimitAndKeepsTheOffsetInRange) {
    // The starting values are ones the checks reject, so a reading that was never taken shows up
    // as a failure.
    double emptyH = -1, emptyTotal = -1, emptyOffset = -1, fullH = -1, hMax = 0, total = -1, offset = 1;
    double keptW = -1, laidOutW = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue strip = EnterWeek(frames);
        Rebuild(frames, strip);
        // Heights and offset are derived while frames run, not by the rebuild itself, so they are
        // read after two frames.
        frames(2);
        emptyH = Num(strip, "h"), emptyTotal = Num(strip, "surface_total_h"), emptyOffset = Num(strip, "draw_y_offset");
        // An odd width serves as a probe: it survives a frame without a room layout and is
        // overwritten by one. Still 123 after the next frame means that an unchanged strip asks
        // for no layout.
        Set(First(kDays), "w", N(123));
        frames(1);
        keptW = Num(First(kDays), "w");

        const ZVRValue calendar = ShownCalendar();
        ZVRValue store = Array({});
        // All 30 events share the same day and hour, so none can share a row, and their stack is
        // higher than the strip may grow.
        for (int i = 0; i < 30; ++i) tovarin::rt::SetElement(store, i, Row(0, 0, 600, 660, calendar));
        Set(Holder(), "calendar_event", store);
        Rebuild(frames, strip);
        // Far beyond the end of the content, so the strip has to pull it back. The lowest valid
        // offset is the strip's height minus the content's: with 100 and 300, for example, it
        // would be -200.
        Set(strip, "draw_y_offset", N(-100000));
        frames(2);
        // The probe width is gone, so the strip's growth did bring on a room layout.
        laidOutW = Num(First(kDays), "w");
        fullH = Num(strip, "h"), hMax = Num(strip, "h_max");
        total = Num(strip, "surface_total_h"), offset = Num(strip, "draw_y_offset");
    });
    // An empty strip keeps a height of 40 with content of the same height, which leaves nothing to
    // scroll and an offset of 0.
    EXPECT_EQ(emptyH, 40);
    EXPECT_EQ(emptyTotal, 40);
    EXPECT_EQ(emptyOffset, 0);
    EXPECT_EQ(keptW, 123);
    EXPECT_NE(laidOutW, 123);
    EXPECT_EQ(fullH, hMax);
    EXPECT_GT(total, hMax);
    EXPECT_EQ(offset, fullH - total);
}

}  // namespace EventStripTestLocal
}  // namespace
