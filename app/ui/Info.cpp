// The info icon `ob_info`: the information symbol, tinted with `color`,
// painted once into a square surface as wide as the symbol and shown twice a
// frame (in Draw and again in Draw End, over the ordinary drawing). While the
// pointer rests on the fixed 20 x 20 square at its corner, the GUI pass draws
// a bubble with `description` wrapped to `w` - 10 below and right of it, over
// everything drawn in the room.
//
// Invariants: `show_description` is decided afresh at the start of every GUI
// pass, whatever the enter and leave events wrote; an empty `description`
// or a disabled icon never shows a bubble; the surface is the symbol's
// width on each side and is repainted only when made, resized or `update`
// is set.
#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Toggles.h"
#include "runtime/core/values/RValue.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// The square at the icon's corner the pointer must lie on, whatever the symbol's size.
constexpr double kHoverSide = 20;
// The bubble's offset from the icon's corner, and its text's inset.
constexpr double kBubbleOffset = 10;
constexpr double kTextMargin = 5;
constexpr double kFontSpacing = -1;

void Repaint(CInstance* self, const ZVRValue& surface) {
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {Global("primary"_held), Num(0)}, self);
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteInfo), Num(kCurrentFrame), Num(0), Num(0), Num(1), Num(1), Num(0), FieldOf(self, "color"_held),
          Num(1)},
         self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
}

bool BubbleWanted(CInstance* self) {
    if (FlagField(self, "disabled"_held)) return false;
    const ZVRValue side = Num(kHoverSide);
    if (!PointerInRect(self, FieldOf(self, "x"_held), FieldOf(self, "y"_held), side, side)) return false;
    if (!Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self))) return false;
    return !(FieldOf(self, "description"_held) == Text(""));
}

// Where the bubble goes: 10 px right of and below the icon's corner; as far
// left of the icon when it would cross the window's right edge there (an icon
// at the right edge of a panel), and moved up when it would cross the bottom
// edge, so that the whole of it lies in the window (never left of or above it).
struct Place {
    double left, top;
};
Place BubblePlace(CInstance* self, double x, double y, double w, double t) {
    const double right = Number(BuiltinVariable("room_width"_held, self)) - 1;
    const double bottom = Number(BuiltinVariable("room_height"_held, self)) - 1;
    double left = x + kBubbleOffset, top = y + kBubbleOffset;
    if (left + w > right) left = std::max(0.0, std::min(x - kBubbleOffset - w, right - w));
    if (top + t > bottom) top = std::max(0.0, bottom - t);
    return {left, top};
}

}  // namespace

ZVRValue& ktl_Object_ob_info_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "description"_held, Text(""));
    Set(self, "show_description"_held, ZVRValue::Bool(false));
    Set(self, "w"_held, Num(250));
    Set(self, "color"_held, Global("accent"_held));
    Set(self, "disabled"_held, ZVRValue::Bool(false));
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "update"_held, ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_info_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// The enter and leave events only prime the flag; the GUI pass decides.
ZVRValue& ktl_Object_ob_info_Mouse_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "show_description"_held, ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_info_Mouse_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "show_description"_held, ZVRValue::Bool(false));
    return result;
}

// A host without its surface (a panel too small to make one) has nothing to
// draw into this frame; targeting it would be a script error.
ZVRValue& ktl_Object_ob_info_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "disabled"_held) || HostWithoutSurface(self)) return result;
    const ZVRValue side = Call(g_Func_sprite_get_width, {Num(kSpriteInfo)}, self);
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {side, side}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
    } else if (!(Call(g_Func_surface_get_width, {surface}, self) == side) ||
               !(Call(g_Func_surface_get_height, {surface}, self) == side)) {
        Call(g_Func_surface_resize, {surface, side, side}, self);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    if (FlagField(self, "update"_held)) Repaint(self, surface);

    CInstance* host = TargetHost(self);
    const double left = NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held);
    const double top = NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held);
    Call(g_Func_draw_surface, {surface, Num(left), Num(top)}, self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}

// Drawn once more over what the other instances drew.
ZVRValue& ktl_Object_ob_info_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}

// The bubble: w wide, exactly as tall as the wrapped text, in the page
// colour with an outline and the text in the page's text colour. The text
// is set in the main font, measured and drawn alike.
ZVRValue& ktl_Object_ob_info_Draw_74(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const bool shown = BubbleWanted(self);
    Set(self, "show_description"_held, ZVRValue::Bool(shown));
    if (!shown || MessageWindowOpen()) return result;

    const ZVRValue description = FieldOf(self, "description"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const ZVRValue wrap = Num(w - 2 * kTextMargin);
    SetDrawFont(Global("font_main"_held), self);
    const double t = Number(Call(g_Func_string_height_ext, {description, Num(kFontSpacing), wrap}, self));
    const Place place = BubblePlace(self, x, y, w, t);
    const double left = place.left, top = place.top;

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    Call(g_Func_draw_rectangle, {Num(left), Num(top), Num(left + w), Num(top + t), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    Call(g_Func_draw_rectangle, {Num(left), Num(top), Num(left + w), Num(top + t), ZVRValue::Bool(true)}, self);
    Call(g_Func_draw_text_ext, {Num(left + kTextMargin), Num(top), description, Num(kFontSpacing), wrap}, self);
    return result;
}
