// The sliders `ob_slider_big` and `ob_slider_normal`: a silver track along
// the middle of the box (x, y)-(x + w, y + h), a filled knob in `color` at
// `value`'s place, and `value` as a percentage left of the track. A press in
// the box starts a drag (not while a message window is open); while the
// left button is held the value follows the pointer's x, snapped down to
// steps of `increment` of the track; any release ends the drag. They keep no
// surface and draw straight to the current target every frame.
//
// Invariants: `change` is true exactly from a press in the box to the next
// release of the left button; a drag leaves `value` at `min_value` +
// k x `increment` x (`max_value` - `min_value`) for a whole k, within the range.
// The two objects differ only in the table below.
#include <algorithm>
#include <cmath>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"
#include "app/ui/Toggles.h"
#include "runtime/core/support/Error.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr double kTrackColour = 0xC0C0C0;  // silver
constexpr double kTextGap = 10;
constexpr const char* kWidestText = "100%";

struct SliderLook {
    double heightLines;  // box height in lines of the main font
    double trackWidth;
    double knobRadius;
    bool ownPressTest;  // tests the box itself rather than through `sc_mouse`
    bool buttonFont;    // the text in the button font, centred on the track
};

constexpr SliderLook kBig{2, 6, 10, false, true};
constexpr SliderLook kNormal{1, 3, 6, true, false};

// A slider of no width or with an empty range has no places: the division
// is the script error compiled code raises, never an endless value.
double Divide(double a, double b) {
    if (b == 0) {
        ZVError("divide by zero");
        return 0;
    }
    return a / b;
}

void Create(CInstance* self, const SliderLook& look) {
    const double line = Number(Global("event_height_max"_held));
    Set(self, "y"_held, Num(line));
    Set(self, "color"_held, Global("accent"_held));
    Set(self, "w"_held, Num(6 * line));
    Set(self, "h"_held, Num(look.heightLines * line));
    Set(self, "min_value"_held, Num(0.5));
    Set(self, "max_value"_held, Num(2.5));
    Set(self, "value"_held, Num(1));
    Set(self, "increment"_held, Num(0.05));
    Set(self, "change"_held, ZVRValue::Bool(false));
    Set(self, "show_percent_on_left"_held, ZVRValue::Bool(true));
}

void Press(CInstance* self, const SliderLook& look) {
    if (MessageWindowOpen()) return;
    const bool inside = look.ownPressTest ? PointerInRect(self, FieldOf(self, "x"_held), FieldOf(self, "y"_held),
                                                          FieldOf(self, "w"_held), FieldOf(self, "h"_held))
                                          : tovarin::ui::PointerOnWidget(self);
    if (inside) Set(self, "change"_held, ZVRValue::Bool(true));
}

// The pointer's place along the track, snapped down to a step.
void Drag(CInstance* self) {
    if (!FlagField(self, "change"_held)) return;
    const double mouseX = Number(BuiltinVariable("mouse_x"_held, self));
    const double increment = NumberField(self, "increment"_held);
    double f = std::clamp(Divide(mouseX - NumberField(self, "x"_held), NumberField(self, "w"_held)), 0.0, 1.0);
    f = std::floor(Divide(f, increment)) * increment;
    const double low = NumberField(self, "min_value"_held), high = NumberField(self, "max_value"_held);
    Set(self, "value"_held, Num(low + f * (high - low)));
}

void Release(CInstance* self) { Set(self, "change"_held, ZVRValue::Bool(false)); }

void Draw(CInstance* self, const SliderLook& look) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double value = NumberField(self, "value"_held);
    const double low = NumberField(self, "min_value"_held), high = NumberField(self, "max_value"_held);
    const double middle = y + h / 2;

    Call(g_Func_draw_set_colour, {Num(kTrackColour)}, self);
    Call(g_Func_draw_line_width, {Num(x), Num(middle), Num(x + w), Num(middle), Num(look.trackWidth)}, self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color"_held)}, self);
    const double place = Divide(w * (value - low), high - low);
    Call(g_Func_draw_circle, {Num(x + place), Num(middle), Num(look.knobRadius), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    if (!FlagField(self, "show_percent_on_left"_held)) return;

    if (look.buttonFont) {
        SetDrawFont(Global("font_button"_held), self);
        Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    }
    const double left = x - Number(Call(g_Func_string_width, {Text(kWidestText)}, self)) - kTextGap;
    const ZVRValue percent = Call(g_Func_round, {Num(value * 100)}, self);
    const std::string text = TextOf(Call(g_Func_string, {percent}, self)) + "%";
    Call(g_Func_draw_text, {Num(left), Num(look.buttonFont ? middle : y), Text(text)}, self);
    if (look.buttonFont) {
        Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
        SetDrawFont(Global("font_main"_held), self);
    }
}

}  // namespace

ZVRValue& ktl_Object_ob_slider_big_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Create(self, kBig);
    return result;
}
ZVRValue& ktl_Object_ob_slider_big_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Press(self, kBig);
    return result;
}
ZVRValue& ktl_Object_ob_slider_big_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Drag(self);
    return result;
}
ZVRValue& ktl_Object_ob_slider_big_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Release(self);
    return result;
}
ZVRValue& ktl_Object_ob_slider_big_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Draw(self, kBig);
    return result;
}

ZVRValue& ktl_Object_ob_slider_normal_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Create(self, kNormal);
    return result;
}
ZVRValue& ktl_Object_ob_slider_normal_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Press(self, kNormal);
    return result;
}
ZVRValue& ktl_Object_ob_slider_normal_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Drag(self);
    return result;
}
ZVRValue& ktl_Object_ob_slider_normal_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Release(self);
    return result;
}
ZVRValue& ktl_Object_ob_slider_normal_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Draw(self, kNormal);
    return result;
}
