// The push button `ob_button`: a rectangle with a centred caption, or a
// stretched picture, that sets `pressed` when a click both began and ended
// on it. It repaints its own surface in every frame whose picture would
// differ from the one the surface holds (so its hover tint is always
// current) and shows it in the room, or in the surface of the host
// `draw_to_surface` names, at its room position less the host's.
//
// Invariants: `pressed` only ever goes from false to true here (the owner
// clears it); an accepted click resets the dispatcher's state, so quick
// clicks on a button never make a double click; `update` stays true.
// `painted_inputs` holds everything the surface's picture was painted
// from; a new or resized surface is always painted.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/PaintInputs.h"
#include "app/core/Scripts.h"
#include "app/ui/Gestures.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

// Colour fields that name no colour.
constexpr double kNone = -1;
constexpr double kNoHost = -4;
// Held names of the fields a button reads in every frame, its own and its host's.
const FieldName kAlpha("alpha"), kColor("color"), kColorBackground("color_background"), kDisabled("disabled"),
    kDrawEnd("draw_end"), kDrawToSurface("draw_to_surface"), kDrawToSurfaceX("draw_to_surface_x"),
    kDrawToSurfaceY("draw_to_surface_y"), kFont("font"), kH("h"), kHighlightColor("highlight_color"), kImage("image"),
    kOutline("outline"), kPaintedInputs("painted_inputs"), kSprite("sprite"), kSurface("surface"), kText("text"),
    kUpdate("update"), kW("w"), kX("x"), kY("y"), kHostSurface("surface"), kHostX("x"), kHostY("y");

bool Exists(const ZVRValue& what) { return Truthy(Call(g_Func_instance_exists, {what})); }

// The pointer is on the button, and in the course editor also inside the
// host it is drawn into.
bool PointerOn(CInstance* self) {
    if (!Truthy(RunScript(ktl_Script_sc_mouse, self))) return false;
    return Number(BuiltinVariable("room", self), -1) != kRoomCourseEditor ||
           Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

// Drawn into a host that has no surface (yet): nowhere to land this frame,
// and targeting a missing surface is an error.
bool HostWithoutSurface(CInstance* self) {
    const ZVRValue hostId = FieldOf(self, kDrawToSurface);
    CInstance* host = Exists(hostId) ? InstanceOf(hostId) : nullptr;
    return host && !Truthy(Call(g_Func_surface_exists, {FieldOf(host, kHostSurface)}, self));
}

bool ModalOpen() { return Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement)); }

// The button draws into the open message window (the statement before the question).
bool BelongsToOpenWindow(CInstance* self) {
    const ZVRValue host = FieldOf(self, kDrawToSurface);
    if (CInstance* statement = FirstInstance(kObjectWindowStatement)) return host == Me(statement);
    if (CInstance* question = FirstInstance(kObjectWindowQuestion)) return host == Me(question);
    return false;
}

// While a message window is open only a text button of that window shows
// its hover; a picture button shows none.
bool Hovered(CInstance* self, bool text) {
    if (!PointerOn(self)) return false;
    return !ModalOpen() || (text && BelongsToOpenWindow(self));
}

// A field holding a colour, or the fallback for "none".
ZVRValue ColourOr(CInstance* self, const char* name, const ZVRValue& fallback) {
    const ZVRValue colour = FieldOf(self, name);
    return colour == Num(kNone) ? fallback : colour;
}

// Hovered, the base tinted towards the page colour (the page-coloured button
// by its own opacity less two highlights); else the colour faded towards the
// page by the button's opacity.
ZVRValue FillColour(CInstance* self, bool hovered) {
    const ZVRValue colour = FieldOf(self, kColor), primary = Global("primary");
    const double highlight = Number(Global("alpha_highlight"));
    if (!hovered) return Call(g_Func_merge_colour, {primary, colour, FieldOf(self, kAlpha)});
    const ZVRValue base = ColourOr(self, "color_background", colour);
    const double amount = colour == primary ? NumberField(self, kAlpha) - 2 * highlight : 3 * highlight;
    return Call(g_Func_merge_colour, {base, primary, Num(amount)});
}

