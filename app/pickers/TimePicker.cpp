// The time picker `ob_time_picker`: a 12-hour time field whose pop-up holds
// AM and PM boxes and a clock face. A click on the field opens the face in
// hours mode; picking an hour (by click or drag) turns it to minutes; a
// click on the field or outside the pop-up closes it, and so does the second
// drop once AM or PM, an hour and a minute were all picked since opening.
// The owner reads `hour`, `minute` and `pm` back; `change_h` tells it the
// picker's height changed. Every handler tests the pointer itself, since
// the gesture object sends clicks and drags to every instance.
#include "app/pickers/TimePicker.h"

#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// The AM and PM click zones: fixed offsets from the pop-up's middle, 20 px high.
constexpr double kZoneNear = 5, kZoneFar = 35, kZoneHeight = 20;

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

// Marks one pick made since the pop-up opened: slot 0 is the AM/PM choice, 1 the hour, 2 the
// minute. The drop handler closes the pop-up once all three are true.
void SetModified(CInstance* self, int which) {
    ZVRValue modified = FieldOf(self, "modified"_held);
    SetElement(modified, which, ZVRValue::Bool(true));
    Set(self, "modified"_held, modified);
}

// The hand is aimed at the stored hour first, because `selected` may still hold a minute angle
// from the last use. Clearing `modified` means that picks from an earlier opening can't close this
// one.
void Open(CInstance* self) {
    PointAtHour(self);
    Set(self, "mode"_held, Num(kModeHours));
    Set(self, "modified"_held, Array({ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(false)}));
    Set(self, "change_h"_held, ZVRValue::Bool(true));
}

void Close(CInstance* self) {
    Set(self, "mode"_held, Num(kModeClosed));
    Set(self, "change_h"_held, ZVRValue::Bool(true));
}

bool Hours(CInstance* self) { return ZVNumbersEqual(NumberField(self, "mode"_held), kModeHours); }

}  // namespace

namespace tovarin::pickers {

// The pop-up is centred on the field and starts `h_gap` below it. With a `w_min` of 80 and a `w`
// of 160, `left` is x - 40. The face is a circle of diameter `w` resting on the pop-up's bottom
// edge, so the height beyond `w` is the strip that holds the AM and PM zones.
TimeFace FaceOf(CInstance* self) {
    TimeFace f;
    f.w = NumberField(self, "w"_held);
    f.h = NumberField(self, "h"_held);
    const double wMin = NumberField(self, "w_min"_held);
    f.left = NumberField(self, "x"_held) - (f.w - wMin) / 2;
    f.top = NumberField(self, "y"_held) + NumberField(self, "h_min"_held) + NumberField(self, "h_gap"_held);
    f.cx = f.left + f.w / 2;
    f.cy = f.top + f.h - f.w / 2;
    return f;
}

bool InFieldRect(CInstance* self, double mx, double my) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    return x <= mx && mx <= x + NumberField(self, "w_min"_held) && y <= my && my <= y + NumberField(self, "h_min"_held);
}

bool InPopupRect(const TimeFace& f, double mx, double my) {
    return f.left <= mx && mx <= f.left + f.w && f.top <= my && my <= f.top + f.h;
}

bool OnFace(const TimeFace& f, double mx, double my) {
    return ZVNumbersLessEqual(Number(Call(g_Func_point_distance, {Num(f.cx), Num(f.cy), Num(mx), Num(my)})), f.w / 2);
}

// Turns the pointer's angle round the centre into `selected`, in degrees counter-clockwise from
// three o'clock. Distance plays no part, so a drag may leave the circle and still steer the hand.
void SnapHand(CInstance* self, const TimeFace& f, bool fine) {
    const double d =
        Number(Call(g_Func_point_direction, {Num(f.cx), Num(f.cy), Num(MouseX(self)), Num(MouseY(self))}, self));
    // 30 degrees is one hour or five minutes; 6 degrees is one minute.
    const double step = fine ? 6 : 30;
    // Rounding can give a full turn: 350 degrees in coarse steps becomes 12 * 30 = 360, which
    // TakeHand reads the same as 0.
    Set(self, "selected"_held, Num(Number(Call(g_Func_round, {Num(d / step)}, self)) * step));
}

