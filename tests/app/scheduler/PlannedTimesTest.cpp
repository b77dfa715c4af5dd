// Clock times of planned work: the pieces of each day laid end to end from
// midnight through the free time, courses in sidebar order.
#include <gtest/gtest.h>

#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace replantest;
using Times = std::vector<double>;

constexpr double kDay = 45000;  // day 0 of the range
const std::vector<double> kWithBreak = {540, 720, 750, 960};

struct Laid {
    Times startsA, endsA, startsB, endsB, columnsA, multiple, free, work;
};

// Courses A then B in the sidebar (B made first, so instance order differs).
Laid LayOut(const std::vector<std::vector<Piece>>& a, const std::vector<std::vector<Piece>>& b,
            const std::vector<double>& free = kWithBreak, std::vector<double> combined = {}) {
    Laid out;
    if (combined.empty()) combined = free;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue events = MakeEvents(kDay, kDay + 2, combined);
        const ZVRValue courseB = MakeCourse(std::vector<Row>(b.size()), 3, free);
        const ZVRValue courseA = MakeCourse(std::vector<Row>(a.size()), 3, free);
        SetPieces(courseA, a);
        SetPieces(courseB, b);
        MakeSidebar({courseA, courseB});
        apptest::Script(ktl_Script_sc_ai_set_times);
        out.startsA = NumbersOf(Var(courseA, "start_times"));
        out.endsA = NumbersOf(Var(courseA, "end_times"));
        out.startsB = NumbersOf(Var(courseB, "start_times"));
        out.endsB = NumbersOf(Var(courseB, "end_times"));
        for (int r = 0; r < int(a.size()); ++r) {
            out.columnsA.push_back(Column(courseA, r, 12));
            out.columnsA.push_back(Column(courseA, r, 13));
        }
        out.multiple = NumbersOf(Var(events, "minutes_accelerate_multiple"));
        out.free = NumbersOf(Var(events, "minutes_free"));
        out.work = NumbersOf(Var(events, "minutes_school_work"));
    });
    return out;
}

TEST(PlannedTimes, PiecesFillTheDayInSidebarOrderAndSkipTheBreak) {
    // 60 minutes from the school day's start; 150 more run from 600 over the
    // break (720-750) to 780; the next course's 30 follow at 780.
    const Laid t = LayOut({{{kDay, 1, 60}}, {{kDay, 1, 150}}}, {{{kDay, 1, 30}}});
    EXPECT_EQ(t.startsA, (Times{540, 600}));
    EXPECT_EQ(t.endsA, (Times{600, 780}));
    EXPECT_EQ(t.startsB, (Times{780}));
    EXPECT_EQ(t.endsB, (Times{810}));
    EXPECT_EQ(t.columnsA, (Times{540, 600, 600, 780}));
    EXPECT_EQ(t.free, (Times{390, 390, 390}));
    EXPECT_EQ(t.work, (Times{240, 0, 0}));
    EXPECT_EQ(t.multiple, (Times{1, 1, 1}));
}

TEST(PlannedTimes, APieceStartingOnABreaksEdgeStartsAfterIt) {
    // The first piece ends exactly at 720, where the break begins.
    const Laid t = LayOut({{{kDay, 1, 180}}, {{kDay, 1, 30}}}, {});
    EXPECT_EQ(t.startsA, (Times{540, 750}));
    EXPECT_EQ(t.endsA, (Times{720, 780}));
}

TEST(PlannedTimes, ADayWithMoreWorkThanFreeTimeIsCompressed) {
    // 420 free minutes, 840 planned: every piece takes half its minutes.
    const Laid t = LayOut({{{kDay + 1, 1, 600}}}, {{{kDay + 1, 1, 240}}}, {540, 960});
    EXPECT_EQ(t.multiple, (Times{1, 0.5, 1}));
    EXPECT_EQ(t.work, (Times{0, 840, 0}));
    EXPECT_EQ(t.startsA, (Times{540}));
    EXPECT_EQ(t.endsA, (Times{840}));
    EXPECT_EQ(t.startsB, (Times{840}));
    EXPECT_EQ(t.endsB, (Times{960}));
}

TEST(PlannedTimes, ARowOverThreeDaysTakesItsLastDaysTimes) {
    // Another row fills the third day's morning first, so the times differ
    // from the first two days'.
    const Laid t = LayOut({{{kDay + 2, 1, 100}}, {{kDay, 0.2, 20}, {kDay + 1, 0.5, 30}, {kDay + 2, 1, 50}}}, {});
    EXPECT_EQ(t.startsA, (Times{540, 640}));
    EXPECT_EQ(t.endsA, (Times{640, 690}));
}

TEST(PlannedTimes, TimesStayWithinTheDay) {
    // The course's own day is shorter than the combined free time, which
    // leaves the day uncompressed: 1000 minutes from 540 would end long
    // after midnight.
    const Laid t = LayOut({{{kDay, 1, 1000}}, {{kDay, 1, 30}}}, {}, kWithBreak, {0, 1439});
    EXPECT_EQ(t.multiple, (Times{1, 1, 1}));
    EXPECT_EQ(t.startsA, (Times{540, 1439}));
    EXPECT_EQ(t.endsA, (Times{1439, 1439}));
    EXPECT_EQ(t.columnsA, (Times{540, 1439, 1439, 1439}));
}

TEST(PlannedTimes, ARowWithoutPiecesKeepsItsColumns) {
    Times starts, columns;
    Harness_Run("{}", [&](const HarnessFrames&) {
        MakeEvents(kDay, kDay, kWithBreak);
        Row planned;
        const ZVRValue course = MakeCourse({planned, planned}, 1, kWithBreak);
        ZVRValue content = Var(course, "course_content");
        ZVRValue row = Element(content, 1);
        tovarin::rt::SetElement(row, 12, N(100));
        tovarin::rt::SetElement(row, 13, N(200));
        tovarin::rt::SetElement(content, 1, row);
        SetVar(course, "course_content", content);
        SetPieces(course, {{{kDay, 1, 60}}, {}});
        MakeSidebar({course});
        apptest::Script(ktl_Script_sc_ai_set_times);
        starts = NumbersOf(Var(course, "start_times"));
        columns = {Column(course, 1, 12), Column(course, 1, 13)};
    });
    EXPECT_EQ(starts, (Times{540, 0}));
    EXPECT_EQ(columns, (Times{100, 200}));
}

}  // namespace
