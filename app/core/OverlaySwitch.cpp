// Overlay rooms and the notification banner. A switch to an overlay room is
// only asked for here; the controller carries it out at the end of the
// frame's GUI drawing, so that the finished frame can be kept as the new
// room's background. The banner fades in and out over its five seconds.
#include "app/core/OverlaySwitch.h"

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/DirectDrawState.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace {

// Frame 0 is the banner's end piece, drawn once at each side, and frame 1 its middle, stretched to
// fit.
constexpr int kBannerSprite = 6;

tovarin::core::OverlaySaves g_saves;
// The screenshot sprite this controller made last (-1 none); only it is freed.
double g_ownScreenshot = -1;

// A calendar room as the target keeps the screenshot as it is; one as the room being left has its
// saves run.
bool CalendarRoom(double room) { return room == kRoomDays || room == kRoomMonth || room == kRoomYear; }
double StepsPerSecond() { return Number(Call(g_Func_game_get_speed, {Num(0)}), 60); }

void Save(ScriptFn script, CInstance* self) {
    if (script) RunScript(script, self);
}

// Runs once per request. The screenshot is stored in its global before the alarm is set, because
// the controller's alarm 0 puts that sprite on the new room's "Background" layer.
void SwitchRoom(CInstance* self) {
    const ZVRValue target = Global("screenshot_room"_held);
    const double targetRoom = Number(target, -1);
    if (!CalendarRoom(targetRoom)) {
        // The replaced screenshot is never shown again.
        const double old = Number(Global("screenshot"_held), -1);
        // The handle must still be the one made here and must still exist, so a screenshot set by
        // other code is left alone and one already freed is not deleted twice.
        if (old >= 0 && old == g_ownScreenshot && Truthy(Call(g_Func_sprite_exists, {Num(old)})))
            Call(g_Func_sprite_delete, {Num(old)});
        const ZVRValue shot =
            Call(g_Func_sprite_create_from_surface,
                 {BuiltinVariable("application_surface"_held), Num(0), Num(0), BuiltinVariable("room_width"_held),
                  BuiltinVariable("room_height"_held), ZVRValue::Bool(false), ZVRValue::Bool(false), Num(0), Num(0)},
                 self);
        SetGlobal("screenshot", shot);
        g_ownScreenshot = Number(shot, -1);
    }
    // room_goto takes effect only after the running event, so "room" still names the room being
    // left, and the saves must come before that call.
    if (CalendarRoom(Number(BuiltinVariable("room"_held), -1))) {
        Save(g_saves.calendars, self);
        Save(g_saves.courses, self);
        Save(g_saves.sidebar, self);
        Save(g_saves.view, self);
    }
    Call(g_Func_room_goto, {target}, self);
    // One step later the new room is current, so the alarm finds that room's layer and not the old
    // one's.
    SetAlarm(self, 0, 1);
    // Without this the next frame would switch again.
    SetGlobal("get_screenshot", ZVRValue::Bool(false));
}

void DrawBanner(CInstance* self, const ZVRValue& text) {
    const double speed = StepsPerSecond();
    const double left = Alarm(self, 10);
    const double roomWidth = Number(BuiltinVariable("room_width"_held), 0);
    const double roomHeight = Number(BuiltinVariable("room_height"_held), 0);
    // string_width measures in the current font, so the font is set before the text is measured.
    SetDrawFont(Global("font_button_bold"_held));
    const double height = 2 * Number(Global("height_mid"_held), 0);
    const double spriteWidth = Number(Call(g_Func_sprite_get_width, {Num(kBannerSprite)}), 1);
    // Scales the sprite's width to the banner height: a height of 40 and a sprite 80 wide give
    // 0.5.
    const double scale = height / spriteWidth;
    const double textWidth = Number(Call(g_Func_string_width, {text}), 0);
    double x = (roomWidth - textWidth) / 2;
    const double y = std::floor(0.75 * roomHeight);

    double alpha = 1;
    // With 60 steps a second the alarm starts at 300: 300 left gives 0, 270 gives 0.5, and 240
    // down to 60 give 1. The last second falls again, 30 left giving 0.5.
    if (left > 5 * speed - speed) alpha = std::clamp(1 - (left - 5 * speed + speed) / speed, 0.0, 1.0);
    if (left < speed) alpha = std::clamp(left / speed, 0.0, 1.0);
    const double barAlpha = (1 - 2 * Number(Global("alpha_highlight"_held), 0)) * alpha;
    const ZVRValue bar = Global("primary_inverse"_held);
    Call(g_Func_draw_sprite_ext,
         {Num(kBannerSprite), Num(0), Num(x), Num(y), Num(scale), Num(scale), Num(0), bar, Num(barAlpha)}, self);
    // The middle comes out as wide as the text less one banner height: for text 200 wide, height
    // 40 and scale 0.5 the x scale is 2, and 80 * 2 = 160.
    Call(g_Func_draw_sprite_ext,
         {Num(kBannerSprite), Num(1), Num(roomWidth / 2), Num(y),
          Num(scale * (textWidth - spriteWidth * scale) / height), Num(scale), Num(0), bar, Num(barAlpha)},
         self);
    x += textWidth;
    // The right end is the left one turned by 180 degrees, one text width further on.
    Call(g_Func_draw_sprite_ext,
         {Num(kBannerSprite), Num(0), Num(x), Num(y), Num(scale), Num(scale), Num(180), bar, Num(barAlpha)}, self);
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Call(g_Func_draw_set_halign, {Num(1)});
    Call(g_Func_draw_set_valign, {Num(1)});
    Call(g_Func_draw_set_alpha, {Num(alpha)});
    Call(g_Func_draw_text, {Num(std::floor(roomWidth / 2)), Num(y), text}, self);
    // Draw settings outlast this call, so alpha and alignment are put back for whatever is drawn
    // next.
    Call(g_Func_draw_set_alpha, {Num(1)});
    Call(g_Func_draw_set_halign, {Num(0)});
    Call(g_Func_draw_set_valign, {Num(0)});
    SetDrawFont(Global("font_main"_held));
}

}  // namespace

namespace tovarin::core {

void SetOverlaySaves(const OverlaySaves& saves) { g_saves = saves; }

}  // namespace tovarin::core

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_goto_room_overlay) {
    (void)self, (void)other;
    SetGlobal("get_screenshot", ZVRValue::Bool(true));
    // A second request before the frame's end replaces the first target.
    SetGlobal("screenshot_room", Argument(argc, args, 0));
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_goto_room_overlay)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_notification_text) {
    (void)self, (void)other;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (controller) {
        SetInstanceVariable(BuiltinVariable("id"_held, controller), "notification_text"_held, Argument(argc, args, 0));
        // A new text during a running banner replaces the old one and starts the five seconds, and
        // the fade in, afresh.
        SetAlarm(controller, 10, 5 * StepsPerSecond());
    }
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_notification_text)

ZVRValue& ktl_Object_ob_persistent_Draw_75(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Truthy(Global("get_screenshot"_held))) SwitchRoom(self);
    const ZVRValue text = InstanceVariable(BuiltinVariable("id"_held, self), "notification_text"_held);
    // Only a text shows a banner; undefined or the empty text do not.
    if (KIND_OF(&text) == KIND_STRING && !TextOf(text).empty()) DrawBanner(self, text);
    return result;
}
