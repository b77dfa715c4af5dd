/*
 * Keeps a window's size, place, colour, texts and drag state in the instance's own fields and
 * paints it by way of an offscreen surface. SetFrameDefaults must run before MakeWindowSurface,
 * which reads the size it sets. In a redraw, BeginWindowRedraw leaves the surface as the draw
 * target, EndWindowRedraw finishes the picture and releases the target, and DimAndPresent copies
 * the result into the room. Drawing on the surface counts from the window's own corner, while the
 * pointer tests and the drag work in room coordinates.
 */
#include "app/pickers/MessageWindow.h"

#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Gestures.h"

using namespace tovarin::rt;

namespace tovarin::pickers {

namespace {

// The starting size, in lines of text and title bars.
constexpr double kWidthLines = 20;
constexpr double kHeightLines = 5;
constexpr double kHeightExtra = 15;
// Text stands this far in from the window's left edge and below the title bar.
constexpr double kTextInset = 5;
// The dimming's opacity, and the width of the close box's cross.
constexpr double kDimAlpha = 0.5;
constexpr double kCrossWidth = 2;
// The font's own line spacing for wrapped text.
constexpr double kDefaultSeparation = -1;

double G(const char* name) { return Number(Global(name)); }
// The title bar's height, which is also the side of the square close box at its right end.
double Mid() { return G("height_mid"); }
double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

// lo <= v <= hi with the runtime's tolerant comparisons.
bool Between(double lo, double v, double hi) { return ZVNumbersLessEqual(lo, v) && ZVNumbersLessEqual(v, hi); }

// A value drawn as text: texts as they are, anything else as `string` writes it.
ZVRValue AsText(const ZVRValue& value) { return KIND_OF(&value) == KIND_STRING ? value : Call(g_Func_string, {value}); }

// The last argument of draw_rectangle asks for an outline, so false fills.
void Fill(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)}, self);
}

}  // namespace

// With `event_height_max` 20, `height_mid` 32 and a room 1000 wide, w is 400, h is 100 + 64 + 15 =
// 179 and x is 300. An odd difference gives a half pixel, which DimAndPresent floors.
void SetFrameDefaults(CInstance* self) {
    const double line = G("event_height_max");
    const double w = line * kWidthLines, h = line * kHeightLines + Mid() * 2 + kHeightExtra;
    Set(self, "w"_held, Num(w));
    Set(self, "h"_held, Num(h));
    Set(self, "x"_held, Num((Number(BuiltinVariable("room_width"_held, self)) - w) / 2));
    Set(self, "y"_held, Num((Number(BuiltinVariable("room_height"_held, self)) - h) / 2));
    Set(self, "color"_held, Global("accent"_held));
    Set(self, "title"_held, Text("Tovarin"));
    Set(self, "text"_held, Text(""));
}

// The button is created at 0, 0 and gets no place here, only its caption, a title bar's height and
// the window it draws into.
ZVRValue MakeWindowButton(CInstance* self, const char* caption) {
    const ZVRValue button =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectButton)}, self);
    SetInstanceVariable(button, "text"_held, Text(caption));
    SetInstanceVariable(button, "h"_held, Global("height_mid"_held));
    SetInstanceVariable(button, "draw_to_surface"_held, Me(self));
    return button;
}

// One pixel larger each way than the window, so the next BeginWindowRedraw finds a size mismatch
// and resizes it: 401 becomes 400.
ZVRValue MakeWindowSurface(CInstance* self) {
    return Call(g_Func_surface_create, {Num(NumberField(self, "w"_held) + 1), Num(NumberField(self, "h"_held) + 1)},
                self);
}

// After true the surface is still the draw target, so EndWindowRedraw has to follow; after false
// there is no target of this window to reset.
bool BeginWindowRedraw(CInstance* self, double bodyY) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    if (!SurfaceExists(surface)) {
        surface = MakeWindowSurface(self);
        // Stored at once, since EndWindowRedraw's partner DimAndPresent finds the surface only
        // through this field.
        Set(self, "surface"_held, surface);
    } else if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
        // The test above floors both sizes because a surface has whole pixels; a width of 400.5
        // would otherwise differ in every frame.
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
    }
    if (!Truthy(Call(g_Func_surface_set_target, {surface}, self))) return false;
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    // Alpha and alignment are global draw state, so they are set here rather than taken over from
    // whatever drew before.
    Call(g_Func_draw_set_alpha, {Num(1)}, self);

    const double mid = Mid();
    const ZVRValue colour = FieldOf(self, "color"_held);
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    Fill(self, 0, 0, w, h);
    Call(g_Func_draw_set_colour, {colour}, self);
    Call(g_Func_draw_rectangle, {Num(1), Num(1), Num(w - 2), Num(h - 2), ZVRValue::Bool(true)}, self);
    // Drawn after the outline, so the bar covers the frame's top edge.
    Fill(self, 0, 0, w, mid);

    // The title's colour is worked out from the bar's colour, so it follows a change of `color`.
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {colour})}, self);
    SetDrawFont(Global("font_button"_held), self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    Call(g_Func_draw_text, {Num(kTextInset), Num(std::floor(mid / 2)), AsText(FieldOf(self, "title"_held))}, self);

    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    // Wraps at the width less the inset on both sides: 390 for a window 400 wide.
    Call(g_Func_draw_text_ext,
         {Num(kTextInset), Num(bodyY), AsText(FieldOf(self, "text"_held)), Num(kDefaultSeparation),
          Num(w - 2 * kTextInset)},
         self);
    return true;
}

