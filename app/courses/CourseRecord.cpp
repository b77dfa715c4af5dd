// The course record `ob_course`: a new record is an empty course of the
// next thirty days, planned by hand on the account's school days and
// hours, shown and shared, in a colour of its own.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_course_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = BuiltinVariable("id", self);
    auto set = [&](const char* name, const ZVRValue& v) { SetInstanceVariable(me, name, v); };
    const double today = Number(Global("today"));
    set("course_name", Text(""));
    set("course_description", Text(""));
    set("course_start", Num(today));
    set("course_end", Num(today + 30));
    // A copy: the course's days change apart from the account's defaults.
    const ZVRValue defaults = Global("weekday_off_default");
    ZVRValue weekdays = Array({});
    for (int k = 0; k < Length(defaults); ++k) SetElement(weekdays, k, Element(defaults, k));
    set("course_weekdays", weekdays);
    set("course_start_time", Global("school_start_time_default"));
    set("course_end_time", Global("school_end_time_default"));
    set("course_assignments_per_day", Num(1));
    set("unique_id", Text(""));
    set("color", Call(g_Func_make_color_hsv, {Call(g_Func_random, {Num(255)}), Num(185), Num(185)}));
    set("course_content", Array({}));
    set("days_to_get_back_on_track", Global("days_to_get_back_on_track_default"));
    set("schedule_type", Text("manual"));
    set("show", ZVRValue::Bool(true));
    set("share", ZVRValue::Bool(true));
    for (const char* working : {"course_ai_dates", "course_ai_percents", "time_free_array"}) set(working, Array({}));
    return result;
}
