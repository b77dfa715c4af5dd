// The course record `ob_course`: a new record is an empty course of the
// next thirty days, planned by hand on the account's school days and
// hours, shown and shared, in a colour of its own. The record owns two
// kinds of list: `schedule_advanced_data` and every list of
// `time_free_array`; its Destroy frees them, nothing else does.
//
// Invariants: every field is set at creation, in one fixed order (the
// scheduler, the views and storage read them without testing); the
// record's event heights keep full = bar x 2 + 2.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr double kDaysAhead = 30;
constexpr double kHueRange = 255;
constexpr double kSaturation = 185;
constexpr double kValue = 185;
constexpr double kNoOrder = -1;

}  // namespace

ZVRValue& ktl_Object_ob_course_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    auto set = [&](const char* name, const ZVRValue& v) { SetInstanceVariable(me, name, v); };
    const ZVRValue today = Global("today"_held);
    set("order", Num(kNoOrder));
    set("course_ai_dates", Array({}));
    set("course_ai_percents", Num(0));
    set("course_ai_percents_time", Num(0));
    set("course_name", Text(""));
    set("course_description", Text(""));
    set("course_start", today);
    // Days are whole day numbers: adding them is a sum (the built-in steps a
    // local clock, which moves the number an hour over a clock change).
    set("course_end", Num(Number(today) + kDaysAhead));
    set("start_times", Array({}));
    set("end_times", Array({}));
    // A copy: the course's days change apart from the account's defaults.
    const ZVRValue defaults = Global("weekday_off_default"_held);
    ZVRValue weekdays = Array({});
    for (int k = 0; k < Length(defaults); ++k) SetElement(weekdays, k, Element(defaults, k));
    set("course_weekdays", weekdays);
    set("course_start_time", Global("school_start_time_default"_held));
    set("course_end_time", Global("school_end_time_default"_held));
    set("course_assignments_per_day", Num(1));
    set("unique_id", Text(""));
    set("color", Call(g_Func_make_color_hsv, {Call(g_Func_random, {Num(kHueRange)}), Num(kSaturation), Num(kValue)}));
    set("bars_only", ZVRValue::Bool(false));
    const double bar = Number(Global("event_height_min"_held));
    set("event_height_bar", Num(bar));
    set("event_height_original", Num(bar * 2 + 2));
    set("event_height", Num(bar * 2 + 2));
    set("course_content", Array({}));
    set("time_free_array", Array({}));
    set("time_free_array_skew", Array({}));
    set("days_to_get_back_on_track", Global("days_to_get_back_on_track_default"_held));
    set("schedule_type", Text("manual"));
    set("schedule_advanced_data", Call(g_Func_ds_list_create, {}, self));
    set("show", ZVRValue::Bool(true));
    set("share", ZVRValue::Bool(true));
    return result;
}

// Destroy: the record's own lists. The free-time array is read afresh at
// every turn, as a list freed may be one the scheduler was still growing.
ZVRValue& ktl_Object_ob_course_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    auto destroyList = [&](const ZVRValue& list) {
        if (Truthy(Call(g_Func_ds_exists, {list, Num(kDsTypeList)}, self))) Call(g_Func_ds_list_destroy, {list}, self);
    };
    destroyList(FieldOf(self, "schedule_advanced_data"_held));
    for (int i = 0; i < Length(FieldOf(self, "time_free_array"_held)); ++i)
        destroyList(Element(FieldOf(self, "time_free_array"_held), i));
    return result;
}
