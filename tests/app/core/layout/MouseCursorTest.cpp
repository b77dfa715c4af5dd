// The controller's one cursor for the window: the first rule that holds for
// what lies under the mouse, or is being dragged, decides it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "runtime/platform/input/Input.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using apptest::Builtin;
using tovarin::rt::Array;
using tovarin::rt::Number;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue Yes() { return ZVRValue::Bool(true); }
// Object indices in the data file. AssetsTest ties 6, 26, 48, 60 and 74 to their names; the others
// have no such check there, so a reordered object list must be followed here by hand.
constexpr int kSmartText = 60, kContextMenu = 14, kSidebar = 6, kCourseEditor = 16, kTextLine = 64, kTextMultiline = 66,
              kWindow = 74, kMonthEvent = 48, kMonthCourseEvent = 49, kDayEvent = 24, kDayCourseEvent = 26;

// The size is written after creation, so it replaces whatever the object's own creation put into w
// and h.
ZVRValue Make(int object, double x, double y, double w, double h) {
    const ZVRValue instance = Builtin("instance_create_depth", {N(x), N(y), N(0), N(object)});
    SetInstanceVariable(instance, "w", N(w));
    SetInstanceVariable(instance, "h", N(h));
    return instance;
}

// The box runs from 100 to 300 across and from 100 to 130 down, so the mouse at (150, 110) used by
// many cases is inside it. Both flags are written out so that no case rests on the object's
// defaults.
ZVRValue Field(int object, bool readonly = false) {
    const ZVRValue field = Make(object, 100, 100, 200, 30);
    SetInstanceVariable(field, "readonly", ZVRValue::Bool(readonly));
    SetInstanceVariable(field, "disabled", ZVRValue::Bool(false));
    return field;
}

// `sizes` holds one box per open menu level as x, y, width, height. The path has a single entry to
// go with the single level the cases pass. The instance itself has no size, so a hit can come only
// from `sizes`.
ZVRValue Menu(double x, double y, const ZVRValue& sizes) {
    const ZVRValue menu = Make(kContextMenu, x, y, 0, 0);
    SetInstanceVariable(menu, "context_menu_path", Array({N(0)}));
    SetInstanceVariable(menu, "context_menu_path_sizes", sizes);
    return menu;
}

// `scene` builds the instances, `link` becomes the controller's url_link, and `cursor` is the
// expected cursor number: 0 arrow, -4 text beam, -21 hand, -22 move, -8 a dialog's corner, -9 a
// dragged edge. An expected 0 can mean either that a rule chose the arrow or that no rule held.
struct Case {
    const char* name;
    std::function<void()> scene;
    double mouseX, mouseY;
    const char* link;
    double cursor;
};

