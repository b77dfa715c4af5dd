// The task checklist: its rebuild from the two list texts, the ticks its
// three hosts store (the month view's details panel, the days view's blocks
// and the catch-up window's rows), the rewards a tick plays, and its layout
// with the scroll bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/courseevents/Counting.h"
#include "tests/app/courseevents/CourseEventScene.h"

namespace {

using namespace eventscene;
using tovarin::rt::Element;

constexpr const char* kClock = R"({"tz": "UTC0", "clock": 1767268800000000})";  // Thursday 1 January 2026, noon

ZVRValue ListOf(const std::vector<ZVRValue>& items) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const ZVRValue& v : items) apptest::Builtin("ds_list_add", {list, v});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

// A checklist of its own (no host) built from the two texts.
ZVRValue Built(const ZVRValue& tasks, const ZVRValue& progress, double w = 300) {
    const ZVRValue list = apptest::Builtin("instance_create_layer", {N(40), N(50), Text("la_12"), N(kTaskList)});
    Set(list, "w", N(w));
    Set(list, "ds_list_string", tasks);
    Set(list, "ds_progress_string", progress);
    UserEvent(list, 2);
    UserEvent(list, 1);
    return list;
}

std::vector<bool> Values(const ZVRValue& list) {
    std::vector<bool> out;
    const ZVRValue boxes = Get(list, "checkbox_list");
    for (int i = 0; i < Length(boxes); ++i) out.push_back(Truthy(Get(Element(boxes, i), "value")));
    return out;
}

TEST(TaskList, TheRebuildPutsUntickedTasksFirstAndATickKeepsTheBoxes) {
    CountingScope counting;
    std::vector<double> open, done, openAfter, doneAfter, boxesBefore, boxesAfter;
    std::vector<bool> values, valuesAfter, stored;
    bool allBefore = true, allAfter = false, samePanelChip = false;
    int replans = -1;
    Harness_Run(kClock, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        const double today = GlobalNum("today");
        const ZVRValue course =
            MakeCourse({Named("Essay").Due(today + 3).Tasks({true, false, true})}, today - 5, today + 20);
        Replan(frames);
        OpenOn(frames, ChipOfRow(0), 300, 200);
        const ZVRValue list = Checklist();
        open = Numbers(Get(list, "tasks_uncompleted")), done = Numbers(Get(list, "tasks_completed"));
        values = Values(list);
        allBefore = Truthy(Get(list, "done_all"));
        boxesBefore = Numbers(Get(list, "checkbox_list"));

        g_tally = {};
        Tick(list, 0);
        replans = g_tally.replans;
        openAfter = Numbers(Get(list, "tasks_uncompleted")), doneAfter = Numbers(Get(list, "tasks_completed"));
        valuesAfter = Values(list);
        allAfter = Truthy(Get(list, "done_all"));
        boxesAfter = Numbers(Get(list, "checkbox_list"));
        stored = Flags(course, 0);
        samePanelChip = Number(Get(Panel(), "active_event")) == Number(ChipOfRow(0)) && Alive(ChipOfRow(0));
    });
    EXPECT_EQ(open, std::vector<double>({1}));
    EXPECT_EQ(done, std::vector<double>({0, 2}));
    EXPECT_EQ(values, std::vector<bool>({false, true, true}));
    EXPECT_FALSE(allBefore);
    EXPECT_EQ(boxesBefore.size(), 3u);

    EXPECT_EQ(openAfter, std::vector<double>{});
    EXPECT_EQ(doneAfter, std::vector<double>({0, 1, 2}));
    EXPECT_EQ(valuesAfter, std::vector<bool>({true, true, true}));
    EXPECT_TRUE(allAfter);
    EXPECT_EQ(boxesAfter, boxesBefore);
    EXPECT_EQ(stored, std::vector<bool>({true, true, true}));
    EXPECT_EQ(replans, 1);
    EXPECT_TRUE(samePanelChip) << "the panel follows the rebuilt chip";
}

