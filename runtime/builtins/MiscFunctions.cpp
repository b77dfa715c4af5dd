// Registration of the miscellaneous family. Only the members built so far are
// entered; their relative order is the family's, so ids stay ordered.
#include "runtime/builtins/MiscFunctions.h"

#include "runtime/builtins/DateFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/platform/PlatformServices.h"

// Enters the date built-ins one by one into the function table, then hands over to the platform
// services for the rest. A row pairs the script name with its handler and the number of arguments
// it takes. Nothing is computed here and no state is kept apart from the table itself. The
// sequence of the calls matters, because ids follow it: a row put in the middle moves the ids of
// the rows after it.
void InitMiscFunctions() {
    Function_Add("date_current_datetime", F_DateCurrentDateTime, 0, false);
    // The six arguments must agree with what the handler reads from its argument array; the
    // validity test below takes the same six, so values can be checked before a date is built from
    // them.
    Function_Add("date_create_datetime", F_DateCreateDateTime, 6, false);
    Function_Add("date_valid_datetime", F_DateValidDateTime, 6, false);
    Function_Add("date_inc_year", F_DateIncYear, 2, false);
    Function_Add("date_inc_month", F_DateIncMonth, 2, false);
    Function_Add("date_inc_week", F_DateIncWeek, 2, false);
    Function_Add("date_inc_day", F_DateIncDay, 2, false);
    Function_Add("date_inc_hour", F_DateIncHour, 2, false);
    Function_Add("date_inc_minute", F_DateIncMinute, 2, false);
    Function_Add("date_inc_second", F_DateIncSecond, 2, false);
    Function_Add("date_get_year", F_DateGetYear, 1, false);
    Function_Add("date_get_month", F_DateGetMonth, 1, false);
    Function_Add("date_get_week", F_DateGetWeek, 1, false);
    Function_Add("date_get_day", F_DateGetDay, 1, false);
    Function_Add("date_get_hour", F_DateGetHour, 1, false);
    Function_Add("date_get_minute", F_DateGetMinute, 1, false);
    Function_Add("date_get_second", F_DateGetSecond, 1, false);
    Function_Add("date_get_weekday", F_DateGetWeekday, 1, false);
    Function_Add("date_get_day_of_year", F_DateGetDayOfYear, 1, false);
    Function_Add("date_get_hour_of_year", F_DateGetHourOfYear, 1, false);
    Function_Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false);
    Function_Add("date_get_second_of_year", F_DateGetSecondOfYear, 1, false);
    // The span and compare rows take two arguments, while the getters above take one.
    Function_Add("date_year_span", F_DateYearSpan, 2, false);
    Function_Add("date_month_span", F_DateMonthSpan, 2, false);
    Function_Add("date_week_span", F_DateWeekSpan, 2, false);
    Function_Add("date_day_span", F_DateDaySpan, 2, false);
    Function_Add("date_hour_span", F_DateHourSpan, 2, false);
    Function_Add("date_minute_span", F_DateMinuteSpan, 2, false);
    Function_Add("date_second_span", F_DateSecondSpan, 2, false);
    Function_Add("date_compare_datetime", F_DateCompareDateTime, 2, false);
    Function_Add("date_compare_date", F_DateCompareDate, 2, false);
    Function_Add("date_compare_time", F_DateCompareTime, 2, false);
    Function_Add("date_date_of", F_DateDateOf, 1, false);
    Function_Add("date_time_of", F_DateTimeOf, 1, false);
    Function_Add("date_datetime_string", F_DateDateTimeString, 1, false);
    Function_Add("date_date_string", F_DateDateString, 1, false);
    Function_Add("date_time_string", F_DateTimeString, 1, false);
    // Takes one argument, not a separate year and month.
    Function_Add("date_days_in_month", F_DateDaysInMonth, 1, false);
    Function_Add("date_days_in_year", F_DateDaysInYear, 1, false);
    Function_Add("date_leap_year", F_DateLeapYear, 1, false);
    Function_Add("date_is_today", F_DateIsToday, 1, false);
    Function_Add("date_set_timezone", F_DateSetTimezone, 1, false);
    // The getter has no arguments, so its count is 0, against 1 for the setter above.
    Function_Add("date_get_timezone", F_DateGetTimezone, 0, false);
    // The clipboard and window-handle members.
    InitPlatformServiceFunctions();
}
