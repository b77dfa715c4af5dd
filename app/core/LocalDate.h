// Local dates as the whole day numbers the views keep (`today`, the day
// change, the calendar cells). A date-time counts days since 30 December
// 1899 UTC; a local date is kept as the whole number that falls inside it
// when read in the local zone, so the date built-ins break it down to that
// date in every zone.
#pragma once

#include <ctime>

namespace tovarin::core {

struct LocalDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    bool operator==(const LocalDate&) const = default;
};

// The day number of a local date: the first whole day number at or after
// its local midnight. West of UTC that is the next UTC midnight; at UTC and
// east of it the midnight of the same date.
double LocalDayNumber(const LocalDate& date);
// The local date a date-time falls on (a day number: the date it stands for).
LocalDate LocalDateOf(double datetime);
// The date-time `months` months on (back when negative) at the same time of
// day: the same day of the month, cut to the target month's length, so a
// step always lands in the adjacent month (31 January and one month is the
// last of February, never March).
double StepLocalMonths(double datetime, int months);
// The day number of the local date at the instant.
double TodayDayNumber(std::time_t now);
// ... at the runtime's wall clock (which a test may fix).
double TodayDayNumber();

}  // namespace tovarin::core
