// The open view's course-work objects: blocks and partial blocks in the
// days view, chips in the month view, and the drag handed on to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace replantest;

// Runs the script that turns a course's planned pieces into objects of the open view, then checks
// which objects exist and what they hold. A test goes to the view's room first, because the view
// object it adjusts is looked up there; then it sets the days shown, makes a course with its
// pieces and runs the script. Values are read inside the harness run and compared after it. The
// global course_drag links two paths: the object made for the dragged row takes it over, and a
// dragged block that is destroyed writes it back.
constexpr double kMonday = 46001;
constexpr double kTuesday = kMonday + 1, kWednesday = kMonday + 2, kThursday = kMonday + 3, kFriday = kMonday + 4;

struct Block {
    double id;
    int object;
    double start, percent, first, occurence, weight, spend, drawOrder, change, h;
    std::string description;
};

std::vector<Block> Blocks(int object) {
    std::vector<Block> out;
    for (int i = 0; i < Count(object); ++i) {
        const ZVRValue b = Find(object, i);
        const int kind = int(Number(tovarin::rt::BuiltinVariable("object_index", tovarin::rt::InstanceOf(b))));
        // A lookup by object can also find instances of objects derived from it, so the exact kind
        // is compared; otherwise one block could turn up in both the partial and the whole list.
        if (kind != object) continue;
        // The values are matched to Block's fields by position, and nearly all are doubles, so a
        // swapped pair would still compile. The order here must follow the struct.
        out.push_back({Number(b), kind, Number(Var(b, "start_date"), -999), Number(Var(b, "percent"), -999),
                       Number(Var(b, "first"), -999), Number(Var(b, "item_occurence"), -999),
                       Number(Var(b, "time_weight"), -999), Number(Var(b, "time_to_spend"), -999),
                       Number(Var(b, "draw_order"), -999), Number(Var(b, "change"), -999), Number(Var(b, "h"), -999),
                       TextOf(Var(b, "description"))});
    }
    // In the order they were made.
    std::sort(out.begin(), out.end(), [](const Block& a, const Block& b) { return a.id < b.id; });
    return out;
}

void GoTo(const HarnessFrames& frames, double room) {
    apptest::Builtin("room_goto", {N(room)});
    // A room change takes effect only once frames run; without them the lookups that follow would
    // search the old room.
    frames(2);
}

