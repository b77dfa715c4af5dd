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

// The catch-up list a re-plan replaced with an empty one, lent to the
// catch-up pass while the re-plan's courses are planned (null otherwise):
// an entry it makes again, [course, row] alike, it takes over rather than
// making a new array. `next` is the first entry not yet taken over; the
// list is in the order the pass makes its entries.
struct FormerCatchUp {
    ZVRValue list;
    int next = 0;
};
FormerCatchUp* LentFormerCatchUp();

}  // namespace tovarin::replan
