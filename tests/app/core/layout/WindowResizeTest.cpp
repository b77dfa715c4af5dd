// Every room follows the window's size: the controller's Pre-Draw resizes
// the rooms once per new size, records the ratio for the shared layout and
// lays the current room out again; F11 toggles full screen.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace WindowResizeTestLocal {

using apptest::Builtin;
using apptest::BuiltinStub;
using apptest::WindowSizeStub;
using tovarin::rt::BuiltinVariable;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetInstanceVariable;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

ZVRValue N(double v) { return ZVRValue{v}; }
constexpr int kController = 54;

// What the month room's own layout saw and how often it and the drawing pass ran.
struct Seen {
    int layouts = 0, drawings = 0, others = 0;
    // The ratio as it stood when the month layout began; zero means that layout has not run since
    // the last reset.
    double scaleX = 0, scaleY = 0;
};
Seen g_seen;

ZVRValue ControllerId() { return BuiltinVariable("id", tovarin::rt::FirstInstance(kController)); }

// Stands in for the month room's layout but still runs the real shared layout, on a view it makes
// and destroys itself. That is what lets a test see the ratio both recorded and consumed.
TOVARIN_SCRIPT_SIGNATURE(MonthLayout) {
    (void)other, (void)argc, (void)args;
    ++g_seen.layouts;
    // Both ratios are read before the shared layout runs, because that run sets them back to 1.
    g_seen.scaleX = Number(InstanceVariable(ControllerId(), "scale_x"));
    g_seen.scaleY = Number(InstanceVariable(ControllerId(), "scale_y"));
    const ZVRValue view = Builtin("instance_create_depth", {N(0), N(0), N(0), N(51)});
    tovarin::rt::RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {view});
    Builtin("instance_destroy", {view});
    return result;
}
TOVARIN_SCRIPT_SIGNATURE(MonthDrawing) {
    (void)self, (void)other, (void)argc, (void)args;
    ++g_seen.drawings;
    return result;
}
TOVARIN_SCRIPT_SIGNATURE(OtherLayout) {
    (void)self, (void)other, (void)argc, (void)args;
    ++g_seen.others;
    return result;
}

// Counting stand-ins for the rooms' layouts, installed at every start while held.
struct Layouts {
    Layouts() { g_seen = Seen{}; }
    HarnessStartHook hook{[] {
        tovarin::core::RoomLayoutScripts scripts;
        scripts.month = MonthLayout;
        scripts.monthDrawing = MonthDrawing;
        // One counter serves every script but the month's two, so a single check that it stayed at
        // zero shows that none of them ran.
        scripts.days = scripts.year = scripts.dashboard = scripts.login = scripts.dayDrawing = OtherLayout;
        tovarin::core::SetRoomLayoutScripts(scripts);
    }};
};

double RoomWidth() { return Number(BuiltinVariable("room_width")); }
double RoomHeight() { return Number(BuiltinVariable("room_height")); }

// Takes two snapshots: one after the frame that sees the new size and one a frame later with the
// size unchanged. Equal counts of 1 in both show that the layout runs per new size and not per
// frame.
TEST(WindowResize, ANewSizeResizesEveryRoomAndLaysTheMonthOutOnce) {
    Layouts layouts;
    Seen afterResize, afterNextFrame;
    double scaleAfter = 0, daysWidth = 0, daysHeight = 0, width = 0, height = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // The stub lives inside the lambda, so the real size built-ins are back before Harness_Run
        // returns.
        WindowSizeStub window;
        Builtin("room_goto", {N(6)});
        frames(2);
        ASSERT_EQ(RoomWidth(), 1000);
        ASSERT_EQ(RoomHeight(), 700);
        // Drops whatever was counted while entering the room, leaving only the resize to be
        // measured.
        g_seen = Seen{};
        window.Size(1100, 770);
        frames(1);
        afterResize = g_seen;
        width = RoomWidth(), height = RoomHeight();
        scaleAfter = Number(InstanceVariable(ControllerId(), "scale_x"));
        frames(1);
        afterNextFrame = g_seen;
        // Room 4 was not the current room during the resize, so its size here shows that the
        // resize reached other rooms too. The layout counts were copied earlier and are not
        // touched by this move.
        Builtin("room_goto", {N(4)});
        frames(1);
        daysWidth = RoomWidth(), daysHeight = RoomHeight();
    });
    EXPECT_EQ(width, 1100);
    EXPECT_EQ(height, 770);
    EXPECT_EQ(afterResize.layouts, 1);
    EXPECT_EQ(afterResize.drawings, 1);
    EXPECT_EQ(afterResize.others, 0);
    // The ratio is new size over old: 1100 / 1000 and 770 / 700 both give 1.1.
    EXPECT_DOUBLE_EQ(afterResize.scaleX, 1.1);
    EXPECT_DOUBLE_EQ(afterResize.scaleY, 1.1);
    // The shared layout consumed the ratio.
    EXPECT_EQ(scaleAfter, 1);
    EXPECT_EQ(afterNextFrame.layouts, 1);
    EXPECT_EQ(afterNextFrame.drawings, 1);
    // The next room entered already has the window's size.
    EXPECT_EQ(daysWidth, 1100);
    EXPECT_EQ(daysHeight, 770);
}

