// The start installs the screens' routines: whatever a test or an earlier run
// left in the layout and re-planning tables, a start through the harness
// (the program's own Tovarin_InitLLVM) puts the start tables back before the
// first event runs, and the running program reaches them.
#include <gtest/gtest.h>

#include "app/core/RoomLayouts.h"
#include "app/core/ScreenHooks.h"
#include "app/scheduler/ReplanEntry.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::core::RoomLayoutScripts;
using tovarin::replan::ReplanHooks;

TOVARIN_SCRIPT_SIGNATURE(Stray) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}

void ExpectSame(const RoomLayoutScripts& a, const RoomLayoutScripts& b) {
    EXPECT_EQ(a.days, b.days);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.dashboard, b.dashboard);
    EXPECT_EQ(a.login, b.login);
    EXPECT_EQ(a.dayDrawing, b.dayDrawing);
    EXPECT_EQ(a.monthDrawing, b.monthDrawing);
    EXPECT_EQ(a.menuSetup, b.menuSetup);
}

void ExpectSame(const ReplanHooks& a, const ReplanHooks& b) {
    EXPECT_EQ(a.freeTime, b.freeTime);
    EXPECT_EQ(a.timeLeft, b.timeLeft);
    EXPECT_EQ(a.automatic, b.automatic);
    EXPECT_EQ(a.manual, b.manual);
    EXPECT_EQ(a.daysLayout, b.daysLayout);
    EXPECT_EQ(a.monthLayout, b.monthLayout);
    EXPECT_EQ(a.yearLayout, b.yearLayout);
    EXPECT_EQ(a.saveCourses, b.saveCourses);
}

TEST(StartHooks, TheStartInstallsTheScreensRoutinesOverWhatWasLeft) {
    // What a test scope may leave behind: every entry pointing elsewhere.
    RoomLayoutScripts stray;
    stray.days = stray.month = stray.year = stray.dashboard = stray.login = Stray;
    stray.dayDrawing = stray.monthDrawing = stray.menuSetup = Stray;
    tovarin::core::SetRoomLayoutScripts(stray);
    ReplanHooks strayPlan;
    strayPlan.freeTime = strayPlan.timeLeft = strayPlan.automatic = strayPlan.manual = Stray;
    strayPlan.daysLayout = strayPlan.monthLayout = strayPlan.yearLayout = strayPlan.saveCourses = Stray;
    tovarin::replan::SetReplanHooks(strayPlan);

    bool ran = false;
    Harness_Run(R"({"steps": 1})", [&](const HarnessFrames&) {
        ran = true;
        ExpectSame(tovarin::core::InstalledRoomLayoutScripts(), tovarin::core::StartRoomLayouts());
        ExpectSame(tovarin::replan::GetReplanHooks(), tovarin::core::StartReplanHooks());
    });
    EXPECT_TRUE(ran);
}

TEST(StartHooks, TheRePlanningRunsTheRealPassesAndTheViewsOwnLayouts) {
    const ReplanHooks hooks = tovarin::core::StartReplanHooks();
    EXPECT_EQ(hooks.freeTime, &ktl_Script_sc_ai_free_time);
    EXPECT_EQ(hooks.timeLeft, &ktl_Script_sc_ai_time_left_in_schedule);
    EXPECT_EQ(hooks.automatic, &ktl_Script_sc_ai_set_course_dates_automatic);
    EXPECT_EQ(hooks.manual, &ktl_Script_sc_ai_set_course_dates_manual);
    EXPECT_EQ(hooks.saveCourses, &ktl_Script_sc_save_courses);
    // The re-planning lays out the open view with the very routine its room runs:
    // in the days room the event boxes' pass, which the resize runs too.
    const RoomLayoutScripts layouts = tovarin::core::StartRoomLayouts();
    EXPECT_EQ(hooks.daysLayout, layouts.dayDrawing);
    EXPECT_NE(hooks.daysLayout, nullptr);
    EXPECT_EQ(hooks.monthLayout, layouts.month);
    EXPECT_EQ(hooks.yearLayout, layouts.year);
}

}  // namespace
