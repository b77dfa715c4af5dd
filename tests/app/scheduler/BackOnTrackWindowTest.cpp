// The "Let's catch up!" window: its rows of overdue items and the panel
// content that stacks them, showing only the rows in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/CoreEvents.h"
#include "app/core/Scripts.h"
#include "runtime/platform/input/Input.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {
namespace BackOnTrackWindowTestLocal {

using namespace schedtest;
using apptest::Builtin;
using apptest::BuiltinSpy;
using tovarin::rt::Array;
using tovarin::rt::InstanceOf;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;
using tovarin::rt::Truthy;
using Calls = std::vector<std::string>;

constexpr int kRow = 41, kPanel = 63;
constexpr double kMid = 20, kLine = 16;
constexpr double kPanelX = 100, kPanelY = 50, kPanelW = 400, kPanelH = 300;

ZVRValue Make(int object) { return Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(object)}); }

// The overlay room with its panel and the look's globals.
ZVRValue Window(const HarnessFrames& frames) {
    Builtin("room_goto", {N(10)});
    frames(2);
    SetJson({}, "height_mid", kMid);
    SetJson({}, "event_height_max", kLine);
    const ZVRValue panel = Make(kPanel);
    for (auto [name, v] : {std::pair{"x", kPanelX}, {"y", kPanelY}, {"w", kPanelW}, {"h", kPanelH}})
        SetInstanceVariable(panel, name, N(v));
    SetInstanceVariable(panel, "update", ZVRValue::Bool(false));
    return panel;
}

// A course with one item: its due date and grade.
ZVRValue CourseWith(double due, double grade) {
    const ZVRValue course = Make(20);
    SetInstanceVariable(course, "color", N(0x3366cc));
    SetInstanceVariable(
        course, "course_content",
        Array({Array({Text("Essay"), Text("notes"), N(60), N(due), N(1), Text(""), N(-1), N(0), N(0), N(grade)})}));
    return course;
}

// A row for the item; `tasks` task texts in its checklist (none: no checklist).
ZVRValue Row(const ZVRValue& course, const std::string& description, int tasks) {
    const ZVRValue row = Make(kRow);
    SetInstanceVariable(row, "course", course);
    SetInstanceVariable(row, "course_item", N(0));
    SetInstanceVariable(row, "title", Text("Essay (History) Was due on Monday"));
    SetInstanceVariable(row, "description", Text(description));
    const ZVRValue checklist = InstanceVariable(row, "tasks_id");
    if (tasks == 0) {
        Builtin("instance_destroy", {checklist});
        SetInstanceVariable(row, "tasks_id", N(-4));
    } else {
        const ZVRValue list = Builtin("ds_list_create");
        for (int i = 0; i < tasks; ++i) Builtin("ds_list_add", {list, Text("task")});
        SetInstanceVariable(checklist, "ds_list_string", Builtin("ds_list_write", {list}));
    }
    return row;
}

void List(const std::vector<ZVRValue>& rows) {
    ZVRValue ids = Array({});
    for (size_t i = 0; i < rows.size(); ++i) tovarin::rt::SetElement(ids, int(i), rows[i]);
    SetInstanceVariable(Controller(), "list_of_tasks_to_get_back_on_track_ids", ids);
}

double Draw(const ZVRValue& panel, double offset) {
    return Number(tovarin::rt::RunScript(ktl_Script_sc_draw_back_on_track, InstanceOf(panel), {panel, N(offset)}));
}

bool Exists(const ZVRValue& instance) { return Truthy(Builtin("instance_exists", {instance})); }

TEST(BackOnTrackList, AnEmptyListDrawsNothingAndReturnsTheOffset) {
    double result = 0;
    Calls drawn;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        List({});
        BuiltinSpy draw("draw_surface");
        result = Draw(panel, -30);
        drawn = draw.Calls();
    });
    EXPECT_EQ(result, -30);
    EXPECT_TRUE(drawn.empty());
}

// Heights: header band, checklist and description lines, a pixel between rows.
TEST(BackOnTrackList, RowsStackByTheirHeightsAtTheScrollOffset) {
    double result = 0, firstY = 0, secondY = 0, firstH = 0, secondH = 0, thirdH = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        const ZVRValue course = CourseWith(-1, -1);
        const ZVRValue a = Row(course, "", 2), b = Row(course, "hello", 0), c = Row(course, "", 0);
        List({a, b, c});
        frames(1);  // the rows draw once, which wraps their descriptions
        result = Draw(panel, -10);
        firstY = Number(InstanceVariable(a, "y")), secondY = Number(InstanceVariable(b, "y"));
        firstH = Number(InstanceVariable(a, "h")), secondH = Number(InstanceVariable(b, "h"));
        thirdH = Number(InstanceVariable(c, "h"));
    });
    // Two one-line tasks: a line and a 5 px gap each, less the last gap, plus one.
    const double h1 = kMid + 2 * (kLine + 5) - 5 + 1 + 10;
    const double h2 = kMid + 5 + kLine + 5;  // no checklist, one line
    const double h3 = kMid + 5;              // nothing but the header
    EXPECT_EQ(firstH, h1);
    EXPECT_EQ(secondH, h2);
    EXPECT_EQ(thirdH, h3);
    EXPECT_EQ(result, -10 + h1 + h2 + h3 + 3);
    EXPECT_EQ(firstY, kPanelY - 10);
    EXPECT_EQ(secondY, kPanelY - 10 + h1 + 1);
}