// Lists of unequal length read as equal: the progress padded with false or
// cut to the tasks; no task entry reads as one empty task, flag false.
TEST(TaskList, UnequalListsReadAsEqual) {
    struct Case {
        const char* name;
        int tasks;  // -1: an empty text
        std::vector<bool> progress;
        std::vector<double> open, done;
    };
    const std::vector<Case> cases = {
        {"progress shorter", 3, {true}, {1, 2}, {0}}, {"progress longer", 2, {false, true, true, true}, {0}, {1}},
        {"no progress", 2, {}, {0, 1}, {}},           {"no task entry", 0, {true}, {}, {0}},
        {"not a list", -1, {true, true}, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> open, done;
        int boxes = -1, texts = -1;
        Harness_Run(kClock, [&](const HarnessFrames& frames) {
            EnterMonthPlanner(frames);
            std::vector<ZVRValue> flags;
            for (bool f : c.progress) flags.push_back(B(f));
            const ZVRValue tasks = c.tasks < 0 ? Text("") : (c.tasks == 0 ? ListOf({}) : TaskText(size_t(c.tasks)));
            const ZVRValue list = Built(tasks, ListOf(flags));
            open = Numbers(Get(list, "tasks_uncompleted")), done = Numbers(Get(list, "tasks_completed"));
            boxes = Length(Get(list, "checkbox_list"));
            texts = Length(Get(list, "tasks_text"));
        });
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(boxes, int(c.open.size() + c.done.size()));
        EXPECT_EQ(texts, boxes);
    }
}

// When the re-plan shows no chip of the item any more, the panel closes and
// takes the checklist with it.
TEST(TaskList, ThePanelClosesWhenTheItemsChipIsGoneAfterTheReplan) {
    bool closed = false, listGone = false, boxesGone = false;
    Harness_Run(kClock, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        const double today = GlobalNum("today");
        const ZVRValue course =
            MakeCourse({Named("Essay").Due(today + 3).Tasks({false, false})}, today - 5, today + 20);
        Replan(frames);
        OpenOn(frames, ChipOfRow(0), 300, 200);
        const ZVRValue list = Checklist();
        const ZVRValue box = Box(list, 1);
        // A hidden course gets no chips at the re-plan.
        Set(course, "show", B(false));
        Tick(list, 0);
        closed = Number(Get(Panel(), "active_event")) == -4;
        listGone = !Alive(list);
        boxesGone = !Alive(box);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(listGone);
    EXPECT_TRUE(boxesGone);
}

// A tick (never an untick) plays one reward of types 1 to 5 on "la_12"
// while `gamify` is on; none while it is off.
TEST(TaskList, ATickPlaysOneRewardOfTheFirstFiveTypes) {
    std::vector<int> byType;
    int untickRewards = -1, offRewards = -1, ticks = 0;
    bool onLayer = true;
    Harness_Run(kClock, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        const double today = GlobalNum("today");
        MakeCourse({Named("Essay").Due(today + 3).Tasks({false, false})}, today - 5, today + 20);
        Replan(frames);
        OpenOn(frames, ChipOfRow(0), 300, 200);
        auto rewards = [] {
            int n = 0;
            for (int t = 0; t < 6; ++t) n += Count(kFirstReward + t);
            return n;
        };
        tovarin::rt::SetGlobal("gamify", B(true));
        for (int seed = 0; seed < 12; ++seed) {
            apptest::Builtin("random_set_seed", {N(seed)});
            // Box 0 is always an unticked task: a tick, then its untick.
            Tick(Checklist(), 0);
            ++ticks;
            const int before = rewards();
            const ZVRValue list = Checklist();
            Tick(list, Length(Get(list, "checkbox_list")) - 1);
            untickRewards = std::max(untickRewards, rewards() - before);
        }
        for (int t = 0; t < 6; ++t) byType.push_back(Count(kFirstReward + t));
        for (int t = 0; t < 5; ++t)
            for (int i = 0; i < Count(kFirstReward + t); ++i)
                onLayer = onLayer && TextOf(apptest::Builtin("layer_get_name",
                                                             {Get(Find(kFirstReward + t, i), "layer")})) == "la_12";
        tovarin::rt::SetGlobal("gamify", B(false));
        const int before = rewards();
        Tick(Checklist(), 0);
        offRewards = rewards() - before;
    });
    int sum = 0;
    for (int t = 0; t < 5; ++t) sum += byType[size_t(t)];
    EXPECT_EQ(sum, ticks);
    EXPECT_EQ(byType[5], 0) << "type 6 is never chosen";
    EXPECT_EQ(untickRewards, 0);
    EXPECT_EQ(offRewards, 0);
    EXPECT_TRUE(onLayer);
}

// A block's checklist in the days view stores through its block, shows the
// progress on the item's partial blocks and re-plans, once per tap; an open
// calendar event in the details panel holds every tick back.
TEST(TaskList, TheDaysViewStoresThroughTheBlockOneTickPerTap) {
    for (bool eventOpen : {false, true}) {
        SCOPED_TRACE(eventOpen ? "an event is open" : "no event open");
        CountingScope counting;
        std::vector<bool> stored;
        int replans = -1;
        bool changeKept = false;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const double S = EnterPlanner(frames, 7);
            const ZVRValue course =
                MakeCourse({Named("Essay").Due(S + 4).Tasks({false, false, false}).Estimate(900)}, S, S + 30);
            Replan(frames);
            const ZVRValue block = BlockOfRow(0);
            ASSERT_GE(Number(block), 0);
            const ZVRValue list = Get(block, "tasks_id");
            const ZVRValue held = Make(kDayEvent);
            if (eventOpen) Set(First(kPanel), "active_event", held);
            // Two boxes flipped by one tap: the first is handled (it stores
            // what every box shows) and the handler stops after one re-plan.
            const ZVRValue second = Box(list, 1);
            Set(second, "value", B(true));
            Set(second, "change", B(true));
            g_tally = {};
            Tick(list, 0);
            replans = g_tally.replans;
            stored = Flags(course, 0);
            changeKept = eventOpen && Truthy(Get(second, "change"));
            Set(First(kPanel), "active_event", N(-4));
        });
        if (eventOpen) {
            EXPECT_EQ(stored, std::vector<bool>({false, false, false}));
            EXPECT_EQ(replans, 0);
            EXPECT_TRUE(changeKept) << "the raised flags wait for the next tap";
        } else {
            EXPECT_EQ(stored, std::vector<bool>({true, true, false}));
            EXPECT_EQ(replans, 1);
        }
    }
}

