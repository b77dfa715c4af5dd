// Back on track: overdue work is reported to the catch-up list and, where
// the course allows a catch-up window, spread over that window's free time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace replantest;
using Numbers_ = std::vector<double>;

constexpr double kToday = 46000;
constexpr double kFirst = kToday - 10;  // day 0 of the range
constexpr int kRange = 30;

struct Outcome {
    std::vector<Numbers_> reported;  // [course is ours (1), row]
    Numbers_ planned;                // column 11 of each row
    Numbers_ dates;                  // course_ai_dates
    std::vector<Numbers_> fractions, days, minutes;
};

struct Case {
    const char* name;
    double catchUpDays;
    std::vector<Row> rows;
    std::string type = "automatic";
    std::vector<double> free = {540, 630};  // 90 minutes a day
    double start = kToday - 5;
    double end = kToday + 10;
};

Outcome CatchUp(const Case& c) {
    Outcome out;
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";
    Harness_Run(fixture, [&](const HarnessFrames&) {
        MakeEvents(kFirst, kFirst + kRange - 1, c.free);
        const ZVRValue course = MakeCourse(c.rows, kRange, c.free);
        SetVar(course, "days_to_get_back_on_track", N(c.catchUpDays));
        SetVar(course, "schedule_type", Text(c.type));
        SetVar(course, "course_start", N(c.start));
        SetVar(course, "course_end", N(c.end));
        // The distribution's plan: each row's planned day, whole on that day.
        std::vector<std::vector<Piece>> pieces;
        for (const Row& r : c.rows) pieces.push_back({{r.planned, 1, r.estimate}});
        SetPieces(course, pieces);
        SetVar(Controller(), "list_of_tasks_to_get_back_on_track", Array({}));
        tovarin::rt::RunScript(ktl_Script_sc_ai_get_back_on_track, tovarin::rt::InstanceOf(course));
        const ZVRValue list = Var(Controller(), "list_of_tasks_to_get_back_on_track");
        for (int i = 0; i < Length(list); ++i) {
            const ZVRValue pair = Element(list, i);
            out.reported.push_back({Number(Element(pair, 0)) == Number(course) ? 1.0 : 0.0, Number(Element(pair, 1))});
        }
        for (int r = 0; r < int(c.rows.size()); ++r) {
            out.planned.push_back(Column(course, r, 11));
            out.fractions.push_back(NumbersOf(Element(Var(course, "course_ai_percents"), r)));
            out.days.push_back(NumbersOf(Element(Var(course, "course_ai_percents_day"), r)));
            out.minutes.push_back(NumbersOf(Element(Var(course, "course_ai_percents_time"), r)));
        }
        out.dates = NumbersOf(Var(course, "course_ai_dates"));
    });
    return out;
}

Row Item(double planned, std::vector<bool> tasks, double due = -1, double estimate = 60) {
    Row r;
    r.planned = planned;
    r.tasks = std::move(tasks);
    r.due = due;
    r.estimate = estimate;
    return r;
}

