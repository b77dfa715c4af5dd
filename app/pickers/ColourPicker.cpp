// The colour picker `ob_color_picker`: a hue bar and, when the owner sets
// `secondary_value`, a value bar beneath it, each a gradient with round
// caps and a knob. It keeps the colour as `hue`, `saturation` and `value`
// on the 0-255 scale and raises `change` from a press inside it to the next
// release; its owner polls that and builds the colour. It paints into a
// surface of its own, only in frames where `update` or `hover` asks for it,
// and composites that into the room or into its owner's surface.
//
// Invariants: `primary_change` and `secondary_change` are never both true,
// and either implies `change`; the surface is brought to floor(w) x floor(h)
// by the Draw event; owners keep `w` above `d` and `value_min` below 255.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/WidgetSupport.h"
#include "app/ui/Gestures.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr double kNoHost = -4;
constexpr double kOneBar = -1;  // `secondary_value`: the hue bar alone
constexpr double kScale = 255;
constexpr double kDefaultValueMin = 75;
constexpr double kDefaultWidth = 300;
// The knob is this much wider than a bar.
constexpr double kKnobExtra = 4;
// Bars stand this far inside the surface's top and bottom.
constexpr double kBarInset = 2, kValueBarInset = 3;
constexpr int kSegments = 10;

bool Flag(CInstance* self, const char* name) { return FlagField(self, name); }
void SetFlag(CInstance* self, const char* name, bool on) { Set(self, name, ZVRValue::Bool(on)); }

bool Script(ScriptFn script, CInstance* self) { return Truthy(RunScript(script, self)); }

ZVRValue Hsv(CInstance* self, double hue, double saturation, double value) {
    return Call(g_Func_make_color_hsv, {Num(hue), Num(saturation), Num(value)}, self);
}

// The picker's measures as one Draw sees them (surface coordinates).
struct Bars {
    explicit Bars(CInstance* self)
        : w(NumberField(self, "w"_held)),
          h(NumberField(self, "h"_held)),
          bar(NumberField(self, "h_bar"_held)),
          knob(NumberField(self, "d"_held)),
          hue(NumberField(self, "hue"_held)),
          saturation(NumberField(self, "saturation"_held)),
          value(NumberField(self, "value"_held)),
          valueMin(NumberField(self, "value_min"_held)) {}

    double Left() const { return knob / 2 + 1; }
    double Right() const { return w - knob / 2 - 1; }
    double Segment() const { return (Right() - Left()) / kSegments; }
    double HueKnobX() const { return std::floor(hue / kScale * (w - knob) + knob / 2); }
    double ValueKnobX() const { return std::floor((value - valueMin) / (kScale - valueMin) * (w - knob) + knob / 2); }
    double ValueBarTop() const { return h - bar - kValueBarInset; }

    double w, h, bar, knob, hue, saturation, value, valueMin;
};

void DrawCaps(CInstance* self, const Bars& b, double y, const ZVRValue& left, const ZVRValue& right) {
    const double radius = std::ceil(b.bar / 2);
    Call(g_Func_draw_circle_colour, {Num(std::floor(b.Left())), Num(y), Num(radius), left, left, ZVRValue::Bool(false)},
         self);
    Call(g_Func_draw_circle_colour,
         {Num(std::floor(b.Right())), Num(y), Num(radius), right, right, ZVRValue::Bool(false)}, self);
}

// Segment i runs from colour `from(i)` at its left edge to `from(i + 1)` at its right.
template <typename Shade>
void DrawSegments(CInstance* self, const Bars& b, double top, double bottom, Shade from) {
    for (int i = 0; i < kSegments; ++i) {
        const ZVRValue left = from(i), right = from(i + 1);
        Call(g_Func_draw_rectangle_colour,
             {Num(b.Left() + i * b.Segment()), Num(top), Num(b.Left() + (i + 1) * b.Segment()), Num(bottom), left,
              right, right, left, ZVRValue::Bool(false)},
             self);
    }
}

void DrawKnob(CInstance* self, const Bars& b, double x, double y, bool emphasised) {
    SetColour(self, Global("primary"_held));
    Circle(self, x, y, b.knob / 2 + (emphasised ? 2 : 1), false);
    SetColour(self, Hsv(self, b.hue, b.saturation, b.value));
    Circle(self, x, y, b.knob / 2, false);
}

void Paint(CInstance* self) {
    const Bars b(self);
    const bool pointer = Script(ktl_Script_sc_mouse, self);
    const bool upper = ZVNumbersLessEqual(MouseY(self), NumberField(self, "y"_held) + b.h / 2);
    const bool twoBars = FieldOf(self, "secondary_value"_held) != Num(kOneBar);
    const bool hueDrag = Flag(self, "primary_change"), valueDrag = Flag(self, "secondary_change");

    const double hueY = b.bar / 2 + kBarInset;
    DrawCaps(self, b, std::floor(kBarInset + b.bar / 2), Hsv(self, 0, b.saturation, b.value),
             Hsv(self, kScale, b.saturation, b.value));
    DrawSegments(self, b, kBarInset, b.bar + kBarInset,
                 [&](int i) { return Hsv(self, kScale / kSegments * i, b.saturation, b.value); });
    DrawKnob(self, b, b.HueKnobX(), hueY, hueDrag || (!valueDrag && pointer && upper) || (!twoBars && pointer));
    if (!twoBars) return;

    const double valueY = b.h - b.bar / 2 - kValueBarInset;
    DrawCaps(self, b, std::floor(b.ValueBarTop() + b.bar / 2), Hsv(self, b.hue, kScale, b.valueMin),
             Hsv(self, b.hue, kScale, kScale));
    DrawSegments(self, b, b.ValueBarTop(), b.h - kValueBarInset,
                 [&](int i) { return Hsv(self, b.hue, kScale, b.valueMin + (kScale - b.valueMin) / kSegments * i); });
    DrawKnob(self, b, b.ValueKnobX(), valueY, valueDrag || (!hueDrag && pointer && !upper));
}

