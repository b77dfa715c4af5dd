// Whole accounts for measuring and checking a full re-plan in a running
// Tovarin: courses of many rows with their free time already laid out, the
// sidebar listing them, and (optionally) calendar events that take time from
// the plan. The benches and the re-plan result test build the same three
// accounts, so a faster re-plan is checked on exactly what is measured.
// Everything is made from the harness's fixed clock, so two runs of one
// account plan the same dates.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"

namespace replanaccounts {

using namespace tovarin::rt;

// 2024-01-10 12:00 UTC: the harness's clock for these accounts.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1704888000000000})";

struct Account {
    const char* name;
    int courses, rows, days, events;
};

// A typical account, a stress case and a large one (three years).
constexpr Account kTypical{"typical", 8, 30, 120, 0};
constexpr Account kStress{"stress", 30, 200, 365, 0};
constexpr Account kLarge{"large", 50, 200, 3 * 365, 5000};

// A value written out exactly, for comparing plans text to text: arrays
// element by element, texts quoted, numbers bit for bit.
inline std::string Exact(const ZVRValue& value) {
    double number = 0;
    if (KIND_OF(&value) == KIND_ARRAY) {
        std::string out = "[";
        for (int i = 0; i < Length(value); ++i) out += (i ? " " : "") + Exact(Element(value, i));
        return out + "]";
    }
    if (KIND_OF(&value) == KIND_STRING) return "\"" + TextOf(value) + "\"";
    if (!NumberOf(value, &number)) return "?" + std::to_string(int(KIND_OF(&value)));
    char text[64];
    // Whole numbers (most of a plan) as integers, the rest bit for bit.
    if (number == std::trunc(number) && std::fabs(number) < 1e15 && !(number == 0 && std::signbit(number)))
        std::snprintf(text, sizeof text, "%.0f", number);
    else
        std::snprintf(text, sizeof text, "%a", number);
    return text;
}

inline ZVRValue N(double v) { return ZVRValue{v}; }
inline ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_9"), N(object)}); }
inline ZVRValue ListOf(std::initializer_list<double> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (double v : values) Call(g_Func_ds_list_add, {list, N(v)});
    return list;
}

// Builds the account in the current room. A third of the courses are
// planned by hand; rows carry no dates. Events fall over the whole range,
// every tenth one over two days.
inline void Build(const Account& account) {
    const int courses = account.courses, rows = account.rows, days = account.days;
    const double today = Number(Global("today"));
    const double first = today - 30;
    const ZVRValue events = Make(kObjectPersistentEvents);
    SetInstanceVariable(events, "earliest_course_date", N(first));
    SetInstanceVariable(events, "latest_course_date", N(first + days - 1));
    ZVRValue combined = Array({});
    for (int d = 0; d < days; ++d) SetElement(combined, d, ListOf({540, 720, 750, 960}));
    SetInstanceVariable(events, "time_free_array", combined);
    ZVRValue rowsOfEvents = Array({});
    for (int e = 0; e < account.events; ++e) {
        const double day = first + (e * 7919) % days;
        const double start = 480 + (e * 37) % 480;
        SetElement(rowsOfEvents, e,
                   Array({N(day), N(day + (e % 10 == 0 ? 1 : 0)), N(start), N(start + 30 + e % 90), Text("event"),
                          Text(""), Global("impactful_id"), N(0), N(0)}));
    }
    SetInstanceVariable(events, "calendar_event", rowsOfEvents);
    const ZVRValue progress = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {progress, ZVRValue::Bool(false), ZVRValue::Bool(true)});
    const ZVRValue progressText = Call(g_Func_ds_list_write, {progress});
    Call(g_Func_ds_list_destroy, {progress});
    ZVRValue sidebar = Array({});
    for (int c = 0; c < courses; ++c) {
        const ZVRValue course = Make(kObjectCourse);
        ZVRValue content = Array({}), free = Array({}), weights = Array({});
        for (int r = 0; r < rows; ++r)
            SetElement(content, r,
                       Array({Text("Item"), Text("Read the chapter"), N(60), N(-1), N(0), progressText, N(-1), N(0),
                              Text(""), N(-1), Text(""), N(-1), N(0), N(0)}));
        for (int d = 0; d < days; ++d) {
            SetElement(free, d, ListOf({540, 720, 750, 960}));
            SetElement(weights, d, N(1));
        }
        SetInstanceVariable(course, "course_content", content);
        SetInstanceVariable(course, "time_free_array", free);
        SetInstanceVariable(course, "time_free_array_skew", weights);
        SetInstanceVariable(course, "course_start", N(first + c));
        SetInstanceVariable(course, "course_end", N(first + days - 10));
        SetInstanceVariable(course, "schedule_type", Text(c % 3 ? "automatic" : "manual"));
        SetInstanceVariable(course, "days_to_get_back_on_track", N(c % 2 ? 3 : 0));
        SetInstanceVariable(course, "show", ZVRValue::Bool(true));
        SetInstanceVariable(course, "order", N(c));
        SetInstanceVariable(course, "course_name", Text("Course"));
        SetInstanceVariable(course, "course_weekdays", Global("weekday_off_default"));
        SetInstanceVariable(course, "course_end_time", N(960));
        SetInstanceVariable(course, "course_assignments_per_day", N(2));
        SetElement(sidebar, c, Array({N(1), Text("course"), course}));
    }
    ZVRValue selector = Call(g_Func_instance_find, {N(kObjectSidebar), N(0)});
    if (Number(selector, -4) < 0) selector = Make(kObjectSidebar);
    SetInstanceVariable(selector, "list", sidebar);
}

// One case of a table of edits made between re-plans, named in test output.
struct Edit {
    const char* name;
    std::function<void()> apply;
};
inline void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

// A full re-plan, as an edit asks for one.
inline void Replan() { RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)}); }

// The typical account in the month view's room, planned twice from no kept
// plans (the second time keeping the first's): where the tests of a re-plan
// after an edit start.
template <typename Frames>
void PlanTypicalTwice(const Frames& frames) {
    Call(g_Func_room_goto, {N(6)});
    frames(2);
    tovarin::scheduler::ForgetKeptPlans();
    Build(kTypical);
    Replan();
    Replan();
}

}  // namespace replanaccounts