// Reads the hand by the current mode, so it must run before the mode changes or `selected` is
// aimed elsewhere. Hours come out as 1 to 12: straight up, 90, gives fmod(11, 12) + 1 = 12, and 60
// gives fmod(12, 12) + 1 = 1. For minutes, 90 gives fmod(60, 60) = 0, and both 0 and 360 give 15.
void TakeHand(CInstance* self) {
    const double selected = NumberField(self, "selected"_held);
    if (Hours(self))
        Set(self, "hour"_held, Num(std::fmod(12 - selected / 30 + 2, 12) + 1));
    else
        Set(self, "minute"_held, Num(std::fmod(60 - selected / 6 + 15, 60)));
}

// The inverse of TakeHand, up to whole turns: hour 3 gives 0, while hour 12 gives -270, the same
// direction as 90.
void PointAtHour(CInstance* self) { Set(self, "selected"_held, Num(90 - 30 * NumberField(self, "hour"_held))); }
void PointAtMinute(CInstance* self) { Set(self, "selected"_held, Num(90 - 6 * NumberField(self, "minute"_held))); }

}  // namespace tovarin::pickers

ZVRValue& ktl_Object_ob_time_picker_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double eh = Number(Global("event_height_max"_held));
    const double wMin = Number(Call(g_Func_string_width, {Text("00:00 AM")}, self));
    Set(self, "w_min"_held, Num(wMin));
    Set(self, "h_min"_held, Num(eh));
    Set(self, "w"_held, Num(2 * wMin));
    // Leaves a strip `eh` high above a face 2 * `w_min` across.
    Set(self, "h"_held, Num(2 * wMin + eh));
    Set(self, "h_gap"_held, Num(10));
    Set(self, "hour"_held, Num(1));
    Set(self, "minute"_held, Num(0));
    Set(self, "pm"_held, ZVRValue::Bool(false));
    Set(self, "pm_text"_held, Array({Text("AM"), Text("PM")}));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "surface"_held, Num(-1));
    for (const char* flag : {"change_h", "dragging", "readonly", "mouse_hour", "mouse_minute"})
        Set(self, flag, ZVRValue::Bool(false));
    Set(self, "selected"_held, Num(0));
    Set(self, "mode"_held, Num(kModeClosed));
    Set(self, "modified"_held, Array({ZVRValue::Bool(false), ZVRValue::Bool(false), ZVRValue::Bool(false)}));
    Set(self, "draw_rule"_held, Text(""));
    ZVRValue numbers = Array({});
    // Entry k pairs the two labels that share a place k * 30 degrees clockwise from the top: k = 0
    // gives 12 and "00", k = 2 gives 2 and "10". "05" is spelled out because converting the number
    // 5 would drop its leading zero.
    for (int k = 0; k < 12; ++k) {
        const ZVRValue hour = Call(g_Func_string, {Num((k + 11) % 12 + 1)}, self);
        const ZVRValue minute = k == 0 ? Text("00") : k == 1 ? Text("05") : Call(g_Func_string, {Num(k * 5)}, self);
        SetElement(numbers, k, Array({hour, minute}));
    }
    Set(self, "numbers"_held, numbers);
    return result;
}

ZVRValue& ktl_Object_ob_time_picker_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    // A surface is not released along with the instance that made it, so it is freed here; the
    // test covers a picker that has none at that moment.
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

// A press moves the hand and the value at once, but leaves `mode` and `modified` alone; the click
// or drop that follows completes the pick.
ZVRValue& ktl_Object_ob_time_picker_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (InstanceExists(Num(kObjectWindowQuestion), self) || InstanceExists(Num(kObjectWindowStatement), self))
        return result;
    if (FlagField(self, "readonly"_held) || ZVNumbersEqual(NumberField(self, "mode"_held), kModeClosed)) return result;
    const TimeFace f = FaceOf(self);
    const double mx = MouseX(self), my = MouseY(self);
    if (InPopupRect(f, mx, my) && OnFace(f, mx, my)) {
        SnapHand(self, f, false);
        TakeHand(self);
    }
    return result;
}

