// The date built-ins over the date-time double (days since 30 December 1899),
// the local-time/UTC switch, and the present time the clock variables read.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/core/values/RValue.h"

class CInstance;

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

void F_DateCurrentDateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCreateDateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateValidDateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncWeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncDay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncHour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMinute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncSecond(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecond(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeekday(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDayOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHourOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinuteOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecondOfYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateYearSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMonthSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateWeekSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaySpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateHourSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMinuteSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSecondSpan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareDateTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareDate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateTimeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInMonth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateLeapYear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIsToday(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSetTimezone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetTimezone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
