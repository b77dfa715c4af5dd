// The calendar event strip `ob_days_top` beyond its Create: the rebuild of
// its calendar event boxes from the event store (user event 0) with the
// read-only rules, its alarms, its global left release and its Destroy.
//
// Invariants: every box's `calendar_event_index` is the index of the store row
// it was built from; boxes are written back before they are destroyed, so an
// edit made in a box is never lost by a rebuild; every rebuild ends in exactly
// one `sc_ai_change`.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/daysview/DaysController.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

// The nine values of a store row, in the store's order.
constexpr const char* kRowFields[] = {"start_date",  "end_date", "start_time", "end_time", "title",
                                      "description", "calendar", "recover",    "save"};
constexpr int kRowStart = 0, kRowEnd = 1, kRowStartTime = 2, kRowEndTime = 3, kRowCalendar = 6, kRowSave = 8;
constexpr int kRowLength = 9;
constexpr int kPermissionImpactful = 5, kPermissionNeutral = 6;
constexpr int kAccountIsStudent = 2;

// The box's nine values into its store row, as every box writes them back.
void WriteBack(const ZVRValue& box) {
    if (CInstance* instance = InstanceOf(box)) RunScript(ktl_Script_sc_update_event, instance);
}

// A student in his own account: the only account the permissions restrict.
bool Restricted() {
    const ZVRValue accounts = Global("accounts"_held);
    if (KIND_OF(&accounts) != KIND_ARRAY || Length(accounts) == 0) return false;
    const ZVRValue first = Element(accounts, 0);
    const bool student =
        KIND_OF(&first) == KIND_ARRAY && Length(first) > kAccountIsStudent && Truthy(Element(first, kAccountIsStudent));
    return student && !Truthy(Global("loaded_student_from_teacher"_held));
}

bool Permission(int which) {
    const ZVRValue permissions = Global("permissions"_held);
    return KIND_OF(&permissions) == KIND_ARRAY && which < Length(permissions) && Truthy(Element(permissions, which));
}

bool ReadOnly(const ZVRValue& calendar, bool saved) {
    const std::string id = TextOf(InstanceVariable(calendar, "unique_id"));
    bool readOnly = false;
    if (id == "impactful")
        readOnly = Restricted() && !Permission(kPermissionImpactful) && saved;
    else if (id == "neutral")
        readOnly = Restricted() && !Permission(kPermissionNeutral) && saved;
    // Events read from a public calendar cannot be changed here, except in
    // the impactful calendar, which the user owns.
    if (id != "impactful" && Truthy(InstanceVariable(calendar, "google"))) readOnly = true;
    return readOnly;
}

// What decides whether a store row gets a box, read once per rebuild.
struct Shown {
    double first = 0, days = 0, earliest = -1, latest = -1, schoolStart = 0, schoolEnd = 0;
    bool wholeDay = true;
};

// Whether a store row gets a box: it touches a shown day, or lies inside the
// planned course range, and in school hours it is not wholly outside them.
bool Wanted(const ZVRValue& row, const Shown& shown) {
    if (KIND_OF(&row) != KIND_ARRAY || Length(row) < kRowLength) return false;
    // Every test must pass; the dates, cheapest, go first.
    const double start = Number(Element(row, kRowStart)), end = Number(Element(row, kRowEnd));
    if (start == -1) return false;
    if (!(start < shown.first + shown.days && end >= shown.first)) {
        if (shown.latest == -1 || !(start < shown.latest && end >= shown.earliest)) return false;
    }
    if (!shown.wholeDay && Number(Element(row, kRowStartTime)) >= shown.schoolEnd &&
        Number(Element(row, kRowEndTime)) <= shown.schoolStart)
        return false;
    const ZVRValue calendar = Element(row, kRowCalendar);
    return InstanceOf(calendar) && Truthy(InstanceVariable(calendar, "show"));
}

void MakeBox(CInstance* self, const ZVRValue& row, int index) {
    const ZVRValue box =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kControlLayer), Num(kObjectDayEvent)}, self);
    for (int k = 0; k < kRowLength; ++k) SetInstanceVariable(box, kRowFields[k], Element(row, k));
    SetInstanceVariable(box, "calendar_event_index", Num(index));
    // Not read-only is also what the box starts with.
    SetInstanceVariable(box, "readonly",
                        ZVRValue::Bool(ReadOnly(Element(row, kRowCalendar), Truthy(Element(row, kRowSave)))));
}

}  // namespace

// User event 0: the boxes of the shown days (and of the planned course
// range) built anew from the store, then the plan and the layout follow.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Other_10) {
    (void)other, (void)argc, (void)args;
    std::vector<ZVRValue> boxes;
    ForEachInstance(kObjectDayEvent, [&](const ZVRValue& box) { boxes.push_back(box); });
    for (const ZVRValue& box : boxes) WriteBack(box);
    for (const ZVRValue& box : boxes) Call(g_Func_instance_destroy, {box}, self);

    const ZVRValue controller = FirstOf(kObjectDays);
    const ZVRValue holder = FirstOf(kObjectPersistentEvents);
    Shown shown;
    shown.first = Get(controller, "view_start_date"_held), shown.days = Get(controller, "days"_held);
    shown.earliest = Get(holder, "earliest_course_date"_held), shown.latest = Get(holder, "latest_course_date"_held);
    shown.schoolStart = GlobalNumber("school_start_time_default");
    shown.schoolEnd = GlobalNumber("school_end_time_default");
    shown.wholeDay = TextOf(Global("day_display_type"_held)) == "24";
    // The store and its length are read anew for every row: a box's Create
    // may touch the store.
    for (int i = 0;; ++i) {
        const ZVRValue store = InstanceOf(holder) ? InstanceVariable(holder, "calendar_event") : Array({});
        if (i >= Length(store)) break;
        const ZVRValue row = Element(store, i);
        if (Wanted(row, shown)) MakeBox(self, row, i);
    }

    const bool first_after_load = InstanceOf(holder) && Truthy(InstanceVariable(holder, "uninitiated"));
    if (first_after_load) SetInstanceVariable(holder, "uninitiated", ZVRValue::Bool(false));
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(first_after_load), ZVRValue::Bool(first_after_load)});
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Alarm_9) {
    (void)other, (void)argc, (void)args;
    Set(self, "show_day_selection", ZVRValue::Bool(false));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Alarm_10) {
    (void)other, (void)argc, (void)args;
    tovarin::daysview::RedrawOrReplan(self);
    return result;
}

// The strip polls nothing: its boxes and the gestures object do the work.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Step_0) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Mouse_56) {
    (void)other, (void)argc, (void)args;
    Set(self, "mouse_still_down", ZVRValue::Bool(false));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue surface = InstanceVariable(Me(self), "surface");
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    return result;
}