TEST(BackOnTrack, WhatIsReportedAndWhatMoves) {
    struct Expect {
        Case c;
        std::vector<Numbers_> reported;
        Numbers_ planned;
    };
    const std::vector<Expect> table = {
        // Reporting only: an overdue undone item is listed even with a due date; nothing moves.
        {{"report only", 0, {Item(kToday - 1, {true, false}, kToday + 3)}}, {{1, 0}}, {kToday - 1}},
        // With a window, an item that has a due date keeps its place and is not listed.
        {{"due date kept", 3, {Item(kToday - 1, {true, false}, kToday + 3)}}, {}, {kToday - 1}},
        // Today's undone item moves (to the window's end: it is the only work) but is not behind.
        {{"planned today", 3, {Item(kToday, {false})}}, {}, {kToday + 2}},
        // Yesterday's moves and is listed.
        {{"planned yesterday", 3, {Item(kToday - 1, {false})}}, {{1, 0}}, {kToday + 2}},
        // Done work of the past is left alone; upcoming work in the window is gathered done or not.
        {{"done and upcoming", 3, {Item(kToday - 2, {true}), Item(kToday + 1, {true})}}, {}, {kToday - 2, kToday + 2}},
        // A one-day window with free time today takes all gathered work today.
        {{"one day", 1, {Item(kToday - 2, {false}), Item(kToday - 1, {false}), Item(kToday, {false})}},
         {{1, 0}, {1, 1}},
         {kToday, kToday, kToday}},
        // The first item beyond the window ends the gathering, even before one inside it.
        {{"cut-off", 2, {Item(kToday - 1, {false}), Item(kToday + 5, {false}), Item(kToday + 1, {false})}},
         {{1, 0}},
         {kToday + 1, kToday + 5, kToday + 1}},
        // A row the plan left without a day is neither moved nor listed.
        {{"no day", 2, {Item(-1, {false}), Item(kToday - 1, {false})}}, {{1, 1}}, {-1, kToday + 1}},
        // Reporting only skips a row without a day as well.
        {{"no day, report only", 0, {Item(-1, {false})}}, {}, {-1}},
        // Work of no length is dated today.
        {{"no length", 3, {Item(kToday - 1, {false}, -1, 0), Item(kToday - 2, {false}, -1, 0)}},
         {{1, 0}, {1, 1}},
         {kToday, kToday}},
        // No free time in the window: every gathered item lands today.
        {{"no free time", 3, {Item(kToday - 1, {false}), Item(kToday + 1, {false})}, "automatic", {}},
         {{1, 0}},
         {kToday, kToday}},
    };
    for (const Expect& e : table) {
        const Outcome o = CatchUp(e.c);
        EXPECT_EQ(o.reported, e.reported) << e.c.name;
        EXPECT_EQ(o.planned, e.planned) << e.c.name;
        EXPECT_EQ(o.dates, e.planned) << e.c.name;
    }
}

TEST(BackOnTrack, TwoItemsShareATwoDayWindowInProportion) {
    // 60 and 30 minutes over two days of 90 weighted minutes: the first ends
    // at 120 (day 1; 90/120 of it done by the end of day 0), the second at 180.
    Case c{"share", 2, {Item(kToday - 1, {false}, -1, 60), Item(kToday - 1, {false}, -1, 30)}};
    const Outcome o = CatchUp(c);
    EXPECT_EQ(o.planned, (Numbers_{kToday + 1, kToday + 1}));
    EXPECT_EQ(o.fractions[0], (Numbers_{0.75, 1}));
    EXPECT_EQ(o.days[0], (Numbers_{kToday, kToday + 1}));
    EXPECT_EQ(o.minutes[0], (Numbers_{45, 15}));
    EXPECT_EQ(o.fractions[1], (Numbers_{1}));
    EXPECT_EQ(o.days[1], (Numbers_{kToday + 1}));
    EXPECT_EQ(o.minutes[1], (Numbers_{30}));
    EXPECT_EQ(o.reported, (std::vector<Numbers_>{{1, 0}, {1, 1}}));
}

TEST(BackOnTrack, AManualCourseKeepsEachItemOnOneDay) {
    Case c{"manual", 2, {Item(kToday - 1, {false}, -1, 60), Item(kToday - 1, {false}, -1, 30)}, "manual"};
    const Outcome o = CatchUp(c);
    EXPECT_EQ(o.fractions[0], (Numbers_{1}));
    EXPECT_EQ(o.days[0], (Numbers_{kToday + 1}));
    EXPECT_EQ(o.minutes[0], (Numbers_{60}));
}

TEST(BackOnTrack, ACourseStartingLaterCatchesUpFromItsStart) {
    // Window of two free days counted from the start; dates on the same base.
    Case c{"later start", 2, {Item(kToday + 3, {false}, -1, 60), Item(kToday + 4, {false}, -1, 30)}};
    c.start = kToday + 3;
    const Outcome o = CatchUp(c);
    EXPECT_EQ(o.planned, (Numbers_{kToday + 4, kToday + 4}));
    EXPECT_EQ(o.days[0], (Numbers_{kToday + 3, kToday + 4}));
    EXPECT_TRUE(o.reported.empty());
}