TEST(BackOnTrackList, RowsLeavingTheBandSleepWithTheirChecklistAndWakeBeforeTheyAreDrawn) {
    bool asleep[2] = {true, true}, awake[2] = {false, false};
    size_t drawnAway = 99, drawnBack = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        const ZVRValue course = CourseWith(-1, -1);
        const ZVRValue row = Row(course, "", 1);
        const ZVRValue checklist = InstanceVariable(row, "tasks_id");
        SetInstanceVariable(checklist, "surface", Builtin("surface_create", {N(10), N(10)}));
        List({row});
        frames(1);
        Draw(panel, 0);
        {
            BuiltinSpy draw("draw_surface");
            Draw(panel, -1000);  // scrolled far past it
            drawnAway = draw.Calls().size();
        }
        asleep[0] = Exists(row), asleep[1] = Exists(checklist);
        BuiltinSpy draw("draw_surface");
        Draw(panel, 0);
        drawnBack = draw.Calls().size();
        awake[0] = Exists(row), awake[1] = Exists(checklist);
    });
    EXPECT_FALSE(asleep[0]);
    EXPECT_FALSE(asleep[1]);
    EXPECT_EQ(drawnAway, 0u);
    EXPECT_TRUE(awake[0]);
    EXPECT_TRUE(awake[1]);
    EXPECT_EQ(drawnBack, 2u);  // the row's picture and its checklist's
}

TEST(BackOnTrackList, OnlyAChangedHeightMarksEveryPanelForRedrawing) {
    bool first[2] = {}, second[2] = {true, true};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        const ZVRValue other = Make(kPanel);
        const ZVRValue row = Row(CourseWith(-1, -1), "", 0);
        List({row});
        auto reset = [&] {
            for (const ZVRValue& p : {panel, other}) SetInstanceVariable(p, "update", ZVRValue::Bool(false));
        };
        reset();
        Draw(panel, 0);  // 200 before its first layout
        first[0] = Truthy(InstanceVariable(panel, "update")), first[1] = Truthy(InstanceVariable(other, "update"));
        reset();
        Draw(panel, 0);
        second[0] = Truthy(InstanceVariable(panel, "update")), second[1] = Truthy(InstanceVariable(other, "update"));
    });
    EXPECT_TRUE(first[0]);
    EXPECT_TRUE(first[1]);
    EXPECT_FALSE(second[0]);
    EXPECT_FALSE(second[1]);
}

// The row's own picture, drawn in its Draw Begin.
struct Picture {
    Calls texts, sprites, rectangles;
};

Picture DrawRow(double due, double grade, double mouseX = 0, double mouseY = 0) {
    Picture p;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        const ZVRValue row = Row(CourseWith(due, grade), "hello", 0);
        List({row});
        Draw(panel, 0);
        IO_Mouse_SetPosition(0, int(mouseX), int(mouseY));
        SetInstanceVariable(row, "update", ZVRValue::Bool(true));
        BuiltinSpy text("draw_text"), sprite("draw_sprite_stretched_ext"), rect("draw_rectangle");
        CInstance* self = InstanceOf(row);
        ZVRValue result;
        ktl_Object_ob_get_back_on_track_course_event_Draw_72(self, self, result, 0, nullptr);
        p = {text.Calls(), sprite.Calls(), rect.Calls()};
    });
    return p;
}

