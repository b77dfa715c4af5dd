// The routines the re-planning entry reaches: the planning passes, the open
// view's layout and the saving of the courses. The layouts belong to the
// views, which install theirs; a routine that is not there is skipped.
#pragma once

#include "app/core/Scripts.h"

namespace tovarin::replan {

struct ReplanHooks {
    rt::ScriptFn freeTime = ktl_Script_sc_ai_free_time;  // every day's free time and weights
    rt::ScriptFn timeLeft = ktl_Script_sc_ai_time_left_in_schedule;
    rt::ScriptFn automatic = ktl_Script_sc_ai_set_course_dates_automatic;
    rt::ScriptFn manual = ktl_Script_sc_ai_set_course_dates_manual;
    rt::ScriptFn daysLayout = nullptr;
    rt::ScriptFn monthLayout = nullptr;
    rt::ScriptFn yearLayout = nullptr;
    rt::ScriptFn saveCourses = ktl_Script_sc_save_courses;
};

void SetReplanHooks(const ReplanHooks& hooks);
const ReplanHooks& GetReplanHooks();

}  // namespace tovarin::replan