TEST(CourseWorkObjects, TheWeekViewShowsPartsOfEarlierDaysThenTheWholeItem) {
    std::vector<Block> partial, full;
    double dragAfter = -1, lineHeight = 0, hidden = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        const ZVRValue days = Find(kDays, 0);
        SetVar(days, "view_start_date", N(kMonday));
        SetVar(days, "days", N(7));
        Row read;
        read.description = "Read";
        Row graded = read;
        graded.grade = 90;
        const ZVRValue course = MakeCourse({Row{}, read, graded, read, read}, 0, {});
        SetVar(course, "order", N(2));
        // A piece is a day, the share of the row done by then, and its minutes. The share builds
        // up along the row: 0.3 and 0.4 on Monday, 0.4599 on Tuesday, 1 on Wednesday. The piece
        // that reaches 1 makes the whole block.
        SetPieces(course, {{{kMonday, 0.3, 30}, {kMonday, 0.4, 10}, {kTuesday, 0.4599, 6}, {kWednesday, 1, 54}},
                           {{kThursday, 1, 0.4}},
                           {{kThursday, 1, 30}},
                           {{kThursday, 1, 30}},
                           {{kFriday, 1, 30}}});
        // A hidden course shows nothing.
        const ZVRValue other = MakeCourse({Row{}}, 0, {});
        SetPieces(other, {{{kMonday, 0.5, 30}, {kTuesday, 1, 30}}});
        SetVar(other, "show", ZVRValue::Bool(false));
        tovarin::rt::SetGlobal("course_drag", Array({course, N(3)}));
        for (const ZVRValue& c : {course, other})
            tovarin::rt::RunScript(ktl_Script_sc_ai_add_course_events, tovarin::rt::InstanceOf(c));
        partial = Blocks(kDayBlockPartial);
        full = Blocks(kDayBlock);
        dragAfter = Length(tovarin::rt::Global("course_drag"));
        lineHeight = Number(tovarin::rt::Global("event_height_max"));
        // The visible course finishes nothing before Wednesday, so a whole block on Monday or
        // Tuesday could only come from the hidden one.
        hidden = 0;
        for (const Block& b : full) hidden += b.start == kMonday || b.start == kTuesday;
    });
    ASSERT_EQ(partial.size(), 2u);
    // Monday's part comes from its second piece, the last of that day.
    EXPECT_EQ(partial[0].start, kMonday);
    EXPECT_DOUBLE_EQ(partial[0].percent, 0.4);
    EXPECT_EQ(partial[0].first, 1);
    EXPECT_EQ(partial[0].occurence, 1);
    EXPECT_DOUBLE_EQ(partial[0].weight, 0.4 * 60);
    EXPECT_EQ(partial[0].spend, 10);
    EXPECT_EQ(partial[0].description, "Complete up to 40% of Essay\n~10 minutes");
    EXPECT_EQ(partial[1].start, kTuesday);
    EXPECT_EQ(partial[1].first, 0);
    EXPECT_EQ(partial[1].occurence, 2);
    // Just under 46 % reads 45.
    EXPECT_EQ(partial[1].description, "Complete up to 45% of Essay\n~6 minutes");

    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(full[0].start, kWednesday);
    // The weight matches the row's first piece, 0.3 of 60 = 18, as does the occurence of 0, while
    // the 54 minutes to spend are those of the piece that finishes on Wednesday.
    EXPECT_DOUBLE_EQ(full[0].weight, 0.3 * 60);
    EXPECT_EQ(full[0].spend, 54);
    EXPECT_EQ(full[0].occurence, 0);
    EXPECT_EQ(full[0].description, "~54 minutes");
    EXPECT_EQ(full[1].description, "Read\n~less than a minute");
    // Rows of one day stack from 0, less 100 for each place of the course in the sidebar.
    std::vector<double> orders;
    for (const Block& b : full) orders.push_back(b.drawOrder);
    // Place 2 gives a base of -200. Wednesday has one row, Thursday three at -200, -199 and -198,
    // and Friday starts from the base again.
    EXPECT_EQ(orders, (std::vector<double>{-200, -200, -199, -198, -200}));
    // A graded item's block is one line taller.
    EXPECT_DOUBLE_EQ(full[2].h - full[3].h, lineHeight);
    // The dragged row's block takes the drag over.
    EXPECT_EQ(full[3].change, 1);
    EXPECT_EQ(full[2].change, 0);
    EXPECT_EQ(dragAfter, 0);
    EXPECT_EQ(hidden, 0);
}

TEST(CourseWorkObjects, OnlyDueDatesAndTheDaysShownLimitTheBlocks) {
    size_t partial = 9, full = 9;
    Harness_Run(R"({"globals": {"only_due_dates_in_day_view": true}})", [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        const ZVRValue days = Find(kDays, 0);
        SetVar(days, "view_start_date", N(kTuesday));
        SetVar(days, "days", N(1));
        const ZVRValue course = MakeCourse({Row{}, Row{}}, 0, {});
        SetPieces(course, {{{kMonday, 0.5, 30}, {kTuesday, 1, 30}}, {{kTuesday, 0.005, 1}, {kWednesday, 1, 30}}});
        tovarin::rt::RunScript(ktl_Script_sc_ai_add_course_events, tovarin::rt::InstanceOf(course));
        partial = Blocks(kDayBlockPartial).size();
        full = Blocks(kDayBlock).size();
    });
    EXPECT_EQ(partial, 0u);
    // Row 0 finishes on Tuesday, the one day shown; row 1 finishes on Wednesday, outside it.
    EXPECT_EQ(full, 1u);
}

