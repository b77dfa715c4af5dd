// The text list `ob_text_list`: single-line texts in rows of `item_height`,
// one of them (`selected`) on an accent bar. A left press on another row
// selects it and tells the owner through `change`. The rows are painted
// into the list's own surface only when `update` is set; the surface and a
// one-pixel frame of `w` by `h` are shown in the room every frame. Rows
// that do not fit in the surface are cut off, yet still take presses.
//
// Invariants: `selected` changes only by a press on a row below the count
// of `items` (a non-array is a list of none); `change` goes true with it
// and only the owner clears it. The surface keeps the size of the Draw that
// made it until it is lost.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr double kTextInset = 5;

bool Exists(const ZVRValue& what) { return InstanceExists(what); }

int RowCount(CInstance* self) {
    return int(Number(RunScript(ktl_Script_sc_array_length, self, {FieldOf(self, "items"_held)})));
}

void Repaint(CInstance* self, const ZVRValue& surface) {
    const double w = NumberField(self, "w"_held), rowHeight = NumberField(self, "item_height"_held);
    const double top = NumberField(self, "selected"_held) * rowHeight;
    const ZVRValue items = FieldOf(self, "items"_held), ink = Global("primary_inverse"_held);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    SetDrawFont(FieldOf(self, "font"_held), self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color_accent"_held)}, self);
    Call(g_Func_draw_rectangle, {Num(0), Num(top), Num(w), Num(top + rowHeight), ZVRValue::Bool(false)}, self);

    Call(g_Func_draw_set_colour, {ink}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    const int count = RowCount(self);
    const ZVRValue selected = FieldOf(self, "selected"_held);
    double t = 0;
    for (int i = 0; i < count; ++i, t += rowHeight) {
        const bool chosen = selected == Num(i);
        // The selected row's text reads on the accent bar.
        if (chosen)
            Call(g_Func_draw_set_colour,
                 {RunScript(ktl_Script_sc_text_color, self, {FieldOf(self, "color_accent"_held)})}, self);
        Call(g_Func_draw_text, {Num(kTextInset), Num(std::floor(t + rowHeight / 2)), Element(items, i)}, self);
        if (chosen) Call(g_Func_draw_set_colour, {ink}, self);
    }

    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
}

}  // namespace

ZVRValue& ktl_Object_ob_text_list_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "w"_held, Num(300));
    Set(self, "h"_held, Num(500));
    Set(self, "items"_held, Array({}));
    Set(self, "item_height"_held, Global("event_height_max"_held));
    Set(self, "selected"_held, Num(0));
    Set(self, "change"_held, ZVRValue::Bool(false));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "font"_held, Global("font_main"_held));
    return result;
}

// Any left press in the room: a press on a row other than the selected one
// selects it. The rows' height, not `h`, bounds the area, edges included.
// With no row height there are no rows to hit.
ZVRValue& ktl_Object_ob_text_list_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Exists(Num(kObjectWindowQuestion)) || Exists(Num(kObjectWindowStatement))) return result;
    const int count = RowCount(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double rowHeight = NumberField(self, "item_height"_held);
    if (!(rowHeight > 0)) return result;
    const ZVRValue mx = BuiltinVariable("mouse_x"_held, self), my = BuiltinVariable("mouse_y"_held, self);
    if (!(Num(x) <= mx && mx <= Num(x + NumberField(self, "w"_held)) && Num(y) <= my &&
          my <= Num(y + count * rowHeight)))
        return result;
    const double row = std::floor((Number(my) - y) / rowHeight);
    if (FieldOf(self, "selected"_held) != Num(row) && row < count) {
        Set(self, "selected"_held, Num(row));
        Set(self, "change"_held, ZVRValue::Bool(true));
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    return result;
}

ZVRValue& ktl_Object_ob_text_list_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {FieldOf(self, "w"_held), FieldOf(self, "h"_held)}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    if (Truthy(FieldOf(self, "update"_held))) Repaint(self, surface);

    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    Call(g_Func_draw_rectangle,
         {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y + NumberField(self, "h"_held)),
          ZVRValue::Bool(true)},
         self);
    return result;
}

ZVRValue& ktl_Object_ob_text_list_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}
