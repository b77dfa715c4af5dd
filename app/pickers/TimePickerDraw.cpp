// Drawing the time picker: the time text with its accent underline and
// hover emphasis, and, while open, the pop-up painted into its own surface
// (mode buttons, AM and PM boxes, the face with its twelve labels, the
// selection disk and the hand) and put under the field. Drawing also
// decides which mode button the pointer hovers, which a click then reads.
#include <cmath>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/TimePicker.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// Mode buttons are disks of the pop-up's width over this.
constexpr double kButtonDivisor = 6.9;
// The "H" and "M" letters sit this share of a row in from the corners.
constexpr double kLetterInset = 0.92;
constexpr double kDotRadius = 5;
// Sine and cosine of 45 degrees are equal, so this one factor moves the mode buttons both sideways
// and up from the face centre.
constexpr double kCos45 = 0.70710678118654752;

void Colour(const ZVRValue& c) { Call(g_Func_draw_set_colour, {c}); }
void Alpha(double a) { Call(g_Func_draw_set_alpha, {Num(a)}); }
void Disk(double x, double y, double r, bool outline = false) {
    Call(g_Func_draw_circle, {Num(x), Num(y), Num(r), ZVRValue::Bool(outline)});
}
void Box(double x1, double y1, double x2, double y2, bool outline = false) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)});
}
void Write(double x, double y, const ZVRValue& text) { Call(g_Func_draw_text, {Num(x), Num(y), text}); }
// Offsets of a point `length` away at `angle` degrees counter-clockwise. Room y grows downwards,
// so Dy is negative for upward angles and both offsets are simply added to a centre.
double Dx(double length, double angle) { return Number(Call(g_Func_lengthdir_x, {Num(length), Num(angle)})); }
double Dy(double length, double angle) { return Number(Call(g_Func_lengthdir_y, {Num(length), Num(angle)})); }
bool InCircle(double px, double py, double cx, double cy, double r) {
    return Truthy(Call(g_Func_point_in_circle, {Num(px), Num(py), Num(cx), Num(cy), Num(r)}));
}

// Pads the minute by hand, as string() gives no leading zero: hour 9, minute 5 and `pm` true give
// "9:05 " followed by `pm_text[1]`.
ZVRValue TimeText(CInstance* self) {
    const double minute = NumberField(self, "minute"_held);
    std::string text = TextOf(Call(g_Func_string, {FieldOf(self, "hour"_held)}, self));
    text += minute < 10 ? ":0" : ":";
    text += TextOf(Call(g_Func_string, {Num(minute)}, self));
    text += " " + TextOf(Element(FieldOf(self, "pm_text"_held), Truthy(FieldOf(self, "pm"_held)) ? 1 : 0));
    return Text(text);
}

