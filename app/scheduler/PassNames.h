// The held names of the course variables that the horizon and the free-time
// pass read and write: one of each, so both passes share its found slot.
#pragma once

#include "app/core/InstanceFields.h"

namespace tovarin::scheduler::names {

inline const rt::FieldName kCourseContent{"course_content"};
inline const rt::FieldName kCourseEnd{"course_end"};
inline const rt::FieldName kCourseEndTime{"course_end_time"};
inline const rt::FieldName kCourseStart{"course_start"};
inline const rt::FieldName kCourseWeekdays{"course_weekdays"};
inline const rt::FieldName kEarliestCourseDate{"earliest_course_date"};
inline const rt::FieldName kLatestCourseDate{"latest_course_date"};
inline const rt::FieldName kScheduleType{"schedule_type"};
inline const rt::FieldName kTimeFreeArray{"time_free_array"};
inline const rt::FieldName kTimeFreeArraySkew{"time_free_array_skew"};
inline const rt::FieldName kTimeLeftInSchedule{"time_left_in_schedule"};

}  // namespace tovarin::scheduler::names
