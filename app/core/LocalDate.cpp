#include "app/core/LocalDate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/CalendarUnits.h"
#include "runtime/core/support/Timing.h"

namespace tovarin::core {

namespace {

constexpr double kUnixEpochDay = 25569.0;
// 1 January 1970 was a Thursday.
constexpr int kWeekdayOfEpoch = 4;
// An hour, and a little for the sums that made the number: how far short of
// a whole day a day number may lie and still name it.
constexpr double kClockChangeSlack = 1.0 / 24 + 1e-6;
// Days either side of 1970 that a date is read for: some 27 million years,
// far past any date a course holds, and well inside int64 and int years.
constexpr double kFarthestDay = 1e10;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

LocalDate CivilDateFromDays(int64_t days) {
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    return {int(year), month, day};
}

// The whole day a day number names, as days since 1970; false beyond reach.
bool WholeDay(double day, int64_t* days) {
    const double since = std::floor(day - kUnixEpochDay + kClockChangeSlack);
    if (!(since >= -kFarthestDay && since <= kFarthestDay)) return false;
    *days = int64_t(since);
    return true;
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    *day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    *month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = yearOfEra + era * 400 + (shiftedMonth >= 10);
}

double LocalDayNumber(const LocalDate& date) {
    // Months outside 1-12 roll into the years either side, as a date built
    // from fields would.
    const int64_t index = int64_t(date.year) * kMonthsPerYear + (date.month - 1);
    const int64_t year = FloorDiv(index, kMonthsPerYear);
    const int month = int(index - year * kMonthsPerYear) + 1;
    return double(DaysFromCivil(year, month, 1) + (date.day - 1)) + kUnixEpochDay;
}

LocalDate LocalDateOf(double day) {
    int64_t days = 0;
    if (!WholeDay(day, &days)) return {};
    return CivilDateFromDays(days);
}

int WeekdayOf(double day) {
    int64_t days = 0;
    if (!WholeDay(day, &days)) return -1;
    return int(((days + kWeekdayOfEpoch) % kDaysPerWeek + kDaysPerWeek) % kDaysPerWeek);
}

int DayOfYearOf(double day) {
    int64_t days = 0;
    if (!WholeDay(day, &days)) return 0;
    const LocalDate date = CivilDateFromDays(days);
    return int(days - DaysFromCivil(date.year, 1, 1)) + 1;
}

double StepLocalMonths(double day, int months) {
    const LocalDate from = LocalDateOf(day);
    if (from.month < 1) return day;  // beyond what a date can hold
    const int64_t index = int64_t(from.year) * kMonthsPerYear + (from.month - 1) + months;
    LocalDate to;
    to.year = int(FloorDiv(index, kMonthsPerYear));
    to.month = int(index - int64_t(to.year) * kMonthsPerYear) + 1;
    to.day = std::min(from.day, DaysIn(to.year, to.month));
    return day + (LocalDayNumber(to) - LocalDayNumber(from));
}

namespace {

// The instant broken down in the machine's zone; false beyond reach.
bool LocalFields(double instant, std::tm* fields) {
    const double seconds = std::floor((instant - kUnixEpochDay) * double(kSecondsPerDay));
    if (!(seconds >= -9.2e18 && seconds <= 9.2e18)) return false;
    const std::time_t t = std::time_t(seconds);
    return localtime_r(&t, fields) != nullptr;
}

}  // namespace

LocalDate LocalDateAt(double instant) {
    std::tm fields{};
    if (!LocalFields(instant, &fields)) return {};
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

double LocalCalendarTime(double instant) {
    std::tm fields{};
    if (!LocalFields(instant, &fields)) return instant;
    const double second = fields.tm_hour * 3600.0 + fields.tm_min * 60.0 + fields.tm_sec;
    return LocalDayNumber({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday}) + second / double(kSecondsPerDay);
}

double TodayDayNumber(std::time_t now) {
    std::tm fields{};
    if (!localtime_r(&now, &fields)) return 0;
    return LocalDayNumber({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday});
}

double TodayDayNumber() { return TodayDayNumber(std::time_t(Timing_WallSeconds())); }

}  // namespace tovarin::core
