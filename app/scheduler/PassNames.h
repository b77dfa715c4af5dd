// The held names of the variables that the planning passes read and write
// at every re-plan: one of each, so every pass shares its found slot.
#pragma once

#include "app/core/InstanceFields.h"

namespace tovarin::scheduler::names {

inline const rt::FieldName kCourseAiDates{"course_ai_dates"};
inline const rt::FieldName kCourseAiPercents{"course_ai_percents"};
// One list per content row with the day of each piece; entry j goes with entry j of the row's
// course_ai_percents_time, which gives the minutes.
inline const rt::FieldName kCourseAiPercentsDay{"course_ai_percents_day"};
inline const rt::FieldName kCourseAiPercentsTime{"course_ai_percents_time"};
inline const rt::FieldName kCourseContent{"course_content"};
inline const rt::FieldName kCourseDatesWasDue{"course_dates_was_due"};
inline const rt::FieldName kCourseEnd{"course_end"};
inline const rt::FieldName kCourseEndTime{"course_end_time"};
inline const rt::FieldName kCourseStart{"course_start"};
inline const rt::FieldName kCourseWeekdays{"course_weekdays"};
inline const rt::FieldName kDaysToGetBackOnTrack{"days_to_get_back_on_track"};
// Index 0 of the day arrays: a day minus this date is its position in them.
inline const rt::FieldName kEarliestCourseDate{"earliest_course_date"};
inline const rt::FieldName kLatestCourseDate{"latest_course_date"};
inline const rt::FieldName kList{"list"};
inline const rt::FieldName kListOfTasksToGetBackOnTrack{"list_of_tasks_to_get_back_on_track"};
inline const rt::FieldName kScheduleType{"schedule_type"};
inline const rt::FieldName kSchedulingError{"scheduling_error"};
// Held by the events instance as the shared lists and by a course as its own; a day's list is
// pairs of start and end minutes.
inline const rt::FieldName kTimeFreeArray{"time_free_array"};
inline const rt::FieldName kTimeFreeArraySkew{"time_free_array_skew"};
inline const rt::FieldName kTimeLeftInSchedule{"time_left_in_schedule"};

}  // namespace tovarin::scheduler::names