TEST(CourseWorkObjects, ATinyPartAndAnItemFinishingLaterShowOnlyWhatIsVisible) {
    std::vector<Block> partial;
    size_t full = 9;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        const ZVRValue days = Find(kDays, 0);
        SetVar(days, "view_start_date", N(kTuesday));
        SetVar(days, "days", N(1));
        const ZVRValue course = MakeCourse({Row{}, Row{}}, 0, {});
        // Row 0 finishes after the shown day: only its part shows. Row 1's
        // part on the shown day is under one percent.
        SetPieces(course, {{{kTuesday, 0.5, 30}, {kWednesday, 1, 30}}, {{kTuesday, 0.005, 1}, {kWednesday, 1, 30}}});
        tovarin::rt::RunScript(ktl_Script_sc_ai_add_course_events, tovarin::rt::InstanceOf(course));
        partial = Blocks(kDayBlockPartial);
        full = Blocks(kDayBlock).size();
    });
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0].start, kTuesday);
    // Both rows finish on Wednesday, one day past the view.
    EXPECT_EQ(full, 0u);
}

TEST(CourseWorkObjects, TheMonthGridGetsAChipPerItemInsideItsSixWeeks) {
    std::vector<double> starts;
    double change = -1;
    size_t blocks = 9;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        GoTo(frames, 6);
        SetVar(Find(kMonth, 0), "view_start_date", N(kMonday));
        const ZVRValue course = MakeCourse({Row{}, Row{}, Row{}, Row{}}, 0, {});
        // The grid covers 42 days, kMonday to kMonday + 41. Row 0 falls one day before it and row
        // 2 one day after. Row 1 finishes on the last day, and its half done on Monday gets no
        // chip.
        SetPieces(course, {{{kMonday - 1, 1, 30}},
                           {{kMonday, 0.5, 30}, {kMonday + 41, 1, 30}},
                           {{kMonday + 42, 1, 30}},
                           {{kMonday + 10, 1, 30}}});
        tovarin::rt::SetGlobal("course_drag", Array({course, N(3)}));
        tovarin::rt::RunScript(ktl_Script_sc_ai_add_course_events, tovarin::rt::InstanceOf(course));
        // Read from the highest index down, the chips come out with row 1's before row 3's, as the
        // expected list has them.
        for (int i = Count(kMonthChip) - 1; i >= 0; --i) {
            starts.push_back(Number(Var(Find(kMonthChip, i), "start_date")));
            if (Number(Var(Find(kMonthChip, i), "course_item")) == 3)
                change = Number(Var(Find(kMonthChip, i), "change"));
        }
        blocks = size_t(Count(kDayBlock));
    });
    EXPECT_EQ(starts, (std::vector<double>{kMonday + 41, kMonday + 10}));
    EXPECT_EQ(change, 1);
    EXPECT_EQ(blocks, 0u);
}

TEST(CourseWorkObjects, ADestroyedDraggedBlockLeavesItsItemForTheNextOne) {
    std::vector<double> drag;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        const ZVRValue block = Create(kDayBlock, "la_10");
        // Read before the block is destroyed, since its variables cannot be relied on afterwards.
        const ZVRValue tasks = Var(block, "tasks_id");
        SetVar(block, "course", N(100123));
        SetVar(block, "course_item", N(4));
        SetVar(block, "change", ZVRValue::Bool(true));
        // Given an object rather than one instance, the call destroys every instance of it, here
        // the block just made. With change set, the block must leave its course and row in
        // course_drag, so that a block made later can take up the drag.
        apptest::Builtin("instance_destroy", {N(kDayBlock)});
        drag = NumbersOf(tovarin::rt::Global("course_drag"));
        // The block's task list goes with it.
        drag.push_back(Number(apptest::Builtin("instance_exists", {tasks})));
    });
    EXPECT_EQ(drag, (std::vector<double>{100123, 4, 0}));
}

}  // namespace
