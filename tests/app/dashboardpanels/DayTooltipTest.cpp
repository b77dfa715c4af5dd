// The day tooltip: its header for course work and events, its guards, and
// where the box stands beside or above the pointer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/TodayScene.h"

namespace {

using namespace todayscene;

// Both lists hold the raw recorded calls, arguments joined by commas, and stay empty when the
// tooltip draws nothing.
struct Drawn {
    std::vector<std::string> headers;     // draw_text_ext calls
    std::vector<std::string> rectangles;  // draw_rectangle calls
};

// Runs the tooltip on the panel with the row, the pointer at (x, y).
Drawn Tooltip(const HarnessFrames& frames, const Scene& scene, const ZVRValue& row, double x, double y) {
    // The step lets the pointer's new place take effect before the script reads it.
    Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}).dump());
    (void)frames;
    // The spies start after that step, so they record just the direct script run below and not
    // what the room drew during the step.
    apptest::BuiltinSpy text("draw_text_ext"), rect("draw_rectangle");
    tovarin::rt::RunScript(ktl_Script_sc_draw_tooltip_details, tovarin::rt::InstanceOf(scene.panel), {row});
    return {text.Calls(), rect.Calls()};
}

using apptest::CallNumbers;

// The row is a function because the table is filled before the run starts, while the row's values
// are made inside it, when the case's turn comes.
struct HeaderCase {
    const char* name;
    std::function<ZVRValue()> row;
    const char* version;
    std::string header;  // the start of the header text
};

TEST(DayTooltip, TheHeaderNamesTheTimeAndWhatTheItemBelongsTo) {
    // Times are minutes of the day: 615 is 10 * 60 + 15, shown as 10:15AM, and 700 is 11:40AM,
    // while whole hours such as 540 lose their minutes and read 9AM. The pair 0 and 1439 counts as
    // all day, and -1 as unplanned. The late note starts at 1260, 9PM, one day back, and ends at
    // 60, 1AM, so its header carries the earlier date.
    const std::vector<HeaderCase> cases = {
        {"course work", [] { return Work(0, "Draw", 615, 700, {false}); }, "today", "10:15AM-11:40AM (Art)"},
        {"course work in the assignments view", [] { return Work(0, "Draw", 615, 700, {false}); }, "assignments",
         "March 4, 10:15AM-11:40AM (Art)"},
        {"course work all day", [] { return Work(0, "Draw", 0, 1439, {false}); }, "today", "All day (Art)"},
        {"unplanned course work", [] { return Work(0, "Draw", -1, -1, {false}); }, "today",
         "Unknown Time!\nPlease go to the student's account and this will be automatically resolved when you return,"},
        {"unplanned course work in the assignments view", [] { return Work(0, "Draw", -1, -1, {false}); },
         "assignments",
         "Unknown Time!\nPlease go to the student's account and this will be automatically resolved when you return,"},
        {"a note begun the day before", [] { return Event(0, -1, 0, 1260, 60, "Late"); }, "today",
         "March 3 9PM-1AM (Notes)"},
        {"a no-school event", [] { return Event(0, 0, 0, 540, 600, "Closed", "impactful_events"); }, "today",
         "9AM-10AM (No School Events)"},
        {"an imported event", [] { return Event(0, 0, 0, 0, 1439, "Swim", "Swim Club", 2); }, "today",
         "All day (Swim Club)"},
    };
    // A case that draws no header leaves its string empty, and so fails its own comparison without
    // disturbing the others.
    std::vector<std::string> got(cases.size());
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {}, {Settings(0, 540, 960)});
        for (size_t i = 0; i < cases.size(); ++i) {
            // All cases share one scene, so the version is set anew each time and none inherits
            // the view of the case before.
            Set(scene.panel, "version", Text(cases[i].version));
            const Drawn d = Tooltip(frames, scene, cases[i].row(), scene.x + 50, scene.y + 50);
            if (!d.headers.empty()) {
                const std::string& call = d.headers[0];
                // Only the first two commas, after x and y, are cut at, so the comma in "March 4,
                // 10:15AM" survives. The arguments that follow the text stay on the end, which is
                // why the check compares just the start.
                const size_t first = call.find(','), second = call.find(',', first + 1);
                got[i] = call.substr(second + 1);
            }
        }
    });
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i].substr(0, cases[i].header.size()), cases[i].header) << cases[i].name << ": " << got[i];
    // Unplanned work shows the two lines alone, without the course.
    EXPECT_EQ(got[3].find("(Art)"), std::string::npos);
}

TEST(DayTooltip, NothingIsDrawnForNoRowAPointerOutsideOrAnOpenPopUp) {
    std::vector<size_t> drawn;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {}, {Settings(0, 540, 960)});
        const ZVRValue row = Work(0, "Draw", 615, 700, {false});
        // The control: with a row, the pointer inside and no pop-up, a box is drawn, so the zeros
        // that follow come from the guards and not from a broken set-up.
        drawn.push_back(Tooltip(frames, scene, row, scene.x + 50, scene.y + 50).rectangles.size());
        drawn.push_back(Tooltip(frames, scene, N(-1), scene.x + 50, scene.y + 50).rectangles.size());
        drawn.push_back(Tooltip(frames, scene, row, scene.x - 50, scene.y + 50).rectangles.size());
        // The pop-up stays open once created, so this case has to come last.
        Create(5, "la_10");
        drawn.push_back(Tooltip(frames, scene, row, scene.x + 50, scene.y + 50).rectangles.size());
    });
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_GT(drawn[0], 0u);
    EXPECT_EQ(drawn[1], 0u);
    EXPECT_EQ(drawn[2], 0u);
    EXPECT_EQ(drawn[3], 0u);
}

TEST(DayTooltip, TheBoxStaysInsideTheRoomBesideOrAboveThePointer) {
    std::vector<double> free, right, bottom;
    double roomW = 0, roomH = 0, mx = 0, my = 0, rx = 0, by = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {}, {Settings(0, 540, 960)});
        roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        roomH = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        // The panel is stretched to the room's bottom edge so that a pointer 20 pixels above it
        // still lies inside. Outside the panel nothing would be drawn, and at(0) would throw.
        Set(scene.panel, "h", N(roomH - scene.y));
        const ZVRValue row = Work(0, "Draw", 615, 700, {true, false});
        mx = scene.x + 50, my = scene.y + 50;
        free = CallNumbers(Tooltip(frames, scene, row, mx, my).rectangles.at(0));
        // A box placed 10 right of this pointer would start 15 pixels before the room's edge, too
        // little for its width.
        rx = roomW - 25;
        right = CallNumbers(Tooltip(frames, scene, row, rx, my).rectangles.at(0));
        by = roomH - 20;
        bottom = CallNumbers(Tooltip(frames, scene, row, mx, by).rectangles.at(0));
    });
    // [x1, y1, x2, y2, outline] of the filled box.
    EXPECT_EQ(free[0], mx + 10);
    // With room on both sides the box starts 10 right of the pointer and 15 below it.
    EXPECT_EQ(free[1], my + 15);
    // Near the right edge the box is pushed back until it ends exactly at the room's width, which
    // brings its left side past the pointer.
    EXPECT_EQ(right[2], roomW);
    EXPECT_LT(right[0], rx);
    // Below this pointer the box would start at roomH - 5, so it stands above instead, its lower
    // edge 15 over the pointer. Its x keeps the usual offset, as only the height was short.
    EXPECT_EQ(bottom[3], by - 15);
    EXPECT_EQ(bottom[0], mx + 10);
}

}  // namespace