TEST(MouseCursor, TheFirstRuleThatHoldsSetsTheCursor) {
    // The dialogs below have their corner at (400, 300). The point (408, 308) is about 11.3 away
    // from it, within 12, though outside the dialog. The point (386, 299) is about 14 away, so a
    // circle of radius 12 would not reach it and the triangle has to.
    const double e = 12;  // event_height_min for the dialog's corner
    const std::vector<Case> cases = {
        {"a chip inside an editable field shows the arrow",
         [] {
             // The mouse at (120, 110) is inside both boxes, so the case shows that the chip is
             // asked before the field.
             Field(kTextLine);
             Make(kSmartText, 110, 105, 40, 20);
         },
         120, 110, "", 0},
        {"the chip's open list counts as the chip",
         [] {
             // The mouse at (185, 110) is in the field but outside the chip's own 40 by 20 box.
             // Only the open list can give the arrow: 80 wide, it reaches from the chip's left
             // edge at 110 to 190.
             Field(kTextLine);
             const ZVRValue chip = Make(kSmartText, 110, 60, 40, 20);
             SetInstanceVariable(chip, "dropdown", Yes());
             SetInstanceVariable(chip, "w_dropdown", N(80));
             SetInstanceVariable(chip, "h_dropdown", N(60));
         },
         185, 110, "", 0},
        {"an editable field wins over a link", [] { Field(kTextLine); }, 150, 110, "https://a.org", -4},
        {"a read-only field under a link shows the hand", [] { Field(kTextLine, true); }, 150, 110, "https://a.org",
         -21},
        {"a disabled field shows no beam", [] { SetInstanceVariable(Field(kTextLine), "disabled", Yes()); }, 150, 110,
         "", 0},
        {"an editable multi-line field shows the beam", [] { Field(kTextMultiline); }, 150, 110, "", -4},
        {"a menu just opened under the mouse shows the arrow over a field",
         [] {
             // The menu's box begins at (151, 111), one pixel right of and below the mouse, and
             // must still count as under it.
             Field(kTextLine);
             Menu(151, 111, Array({Array({N(151), N(111), N(100), N(80)})}));
         },
         150, 110, "", 0},
        {"a menu level's bottom edge is outside it",
         [] {
             // The level ends at 80 + 30 = 110, exactly the mouse's y, and the field below answers
             // with the beam.
             Field(kTextLine);
             Menu(0, 0, Array({Array({N(120), N(80), N(60), N(30)})}));
         },
         150, 110, "", -4},
        {"a menu level's right edge is inside it",
         [] {
             // Here 120 + 60 = 180 is exactly the mouse's x and still belongs to the menu. The
             // field reaches to 300, so a miss would show as -4.
             Field(kTextLine);
             Menu(0, 0, Array({Array({N(120), N(100), N(60), N(30)})}));
         },
         180, 110, "", 0},
        {"a sidebar drag moves anywhere, even over a field",
         [] {
             // The sidebar covers 10 by 10 pixels at the origin, far from the mouse, so the flag
             // alone must bring the move cursor.
             Field(kTextLine);
             SetInstanceVariable(Make(kSidebar, 0, 0, 10, 10), "dragging", Yes());
         },
         150, 110, "", -22},
        {"a course editor drag moves", [] { SetInstanceVariable(Make(kCourseEditor, 0, 0, 1, 1), "dragging", Yes()); },
         500, 500, "", -22},
        {"the triangle of a resizable dialog's corner",
         [] { SetInstanceVariable(Make(kWindow, 100, 100, 300, 200), "resizable", Yes()); }, 386, 299, "", -8},
        {"the circle round the corner reaches outside the dialog",
         [] { SetInstanceVariable(Make(kWindow, 100, 100, 300, 200), "resizable", Yes()); }, 400 + 8, 300 + 8, "", -8},
        {"a fixed dialog has no corner", [] { Make(kWindow, 100, 100, 300, 200); }, 395, 298, "", 0},
        {"the end edge of a day block being dragged",
         [] { SetInstanceVariable(Make(kDayEvent, 0, 0, 1, 1), "change_end", Yes()); }, 500, 500, "", -9},
        {"the body of a day block being dragged",
         [] { SetInstanceVariable(Make(kDayEvent, 0, 0, 1, 1), "change_middle", Yes()); }, 500, 500, "", -22},
        {"the start edge of a month bar",
         [] { SetInstanceVariable(Make(kMonthEvent, 0, 0, 1, 1), "change_start", Yes()); }, 500, 500, "", -9},
        {"a month chip being dragged",
         [] { SetInstanceVariable(Make(kMonthCourseEvent, 0, 0, 1, 1), "change", Yes()); }, 500, 500, "", -22},
        {"a course block being dragged",
         [] { SetInstanceVariable(Make(kDayCourseEvent, 0, 0, 1, 1), "change", Yes()); }, 500, 500, "", -22},
        {"a link over a dragged block shows the hand",
         [] { SetInstanceVariable(Make(kDayEvent, 0, 0, 1, 1), "change_middle", Yes()); }, 500, 500, "https://a.org",
         -21},
        {"nothing", [] {}, 500, 500, "", 0},
    };
    // The cases share one run and one controller, so whatever a case changes has to be undone or
    // overwritten before the next.
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("event_height_min", N(e));
        CInstance* controller = tovarin::rt::FirstInstance(54);
        const ZVRValue controllerId = tovarin::rt::BuiltinVariable("id", controller);
        for (const Case& c : cases) {
            // Passing an object index destroys the instances the previous case left of that kind.
            // A case that uses a further kind needs it added here, or its instances stay for the
            // cases after it.
            for (int object : {kSmartText, kContextMenu, kSidebar, kCourseEditor, kTextLine, kTextMultiline, kWindow,
                               kMonthEvent, kMonthCourseEvent, kDayEvent, kDayCourseEvent})
                Builtin("instance_destroy", {N(object)});
            // The frame runs before the scene is built, not after. The new instances thus get no
            // step of their own that could change their flags before the controller looks at them.
            frames(1);
            // Start from a cursor no rule gives, so every case must set its own.
            Builtin("window_set_cursor", {N(-3)});
            c.scene();
            IO_Mouse_SetPosition(0, int(c.mouseX), int(c.mouseY));
            // The position is set in window pixels while the rules read room coordinates. If the
            // two ever differed, the expected cursors would mean nothing, so the run stops here.
            ASSERT_EQ(Number(tovarin::rt::BuiltinVariable("mouse_x", controller)), c.mouseX) << c.name;
            ASSERT_EQ(Number(tovarin::rt::BuiltinVariable("mouse_y", controller)), c.mouseY) << c.name;
            // The link is written for every case, empty or not, so one case's link cannot reach
            // the next.
            SetInstanceVariable(controllerId, "url_link", Text(c.link));
            ZVRValue result;
            // The step event is called directly, so the cursor read below is the one this single
            // step chose.
            ktl_Object_ob_persistent_Step_0(controller, controller, result, 0, nullptr);
            EXPECT_EQ(Number(Builtin("window_get_cursor")), c.cursor) << c.name;
        }
    });
}

