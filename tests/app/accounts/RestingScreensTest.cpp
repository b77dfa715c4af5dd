// Screens at rest make nothing for the collector. An object made every step
// (an empty list made only to find it empty, say) is garbage that keeps the
// frame's automatic collection from being put off: the collector marks every
// live object again each frame for a screen where nothing happens.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/gc/SlotTable.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/MainWindow.h"

namespace {

constexpr int kSettleFrames = 30;
// Two seconds: longer than the controller's upload drain, every 90 steps.
constexpr int kRestingFrames = 120;

// What the collector counts (objects made, references stored, roots
// removed) over frames where nothing happens, once the screen has settled.
uint64_t ActivityAtRest(const HarnessFrames& frames) {
    frames(kSettleFrames);
    const uint64_t before = g_GCActivity;
    frames(kRestingFrames);
    return g_GCActivity - before;
}

TEST(RestingScreens, TheLoginScreenAtRestMakesNothingForTheCollector) {
    constexpr const char* kLogin =
        R"({"login": true, "window": [1024, 768], "actions": [{"call": {"builtin": "room_restart", "args": []}}]})";
    Harness_Run(kLogin, [](const HarnessFrames& frames) { EXPECT_EQ(ActivityAtRest(frames), 0u); });
}

TEST(RestingScreens, TheMainViewsAtRestMakeNothingForTheCollector) {
    struct View {
        const char* name;
        int room;
        double days;
    } const views[] = {
        {"the week", kRoomDays, 7},
        {"a day", kRoomDays, 1},
        {"the month", kRoomMonth, 7},
        {"the dashboard", kRoomDashboard, 7},
    };
    constexpr const char* kRun = R"({"tz": "UTC0", "window": [1024, 768], "during_frames": 2000})";
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        mainwindow::SignIn("Rest Student", "rest.student@example.org", true);
        for (const View& v : views) {
            mainwindow::Enter(frames, v.room, v.days);
            EXPECT_EQ(ActivityAtRest(frames), 0u) << v.name;
        }
    });
}

}  // namespace
