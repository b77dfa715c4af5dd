/*
 * Builds a planning scene from live instances and globals, then turns what the scheduler left in
 * them back into JSON. NewScene has to come first: it removes existing courses and creates the
 * holder that AddEvent later looks up and extends. Values enter through FromJson and leave through
 * ToJson, so a test can state both its input and its expected result as JSON.
 */
#include "tests/app/scheduler/SchedulerScene.h"

#include "app/core/AppIndices.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace schedtest {

using apptest::Builtin;
using namespace tovarin::rt;

ZVRValue N(double v) { return ZVRValue{v}; }

namespace {

// Arrays convert recursively and integers become doubles. Null and JSON objects match no branch
// and give a default-constructed value.
ZVRValue FromJson(const json& value) {
    if (value.is_boolean()) return ZVRValue::Bool(value.get<bool>());
    if (value.is_number()) return N(value.get<double>());
    if (value.is_string()) return Text(value.get<std::string>());
    if (value.is_array()) {
        ZVRValue array = Array({});
        int i = 0;
        for (const json& item : value) SetElement(array, i++, FromJson(item));
        return array;
    }
    return ZVRValue{};
}

// Index 0 is looked up afresh on each pass because a destroyed instance leaves the numbering. The
// loop ends only once the count reaches zero.
void DestroyAll(int object) {
    while (Number(Builtin("instance_number", {N(object)})) > 0)
        Builtin("instance_destroy", {Builtin("instance_find", {N(object), N(0)})});
}

}  // namespace

// The arguments land in columns 2, 3 and 6 of 14. Column 11, the planned day, starts at -1, and
// the clock times in 12 and 13 start at 0, so values found there after a re-plan came from the
// planner.
ZVRValue Row(double minutes, double due, double completed) {
    return FromJson(json::array({"work", "", minutes, due, 1, "", completed, 0, 0, -1, "", -1, 0, 0}));
}

void NewScene() {
    DestroyAll(kObjectCourse);
    DestroyAll(53);
    const ZVRValue holder = Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(53)});
    // The holder's Create loads the account and asks for the room its view
    // file names; a scene stays in the room it is built in.
    New_Room = kRoomChangeNone;
    // These assignments follow the creation so that they replace whatever the holder's Create
    // loaded.
    SetInstanceVariable(holder, "earliest_course_date", N(-1));
    SetInstanceVariable(holder, "latest_course_date", N(-1));
    SetInstanceVariable(holder, "time_free_array", Array({}));
    SetInstanceVariable(holder, "calendar_event", Array({}));
    SetGlobal("breaks", Array({}));
    SetGlobal("min_time_slot", N(15));
    // Minutes from midnight: 540 is 9:00 and 960 is 16:00, a school day of 420 minutes.
    SetGlobal("school_start_time_default", N(540));
    SetGlobal("school_end_time_default", N(960));
    for (const char* curve : {"skew_year", "skew_week", "skew_course"}) SetGlobal(curve, N(0));
    SetGlobal("skew_h", N(120));
}

ZVRValue Holder() { return Builtin("instance_find", {N(53), N(0)}); }
ZVRValue Controller() { return Builtin("instance_find", {N(kObjectPersistent), N(0)}); }

ZVRValue Course(const char* type, double start, double end, const json& rows) {
    const ZVRValue course = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kObjectCourse)});
    SetInstanceVariable(course, "schedule_type", Text(type));
    SetInstanceVariable(course, "course_start", N(start));
    SetInstanceVariable(course, "course_end", N(end));
    SetInstanceVariable(course, "course_end_time", N(960));
    // NewScene does not set this global, so it must already exist in the running program.
    SetInstanceVariable(course, "course_weekdays", Global("weekday_off_default"));
    SetInstanceVariable(course, "course_assignments_per_day", N(1));
    SetInstanceVariable(course, "time_free_array", Array({}));
    SetInstanceVariable(course, "time_free_array_skew", Array({}));
    ZVRValue content = Array({});
    int i = 0;
    // The length picks the form: {420, -1, -1} expands through Row to 14 columns, while any other
    // length is stored as given and must already have the full layout.
    for (const json& row : rows)
        SetElement(content, i++, row.size() == 3 ? Row(row[0], row[1], row[2]) : FromJson(row));
    SetInstanceVariable(course, "course_content", content);
    return course;
}

// Each call converts the JSON anew, so two instances given the same array do not share it.
void SetJson(const ZVRValue& instance, const char* name, const json& value) {
    if (KIND_OF(&instance) == KIND_UNDEFINED)
        SetGlobal(name, FromJson(value));
    else
        SetInstanceVariable(instance, name, FromJson(value));
}

void AddEvent(double startDate, double endDate, double startTime, double endTime, const ZVRValue& calendar) {
    const ZVRValue on = KIND_OF(&calendar) == KIND_UNDEFINED ? Global("impactful_id") : calendar;
    ZVRValue rows = InstanceVariable(Holder(), "calendar_event");
    // Writing at index Length appends: with two events present, the new one becomes index 2.
    SetElement(rows, Length(rows),
               Array({N(startDate), N(endDate), N(startTime), N(endTime), Text("event"), Text(""), on, N(0), N(0)}));
    SetInstanceVariable(Holder(), "calendar_event", rows);
}

// Kinds not tested here are read as numbers, so a ds list shows up as its handle, not its
// contents.
json ToJson(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_ARRAY) {
        json array = json::array();
        for (int i = 0; i < Length(value); ++i) array.push_back(ToJson(Element(value, i)));
        return array;
    }
    if (KIND_OF(&value) == KIND_STRING) return TextOf(value);
    if (KIND_OF(&value) == KIND_UNDEFINED) return nullptr;
    if (KIND_OF(&value) == KIND_BOOL) return Number(value) > 0.5;
    return Number(value);
}

json Var(const ZVRValue& instance, const char* name) { return ToJson(InstanceVariable(instance, name)); }

// An empty list still adds an empty array, which keeps each position in the result equal to its
// index in the input.
json Lists(const ZVRValue& array) {
    json out = json::array();
    for (int d = 0; d < Length(array); ++d) {
        const ZVRValue list = Element(array, d);
        json items = json::array();
        const int size = int(Number(Builtin("ds_list_size", {list})));
        for (int k = 0; k < size; ++k) items.push_back(Number(Builtin("ds_list_find_value", {list, N(k)})));
        out.push_back(items);
    }
    return out;
}

}  // namespace schedtest
