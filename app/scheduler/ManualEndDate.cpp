// The course editor's preview of the last planned day: every course is
// planned again with the editor's unsaved working copy in place of the saved
// course, and the copy's end is given as a short date. Nothing is saved; an
// error while planning gives no date rather than stopping the program.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

using namespace tovarin::rt;
using namespace tovarin::scheduler;

namespace {

constexpr int kCourseEditor = 16;

// What the free-time pass reads of a course.
constexpr const char* kFreeTimeFields[] = {"course_start",    "course_end",      "course_start_time",
                                           "course_end_time", "course_weekdays", "schedule_type"};

// The free-time pass works over course records; the copy is planned like
// one, so it gets its own free time and weights from a stand-in record that
// lives only for the pass (else an automatic copy would have no weights).
void FreeTimeWithWorkingCopy(CInstance* self, const ZVRValue& controller) {
    const ZVRValue standIn =
        Call(g_Func_instance_create_layer, {Val(0), Val(0), Text("la_9"), Val(kObjectCourse)}, self);
    if (!Exists(standIn)) {
        RunScript(ktl_Script_sc_ai_free_time, self);
        return;
    }
    for (const char* name : kFreeTimeFields) Set(standIn, name, Get(controller, name));
    RunScript(ktl_Script_sc_ai_free_time, self);
    DestroyLists(Get(controller, "time_free_array"));
    Set(controller, "time_free_array", Get(standIn, "time_free_array"));
    Set(controller, "time_free_array_skew", Get(standIn, "time_free_array_skew"));
    // The lists now belong to the copy.
    Set(standIn, "time_free_array", Array({}));
    Call(g_Func_instance_destroy, {standIn}, self);
}

std::string DateText(double date) {
    const tovarin::core::LocalDate day = tovarin::core::LocalDateOf(date);
    return TextOf(Element(Global("month_3"_held), day.month - 1)) + " " + std::to_string(day.day) + ", " +
           std::to_string(day.year);
}

std::string PlanAndDate(CInstance* self) {
    bool empty = false;
    ForEachInstance(kCourseEditor, [&](const ZVRValue& editor) {
        if (empty) return;
        if (Length(Get(editor, "list")) == 0) {
            empty = true;
            return;
        }
        if (CInstance* target = InstanceOf(editor)) Call(g_Func_event_user, {Val(4)}, target);
    });
    if (empty) return "";

    const ZVRValue controller = FirstOf(kObjectPersistent);
    if (!Exists(controller)) return "";
    FreeTimeWithWorkingCopy(self, controller);

    // The sidebar's order, with the copy in the place of the saved course, or
    // after every course when it is new.
    const ZVRValue order = Get(controller, "list_of_courses_in_order");
    const double edited = Num(Get(controller, "course_id"));
    std::vector<ZVRValue> courses;
    int at = -1;
    for (int i = 0; i < Length(order); ++i) {
        const ZVRValue entry = Element(order, i);
        if (at < 0 && Eq(Num(entry), edited)) at = i;
        courses.push_back(entry);
    }
    if (at < 0) {
        at = int(courses.size());
        courses.push_back(controller);
    }
    for (int i = 0; i < int(courses.size()); ++i) {
        const ZVRValue course = i == at ? controller : courses[size_t(i)];
        CInstance* target = InstanceOf(course);
        if (!target) continue;
        if (TextOf(Get(course, "schedule_type")) == "automatic")
            RunScript(ktl_Script_sc_ai_set_course_dates_automatic, target);
        else
            RunScript(ktl_Script_sc_ai_set_course_dates_manual, target);
    }
    return DateText(Num(Get(controller, "course_end")));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_get_manual_end_date_text_for_ce) {
    (void)other, (void)argc, (void)args;
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    try {
        return Return(result, Text(PlanAndDate(self)));
    } catch (const ZVKTLException&) {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
        return Return(result, Text(""));
    }
}
TOVARIN_GLOBAL_SCRIPT(sc_get_manual_end_date_text_for_ce)
