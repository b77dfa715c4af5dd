// Overlay rooms shown over a picture of the screen left, the saves a
// calendar view makes first, and the notification banner's fade.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/CoreEvents.h"
#include "app/core/OverlaySwitch.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace OverlaySwitchTestLocal {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Number;
using tovarin::rt::Text;

ZVRValue N(double v) { return ZVRValue{v}; }

std::vector<std::string> g_saves;
// Each name gives its own function with the plain script signature, so the name needs no captured
// state and the function can go straight into an OverlaySaves field. The result passes through
// untouched.
template <const char* name>
TOVARIN_SCRIPT_SIGNATURE(Recorded) {
    (void)self, (void)other, (void)argc, (void)args;
    g_saves.push_back(name);
    return result;
}
// Named arrays with static storage, because a string literal cannot be a template argument.
constexpr char kCalendars[] = "calendars", kCourses[] = "courses", kSidebar[] = "sidebar", kView[] = "view";

// Must be alive before Harness_Run starts, so that the saves made on leaving a room reach the
// recorders. Construction empties g_saves, which every test here shares. Destruction hands over a
// default OverlaySaves, so no recorder stays installed for a later test.
struct SavesScope {
    SavesScope() {
        g_saves.clear();
        tovarin::core::OverlaySaves saves;
        saves.calendars = Recorded<kCalendars>;
        saves.courses = Recorded<kCourses>;
        saves.sidebar = Recorded<kSidebar>;
        saves.view = Recorded<kView>;
        tovarin::core::SetOverlaySaves(saves);
    }
    ~SavesScope() { tovarin::core::SetOverlaySaves({}); }
};

CInstance* Controller() { return tovarin::rt::FirstInstance(54); }
double Room() { return Number(tovarin::rt::BuiltinVariable("room")); }
// -1 stands for no picture: 0 is a valid sprite index, so the tests ask for at least 0.
double Screenshot() { return Number(tovarin::rt::Global("screenshot"), -1); }
// Goes from the layer's name to its id, then to its background element, and last to the sprite
// that element shows.
double BackgroundSprite() {
    const ZVRValue layer = Builtin("layer_get_id", {Text("Background")});
    return Number(Builtin("layer_background_get_sprite", {Builtin("layer_background_get_id", {layer})}), -1);
}
// Runs the controller's GUI drawing event directly, outside the frame loop, so a caller's spies or
// surface catch exactly one pass.
void DrawGuiEnd() {
    ZVRValue result;
    ktl_Object_ob_persistent_Draw_75(Controller(), Controller(), result, 0, nullptr);
}

TEST(OverlaySwitch, FromTheMonthViewTheDataIsSavedAndTheNewRoomShowsThePicture) {
    SavesScope scope;
    // Starting values that fail the checks if the run never fills them: shot is below 0, shown
    // (-2) differs from shot (-1), width (-1) from roomWidth (0), and pending is not 0.
    double room = -1, shot = -1, shown = -2, width = -1, roomWidth = 0, pending = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // The saves depend on the room being left, so the month view is entered first, and given
        // frames to take effect, before the overlay is asked for.
        Builtin("room_goto", {N(6)});
        frames(2);
        Script(ktl_Script_sc_goto_room_overlay, {N(10)});
        frames(3);
        room = Room();
        shot = Screenshot();
        shown = BackgroundSprite();
        width = Number(Builtin("sprite_get_width", {N(shot)}), -1);
        roomWidth = Number(tovarin::rt::BuiltinVariable("room_width"));
        pending = Number(tovarin::rt::Global("get_screenshot"));
    });
    // Comparing the whole list checks the order too, and that each save ran once.
    EXPECT_EQ(g_saves, (std::vector<std::string>{"calendars", "courses", "sidebar", "view"}));
    EXPECT_EQ(room, 10);
    EXPECT_GE(shot, 0);
    EXPECT_EQ(shown, shot);
    EXPECT_EQ(width, roomWidth);
    EXPECT_EQ(pending, 0);
}

TEST(OverlaySwitch, ANewPictureFreesTheOneItReplacesAndCalendarRoomsTakeNone) {
    SavesScope scope;
    double first = -1, second = -1, firstLeft = -1, afterCalendar = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Script(ktl_Script_sc_goto_room_overlay, {N(10)});
        frames(3);
        first = Screenshot();
        Script(ktl_Script_sc_goto_room_overlay, {N(12)});
        frames(3);
        second = Screenshot();
        // Asked by the old index after the second picture is in place: 0 means the first sprite
        // was freed and its index not taken again.
        firstLeft = Number(Builtin("sprite_exists", {N(first)}));
        Script(ktl_Script_sc_goto_room_overlay, {N(6)});
        frames(3);
        afterCalendar = Screenshot();
    });
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_EQ(firstLeft, 0);
    EXPECT_EQ(afterCalendar, second);
    // Leaving rooms that are not calendar views saves nothing.
    EXPECT_TRUE(g_saves.empty());
}

// The alpha the banner's text is drawn with, and the bar's, in one GUI pass.
struct Fade {
    std::vector<std::string> alphas, bars;
};
Fade Pass() {
    BuiltinSpy alpha("draw_set_alpha"), sprite("draw_sprite_ext"), text("draw_text");
    DrawGuiEnd();
    Fade f;
    f.alphas = alpha.Calls();
    // Alpha is the last argument of draw_sprite_ext, so the text after the last comma is kept: a
    // call ending in ",0.80" gives "0.80".
    for (const std::string& call : sprite.Calls()) f.bars.push_back(call.substr(call.rfind(',') + 1));
    return f;
}