// A lost surface is made a pixel larger each way and marked for a redraw;
// one of another size is brought to the picker's size, also with a redraw.
ZVRValue KeepSurface(CInstance* self) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}, self);
        Set(self, "surface"_held, surface);
        SetFlag(self, "update", true);
    } else if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
        SetFlag(self, "update", true);
    }
    return surface;
}

// Where along the bars the pointer lies: 0 at the left end, 1 at the right.
double PointerFraction(CInstance* self) {
    const double d = NumberField(self, "d"_held);
    return ((MouseX(self) - NumberField(self, "x"_held)) - d / 2) / (NumberField(self, "w"_held) - d);
}

double Clamp(double v, double low, double high) { return std::min(std::max(v, low), high); }

}  // namespace

ZVRValue& ktl_Object_ob_color_picker_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = LineHeight();
    Set(self, "hue"_held, Num(0));
    Set(self, "saturation"_held, Num(kScale));
    Set(self, "value"_held, Num(kScale));
    Set(self, "value_min"_held, Num(kDefaultValueMin));
    Set(self, "secondary_value"_held, Num(kOneBar));
    SetFlag(self, "change", false);
    SetFlag(self, "primary_change", false);
    SetFlag(self, "secondary_change", false);
    Set(self, "w"_held, Num(kDefaultWidth));
    Set(self, "h_bar"_held, Num(line));
    Set(self, "h"_held, Num(line));
    Set(self, "d"_held, Num(line + kKnobExtra));
    Set(self, "color_background"_held, Global("primary"_held));
    Set(self, "alpha"_held, Num(1));
    SetFlag(self, "update", true);
    SetFlag(self, "hover", false);
    Set(self, "surface"_held, Call(g_Func_surface_create, {Num(1), Num(1)}, self));
    Set(self, "draw_to_surface"_held, Num(kNoHost));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    return result;
}

ZVRValue& ktl_Object_ob_color_picker_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// Keeps the picker redrawing while the pointer rests on it.
ZVRValue& ktl_Object_ob_color_picker_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Script(ktl_Script_sc_mouse, self)) SetFlag(self, "hover", true);
    return result;
}

// A press inside the picker (and inside its owner's visible box) chooses a
// bar: with two, the upper half (its middle row included) is the hue bar.
ZVRValue& ktl_Object_ob_color_picker_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MessageWindowOpen()) return result;
    if (!Script(ktl_Script_sc_mouse, self) || !Script(ktl_Script_sc_mouse_in_surface, self)) return result;
    SetFlag(self, "change", true);
    const bool lower = FieldOf(self, "secondary_value"_held) != Num(kOneBar) &&
                       ZVNumbersGreater(MouseY(self), NumberField(self, "y"_held) + NumberField(self, "h"_held) / 2);
    SetFlag(self, lower ? "secondary_change" : "primary_change", true);
    return result;
}

// The chosen bar's value follows the pointer's x, clamped to the bar (the
// press's own step included, so a click moves the knob at once).
ZVRValue& ktl_Object_ob_color_picker_Mouse_50(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Flag(self, "primary_change")) {
        Set(self, "hue"_held, Num(Clamp(PointerFraction(self) * kScale, 0, kScale)));
        SetFlag(self, "update", true);
    }
    if (Flag(self, "secondary_change")) {
        const double low = NumberField(self, "value_min"_held);
        Set(self, "value"_held, Num(Clamp(low + PointerFraction(self) * (kScale - low), low, kScale)));
        SetFlag(self, "update", true);
    }
    return result;
}

// The end of a drag: a calendar or course colour picked in the sidebar's
// settings is stored (its owner has already written it into the record).
ZVRValue& ktl_Object_ob_color_picker_Mouse_56(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Flag(self, "change") && InstanceExists(Num(kObjectSidebarSettings), self))
        RunScript(ktl_Script_sc_save_ccs, self);
    SetFlag(self, "change", false);
    SetFlag(self, "primary_change", false);
    SetFlag(self, "secondary_change", false);
    return result;
}

ZVRValue& ktl_Object_ob_color_picker_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = KeepSurface(self);
    if (Flag(self, "update") || Flag(self, "hover")) {
        Call(g_Func_surface_set_target, {surface}, self);
        Call(g_Func_draw_clear, {FieldOf(self, "color_background"_held)}, self);
        Paint(self);
        Call(g_Func_surface_reset_target, {}, self);
        SetFlag(self, "update", false);
        // A picker the pointer has just left is drawn once more, without emphasis.
        if (!Script(ktl_Script_sc_mouse, self)) SetFlag(self, "hover", false);
    }

    const ZVRValue hostId = FieldOf(self, "draw_to_surface"_held);
    CInstance* host = InstanceExists(hostId, self) ? InstanceOf(hostId) : nullptr;
    if (host) Call(g_Func_surface_set_target, {FieldOf(host, "surface"_held)}, self);
    Set(self, "draw_to_surface_x"_held, Num(host ? -NumberField(host, "x"_held) : 0));
    Set(self, "draw_to_surface_y"_held, Num(host ? -NumberField(host, "y"_held) : 0));
    SetAlpha(self, NumberField(self, "alpha"_held));
    Call(g_Func_draw_surface,
         {surface, Num(NumberField(self, "x"_held) + NumberField(self, "draw_to_surface_x"_held)),
          Num(NumberField(self, "y"_held) + NumberField(self, "draw_to_surface_y"_held))},
         self);
    SetAlpha(self, 1);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
