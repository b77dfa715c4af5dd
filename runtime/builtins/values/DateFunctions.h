// The date built-ins over the date-time double (days since 30 December 1899),
// the local-time/UTC switch, and the present time the clock variables read.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/core/code/BuiltinSignature.h"

// 1: dates are broken down and built in local time; 0: in UTC.
extern uint8_t g_bLocalTime;

// The broken-down time of the clock's present second under the switch.
std::tm CurrentTimeToTM();

// Seconds since 1970 to a date-time and back (the back way rounds down, so
// instants before 1970 come back as they were made).
double DateFromSeconds(int64_t seconds);
bool DateToSeconds(double datetime, int64_t* seconds);
// The weekday of a date-time under the local-time/UTC switch (0 Sunday to
// 6 Saturday), -1 when it cannot be broken down: `date_get_weekday` without
// a built-in call, for code that asks it of thousands of dates.
int DateWeekday(double datetime);

BuiltinFunction F_DateCurrentDateTime;
BuiltinFunction F_DateCreateDateTime;
BuiltinFunction F_DateValidDateTime;
BuiltinFunction F_DateIncYear;
BuiltinFunction F_DateIncMonth;
BuiltinFunction F_DateIncWeek;
BuiltinFunction F_DateIncDay;
BuiltinFunction F_DateIncHour;
BuiltinFunction F_DateIncMinute;
BuiltinFunction F_DateIncSecond;
BuiltinFunction F_DateGetYear;
BuiltinFunction F_DateGetMonth;
BuiltinFunction F_DateGetWeek;
BuiltinFunction F_DateGetDay;
BuiltinFunction F_DateGetHour;
BuiltinFunction F_DateGetMinute;
BuiltinFunction F_DateGetSecond;
BuiltinFunction F_DateGetWeekday;
BuiltinFunction F_DateGetDayOfYear;
BuiltinFunction F_DateGetHourOfYear;
BuiltinFunction F_DateGetMinuteOfYear;
BuiltinFunction F_DateGetSecondOfYear;
BuiltinFunction F_DateYearSpan;
BuiltinFunction F_DateMonthSpan;
BuiltinFunction F_DateWeekSpan;
BuiltinFunction F_DateDaySpan;
BuiltinFunction F_DateHourSpan;
BuiltinFunction F_DateMinuteSpan;
BuiltinFunction F_DateSecondSpan;
BuiltinFunction F_DateCompareDateTime;
BuiltinFunction F_DateCompareDate;
BuiltinFunction F_DateCompareTime;
BuiltinFunction F_DateDateOf;
BuiltinFunction F_DateTimeOf;
BuiltinFunction F_DateDateTimeString;
BuiltinFunction F_DateDateString;
BuiltinFunction F_DateTimeString;
BuiltinFunction F_DateDaysInMonth;
BuiltinFunction F_DateDaysInYear;
BuiltinFunction F_DateLeapYear;
BuiltinFunction F_DateIsToday;
BuiltinFunction F_DateSetTimezone;
BuiltinFunction F_DateGetTimezone;
