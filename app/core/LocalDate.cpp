#include "app/core/LocalDate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/core/support/Timing.h"

namespace tovarin::core {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr double kUnixEpochDay = 25569.0;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr int kMonthsPerYear = 12;

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

double LocalDayNumber(const LocalDate& date) {
    std::tm fields{};
    fields.tm_year = date.year - 1900;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_isdst = -1;
    const int64_t midnight = int64_t(mktime(&fields));
    // Counted on whole seconds: a midnight that is itself a UTC midnight is
    // its own day number, never the next one.
    int64_t days = FloorDiv(midnight, kSecondsPerDay);
    if (days * kSecondsPerDay != midnight) ++days;
    return double(days) + kUnixEpochDay;
}

LocalDate LocalDateOf(double datetime) {
    const double seconds = std::floor((datetime - kUnixEpochDay) * double(kSecondsPerDay));
    if (!(seconds >= -9.2e18 && seconds <= 9.2e18)) return {};
    const std::time_t t = std::time_t(seconds);
    std::tm fields{};
    if (!localtime_r(&t, &fields)) return {};
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

double StepLocalMonths(double datetime, int months) {
    const LocalDate from = LocalDateOf(datetime);
    if (from.month < 1) return datetime;  // beyond what the clock can read
    const int index = from.year * kMonthsPerYear + (from.month - 1) + months;
    LocalDate to;
    to.year = int(FloorDiv(index, kMonthsPerYear));
    to.month = index - to.year * kMonthsPerYear + 1;
    to.day = std::min(from.day, DaysIn(to.year, to.month));
    return datetime + (LocalDayNumber(to) - LocalDayNumber(from));
}

double TodayDayNumber(std::time_t now) {
    std::tm fields{};
    if (!localtime_r(&now, &fields)) return 0;
    return LocalDayNumber({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday});
}

double TodayDayNumber() { return TodayDayNumber(std::time_t(Timing_WallSeconds())); }

}  // namespace tovarin::core
