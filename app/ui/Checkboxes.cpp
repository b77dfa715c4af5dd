// The check-box row `ob_checkboxes`: boxes of side `h` in a row, `w_gap`
// apart, each an entry [ticked, label, colour] of `boxes`, toggled one at a
// time by a click. Outlines and ticks are painted into the row's surface
// when `update` is set; the labels under the boxes and the highlight of the
// box under the pointer are drawn every frame, so a new label shows at once
// while a new tick waits for `update`.
//
// Invariants: `change` is -1 or the index of the box the last click
// toggled (the owner puts it back to -1); a click stores a boolean in entry
// 0 of that box. A read-only row, or one whose host hides the pointer,
// takes no click and shows no highlight: the click makes the same tests as
// the highlight. A `boxes` that is no array is a row of no boxes.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Toggles.h"
#include "runtime/core/values/RValue.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr double kThemeFill = -1;
constexpr double kNoChange = -1;
// The entry of a box: ticked, label, colour.
constexpr int kTicked = 0, kLabel = 1, kColour = 2;

bool Truth(const ZVRValue& value) { return BOOL_RValue(&value); }

// The left edge of box i, as an offset from the row's own left edge.
double BoxOffset(CInstance* self, int i) { return i * (NumberField(self, "h"_held) + NumberField(self, "w_gap"_held)); }

bool PointerInBox(CInstance* self, int i) {
    const ZVRValue h = FieldOf(self, "h"_held);
    return PointerInRect(self, Num(NumberField(self, "x"_held) + BoxOffset(self, i)), FieldOf(self, "y"_held), h, h);
}

// What both the click and the highlight require.
bool Responsive(CInstance* self) {
    const ZVRValue readonly = FieldOf(self, "readonly"_held);
    return !BOOL_RValue(&readonly) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

void Repaint(CInstance* self, const ZVRValue& surface) {
    const double h = NumberField(self, "h"_held);
    const ZVRValue fill = FieldOf(self, "color_background"_held);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {fill == Num(kThemeFill) ? Global("primary"_held) : fill}, self);
    const ZVRValue boxes = FieldOf(self, "boxes"_held);
    for (int i = 0; i < Length(boxes); ++i) {
        const ZVRValue box = Element(boxes, i);
        const double o = BoxOffset(self, i);
        Call(g_Func_draw_set_colour, {Element(box, kColour)}, self);
        Call(g_Func_draw_rectangle, {Num(o + 1), Num(1), Num(o + h - 1), Num(h - 1), ZVRValue::Bool(true)}, self);
        if (Truth(Element(box, kTicked))) DrawTick(self, o, h);
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
}

}  // namespace

ZVRValue& ktl_Object_ob_checkboxes_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "readonly"_held, ZVRValue::Bool(false));
    Set(self, "boxes"_held, Array({Array({ZVRValue::Bool(false), Text(""), Num(0)})}));
    Set(self, "w"_held, Num(300));
    Set(self, "h"_held, Global("event_height_max"_held));
    Set(self, "w_gap"_held, Num(5));
    Set(self, "alpha"_held, Num(1));
    Set(self, "change"_held, Num(kNoChange));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "color_background"_held, Num(kThemeFill));
    return result;
}

ZVRValue& ktl_Object_ob_checkboxes_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// The first box under the pointer (edges included) toggles; a gap or a
// point outside the row toggles nothing.
ZVRValue& ktl_Object_ob_checkboxes_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!Responsive(self)) return result;
    ZVRValue boxes = FieldOf(self, "boxes"_held);
    for (int i = 0; i < Length(boxes); ++i) {
        if (!PointerInBox(self, i)) continue;
        ZVRValue box = Element(boxes, i);
        SetElement(box, kTicked, ZVRValue::Bool(!Truth(Element(box, kTicked))));
        // Written back whole, so the row's own `boxes` holds the change
        // even where a write copies a shared array first.
        SetElement(boxes, i, box);
        Set(self, "boxes"_held, boxes);
        Set(self, "change"_held, Num(i));
        Set(self, "update"_held, ZVRValue::Bool(true));
        break;
    }
    return result;
}

ZVRValue& ktl_Object_ob_checkboxes_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create,
                       {Num(NumberField(self, "w"_held) + 1), Num(NumberField(self, "h"_held) + 1)}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    if (Truthy(FieldOf(self, "update"_held))) Repaint(self, surface);

    CInstance* host = TargetHost(self);
    const ZVRValue alpha = FieldOf(self, "alpha"_held);
    const double left = NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held);
    const double top = NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held);
    const double h = NumberField(self, "h"_held), gap = NumberField(self, "w_gap"_held);
    Call(g_Func_draw_set_alpha, {alpha}, self);
    Call(g_Func_draw_surface, {surface, Num(left), Num(top)}, self);

    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    const ZVRValue boxes = FieldOf(self, "boxes"_held);
    const bool responsive = Responsive(self);
    for (int i = 0; i < Length(boxes); ++i) {
        const ZVRValue box = Element(boxes, i);
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
        Call(g_Func_draw_text, {Num(left + (i + 0.5) * h + i * gap), Num(top + h), Element(box, kLabel)}, self);
        Call(g_Func_draw_set_colour, {Element(box, kColour)}, self);
        if (!responsive || !PointerInBox(self, i)) continue;
        const double o = left + BoxOffset(self, i);
        Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)}, self);
        Call(g_Func_draw_rectangle, {Num(o + 1), Num(top + 1), Num(o + h - 1), Num(top + h - 1), ZVRValue::Bool(false)},
             self);
        Call(g_Func_draw_set_alpha, {alpha}, self);
    }
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
