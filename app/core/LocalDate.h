// Calendar dates as the whole day numbers the views and course files keep
// (a due date, `today`, the calendar cells): the days since 30 December 1899
// of the calendar date itself, so one number is one date in every machine
// zone. A due date is a calendar day, not an instant: breaking its number
// down in the local zone would move it a day back west of UTC (a course
// written in UTC and read in New York showed each item a day early). The
// local zone enters only where an instant (the clock, an imported event's
// time) is turned into the date it falls on there.
#pragma once

#include <ctime>

namespace tovarin::core {

struct LocalDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    bool operator==(const LocalDate&) const = default;
};

// Days since 1 January 1970 of a proleptic Gregorian date (days past the
// month's end carry over), and the date of such a count.
int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day);

// The day number of a calendar date (whole; the same in every zone). The
// 1 January 1970 is day 25569.
double LocalDayNumber(const LocalDate& date);
// The calendar date a day number stands for: its whole part, as a date-time's
// day is. A number up to an hour short of a whole one counts as that whole
// day: earlier versions stepped day numbers on the local clock, which over a
// clock change left them an hour early (23:00 the day before), and those
// files still name the day they named. Year 0 when the number is beyond what
// a date can hold.
LocalDate LocalDateOf(double day);
// The weekday of a day number, 0 = Sunday ... 6 = Saturday (-1 beyond what a
// date can hold).
int WeekdayOf(double day);
// The day of the year of a day number, 1 = 1 January (0 beyond what a date
// can hold).
int DayOfYearOf(double day);
// The day number `months` months on (back when negative): the same day of
// the month, cut to the target month's length, so a step always lands in
// the adjacent month (31 January and one month is the last of February,
// never March). What the number holds past its whole day is kept.
double StepLocalMonths(double day, int months);
// The local date at an instant (a date-time counting UTC days), in the
// machine's zone.
LocalDate LocalDateAt(double instant);
// An instant on the day numbers' axis: the day number of its local date plus
// its local time of day as a fraction, so that it falls inside the day it is
// on in the machine's zone (as now does inside `today`).
double LocalCalendarTime(double instant);
// The day number of the local date at the instant.
double TodayDayNumber(std::time_t now);
// ... at the runtime's wall clock (which a test may fix).
double TodayDayNumber();

}  // namespace tovarin::core
