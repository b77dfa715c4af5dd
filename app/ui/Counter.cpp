// The counter `ob_counter`: a box showing `number` with a square step area
// at its right end; a press on the area's upper half adds `increment`, on
// its lower half subtracts it (the middle line adds), and holding the
// button there repeats the step (HoldRepeat.h). Every step clamps the
// number to `number_min`, then `number_max`, and sets `change` and `update`.
// The face (step area, divider, arrows, text) is painted into the counter's
// own surface only on `update` or a lost surface; every frame the surface is
// copied to the current target or into its host's surface, with an underline
// and a hover tint.
//
// Invariants: the number is never outside the bounds after a step (the upper
// bound wins when they cross); a press while a message window is open
// changes nothing, not even the hold.
#include <algorithm>
#include <string>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"
#include "app/ui/HoldRepeat.h"
#include "app/ui/Toggles.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr double kNoBound = -1;
constexpr double kUnsetPercent = -1;
constexpr double kUnderlineWidth = 2;
constexpr double kArrowDivisor = 5;  // an arrow's half-size is a fifth of a line
constexpr const char* kNotSet = "Not set";
constexpr const char* kPercent = "%";
constexpr const char* kNoGrade = "No grade";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

bool InStepArea(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    return PointerInRect(self, Num(x + w - h), Num(y), Num(h), Num(h));
}

bool PointerSeen(CInstance* self) {
    return tovarin::ui::PointerOnWidget(self) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

// One step: up on the upper half and the middle line, down below it.
void Step(CInstance* self) {
    const double middle = NumberField(self, "y"_held) + NumberField(self, "h"_held) / 2;
    const double mouseY = Number(BuiltinVariable("mouse_y"_held, self));
    const double increment = NumberField(self, "increment"_held);
    double number = NumberField(self, "number"_held);
    number = ZVNumbersGreater(mouseY, middle) ? number - increment : number + increment;
    number = std::max(number, NumberField(self, "number_min"_held));
    number = std::min(number, NumberField(self, "number_max"_held));
    Set(self, "number"_held, Num(number));
    Set(self, "update"_held, Bool(true));
}

void Stepped(CInstance* self) {
    Set(self, "change"_held, Bool(true));
    Step(self);
}

std::string FaceText(CInstance* self) {
    const ZVRValue number = FieldOf(self, "number"_held);
    const std::string shown = TextOf(Call(g_Func_string, {number}, self));
    if (FlagField(self, "percent"_held)) return number == Num(kUnsetPercent) ? kNotSet : shown + kPercent;
    if (FlagField(self, "zero_is_not_graded"_held) && number == Num(0)) return kNoGrade;
    return shown;
}

void PaintFace(CInstance* self, const ZVRValue& surface) {
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double line = Number(Global("event_height_max"_held));
    const ZVRValue primary = Global("primary"_held), ink = Global("primary_inverse"_held);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"_held), Num(1)}, self);
    const double amount = 2 * Number(Global("alpha_highlight"_held));
    Call(g_Func_draw_set_colour, {Call(g_Func_merge_colour, {primary, Global("accent"_held), Num(amount)}, self)},
         self);
    Call(g_Func_draw_rectangle, {Num(w - line), Num(0), Num(w), Num(h), Bool(false)}, self);
    Call(g_Func_draw_set_colour, {primary}, self);
    Call(g_Func_draw_line, {Num(w - line), Num(h / 2), Num(w), Num(h / 2)}, self);
    Call(g_Func_draw_set_colour, {ink}, self);
    const double s = line / kArrowDivisor, cx = w - h / 2, up = h / 4, down = 3 * h / 4;
    Call(g_Func_draw_triangle, {Num(cx - s), Num(up + s), Num(cx + s), Num(up + s), Num(cx), Num(up - s), Bool(false)},
         self);
    Call(g_Func_draw_triangle,
         {Num(cx - s), Num(down - s), Num(cx + s), Num(down - s), Num(cx), Num(down + s), Bool(false)}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    // Our rule: the text is always in the main font, whatever drew before.
    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_text, {Num(0), Num(0), Text(FaceText(self))}, self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, Bool(false));
}

}  // namespace

ZVRValue& ktl_Object_ob_counter_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = Number(Global("event_height_max"_held));
    Set(self, "w"_held, Num(4 * line));
    Set(self, "h"_held, Num(line));
    Set(self, "number"_held, Num(0));
    Set(self, "number_min"_held, Num(kNoBound));
    Set(self, "number_max"_held, Num(kNoBound));
    Set(self, "color"_held, Global("primary"_held));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "update"_held, Bool(false));
    Set(self, "change"_held, Bool(false));
    HoldCreate(self);
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "increment"_held, Num(1));
    Set(self, "percent"_held, Bool(false));
    Set(self, "zero_is_not_graded"_held, Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_counter_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// A press on the step area arms the hold even when the counter cannot be
// seen there (outside its host); only a press it can be seen under steps.
ZVRValue& ktl_Object_ob_counter_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    HoldDisarm(self);
    if (!InStepArea(self)) return result;
    HoldArm(self);
    if (!PointerSeen(self)) return result;
    HoldArm(self);
    Set(self, "hold_delay"_held, FieldOf(self, "hold_delay_initial"_held));
    Stepped(self);
    return result;
}

// Leaving the step area only pauses the repeats.
ZVRValue& ktl_Object_ob_counter_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!HoldDue(self) || !InStepArea(self)) return result;
    HoldRepeated(self);
    Stepped(self);
    return result;
}

ZVRValue& ktl_Object_ob_counter_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {FieldOf(self, "w"_held), FieldOf(self, "h"_held)}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, Bool(true));
    }
    if (FlagField(self, "update"_held)) PaintFace(self, surface);

    // A host without its surface yet (a chip before its first picture, or
    // while it makes a new one) has nothing to draw into this frame.
    if (HostWithoutSurface(self)) return result;
    CInstance* host = TargetHost(self);
    const double x = NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held);
    const double y = NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color_accent"_held)}, self);
    Call(g_Func_draw_line_width, {Num(x), Num(y + h), Num(x + w), Num(y + h), Num(kUnderlineWidth)}, self);
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
    if (PointerSeen(self)) {
        Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)}, self);
        Call(g_Func_draw_set_colour, {FieldOf(self, "color_accent"_held)}, self);
        Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + h), Bool(false)}, self);
        Call(g_Func_draw_set_alpha, {Num(1)}, self);
    }
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