ZVRValue& ktl_Object_ob_time_picker_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "readonly"_held)) return result;
    const double mx = MouseX(self), my = MouseY(self);
    if (InFieldRect(self, mx, my)) {
        if (ZVNumbersEqual(NumberField(self, "mode"_held), kModeClosed)) {
            Open(self);
            return result;
        }
        // The mode is now closed, so the next test ends the handler and the same click can't also
        // act on the pop-up.
        Close(self);
    }
    if (ZVNumbersEqual(NumberField(self, "mode"_held), kModeClosed)) return result;

    const TimeFace f = FaceOf(self);
    // The gap between field and pop-up belongs to neither, so a click there closes the picker too.
    if (!InPopupRect(f, mx, my)) {
        Close(self);
        return result;
    }
    if (OnFace(f, mx, my)) {
        SnapHand(self, f, false);
        if (Hours(self)) {
            // The hour must be taken while the mode is still hours; PointAtMinute then overwrites
            // `selected`.
            TakeHand(self);
            SetModified(self, 1);
            PointAtMinute(self);
            Set(self, "mode"_held, Num(kModeMinutes));
        } else {
            TakeHand(self);
            SetModified(self, 2);
        }
        return result;
    }
    const double middle = f.left + f.w / 2;
    const bool inZoneRow = f.top <= my && my <= f.top + kZoneHeight;
    if (inZoneRow && middle - kZoneFar <= mx && mx <= middle - kZoneNear) {
        Set(self, "pm"_held, ZVRValue::Bool(false));
        SetModified(self, 0);
    } else if (inZoneRow && middle + kZoneNear <= mx && mx <= middle + kZoneFar) {
        Set(self, "pm"_held, ZVRValue::Bool(true));
        SetModified(self, 0);
    } else if (FlagField(self, "mouse_hour"_held)) {
        PointAtHour(self);
        Set(self, "mode"_held, Num(kModeHours));
    } else if (FlagField(self, "mouse_minute"_held)) {
        PointAtMinute(self);
        Set(self, "mode"_held, Num(kModeMinutes));
    }
    return result;
}

// A drag counts only if it starts on the face of an open pop-up; `dragging` then lets the move and
// drop handlers act.
ZVRValue& ktl_Object_ob_time_picker_Other_23(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (ZVNumbersEqual(NumberField(self, "mode"_held), kModeClosed)) return result;
    const TimeFace f = FaceOf(self);
    if (!OnFace(f, MouseX(self), MouseY(self))) return result;
    Set(self, "dragging"_held, ZVRValue::Bool(true));
    SnapHand(self, f, false);
    TakeHand(self);
    return result;
}

ZVRValue& ktl_Object_ob_time_picker_Other_24(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    // Minutes follow the drag one by one, whereas a click or press moves in fives. Hours keep the
    // coarse step, since 6 degrees would give fractions of an hour.
    SnapHand(self, FaceOf(self), !Hours(self));
    TakeHand(self);
    return result;
}

// The value was already stored by the last drag step, so the drop only records the pick and moves
// on from hours to minutes.
ZVRValue& ktl_Object_ob_time_picker_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "dragging"_held)) return result;
    Set(self, "dragging"_held, ZVRValue::Bool(false));
    if (Hours(self)) {
        SetModified(self, 1);
        PointAtMinute(self);
        Set(self, "mode"_held, Num(kModeMinutes));
    } else {
        SetModified(self, 2);
    }
    const ZVRValue modified = FieldOf(self, "modified"_held);
    // With AM clicked first, dropping the hour leaves slot 2 false and the pop-up open; dropping
    // the minute then fills it and closes.
    if (Truthy(Element(modified, 0)) && Truthy(Element(modified, 1)) && Truthy(Element(modified, 2))) Close(self);
    return result;
}

ZVRValue& ktl_Object_ob_time_picker_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Running the normal Draw event from Draw End puts the picker over what other instances drew
    // in their own Draw events.
    if (FieldOf(self, "draw_rule"_held) == Text("draw_end"))
        Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    return result;
}
