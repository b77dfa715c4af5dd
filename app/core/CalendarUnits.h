// The calendar's fixed counts, named once for the routines that step through
// days, weeks, months and times of day.
#pragma once

#include <cstdint>

constexpr int kDaysPerWeek = 7;
constexpr int kMonthsPerYear = 12;
constexpr double kMinutesPerDay = 1440;

// Seconds, for instants counted in whole seconds.
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