// Runs last on the surface, so the highlight and cross lie over the title bar and over a title
// long enough to reach them.
void EndWindowRedraw(CInstance* self) {
    const double w = NumberField(self, "w"_held), mid = Mid();
    if (PointerOnCloseBox(self)) {
        Call(g_Func_draw_set_colour, {Num(kCloseBoxHighlight)}, self);
        Fill(self, w - mid, 0, w, mid);
    }
    // The cross keeps a quarter of the box clear on each side. With w 400 and mid 32, q is 8 and
    // the strokes span 376 to 392 across and 8 to 24 down.
    const double q = mid / 4;
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {FieldOf(self, "color"_held)})}, self);
    Call(g_Func_draw_line_width, {Num(w - mid + q), Num(q), Num(w - q), Num(mid - q), Num(kCrossWidth)}, self);
    Call(g_Func_draw_line_width, {Num(w - q), Num(q), Num(w - mid + q), Num(mid - q), Num(kCrossWidth)}, self);
    Call(g_Func_surface_reset_target, {}, self);
}

// The dimming goes down before the surface; the other way round it would dim the window too.
void DimAndPresent(CInstance* self) {
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    Call(g_Func_draw_set_alpha, {Num(kDimAlpha)}, self);
    Fill(self, 0, 0, Number(BuiltinVariable("room_width"_held, self)),
         Number(BuiltinVariable("room_height"_held, self)));
    // Back to opaque, or the window itself would be drawn half transparent.
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    // A lost surface skips only the window for this frame; the room is dimmed already.
    if (!SurfaceExists(surface)) return;
    Call(g_Func_draw_surface,
         {surface, Num(std::floor(NumberField(self, "x"_held))), Num(std::floor(NumberField(self, "y"_held)))}, self);
}

bool PointerOnCloseBox(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held),
                 mid = Mid();
    return Between(x + w - mid, MouseX(self), x + w) && Between(y, MouseY(self), y + mid);
}

// Tests where the press began, not where the pointer is now, since it may have left the strip by
// the time a drag is recognised.
bool StartTitleDrag(CInstance* self) {
    CInstance* gestures = tovarin::ui::Gestures();
    const double sx = NumberField(gestures, "start_pos_x"_held), sy = NumberField(gestures, "start_pos_y"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held),
                 mid = Mid();
    if (!(Between(x, sx, x + w - mid) && Between(y, sy, y + mid))) return false;
    Set(self, "dragging"_held, ZVRValue::Bool(true));
    // The grip point inside the window: pressing at 350 on a window at x 300 stores 50, so a
    // pointer at 420 later puts the window at 370 without a jump.
    Set(self, "x_offset"_held, Num(sx - x));
    Set(self, "y_offset"_held, Num(sy - y));
    return true;
}

bool MoveDraggedWindow(CInstance* self) {
    if (!FlagField(self, "dragging"_held)) return false;
    const double w = NumberField(self, "w"_held);
    const double roomW = Number(BuiltinVariable("room_width"_held, self));
    const double roomH = Number(BuiltinVariable("room_height"_held, self));
    // Clamped as `clamp` does: the high end wins when the range is empty.
    auto clampTo = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    // For w 400 in a room 1000 wide, x stays within -340 and 940, which leaves 60 pixels in view
    // at either side.
    Set(self, "x"_held,
        Num(clampTo(MouseX(self) - NumberField(self, "x_offset"_held), kDragKeepOnScreen - w,
                    roomW - kDragKeepOnScreen)));
    // The limits apply to the window's top, so the title bar stays within reach while the body may
    // hang below the room.
    Set(self, "y"_held,
        Num(clampTo(MouseY(self) - NumberField(self, "y_offset"_held), G("event_height_max"), roomH - Mid())));
    return true;
}

// The offsets stay behind; the next StartTitleDrag overwrites both before they are read again.
void EndDrag(CInstance* self) { Set(self, "dragging"_held, ZVRValue::Bool(false)); }

// The field keeps the old id, so the existence test is what stops a repeated call from freeing the
// surface twice.
void FreeWindowSurface(CInstance* self) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
}

void DestroyIfExists(CInstance* self, const ZVRValue& instance) {
    if (Number(instance, kNoInstance) == kNoInstance) return;
    if (InstanceExists(instance, self)) Call(g_Func_instance_destroy, {instance}, self);
}

}  // namespace tovarin::pickers