TEST(WindowResize, AWindowWithoutSizeChangesNothing) {
    Layouts layouts;
    std::string link;
    double width = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        Builtin("room_goto", {N(6)});
        frames(2);
        g_seen = Seen{};
        // One dimension is zero at a time, which shows that either alone is enough to stop the
        // resize.
        for (auto [w, h] : {std::pair{0.0, 770.0}, std::pair{1100.0, 0.0}}) {
            window.Size(w, h);
            // Set again on each pass as a marker. An ordinary run of this handler clears the link,
            // so finding it intact shows that the handler returned before that step.
            SetInstanceVariable(ControllerId(), "url_link", Text("https://a.org"));
            ZVRValue result;
            CInstance* controller = tovarin::rt::FirstInstance(kController);
            ktl_Object_ob_persistent_Draw_76(controller, controller, result, 0, nullptr);
            link += TextOf(InstanceVariable(ControllerId(), "url_link")) + ";";
        }
        width = RoomWidth();
    });
    EXPECT_EQ(link, "https://a.org;https://a.org;");
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(g_seen.layouts, 0);
}

TEST(WindowResize, AnOverlayRoomIsResizedButGetsNoLayout) {
    Layouts layouts;
    double width = 0, scale = 0;
    std::vector<std::string> userEvents;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        Builtin("room_goto", {N(10)});
        frames(2);
        g_seen = Seen{};
        // Open panels still redraw their connector lines; one whose event
        // is gone does not.
        const ZVRValue event = Builtin("instance_create_depth", {N(0), N(0), N(0), N(24)});
        const struct {
            int object;
            bool live;
        } panels[] = {{7, true}, {18, true}, {7, false}};
        for (const auto& p : panels) {
            const ZVRValue panel = Builtin("instance_create_depth", {N(0), N(0), N(0), N(p.object)});
            // -4 is the language's value for no instance, so the third panel counts as one whose
            // event is gone.
            SetInstanceVariable(panel, "active_event", p.live ? event : N(-4));
        }
        // The panels' own steps send user events every frame: what the
        // resize adds is what a frame with it sends beyond a frame without.
        std::vector<std::string> quiet;
        {
            apptest::BuiltinSpy user("event_user", true);
            frames(1);
            // Copied out here because the spy ends with this block, before the next one takes over
            // the same built-in.
            quiet = user.Calls();
        }
        apptest::BuiltinSpy user("event_user", true);
        window.Size(1200, 700);
        frames(1);
        userEvents = user.Calls();
        // Removes one matching entry for each quiet one, not all equal entries, and keeps the
        // order of the rest. For instance, a quiet "3" taken from "3", "1", "3" leaves "1", "3".
        for (const std::string& e : quiet)
            if (auto at = std::find(userEvents.begin(), userEvents.end(), e); at != userEvents.end())
                userEvents.erase(at);
        width = RoomWidth();
        scale = Number(InstanceVariable(ControllerId(), "scale_x"));
    });
    EXPECT_EQ(width, 1200);
    // Beyond what a quiet frame sends: the live calendar panel redraws its
    // connector, and the live course panel is laid out again (its relayout
    // takes its children along); the calendar panel whose event is gone
    // gets neither.
    EXPECT_EQ(userEvents, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(g_seen.layouts + g_seen.others + g_seen.drawings, 0);
    // Nothing consumed the ratio: the next shared layout applies it.
    EXPECT_DOUBLE_EQ(scale, 1.2);
}

// The dispatcher runs the current room's own layout, and none elsewhere.
int g_lastLayout = -1;
// The room number is a template argument because a script is a bare function pointer with no state
// of its own: each instantiation is a separate function that reports its own number.
template <int Room>
TOVARIN_SCRIPT_SIGNATURE(LayoutOf) {
    (void)self, (void)other, (void)argc, (void)args;
    g_lastLayout = Room;
    return result;
}