// A tick in the week view that completes an item records its completion as
// the panel would: today and the time of the tick, so the item's chip opens
// in the month view on that time (not 12:00 AM), and opening writes nothing
// back. The grade stays unset (the teacher gives it: the item now waits for
// marking). An untick clears the date and the time.
TEST(TaskList, ATickInTheWeekViewRecordsItsTimeAndTheChipsPanelShowsIt) {
    // Thursday 1 January 2026, 14:37 UTC.
    constexpr const char* kAfternoon = R"({"tz": "UTC0", "clock": 1767278220000000})";
    double date = 0, today = 0, time = 0, grade = 0, hour = 0, minute = 0, shownDate = 0, counter = 0;
    double clearedDate = 0, clearedTime = -1, keptGrade = 0;
    constexpr double kNotSet = -1;
    bool pm = false, shownAwake = false;
    int openingReplans = -1;
    CountingScope counting;
    Harness_Run(kAfternoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        today = GlobalNum("today");
        const ZVRValue course = MakeCourse({Named("Essay").Due(S + 4).Tasks({false, true})}, S - 7, S + 30);
        Replan(frames);
        Tick(Get(BlockOfRow(0), "tasks_id"), 0);
        frames(2);
        date = Cell(course, 0, 6), time = Cell(course, 0, 7), grade = Cell(course, 0, 9);

        // The rooms entered as the view tabs enter them: the course stays.
        Enter(frames, kRoomMonth, 1, today);
        Replan(frames);
        const ZVRValue chip = ChipOfRow(0);
        ASSERT_GE(Number(chip), 0);
        g_tally = {};
        OpenOn(frames, chip, 300, 300);
        frames(1);
        openingReplans = g_tally.replans;
        const ZVRValue panel = Panel();
        const ZVRValue timePicker = Get(panel, "completed_time_id"), datePicker = Get(panel, "completed_date_id");
        shownAwake = Alive(timePicker) && Alive(datePicker) && Alive(Get(panel, "grade_id"));
        hour = Num(timePicker, "hour"), minute = Num(timePicker, "minute"), pm = Truthy(Get(timePicker, "pm"));
        shownDate = Num(datePicker, "date"), counter = Num(Get(panel, "grade_id"), "number");
        UserEvent(panel, 0);

        Enter(frames, kRoomDays, 7, today);
        Replan(frames);
        Tick(Get(BlockOfRow(0), "tasks_id"), 1);
        frames(2);
        clearedDate = Cell(course, 0, 6), clearedTime = Cell(course, 0, 7), keptGrade = Cell(course, 0, 9);
    });
    EXPECT_EQ(date, today);
    EXPECT_EQ(time, 14 * 60 + 37);
    EXPECT_EQ(grade, kNotSet);
    EXPECT_TRUE(shownAwake);
    EXPECT_EQ(hour, 2);
    EXPECT_EQ(minute, 37);
    EXPECT_TRUE(pm);
    EXPECT_EQ(shownDate, today);
    EXPECT_EQ(counter, kNotSet);
    EXPECT_EQ(openingReplans, 0);
    EXPECT_EQ(clearedDate, -1);
    EXPECT_EQ(clearedTime, 0);
    EXPECT_EQ(keptGrade, kNotSet);
}

// The partial blocks of the ticked item take its new progress before the
// re-plan rebuilds the view (read at the re-plan's start).
double g_piece = -4;
std::string g_seen;
ZVRValue& SeePiece(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    g_seen = TextOf(Get(N(g_piece), "ds_progress_string"));
    return ktl_Script_sc_ai_time_left_in_schedule(self, other, result, argc, args);
}

TEST(TaskList, APartialBlockOfTheItemShowsTheNewProgress) {
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.timeLeft = SeePiece;
        tovarin::replan::SetReplanHooks(hooks);
    }};
    g_seen.clear();
    std::string stored;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        const ZVRValue course = MakeCourse({Named("Essay").Due(S + 4).Tasks({false, false})}, S, S + 30);
        Replan(frames);
        const ZVRValue list = Get(BlockOfRow(0), "tasks_id");
        const ZVRValue piece = Make(kPartial);
        Set(piece, "course", course);
        Set(piece, "course_item", N(0));
        g_piece = Number(piece);
        Tick(list, 1);
        stored = TextOf(Element(Element(Get(course, "course_content"), 0), 5));
    });
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(g_seen, stored);
}

}  // namespace