void FillRectangle(CInstance* self, const ZVRValue& colour, double alpha) {
    Call(g_Func_draw_set_colour, {colour}, self);
    Call(g_Func_draw_set_alpha, {Num(alpha)}, self);
    Call(g_Func_draw_rectangle, {Num(0), Num(0), FieldOf(self, kW), FieldOf(self, kH), ZVRValue::Bool(false)}, self);
}

void PaintPicture(CInstance* self) {
    Call(g_Func_draw_sprite_stretched_ext,
         {FieldOf(self, kSprite), Num(kCurrentFrame), Num(0), Num(0), FieldOf(self, kW), FieldOf(self, kH),
          FieldOf(self, kColor), Num(1)},
         self);
    if (!Hovered(self, false)) return;
    FillRectangle(self, ColourOr(self, "highlight_color", FieldOf(self, kColor)), Number(Global("alpha_highlight")));
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
}

void PaintText(CInstance* self) {
    FillRectangle(self, FillColour(self, Hovered(self, true)), 1);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {FieldOf(self, kColor)})}, self);
    Call(g_Func_draw_set_font, {FieldOf(self, kFont)}, self);
    Call(g_Func_draw_text,
         {Num(std::floor(NumberField(self, kW) / 2)), Num(std::floor(NumberField(self, kH) / 2)), FieldOf(self, kText)},
         self);
    Call(g_Func_draw_set_font, {Global("font_main")}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
}

// Everything a button's picture is made of: the surface, its size, the
// look's fields, the hover and the theme's colours that reach the picture.
// A picture button's also holds its sprite, the frame the instance shows and
// the sprite's pixel generation, which moves on whenever the sprite gets new
// pixels under the same index (a profile picture loaded or made again).
PaintInputs PictureInputs(CInstance* self, const ZVRValue& surface) {
    if (FlagField(self, kImage)) {
        const ZVRValue sprite = FieldOf(self, kSprite);
        const int index = int(Number(sprite, -1));
        const int frame = Sprite_FrameShown(index, float(Number(BuiltinVariable("image_index", self))));
        const double generation = double(Sprite_PixelGeneration(index));
        return PaintInputs(surface, FieldOf(self, kW), FieldOf(self, kH), sprite, Num(frame), Num(generation),
                           FieldOf(self, kColor), FieldOf(self, kColorBackground), FieldOf(self, kHighlightColor),
                           FieldOf(self, kOutline), ZVRValue::Bool(Hovered(self, false)), Global("primary"),
                           Global("alpha_highlight"));
    }
    return PaintInputs(surface, FieldOf(self, kW), FieldOf(self, kH), FieldOf(self, kText), FieldOf(self, kFont),
                       FieldOf(self, kColor), FieldOf(self, kColorBackground), FieldOf(self, kOutline),
                       FieldOf(self, kAlpha), ZVRValue::Bool(Hovered(self, true)), Global("primary"),
                       Global("primary_inverse"), Global("alpha_highlight"), Global("dark_mode"));
}

void Repaint(CInstance* self, const ZVRValue& surface) {
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {ColourOr(self, "color_background", Global("primary"))}, self);
    if (FlagField(self, kImage))
        PaintPicture(self);
    else
        PaintText(self);
    if (FieldOf(self, kOutline) != Num(kNone)) {
        Call(g_Func_draw_set_colour, {FieldOf(self, kOutline)}, self);
        Call(g_Func_draw_rectangle,
             {Num(1), Num(1), Num(NumberField(self, kW) - 2), Num(NumberField(self, kH) - 2), ZVRValue::Bool(true)},
             self);
    }
    Call(g_Func_surface_reset_target, {}, self);
}

