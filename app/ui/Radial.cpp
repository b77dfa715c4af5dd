// The radio group `ob_radial`: circles of diameter `h` in a row, `w_gap`
// apart, each an entry [selected, label, colour] of `option`, of which a
// click selects exactly one. It keeps no surface: circles, dots, labels and
// the highlight of the option under the pointer are drawn every frame, so
// whatever the owner writes into `option` shows in the next frame.
//
// Invariants: after a click on an option every entry 0 holds a boolean and
// exactly the clicked one is true, and `change` is true (the owner puts it
// back). An option is hit anywhere in its square, corners included. Open
// message windows do not matter to the group; a read-only group takes no
// click and shows no highlight.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Toggles.h"
#include "runtime/core/values/RValue.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr double kNoChange = -1;
constexpr double kDotInset = 2;
// The entry of an option: selected, label, colour.
constexpr int kSelected = 0, kLabel = 1, kColour = 2;

double SquareLeft(CInstance* self, int i) {
    return NumberField(self, "x"_held) + i * (NumberField(self, "h"_held) + NumberField(self, "w_gap"_held));
}

bool PointerInSquare(CInstance* self, int i) {
    const ZVRValue h = FieldOf(self, "h"_held);
    return PointerInRect(self, Num(SquareLeft(self, i)), FieldOf(self, "y"_held), h, h);
}

bool ReadOnly(CInstance* self) {
    const ZVRValue readonly = FieldOf(self, "readonly"_held);
    return BOOL_RValue(&readonly);
}

}  // namespace

ZVRValue& ktl_Object_ob_radial_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "option"_held, Array({Array({ZVRValue::Bool(false), Text(""), Num(0)})}));
    Set(self, "h"_held, Global("event_height_max"_held));
    Set(self, "w_gap"_held, Num(10));
    Set(self, "alpha"_held, Num(1));
    Set(self, "change"_held, Num(kNoChange));
    Set(self, "readonly"_held, ZVRValue::Bool(false));
    Set(self, "color"_held, Num(0));
    return result;
}

// The first option whose square holds the pointer becomes the one selected.
ZVRValue& ktl_Object_ob_radial_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ReadOnly(self)) return result;
    ZVRValue options = FieldOf(self, "option"_held);
    const int count = Length(options);
    for (int i = 0; i < count; ++i) {
        if (!PointerInSquare(self, i)) continue;
        for (int j = 0; j < count; ++j) {
            ZVRValue entry = Element(options, j);
            SetElement(entry, kSelected, ZVRValue::Bool(i == j));
            SetElement(options, j, entry);  // kept whole where a write copies a shared array
        }
        Set(self, "option"_held, options);
        Set(self, "change"_held, ZVRValue::Bool(true));
        break;
    }
    return result;
}

ZVRValue& ktl_Object_ob_radial_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue alpha = FieldOf(self, "alpha"_held);
    const double h = NumberField(self, "h"_held), gap = NumberField(self, "w_gap"_held);
    const double y = NumberField(self, "y"_held), r = h / 2;
    const bool hoverable = !ReadOnly(self);
    Call(g_Func_draw_set_alpha, {alpha}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    const ZVRValue options = FieldOf(self, "option"_held);
    for (int i = 0; i < Length(options); ++i) {
        const ZVRValue entry = Element(options, i);
        const double cx = SquareLeft(self, i) + r, cy = y + r;
        Call(g_Func_draw_set_colour, {Element(entry, kColour)}, self);
        if (hoverable && PointerInSquare(self, i)) {
            Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)}, self);
            Call(g_Func_draw_circle, {Num(cx), Num(cy), Num(r), ZVRValue::Bool(false)}, self);
            Call(g_Func_draw_set_alpha, {alpha}, self);
        }
        Call(g_Func_draw_circle, {Num(cx), Num(cy), Num(r), ZVRValue::Bool(true)}, self);
        // Selected means equal to 1 here (true is 1): a 2 draws no dot.
        if (Element(entry, kSelected) == Num(1))
            Call(g_Func_draw_circle, {Num(cx), Num(cy), Num(r - kDotInset), ZVRValue::Bool(false)}, self);
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
        Call(g_Func_draw_text,
             {Num(NumberField(self, "x"_held) + (i + 0.5) * h + i * gap), Num(y + h), Element(entry, kLabel)}, self);
    }
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    return result;
}