// The controller keeps its "nothing is dragged" answer between steps: a
// flag raised on a block it saw without one, by any kind of write, must
// still show in the next step, as must its clearing and the block's end.
TEST(MouseCursor, ADragShowsInTheNextStepWhateverRaisesOrEndsIt) {
    using Write = void (*)(const ZVRValue& block, const char* flag, bool on);
    // The lambdas capture nothing and so convert to a plain function pointer, which lets each way
    // of writing sit in a table.
    struct Path {
        const char* name;
        Write write;
    } const paths[] = {
        {"a write by name",
         [](const ZVRValue& b, const char* f, bool on) { SetInstanceVariable(b, f, ZVRValue::Bool(on)); }},
        {"a write to the instance",
         [](const ZVRValue& b, const char* f, bool on) {
             // This one goes through the instance pointer instead of the value that refers to the
             // instance, so it takes a different path to the same variable.
             tovarin::rt::SetField(tovarin::rt::InstanceOf(b), f, ZVRValue::Bool(on));
         }},
        {"the by-name built-in",
         [](const ZVRValue& b, const char* f, bool on) {
             Builtin("variable_instance_set", {b, Text(f), ZVRValue::Bool(on)});
         }},
    };
    struct Block {
        int object;
        const char* flag;
        double cursor;
    } const blocks[] = {{kDayEvent, "change_middle", -22},
                        {kDayEvent, "change_start", -9},
                        {kMonthEvent, "change_end", -9},
                        {kMonthCourseEvent, "change", -22},
                        {kDayCourseEvent, "change", -22}};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        CInstance* controller = tovarin::rt::FirstInstance(54);
        // The blocks are 1 by 1 at the origin, so with the mouse at (500, 500) only a drag flag
        // can change the cursor.
        IO_Mouse_SetPosition(0, 500, 500);
        // One call is one controller step and the cursor it leaves. No frame runs between two
        // calls, so the second meets the answer kept by the first.
        auto cursor = [&] {
            ZVRValue result;
            ktl_Object_ob_persistent_Step_0(controller, controller, result, 0, nullptr);
            return Number(Builtin("window_get_cursor"));
        };
        // Each way of writing is tried on each block, 3 times 5 runs, because an answer renewed
        // for one of them could still go stale for another.
        for (const Path& path : paths) {
            for (const Block& b : blocks) {
                const std::string name = std::string(path.name) + ", " + b.flag;
                const ZVRValue block = Make(b.object, 0, 0, 1, 1);
                // Two steps without a drag: the second takes the kept answer.
                EXPECT_EQ(cursor(), 0) << name;
                EXPECT_EQ(cursor(), 0) << name;
                // By now the controller has stored that nothing is dragged; the write must make it
                // look again.
                path.write(block, b.flag, true);
                EXPECT_EQ(cursor(), b.cursor) << name << ": the drag starts";
                path.write(block, b.flag, false);
                EXPECT_EQ(cursor(), 0) << name << ": the drag ends";
                EXPECT_EQ(cursor(), 0) << name;
                // Clearing the flag made the controller settle on "no drag" once more, so this
                // checks that a renewal works repeatedly. The flag is then left on for the
                // destruction below.
                path.write(block, b.flag, true);
                EXPECT_EQ(cursor(), b.cursor) << name << ": a second drag";
                // The block goes while its flag is still true. The cursor must fall back in the
                // very next step, before a frame has passed, and stay so after one.
                Builtin("instance_destroy", {block});
                EXPECT_EQ(cursor(), 0) << name << ": the block destroyed mid-drag";
                frames(1);
                EXPECT_EQ(cursor(), 0) << name << ": the block gone";
            }
        }
    });
}

}  // namespace

