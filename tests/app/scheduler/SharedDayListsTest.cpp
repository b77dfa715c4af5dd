// Day list readings kept from one pass for the next: a reading is handed out
// again only while every list it read and the array naming them are as they
// were, so a list or an element written in between is read again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {

using apptest::Builtin;
using schedtest::N;
using tovarin::scheduler::SharedDayLists;
using Day = std::vector<double>;

// Every day of a reading: its numbers, or {-1} for a day left unread.
std::vector<Day> Days(const SharedDayLists& read, int count) {
    std::vector<Day> days;
    for (int d = 0; d < count; ++d) days.push_back(read.Plain(d) ? Day(read.Begin(d), read.End(d)) : Day{-1});
    return days;
}

ZVRValue MakeList(const Day& values) {
    const ZVRValue list = Builtin("ds_list_create");
    for (double v : values) Builtin("ds_list_add", {list, N(v)});
    return list;
}

TEST(SharedDayLists, AWriteBetweenTwoReadingsIsReadAgain) {
    struct Case {
        const char* name;
        // Changes the array of three day lists after the first reading.
        std::function<void(ZVRValue& lists)> write;
        std::vector<Day> expected;
    };
    const Day day = {540, 960};
    const Case cases[] = {
        {"nothing written", [](ZVRValue&) {}, {day, day, day}},
        {"a value of a list replaced",
         [](ZVRValue& lists) {
             Builtin("ds_list_replace", {tovarin::rt::Element(lists, 1), N(0), N(600)});
         },
         {day, {600, 960}, day}},
        {"a list grown",
         [](ZVRValue& lists) {
             Builtin("ds_list_add", {tovarin::rt::Element(lists, 2), N(1000)});
             Builtin("ds_list_add", {tovarin::rt::Element(lists, 2), N(1100)});
         },
         {day, day, {540, 960, 1000, 1100}}},
        {"an element naming another list",
         [](ZVRValue& lists) {
             tovarin::rt::SetElement(lists, 0, MakeList({480, 720}));
         },
         {{480, 720}, day, day}},
        {"a list destroyed and its slot taken by a new one",
         [](ZVRValue& lists) {
             const ZVRValue old = tovarin::rt::Element(lists, 1);
             Builtin("ds_list_destroy", {old});
             const ZVRValue again = MakeList({700, 800});
             ASSERT_EQ(tovarin::rt::Number(again), tovarin::rt::Number(old));
         },
         {day, {700, 800}, day}},
        {"an element no longer a handle",
         [](ZVRValue& lists) { tovarin::rt::SetElement(lists, 2, N(-1)); },
         {day, day, {-1}}},
        {"a list holding a text",
         [](ZVRValue& lists) {
             Builtin("ds_list_add", {tovarin::rt::Element(lists, 0), tovarin::rt::Text("x")});
         },
         {{-1}, day, day}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Day> before, after;
        Harness_Run("{}", [&](const HarnessFrames&) {
            ZVRValue lists = tovarin::rt::Array({MakeList(day), MakeList(day), MakeList(day)});
            before = Days(SharedDayLists(lists, 0, 3), 3);
            c.write(lists);
            after = Days(SharedDayLists(lists, 0, 3), 3);
            tovarin::scheduler::ForgetSharedDayLists();
            EXPECT_EQ(Days(SharedDayLists(lists, 0, 3), 3), after) << "a fresh reading differs";
        });
        EXPECT_EQ(before, (std::vector<Day>{day, day, day}));
        EXPECT_EQ(after, c.expected);
    }
}

TEST(SharedDayLists, AnUnchangedReadingIsSharedAndOnlyTheDaysAskedForAreRead) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue lists = tovarin::rt::Array({MakeList({1, 2}), MakeList({3, 4}), MakeList({5, 6})});
        const SharedDayLists whole(lists, 0, 3);
        const SharedDayLists again(lists, 1, 2);
        // The same numbers in the same place: the second reading read nothing.
        EXPECT_EQ(again.Begin(1), whole.Begin(1));
        // A day outside the days asked for is not handed out, kept or not.
        EXPECT_FALSE(again.Plain(0));
        EXPECT_TRUE(again.Plain(2));
        // Past the array's end nothing is read.
        const SharedDayLists longer(lists, 2, 10);
        EXPECT_TRUE(longer.Plain(2));
        EXPECT_FALSE(longer.Plain(3));
    });
}

// The distribution reads a course's day lists, a script then writes one of
// them, and the clock times are laid out through the list as written.
TEST(SharedDayLists, TheClockTimesReadAListWrittenAfterTheDistribution) {
    using namespace schedtest;
    const auto plan = [](bool write, bool forget) {
        json starts;
        Harness_Run("{}", [&](const HarnessFrames&) {
            NewScene();
            const ZVRValue course = Course("automatic", kMonday, kMonday + 4, json::parse("[[210, -1, -1]]"));
            replantest::MakeSidebar({course});
            apptest::Script(ktl_Script_sc_ai_free_time);
            tovarin::rt::RunScript(ktl_Script_sc_ai_set_course_dates_automatic, tovarin::rt::InstanceOf(course));
            if (write) {
                // The row's last piece falls on Friday, day 4 of the course's lists.
                const ZVRValue friday =
                    tovarin::rt::Element(tovarin::rt::InstanceVariable(course, "time_free_array"), 4);
                Builtin("ds_list_replace", {friday, N(0), N(600)});
            }
            if (forget) tovarin::scheduler::ForgetSharedDayLists();
            apptest::Script(ktl_Script_sc_ai_set_times);
            starts = Var(course, "start_times");
        });
        return starts;
    };
    const json unwritten = plan(false, false), written = plan(true, false), fresh = plan(true, true);
    EXPECT_NE(written, unwritten) << "the write does not show in the times";
    EXPECT_EQ(written, fresh);
}

}  // namespace