TEST(RoomLayoutDispatcher, EachMainRoomRunsItsOwnLayout) {
    HarnessStartHook hook([] {
        tovarin::core::RoomLayoutScripts scripts;
        scripts.days = LayoutOf<4>, scripts.month = LayoutOf<6>, scripts.year = LayoutOf<7>;
        scripts.dashboard = LayoutOf<9>, scripts.login = LayoutOf<11>;
        tovarin::core::SetRoomLayoutScripts(scripts);
    });
    std::vector<int> seen;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // The first five rooms have a layout registered above; 10, 8 and 5 have none and must
        // leave the marker at -1.
        for (int room : {4, 6, 7, 9, 11, 10, 8, 5}) {
            Builtin("room_goto", {N(room)});
            frames(1);
            // Reset after the room has been entered and a frame has run, so that only the direct
            // call below can set it. Without this, a number left from an earlier layout could pass
            // for a result.
            g_lastLayout = -1;
            apptest::Script(ktl_Script_sc_rm_arrange_objects);
            seen.push_back(g_lastLayout);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{4, 6, 7, 9, 11, -1, -1, -1}));
}

TEST(WindowResize, TheLinkIsClearedEveryFrameAndTheMouseTrackedOnlyWithATextMenuBar) {
    std::string link;
    double outside[3] = {-1, -1, -1};
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        // With the stubbed 1000 x 700 size the window covers x from 50 to 1050 and y from 40 to
        // 740. The mouse at (10, 100) is therefore outside, to the left, while its height is
        // within range.
        BuiltinStub wx{"window_get_x", N(50)}, wy{"window_get_y", N(40)};
        BuiltinStub mx{"display_mouse_get_x", N(10)}, my{"display_mouse_get_y", N(100)};
        frames(1);
        // 7 is neither of the two values tracking yields here, 0 and 1, so finding it after a
        // frame shows that the global was not written.
        tovarin::rt::SetGlobal("out_of_window", N(7));
        SetInstanceVariable(ControllerId(), "url_link", Text("https://a.org"));
        frames(1);
        link = TextOf(InstanceVariable(ControllerId(), "url_link"));
        outside[0] = Number(tovarin::rt::Global("out_of_window"));
        // From here on an instance of object 69 exists, which turns the tracking on for the
        // following frames.
        Builtin("instance_create_depth", {N(0), N(0), N(0), N(69)});
        frames(1);
        outside[1] = Number(tovarin::rt::Global("out_of_window"));
        // Exactly on the right edge counts as inside.
        mx.Answer(N(1050));
        frames(1);
        outside[2] = Number(tovarin::rt::Global("out_of_window"));
    });
    EXPECT_EQ(link, "");
    EXPECT_EQ(outside[0], 7);
    EXPECT_EQ(outside[1], 1);
    EXPECT_EQ(outside[2], 0);
}

TEST(WindowResize, F11TwiceIsWindowedAgain) {
    double states[2] = {-1, -1};
    Harness_Run("{}", [&](const HarnessFrames&) {
        CInstance* controller = tovarin::rt::FirstInstance(kController);
        // The key handler is called directly, once per pass, and the state is read straight after.
        // The second call starts from the full screen left by the first, so the expected states
        // are 1, then 0.
        for (double& state : states) {
            ZVRValue result;
            ktl_Object_ob_persistent_KeyPress_122(controller, controller, result, 0, nullptr);
            state = Number(Builtin("window_get_fullscreen"));
        }
    });
    EXPECT_EQ(states[0], 1);
    EXPECT_EQ(states[1], 0);
}

TEST(WindowResize, DrawEndDrawsTheCornerTextInBlack) {
    std::vector<std::string> colours, texts;
    Harness_Run("{}", [&](const HarnessFrames&) {
        apptest::BuiltinSpy colour("draw_set_colour"), text("draw_text");
        SetInstanceVariable(ControllerId(), "text_in_corner", Text("note"));
        CInstance* controller = tovarin::rt::FirstInstance(kController);
        ZVRValue result;
        ktl_Object_ob_persistent_Draw_73(controller, controller, result, 0, nullptr);
        // The spies end with the lambda, so their records are copied out for the checks below.
        colours = colour.Calls();
        texts = text.Calls();
    });
    // Compares the whole list: the handler must set the colour exactly once, to 0, which is black.
    // A second colour call would fail this too.
    EXPECT_EQ(colours, std::vector<std::string>{"0"});
    // The spy joins a call's arguments with commas, so this is the text "note" drawn at (5, 5).
    EXPECT_EQ(texts, std::vector<std::string>{"5,5,note"});
}

}  // namespace WindowResizeTestLocal
}  // namespace