bool Has(const Calls& calls, const std::string& call) {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

TEST(BackOnTrackRow, AnItemWithoutDueDateHasNoCornerIcon) {
    const Picture none = DrawRow(-1, -1);
    const Picture due = DrawRow(kMonday, -1);
    EXPECT_TRUE(none.sprites.empty());
    ASSERT_EQ(due.sprites.size(), 1u);
    EXPECT_EQ(due.sprites[0].rfind("11,-1,381,2,16,16,", 0), 0u) << due.sprites[0];
}

TEST(BackOnTrackRow, AGradedItemsTextStartsOneLineLower) {
    const Picture plain = DrawRow(-1, -1);
    const Picture graded = DrawRow(-1, 12);
    EXPECT_TRUE(Has(plain.texts, "5,25,hello"));
    EXPECT_TRUE(Has(graded.texts, "5,41,hello"));
}

// The square is the row's top right corner in the room: 380 to 400 across
// from x 100, 50 to 70 down.
TEST(BackOnTrackRow, TheCornerHighlightFollowsTheSquareItDraws) {
    const std::string square = "380,1,399,19,0";
    EXPECT_TRUE(Has(DrawRow(kMonday, -1, kPanelX + 390, kPanelY + 10).rectangles, square));
    EXPECT_FALSE(Has(DrawRow(kMonday, -1, kPanelX + 300, kPanelY + 10).rectangles, square));
}

TEST(BackOnTrackRow, DestroyedWhileDraggedItLeavesItsItemInCourseDrag) {
    json dragged, kept;
    bool checklistGone = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Window(frames);
        const ZVRValue course = CourseWith(-1, -1);
        SetJson({}, "course_drag", json::array());
        const ZVRValue still = Row(course, "", 1);
        Builtin("instance_destroy", {still});
        kept = ToJson(tovarin::rt::Global("course_drag"));
        const ZVRValue row = Row(course, "", 1);
        const ZVRValue checklist = InstanceVariable(row, "tasks_id");
        SetInstanceVariable(row, "change", ZVRValue::Bool(true));
        Builtin("instance_destroy", {row});
        dragged = ToJson(tovarin::rt::Global("course_drag"));
        dragged.push_back(ToJson(course));
        checklistGone = !Exists(checklist);
    });
    EXPECT_EQ(kept, json::array());
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_EQ(dragged[0], dragged[2]);
    EXPECT_EQ(dragged[1], 0);
    EXPECT_TRUE(checklistGone);
}

}  // namespace BackOnTrackWindowTestLocal
}  // namespace

namespace {
namespace BackOnTrackWindowTestLocal {

// The label colour is the base colour that reads better on the background
// (by contrast ratio, not by a brightness threshold), or white or black
// where neither reads at 4.5:1; a selected item's colour loses value by how
// dark it is.
TEST(TextColours, ReadableTextAndTheDarkerSelection) {
    std::vector<double> light, dark;
    double darkerGrey = 0, darkerWhite = 0, darkerBlack = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // White, black, pure red, grey 128, grey 150 and the login's dark red.
        const double backgrounds[] = {16777215, 0, 255, 0x808080, 0x969696, 170};
        for (bool theme : {false, true}) {
            SetJson({}, "dark_mode", theme);
            SetJson({}, "primary", theme ? 2236962 : 16777215);
            SetJson({}, "primary_inverse", theme ? 14671839 : 0);
            for (double b : backgrounds)
                (theme ? dark : light)
                    .push_back(Number(tovarin::rt::RunScript(ktl_Script_sc_text_color, nullptr, {N(b)})));
        }
        auto value = [](double colour) {
            const ZVRValue c = tovarin::rt::RunScript(ktl_Script_sc_color_selected_darker, nullptr, {N(colour)});
            return Number(Builtin("colour_get_value", {c}));
        };
        darkerGrey = value(0x808080), darkerWhite = value(16777215), darkerBlack = value(0);
    });
    // Black reads on pure red at 5.3:1 and white at 4.0:1.
    EXPECT_EQ(light, (std::vector<double>{0, 16777215, 0, 0, 0, 16777215}));
    // The dark theme's greys 34 and 223 both stay under 4.5:1 on pure red
    // and on grey 128: black reads there. The dark grey read at 2.1:1 on
    // the dark red, the light grey reads at 5.7:1.
    EXPECT_EQ(dark, (std::vector<double>{2236962, 14671839, 0, 0, 2236962, 14671839}));
    EXPECT_NEAR(darkerGrey, 51.8, 1);
    EXPECT_EQ(darkerWhite, 255);
    EXPECT_EQ(darkerBlack, 0);
}

}  // namespace BackOnTrackWindowTestLocal
}  // namespace

namespace {
namespace BackOnTrackWindowTestLocal {

// In a running frame the panel lays its rows out through its content script
// and learns its content height; scrolling past the end is held at the end.
TEST(BackOnTrackPanel, TheFrameDrawsTheRowsAndTheContentHeightFollows) {
    double total = 0, held = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue panel = Window(frames);
        SetInstanceVariable(panel, "version", Text("back_on_track"));
        SetInstanceVariable(panel, "h", N(50));
        const ZVRValue course = CourseWith(-1, -1);
        List({Row(course, "", 0), Row(course, "", 0)});
        SetInstanceVariable(panel, "update", ZVRValue::Bool(true));
        frames(2);  // the first layout changes the heights, which asks for one more
        total = Number(InstanceVariable(panel, "surface_total_h"));
        SetInstanceVariable(panel, "draw_y_offset", N(-500));
        SetInstanceVariable(panel, "update", ZVRValue::Bool(true));
        frames(1);
        held = Number(InstanceVariable(panel, "draw_y_offset"));
    });
    EXPECT_EQ(total, 2 * (kMid + 5) + 2);
    EXPECT_EQ(held, 50 - total);
}

}  // namespace BackOnTrackWindowTestLocal
}  // namespace
