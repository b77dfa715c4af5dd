#include "app/core/LocalDate.h"

#include <cmath>
#include <cstdint>

#include "runtime/core/support/Timing.h"

namespace tovarin::core {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr double kUnixEpochDay = 25569.0;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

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

double TodayDayNumber(std::time_t now) {
    std::tm fields{};
    if (!localtime_r(&now, &fields)) return 0;
    return LocalDayNumber({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday});
}

double TodayDayNumber() { return TodayDayNumber(std::time_t(Timing_WallSeconds())); }

}  // namespace tovarin::core
