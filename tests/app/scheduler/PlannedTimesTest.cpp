// Clock times of planned work: the pieces of each day laid end to end from
// midnight through the free time, courses in sidebar order.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "app/scheduler/SchedulerData.h"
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

// A course keeps its clock times while its pieces, days and cursors read
// the same: after each edit below, laying the times out again with what was
// kept gives what laying them out anew gives. Course A (two rows) comes
// before course B in the sidebar; each edit runs between two layings out,
// and may lay them out itself between its steps.
struct TimesEdit {
    const char* name;
    std::function<void(const ZVRValue& a, const ZVRValue& b, const std::function<void()>& layOut)> apply;
};

// Row r of a course's array `name` written in place at element i.
void WriteInPlace(const ZVRValue& course, const char* name, int r, int i, double value) {
    ZVRValue row = Element(Var(course, name), r);
    tovarin::rt::SetElement(row, i, N(value));
}

// Row r of a course's array `name` stored as a new array of the same numbers.
void StoreEqualRow(const ZVRValue& course, const char* name, int r) {
    ZVRValue rows = Var(course, name);
    tovarin::rt::SetElement(rows, r, Numbers(NumbersOf(Element(rows, r))));
    SetVar(course, name, rows);
}

Times LaidAfter(const TimesEdit& edit, bool anew) {
    Times out;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::scheduler::ForgetKeptTimes();
        const ZVRValue events = MakeEvents(kDay, kDay + 2, kWithBreak);
        const ZVRValue courseA = MakeCourse(std::vector<Row>(2), 3, kWithBreak);
        const ZVRValue courseB = MakeCourse(std::vector<Row>(1), 3, kWithBreak);
        SetPieces(courseA, {{{kDay, 0.5, 60}, {kDay + 1, 1, 40}}, {{kDay + 1, 1, 150}}});
        SetPieces(courseB, {{{kDay, 0.4, 30}, {kDay + 1, 1, 20}}});
        MakeSidebar({courseA, courseB});
        const auto layOut = [] { apptest::Script(ktl_Script_sc_ai_set_times); };
        layOut();
        layOut();
        edit.apply(courseA, courseB, layOut);
        if (anew) tovarin::scheduler::ForgetKeptTimes();
        layOut();
        for (const ZVRValue& course : {courseA, courseB}) {
            for (const char* name : {"start_times", "end_times"})
                for (double v : NumbersOf(Var(course, name))) out.push_back(v);
            const int rows = Length(Var(course, "course_content"));
            for (int r = 0; r < rows; ++r) out.insert(out.end(), {Column(course, r, 12), Column(course, r, 13)});
        }
        for (const char* name : {"minutes_free", "minutes_school_work", "minutes_accelerate_multiple"})
            for (double v : NumbersOf(Var(events, name))) out.push_back(v);
    });
    return out;
}

void PrintTo(const TimesEdit& edit, std::ostream* out) { *out << edit.name; }

class KeptClockTimes : public testing::TestWithParam<TimesEdit> {};

TEST_P(KeptClockTimes, LayingOutAfterAnEditEqualsLayingOutAnew) {
    const Times kept = LaidAfter(GetParam(), false);
    const Times anew = LaidAfter(GetParam(), true);
    ASSERT_FALSE(anew.empty());
    EXPECT_EQ(kept, anew);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, KeptClockTimes,
    testing::Values(TimesEdit{"NothingChanged", [](const ZVRValue&, const ZVRValue&, const std::function<void()>&) {}},
                    TimesEdit{"APiecesMinutesWrittenInPlace",
                              [](const ZVRValue& a, const ZVRValue&, const std::function<void()>&) {
                                  WriteInPlace(a, "course_ai_percents_time", 1, 0, 200);
                              }},
                    TimesEdit{"APiecesDayWrittenInPlace",
                              [](const ZVRValue& a, const ZVRValue&, const std::function<void()>&) {
                                  WriteInPlace(a, "course_ai_percents_day", 0, 0, kDay + 2);
                              }},
                    TimesEdit{"ALaterCoursesMinutesWrittenInPlace",
                              [](const ZVRValue&, const ZVRValue& b, const std::function<void()>&) {
                                  WriteInPlace(b, "course_ai_percents_time", 0, 1, 90);
                              }},
                    TimesEdit{"RowsStoredAsEqualNewArraysThenOneWrittenInPlace",
                              [](const ZVRValue& a, const ZVRValue&, const std::function<void()>& layOut) {
                                  StoreEqualRow(a, "course_ai_percents_day", 0);
                                  StoreEqualRow(a, "course_ai_percents_time", 0);
                                  layOut();
                                  WriteInPlace(a, "course_ai_percents_time", 0, 0, 120);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