namespace {

// Where a widget drawn into a host can be pointed at.
TEST(MouseInSurface, OnlyALiveHostsBoxLimitsAWidget) {
    struct Case {
        const char* name;
        int host;  // 0: no host (-4), -1: a host that is gone, -2 / -3: an object without / with an instance
        double mouseX;
        bool expected;
    };
    // Hosts cover 100 to 300 across and 100 to 200 down, and the mouse's y stays at 150, so x
    // alone decides: 300 is in, 301 is out. A smart-text host sets no limit, hence true at 900,
    // while a destroyed host refuses even a point inside its former box.
    const Case cases[] = {{"drawn into the room", 0, 900, true},
                          {"inside the host's box", 63, 150, true},
                          {"on the host's right edge", 63, 300, true},
                          {"outside the host's box", 63, 301, false},
                          {"drawn into a smart-text chip", 60, 900, true},
                          {"a host that is gone", -1, 150, false},
                          {"an object with no instance hosts nothing", -2, 900, true},
                          {"an object names its first instance", -3, 301, false}};
    std::vector<bool> seen;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        frames(1);
        // Nothing is destroyed between cases, so their order matters: -2 needs object 3 to have no
        // instance and must run before -3, which creates one.
        for (const Case& c : cases) {
            const ZVRValue widget = Make(kTextLine, 0, 0, 10, 10);
            ZVRValue host = N(-4);
            if (c.host > 0) host = Make(c.host, 100, 100, 200, 100);
            if (c.host == -1) {
                host = Make(63, 100, 100, 200, 100);
                // The value kept in `host` still names the destroyed instance, and no frame
                // follows, so the script must treat it as gone at once.
                Builtin("instance_destroy", {host});
            }
            // The assignment generator (object 3), as a smart-text chip names its host.
            if (c.host == -2) host = N(3);
            if (c.host == -3) {
                Make(3, 100, 100, 200, 100);
                // The host is given as an object index, not as the instance just made, so the
                // script has to find the instance itself. Its box then excludes 301.
                host = N(3);
            }
            SetInstanceVariable(widget, "draw_to_surface", host);
            IO_Mouse_SetPosition(0, int(c.mouseX), 150);
            // The script runs with the widget as its instance and reads draw_to_surface from
            // there, so each answer depends on this case's own widget and not on those left from
            // earlier ones.
            seen.push_back(tovarin::rt::Truthy(
                tovarin::rt::RunScript(ktl_Script_sc_mouse_in_surface, tovarin::rt::InstanceOf(widget))));
        }
    });
    // Results are matched to cases by position, so a run that ended early must fail here before
    // the loop pairs them up.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << cases[i].name;
}

}  // namespace
