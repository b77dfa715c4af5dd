// The event details panel's shared rules: permissions, bounds, picker
// minutes, the re-plan rule and the small reads every event of it makes.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/EventDetails.h"

using namespace tovarin::rt;

namespace tovarin::eventdetails {

namespace {

constexpr int kAccountIsStudent = 2;
constexpr double kMinutesPerHour = 60, kNoon = 720, kHoursOnDial = 12;

// Reads 0 from an instance that is gone, so VerticalBounds needs no checks of its own.
double Field(const ZVRValue& who, const char* name) {
    CInstance* instance = InstanceOf(who);
    return instance ? NumberField(instance, name) : 0;
}

ZVRValue FirstOf(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }

}  // namespace

bool StudentRestricted() {
    const ZVRValue accounts = Global("accounts"_held);
    const ZVRValue first = Element(accounts, 0);
    // The length is tested first, so a short or empty account record counts as not a student
    // instead of being read past its end.
    const bool student = Length(first) > kAccountIsStudent && Truthy(Element(first, kAccountIsStudent));
    return student && !Truthy(Global("loaded_student_from_teacher"_held));
}

bool Permitted(int which) { return Truthy(Element(Global("permissions"_held), which)); }

// Unrestricted users pass before the calendar is looked at, so for them it may already be gone.
// For a restricted student, Google calendars fall under the neutral permission, and a calendar
// matching neither test may be deleted from.
bool MayDeleteFrom(const ZVRValue& calendar) {
    if (!StudentRestricted()) return true;
    // A calendar gone while its event is shown grants a restricted student nothing.
    if (!Exists(calendar)) return false;
    const std::string id = TextOf(InstanceVariable(calendar, "unique_id"_held));
    if (id == "impactful" && !Permitted(kPermissionImpactful)) return false;
    if ((id == "neutral" || Truthy(InstanceVariable(calendar, "google"_held))) && !Permitted(kPermissionNeutral))
        return false;
    return true;
}

bool InDaysRoom() { return Number(BuiltinVariable("room"_held), -1) == kRoomDays; }
bool InMonthRoom() { return Number(BuiltinVariable("room"_held), -1) == kRoomMonth; }

// The days room's area spans two objects: with the top one at y 100 and the bottom one at y 500
// with h 300, the bounds are 100 and 800.
Bounds VerticalBounds(CInstance* panel) {
    Bounds b;
    if (InDaysRoom()) {
        const ZVRValue bottom = FirstOf(kObjectDaysBottom);
        b.top = Field(FirstOf(kObjectDaysTop), "y");
        b.bottom = Field(bottom, "y") + Field(bottom, "h");
    } else {
        const ZVRValue view = FieldOf(panel, "object"_held);
        b.top = Field(view, "y");
        b.bottom = b.top + Field(view, "h");
    }
    return b;
}

// The remainder by 12 turns hour 12 into 0 before noon is added: 12:30 am gives 30 and 12:30 pm
// gives 750.
double PickerMinutes(const ZVRValue& picker) {
    CInstance* p = InstanceOf(picker);
    if (!p) return 0;
    const double hour = NumberField(p, "hour"_held);
    return std::fmod(hour, kHoursOnDial) * kMinutesPerHour + NumberField(p, "minute"_held) +
           (FlagField(p, "pm"_held) ? kNoon : 0);
}

// The inverse of PickerMinutes for 0 to 1439. Adding 11 before the remainder and 1 after keeps the
// dial at 1 to 12: 0 shows 12 am, and 780 (hour 13) shows 1 pm.
void SetPicker(const ZVRValue& picker, double minutes) {
    CInstance* p = InstanceOf(picker);
    if (!p) return;
    const double hours = std::trunc(minutes / kMinutesPerHour);
    SetField(p, "hour", Num(std::fmod(hours + 11, kHoursOnDial) + 1));
    SetField(p, "minute", Num(std::fmod(minutes, kMinutesPerHour)));
    SetField(p, "pm", ZVRValue::Bool(hours >= 12));
}

void Replan(CInstance* self, const ZVRValue& event) {
    // The two fallbacks differ, so two unreadable ids never compare equal and pass for the neutral
    // calendar. A neutral event only has the view's drawing processed again; any other goes
    // through sc_ai_change.
    const bool neutral = Number(InstanceVariable(event, "calendar"_held), -1) == Number(Global("neutral_id"_held), -2);
    if (InDaysRoom()) {
        if (neutral)
            RunScript(ktl_Script_sc_ob_day_process_drawing, self);
        else
            RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    } else if (InMonthRoom()) {
        if (neutral)
            RunScript(ktl_Script_sc_ob_month_process_drawing, self);
        else
            RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    }
}

// event_user runs the event before it returns, so callers can rely on its effects in their next
// line.
void RunUserEvent(CInstance* panel, int event) {
    if (panel) Call(g_Func_event_user, {Num(event)}, panel);
}

// The upper limit wins when the limits cross: Clamp(5, 10, 3) gives 3. A panel taller than its
// bounds therefore keeps its bottom edge inside.
double Clamp(double value, double low, double high) { return std::min(high, std::max(low, value)); }

// Leaves font_main set as the drawing font, so text drawn after measuring uses it too.
double TextWidth(const std::string& text) {
    SetDrawFont(Global("font_main"_held));
    return Number(Call(g_Func_string_width, {Text(text)}));
}

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
bool Exists(const ZVRValue& instance) { return InstanceExists(instance); }

}  // namespace tovarin::eventdetails