// A new surface is a pixel larger each way for its first frame and is
// brought to the button's size the frame after; either way it is repainted.
ZVRValue KeepSurface(CInstance* self, bool* fresh) {
    ZVRValue surface = FieldOf(self, kSurface);
    const double w = NumberField(self, kW), h = NumberField(self, kH);
    if (!Truthy(Call(g_Func_surface_exists, {surface}, self))) {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}, self);
        Set(self, "surface", surface);
        Set(self, "update", ZVRValue::Bool(true));
        *fresh = true;
    } else if (Number(Call(g_Func_surface_get_width, {surface}, self)) != std::floor(w) ||
               Number(Call(g_Func_surface_get_height, {surface}, self)) != std::floor(h)) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
        Set(self, "update", ZVRValue::Bool(true));
        *fresh = true;
    }
    return surface;
}

}  // namespace

ZVRValue& ktl_Object_ob_button_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w", Global("default_button_width"));
    Set(self, "h", Num(2 * Number(Global("event_height_max"))));
    Set(self, "text", Text(""));
    Set(self, "pressed", ZVRValue::Bool(false));
    Set(self, "color", Num(1));
    Set(self, "color_background", Num(kNone));
    Set(self, "highlight_color", Num(kNone));
    Set(self, "outline", Num(kNone));
    Set(self, "alpha", Num(1));
    Set(self, "disabled", ZVRValue::Bool(false));
    Set(self, "image", ZVRValue::Bool(false));
    Set(self, "sprite", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "surface", Num(-1));
    Set(self, "draw_to_surface", Num(kNoHost));
    Set(self, "draw_to_surface_x", Num(0));
    Set(self, "draw_to_surface_y", Num(0));
    Set(self, "font", Global("font_button"));
    Set(self, "draw_end", ZVRValue::Bool(false));
    Set(self, "version", Text(""));
    Set(self, "painted_inputs", Array({}));
    return result;
}

ZVRValue& ktl_Object_ob_button_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, kSurface);
    if (Truthy(Call(g_Func_surface_exists, {surface}, self))) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// A click counts only when the pointer is on the button now and the press
// began on it (edges included).
ZVRValue& ktl_Object_ob_button_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDisabled) || !PointerOn(self)) return result;
    CInstance* gestures = Gestures();
    const double x = NumberField(self, kX), y = NumberField(self, kY);
    const ZVRValue startX = FieldOf(gestures, "start_pos_x"), startY = FieldOf(gestures, "start_pos_y");
    if (!(Num(x) <= startX && startX <= Num(x + NumberField(self, kW)) && Num(y) <= startY &&
          startY <= Num(y + NumberField(self, kH))))
        return result;
    Set(gestures, "time_down", Call(g_Func_get_timer, {}, self));
    Set(gestures, "event", Num(kStatePressed));
    Set(self, "pressed", ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_button_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDisabled) || HostWithoutSurface(self)) return result;
    bool fresh = false;
    const ZVRValue surface = KeepSurface(self, &fresh);
    if (FlagField(self, kUpdate)) {
        // The same inputs paint the same picture: the surface holds it already.
        const PaintInputs inputs = PictureInputs(self, surface);
        if (fresh || !inputs.SameAs(FieldOf(self, kPaintedInputs))) {
            Repaint(self, surface);
            Set(self, "painted_inputs", inputs.ToArray());
        }
    }

    CInstance* host = nullptr;
    const ZVRValue hostId = FieldOf(self, kDrawToSurface);
    if (Exists(hostId)) host = InstanceOf(hostId);
    if (host) Call(g_Func_surface_set_target, {FieldOf(host, kHostSurface)}, self);
    Set(self, "draw_to_surface_x", Num(host ? -NumberField(host, kHostX) : 0));
    Set(self, "draw_to_surface_y", Num(host ? -NumberField(host, kHostY) : 0));
    Call(g_Func_draw_set_alpha, {FieldOf(self, kAlpha)}, self);
    Call(g_Func_draw_surface,
         {surface, Num(NumberField(self, kX) + NumberField(self, kDrawToSurfaceX)),
          Num(NumberField(self, kY) + NumberField(self, kDrawToSurfaceY))},
         self);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}

// Drawn once more over everything the ordinary draw events drew.
ZVRValue& ktl_Object_ob_button_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, kDrawEnd)) Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