TEST(NotificationBanner, FadesInOverASecondLastsFiveAndRestartsOnANewText) {
    Fade start, second, late, gone, again;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Script(ktl_Script_sc_notification_text, {Text("Saved!")});
        // Taken before any frame has passed, so the fade is still at 0.
        start = Pass();
        frames(60);
        second = Pass();
        frames(180);
        late = Pass();
        // The new text comes at frame 240 (60 + 180), before the first banner's 300 frames are
        // over. The pass right after it must be back at alpha 0, and the next 300 frames count
        // from here.
        Script(ktl_Script_sc_notification_text, {Text("Saved again!")});
        again = Pass();
        frames(300);
        gone = Pass();
    });
    // Light theme: the bar is drawn at (1 - 2 × 0.1) of the text's alpha.
    EXPECT_EQ(start.alphas, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(start.bars, (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(second.alphas, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(second.bars, (std::vector<std::string>{"0.80", "0.80", "0.80"}));
    EXPECT_EQ(late.alphas, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(again.alphas, (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(gone.alphas.empty());
    EXPECT_TRUE(gone.bars.empty());
}

TEST(NotificationBanner, DrawsABarAcrossTheLowerQuarterWithTheTextCentred) {
    std::vector<std::string> sprites, texts;
    double roomWidth = 0, roomHeight = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Script(ktl_Script_sc_notification_text, {Text("You have completed Essay!")});
        frames(60);
        roomWidth = Number(tovarin::rt::BuiltinVariable("room_width"));
        roomHeight = Number(tovarin::rt::BuiltinVariable("room_height"));
        BuiltinSpy sprite("draw_sprite_ext"), text("draw_text");
        DrawGuiEnd();
        sprites = sprite.Calls();
        texts = text.Calls();
    });
    // Cut to whole pixels: a room 770 high would give 577.5, so "577".
    const std::string middle = std::to_string(int(roomWidth / 2)), line = std::to_string(int(0.75 * roomHeight));
    ASSERT_EQ(sprites.size(), 3u);
    ASSERT_EQ(texts.size(), 1u);
    // The text's middle line three quarters down the room, centred on its width.
    EXPECT_EQ(texts[0], middle + "," + line + ",You have completed Essay!");
    EXPECT_EQ(sprites[0].substr(0, 4), "6,0,");
    // The compared length covers "6,1,", the x, a comma and the y: with 683 and 577 that is 4 + 3
    // + 1 + 3 = 11 characters.
    EXPECT_EQ(sprites[1].substr(0, 4 + middle.size() + 1 + line.size()), "6,1," + middle + "," + line);
    EXPECT_NE(sprites[2].find(",180,"), std::string::npos);
}

// The banner drawn over a plain background: a dark bar, as wide as the text
// plus its round ends, at three quarters of the height; nothing above it.
TEST(NotificationBanner, ThePictureShowsTheBarWhereItBelongs) {
    SaveArea area;
    double barMiddle = -1, barEnd = -1, aboveBar = -1, beyondEnd = -1, height = 0, textWidth = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Script(ktl_Script_sc_notification_text, {Text("You have completed Essay!")});
        frames(60);
        const double w = Number(tovarin::rt::BuiltinVariable("room_width"));
        const double h = Number(tovarin::rt::BuiltinVariable("room_height"));
        const ZVRValue surface = Builtin("surface_create", {N(w), N(h)});
        // Drawing goes to the surface only between setting and resetting the target. The white
        // clear gives the translucent bar a known colour to blend with.
        Builtin("surface_set_target", {surface});
        Builtin("draw_clear", {N(0xFFFFFF)});
        DrawGuiEnd();
        Builtin("surface_reset_target");
        Builtin("surface_save", {surface, Text("banner.png")});
        // string_width measures in the current font, so the font is set first.
        Builtin("draw_set_font", {tovarin::rt::Global("font_button_bold")});
        textWidth = Number(Builtin("string_width", {Text("You have completed Essay!")}));
        height = 2 * Number(tovarin::rt::Global("height_mid"));
        const double y = std::floor(0.75 * h), left = (w - textWidth) / 2;
        // Two pixels into the text's width but only three below the bar's top edge, to sample the
        // bar and not a letter. With height 40 and y 600 that is row 583.
        barMiddle = Number(Builtin("surface_getpixel", {surface, N(left + 2), N(y - height / 2 + 3)}));
        // Three pixels inside the left round end, which reaches half the bar's height beyond the
        // text. The beyondEnd sample lies three pixels outside the same edge.
        barEnd = Number(Builtin("surface_getpixel", {surface, N(left - height / 2 + 3), N(y)}));
        aboveBar = Number(Builtin("surface_getpixel", {surface, N(w / 2), N(y - height)}));
        beyondEnd = Number(Builtin("surface_getpixel", {surface, N(left - height / 2 - 3), N(y)}));
        Builtin("surface_free", {surface});
    });
    // Kept where it can be looked at.
    std::filesystem::copy_file(area.Path("banner.png"), ::testing::TempDir() + "tovarin-banner.png",
                               std::filesystem::copy_options::overwrite_existing);
    // Guards the samples: a text measured as empty or very narrow would put them in the wrong
    // places.
    EXPECT_GT(textWidth, height);
    // Black at 0.8 over white: 51 in every channel.
    EXPECT_NEAR(int(barMiddle) & 0xFF, 51, 3);
    // Black over white is grey, so the lowest channel speaks for all three; 255 × 0.2 = 51, with 3
    // allowed for rounding.
    EXPECT_NEAR(int(barEnd) & 0xFF, 51, 3);
    EXPECT_EQ(int(aboveBar) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(int(beyondEnd) & 0xFFFFFF, 0xFFFFFF);
}

}  // namespace OverlaySwitchTestLocal
}  // namespace