// A course ending part way through a day: the window never counts its days,
// so it ends at the course's end, and no whole day lies between them. Work
// planned on the day after is neither gathered nor given that day's time.
TEST(BackOnTrack, AWindowEndingPartWayThroughADayTakesNoDayAfterIt) {
    Case c{"fractional end", 9, {Item(kToday - 1, {false}, -1, 60), Item(kToday + 3, {false}, -1, 60)}};
    c.end = kToday + 2.5;
    const Outcome o = CatchUp(c);
    EXPECT_EQ(o.planned, (Numbers_{kToday + 2, kToday + 3}));
    EXPECT_EQ(o.days[0], (Numbers_{kToday, kToday + 1, kToday + 2}));
    // The hour's worth of work spread evenly over the three days' free time.
    ASSERT_EQ(o.minutes[0].size(), 3u);
    for (double minutes : o.minutes[0]) EXPECT_NEAR(minutes, 20, 1e-9);
    EXPECT_EQ(o.reported, (std::vector<Numbers_>{{1, 0}}));
}

// Whether a row behind is unfinished is read from its progress text at
// every run: a second run follows a text that changed since the first,
// whether the row got a new text or the very text record it had was
// rewritten in place (same address, same length, other bytes).
TEST(BackOnTrack, ASecondRunFollowsTheProgressTextsChangedSinceTheFirst) {
    struct Change {
        const char* name;
        bool inPlace;
        std::vector<bool> before, after;
    };
    const Change changes[] = {
        {"a new text, now done", false, {true, false}, {true, true}},
        {"a new text, now undone", false, {true, true}, {false, true}},
        {"the same record rewritten, now done", true, {false, true}, {true, true}},
        {"the same record rewritten, now undone", true, {true, true}, {true, false}},
        {"nothing changed", false, {false}, {false}},
    };
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<double> reported;
        Harness_Run(fixture, [&](const HarnessFrames&) {
            const ZVRValue course = MakeCourse({Item(kToday - 1, change.before)}, 0, {});
            const auto run = [&] {
                SetVar(Controller(), "list_of_tasks_to_get_back_on_track", Array({}));
                tovarin::rt::RunScript(ktl_Script_sc_ai_get_back_on_track, tovarin::rt::InstanceOf(course));
                reported.push_back(Length(Var(Controller(), "list_of_tasks_to_get_back_on_track")));
            };
            run();
            ZVRValue content = Var(course, "course_content");
            ZVRValue row = Element(content, 0);
            const ZVRValue text = Progress(change.after);
            if (change.inPlace) {
                const ZVRValue held = Element(row, 5);
                const RefString* record = held.pRefString;
                ASSERT_EQ(record->size(), text.pRefString->size());
                std::memcpy(const_cast<char*>(record->m_thing), text.pRefString->m_thing, record->size());
            } else {
                tovarin::rt::SetElement(row, 5, text);
                tovarin::rt::SetElement(content, 0, row);
                SetVar(course, "course_content", content);
            }
            run();
        });
        const auto undone = [](const std::vector<bool>& tasks) {
            return std::find(tasks.begin(), tasks.end(), false) != tasks.end() ? 1.0 : 0.0;
        };
        EXPECT_EQ(reported, (Numbers_{undone(change.before), undone(change.after)}));
    }
}

TEST(BackOnTrack, RowsOfTheOlderShortLayoutAreLeftAlone) {
    Case c{"short rows", 0, {Item(kToday - 1, {false})}};
    Outcome o;
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";
    Harness_Run(fixture, [&](const HarnessFrames&) {
        const ZVRValue course = MakeCourse({}, 0, {});
        ZVRValue row = Array(
            {Text("old"), Text(""), N(60), N(-1), N(0), Progress({false}), N(-1), N(0), Text(""), N(-1), Text("")});
        SetVar(course, "course_content", Array({row}));
        SetVar(Controller(), "list_of_tasks_to_get_back_on_track", Array({}));
        tovarin::rt::RunScript(ktl_Script_sc_ai_get_back_on_track, tovarin::rt::InstanceOf(course));
        o.planned.push_back(Length(Var(Controller(), "list_of_tasks_to_get_back_on_track")));
    });
    EXPECT_EQ(o.planned, (Numbers_{0}));
}

}  // namespace