// Paints in the surface's own coordinates, with (0, 0) at the pop-up's corner, while `mx` and `my`
// stay in room coordinates. Hover tests therefore add `f.left` and `f.top` or use the face's room
// centre.
void DrawPopup(CInstance* self, const TimeFace& f, double mx, double my) {
    // Both flags are cleared on each draw of the pop-up, so a button the pointer has left does not
    // stay marked as hovered.
    Set(self, "mouse_hour"_held, ZVRValue::Bool(false));
    Set(self, "mouse_minute"_held, ZVRValue::Bool(false));
    const double eh = Number(Global("event_height_max"_held)), e = Number(Global("event_height_min"_held));
    const double highlight = Number(Global("alpha_highlight"_held));
    const ZVRValue accent = FieldOf(self, "color_accent"_held), primary = Global("primary"_held);
    const ZVRValue ink = Global("primary_inverse"_held);
    // The face sits in a square of side w at the pop-up's bottom, with the AM and PM strip above
    // it. For w = 200 and h = 240 the centre is (100, 140) and r is 98, two pixels short of the
    // square's edge.
    const double w = f.w, h = f.h, cx = w / 2, cy = h - w / 2, r = w / 2 - 2;
    const double button = w / kButtonDivisor;
    // With those numbers the button centres are about (30.7, 70.7) and (169.3, 70.7), both on the
    // face's rim.
    const double hx = cx - r * kCos45, mxB = cx + r * kCos45, by = cy - r * kCos45;
    const bool hours = ZVNumbersEqual(NumberField(self, "mode"_held), kModeHours);

    ZVRValue surface = FieldOf(self, "surface"_held);
    // Surfaces are volatile and can vanish between frames, so the handle is tested on each draw
    // before it becomes the target.
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h)}, self);
        Set(self, "surface"_held, surface);
    }
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {primary}, self);

    // The current mode's button filled; the other one lit while hovered off the face.
    Colour(accent);
    Alpha(0.5);
    const double ownX = hours ? hx : mxB, otherX = hours ? mxB : hx;
    Disk(ownX, by, button);
    const bool onFace = InCircle(mx, my, f.cx, f.cy, r);
    // The buttons are centred on the rim and so overlap the face; there the face wins. Only the
    // other mode's flag can become true here, as the current mode's button needs no switch.
    if (InCircle(mx, my, f.left + otherX, f.top + by, button) && !onFace) {
        Alpha(highlight * 2);
        Disk(otherX, by, button);
        Set(self, hours ? "mouse_minute" : "mouse_hour", ZVRValue::Bool(true));
    }

    // AM and PM boxes: the current half filled, the other lit under the pointer.
    Alpha(0.5);
    // One more than the strip's height h - w: 41 for w = 200 and h = 240. Each box is a quarter of
    // the width, and they meet in the middle, at 50 to 100 and 100 to 150.
    const double boxBottom = h - w + 1;
    const bool pm = Truthy(FieldOf(self, "pm"_held));
    const double amL = w / 2 - w / 4, amR = w / 2, pmL = w / 2, pmR = w / 2 + w / 4;
    Box(pm ? pmL : amL, 1, pm ? pmR : amR, boxBottom);
    const double oL = pm ? amL : pmL, oR = pm ? amR : pmR;
    if (f.left + oL <= mx && mx <= f.left + oR && f.top + 1 <= my && my <= f.top + boxBottom) {
        Alpha(highlight * 2);
        Box(oL, 1, oR, boxBottom);
    }

    Alpha(1);
    Colour(ink);
    Disk(hx, by, button, true);
    Disk(mxB, by, button, true);
    Box(amL, 1, pmR, boxBottom, true);

    Colour(primary);
    // Painted after the buttons, so the face covers their inner parts and they seem to sit behind
    // it.
    Disk(cx, cy, r);
    if (onFace) {
        Colour(accent);
        Alpha(highlight);
        Disk(cx, cy, r);
        Alpha(1);
    }
    Colour(ink);
    Disk(cx, cy, r, true);
    Disk(cx, cy, kDotRadius);

    Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    const double inset = std::floor(kLetterInset * eh);
    Write(inset, h - w + inset, Text("H"));
    Write(w - inset, h - w + inset, Text("M"));
    const ZVRValue pmText = FieldOf(self, "pm_text"_held);
    Write(w / 2 - eh, e, Element(pmText, 0));
    Write(w / 2 + eh, e, Element(pmText, 1));
    const ZVRValue numbers = FieldOf(self, "numbers"_held);
    const double ring = w / 2 - eh;
    // `i` goes clockwise from 3 o'clock, hence the minus sign for the counter-clockwise angles of
    // Dx and Dy. `numbers` starts at 12 o'clock, so i = 0 reads entry 3 and i = 270 wraps to entry
    // 0; each entry holds the hour label, then the minute label.
    for (int i = 0; i < 360; i += 30)
        Write(cx + Dx(ring, -i), cy + Dy(ring, -i), Element(Element(numbers, ((i + 90) % 360) / 30), hours ? 0 : 1));

    const double selected = NumberField(self, "selected"_held);
    Colour(accent);
    Alpha(0.5);
    // On the same ring as the labels and at half alpha, so the chosen label still shows through.
    Disk(cx + Dx(ring, selected), cy + Dy(ring, selected), e + 5);
    const double hand = w / 2 - 3 * e + 1;
    Call(g_Func_draw_line_width,
         {Num(cx), Num(cy), Num(cx + Dx(hand, selected)), Num(cy + Dy(hand, selected)), Num(3)});

    Alpha(1);
    // The target must be released before the surface is drawn, or the pop-up would be painted into
    // itself instead of the room.
    Call(g_Func_surface_reset_target, {}, self);
    Call(g_Func_draw_surface, {surface, Num(f.left), Num(f.top)}, self);
    // Alignment is global draw state. The Draw event resets only the horizontal one before its
    // time text, so a centred vertical alignment left here would shift that text.
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
}

}  // namespace

ZVRValue& ktl_Object_ob_time_picker_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double wMin = NumberField(self, "w_min"_held), hMin = NumberField(self, "h_min"_held);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const bool open = !ZVNumbersEqual(NumberField(self, "mode"_held), kModeClosed);

    Colour(Global("primary_inverse"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Write(x, y, TimeText(self));
    Colour(FieldOf(self, "color_accent"_held));
    Call(g_Func_draw_line_width, {Num(x), Num(y + hMin), Num(x + wMin), Num(y + hMin), Num(2)}, self);
    // An open picker keeps its emphasis wherever the pointer is; a closed one shows it only under
    // the pointer and when not read-only.
    if (open || (!FlagField(self, "readonly"_held) && InFieldRect(self, mx, my))) {
        Alpha(Number(Global("alpha_highlight"_held)));
        Box(x, y, x + wMin, y + hMin);
        Alpha(1);
    }
    // Comes last so that the pop-up lies over what this event has drawn. While closed, the hover
    // flags keep their last values.
    if (open) DrawPopup(self, FaceOf(self), mx, my);
    return result;
}
