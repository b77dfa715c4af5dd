// The manual distribution: each row placed whole on one day, at most the
// course's rows-per-day on a day, only on its working weekdays, from its
// start onward; rows with a due or completion date go on that day.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/SchedulerData.h"

using namespace tovarin::rt;
using namespace tovarin::scheduler;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ai_set_course_dates_manual) {
    (void)other, (void)argc, (void)args;
    const ZVRValue course = tovarin::scheduler::IdOf(self);
    Set(course, "scheduling_error", ZVRValue::Bool(false));
    const ZVRValue rows = Get(course, names::kCourseContent);
    const int n = Length(rows);
    if (n == 0) {
        for (const char* name : {"course_ai_dates", "course_dates_was_due", "course_ai_percents",
                                 "course_ai_percents_day", "course_ai_percents_time"})
            Set(course, name, Sized(0));
        return result;
    }
    // Each row's day and estimate; every row is one piece of the whole row.
    std::vector<double> dates(static_cast<size_t>(n)), estimates(static_cast<size_t>(n));

    const double first = Num(Get(FirstOf(kObjectPersistentEvents), names::kEarliestCourseDate));
    const ZVRValue controller = FirstOf(kObjectPersistent);
    ZVRValue left = Get(controller, names::kTimeLeftInSchedule);
    const int days = Length(left);
    const double schoolDay =
        Num(Global("school_end_time_default"_held)) - Num(Global("school_start_time_default"_held));
    const ZVRValue weekdays = Get(course, names::kCourseWeekdays);
    const double perDay = Num(Get(course, "course_assignments_per_day"));
    // The search stays inside the horizon: the offset of a day, or -1.
    const auto offsetOf = [&](double day) {
        const double offset = day - first;
        if (std::isnan(offset)) return -1L;
        const long at = std::lround(offset);
        return at >= 0 && at < days ? at : -1L;
    };

    Weekdays weekdayOf;
    double cursor = Num(Get(course, names::kCourseStart));
    double count = 0;
    bool unplaced = false;
    for (int i = 0; i < n; ++i) {
        const ZVRValue& row = ElementIn(rows, i);
        const double estimate = Column(row, 2), due = Column(row, 3), completed = Column(row, 6);
        if (Eq(due, -1) && Eq(completed, -1)) {
            // With no room on any day (no rows allowed per day), the search
            // would only walk to the end of the horizon.
            bool found = Gt(perDay, 0);
            if (found) {
                found = false;
                // A cursor before the horizon moves to its first day.
                if (days > 0 && Lt(cursor - first, 0)) cursor = first, count = 0;
                for (long at = offsetOf(cursor); at >= 0; at = offsetOf(cursor)) {
                    const double free = Num(ElementIn(left, int(at)));
                    bool fits = Ge(free - estimate, 0);
                    if (!fits && Gt(estimate, schoolDay) && Eq(free, schoolDay)) fits = true;
                    if (fits && weekdayOf.Off(weekdays, cursor)) fits = false;
                    if (!fits || Ge(count, perDay)) {
                        cursor += 1;
                        count = 0;
                        continue;
                    }
                    count += 1;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // No day of the horizon takes the row: it goes on the last
                // day, and the course is reported as not schedulable.
                unplaced = true;
                cursor = days > 0 ? first + days - 1 : cursor;
                count = 0;
            }
        } else {
            const double fixed = Ne(due, -1) ? due : completed;
            if (Ne(cursor, fixed)) {
                cursor = fixed;
                count = 1;
            } else {
                count += 1;
            }
        }
        dates[size_t(i)] = cursor;
        estimates[size_t(i)] = estimate;
        // A fixed day outside the horizon has no free time to take from.
        const long at = offsetOf(cursor);
        if (at >= 0) SetElement(left, int(at), Val(Num(ElementIn(left, int(at))) - estimate));
    }
    if (Exists(controller)) Set(controller, "time_left_in_schedule", left);
    KeepOrSetNumbers(course, "course_ai_dates", Get(course, names::kCourseAiDates), dates);
    KeepOrSetNumbers(course, "course_dates_was_due", Get(course, names::kCourseDatesWasDue), dates);
    // Every row is one piece: the whole row, on its day, of its estimate.
    KeepOrSetSingleRows(course, "course_ai_percents", std::vector<double>(size_t(n), 1.0));
    KeepOrSetSingleRows(course, "course_ai_percents_day", dates);
    KeepOrSetSingleRows(course, "course_ai_percents_time", estimates);

    double end = 0;
    for (int i = 0; i < n; ++i) end = std::max(end, dates[size_t(i)]);
    Set(course, "course_end", Val(end));
    if (unplaced) Set(course, "scheduling_error", ZVRValue::Bool(true));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ai_set_course_dates_manual)
