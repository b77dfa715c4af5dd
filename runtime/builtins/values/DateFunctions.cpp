// The date built-ins. A date-time is a double counting days since 30 December
// 1899 00:00 UTC, made from Unix seconds s as (s + 0.5) / 86400 + 25569 (course
// and calendar files store these doubles, so the half second stays). Dates are
// broken down and built in local time or UTC as g_bLocalTime says at the call.
#include "runtime/builtins/values/DateFunctions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"

// Most built-ins here turn a stored double into calendar fields, read or change them, and build a
// new double when the answer is itself a date. DateToSeconds and BreakDown do the first half,
// Build and DateFromSeconds the second. The spans and two of the comparisons skip this path and
// work on the doubles directly. The switch below, 1 for local time and 0 for UTC, is shared by
// both halves, so a change between breaking down and building would shift the instant.
uint8_t g_bLocalTime = 1;

namespace {

constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// Slot 0 is a filler so that months index from 1. February holds its common-year length;
// DaysInMonth corrects it.
constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool LeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

// The month indexes the table unchecked, so callers must have it within 1 to 12 first.
int DaysInMonth(int month1to12, int64_t year) {
    if (month1to12 == 2 && LeapYear(year)) return 29;
    return kMonthDays[month1to12];
}

// Breaks a date-time down under the switch; false when it cannot be.
bool BreakDown(double datetime, std::tm* out) {
    int64_t seconds = 0;
    if (!DateToSeconds(datetime, &seconds)) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    *out = std::tm{};
    return (g_bLocalTime ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
}

// Builds seconds from calendar fields under the switch (out-of-range fields
// renormalise). -1 is a real instant (one second before 1970), so failure is
// told by errno, not by the value.
bool Build(std::tm* fields, int64_t* seconds) {
    // A negative flag makes mktime work out daylight saving for the new fields. The flag left by
    // BreakDown belongs to the old date, and keeping it would move the result by an hour when a
    // shift crosses a clock change.
    fields->tm_isdst = -1;
    // Library calls do not reset errno on success, so a stale value would make the genuine instant
    // -1 look like a failure.
    errno = 0;
    const std::time_t t = g_bLocalTime ? mktime(fields) : timegm(fields);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

using resultset::SetNumber;

// Releases whatever the result held before the new string is created in it.
void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

// Adds n to one field of the broken-down date-time and builds it again; -1
// when the date cannot be broken down or built.
void Shift(RValue& result, RValue* args, int std::tm::*field, int64_t factor) {
    const double d = ZVGetReal(args, 0);
    const int32_t n = ZVGetInt32(args, 1);
    std::tm tm{};
    int64_t seconds = 0;
    if (!BreakDown(d, &tm)) {
        SetNumber(result, -1.0);
        return;
    }
    // Summed in 64 bits, since a large count times 7 overflows an int. Sums that do not fit the
    // field give -1 instead of wrapping.
    const int64_t sum = int64_t{tm.*field} + int64_t{n} * factor;
    if (sum < INT32_MIN || sum > INT32_MAX) {
        SetNumber(result, -1.0);
        return;
    }
    tm.*field = static_cast<int>(sum);
    // Build carries the excess into the larger fields: 31 January 2023 plus one month is 31
    // February, which comes out as 3 March. The result goes through whole seconds, so any other
    // fraction of a second in the input is replaced by the standard half.
    SetNumber(result, Build(&tm, &seconds) ? DateFromSeconds(seconds) : -1.0);
}

// One field of the broken-down date-time, or the fallback.
template <typename F>
void Part(RValue& result, RValue* args, double fallback, F read) {
    std::tm tm{};
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetNumber(result, fallback);
        return;
    }
    SetNumber(result, read(tm));
}

// Day of year (1 = 1 January) and the seconds since the year began, from the
// calendar fields; false for a year before 0.
bool YearOffsets(const std::tm& tm, int32_t* day, int32_t* secondOfYear) {
    if (tm.tm_year < -1900) return false;
    const int64_t year = int64_t{tm.tm_year} + 1900;
    int32_t before = 0;
    // tm_mon counts from 0, so this adds the months before the current one. For 1 March 2024,
    // tm_mon is 2, the sum is 31 + 29 = 60 and the day is 61; at midnight the second of the year
    // is 60 * 86400 = 5184000.
    for (int m = 1; m <= tm.tm_mon && m <= 12; ++m) before += DaysInMonth(m, year);
    *day = before + tm.tm_mday;
    *secondOfYear = (*day - 1) * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return true;
}

// Feeds the year offsets to the reader. Both failures, a date that cannot be broken down and a
// year before 0, give 0 here, not the -1 of the plain field getters.
template <typename F>
void YearPart(RValue& result, RValue* args, F read) {
    std::tm tm{};
    int32_t day = 0, secondOfYear = 0;
    if (!BreakDown(ZVGetReal(args, 0), &tm) || !YearOffsets(tm, &day, &secondOfYear)) {
        SetNumber(result, 0.0);
        return;
    }
    SetNumber(result, read(day, secondOfYear));
}

// Absolute distance in days times the units per day: argument order does not matter, fractions are
// kept, and the local/UTC switch plays no part.
void Span(RValue& result, RValue* args, double factor) {
    const double a = ZVGetReal(args, 0);
    const double b = ZVGetReal(args, 1);
    SetNumber(result, std::fabs(a - b) * factor);
}

// NaN is neither below nor above anything, so a comparison with it gives 0.
int Compare(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A text form through the wide formatter (so that multibyte locales format
// whole characters), converted into a buffer large enough for any 1,024 wide
// characters; the narrow formatter when the conversion fails.
void WideText(RValue& result, RValue* args, const wchar_t* wideFormat, const char* format) {
    std::tm tm{};
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetText(result, "invalid time");
        return;
    }
    wchar_t wide[1024];
    char text[4 * 1024];
    text[0] = 0;
    const size_t n = std::wcsftime(wide, 1024, wideFormat, &tm);
    // Starts as the failure value of wcstombs, so an empty wide result takes the same fallback as
    // a failed conversion.
    size_t bytes = static_cast<size_t>(-1);
    // The limit leaves one byte free because wcstombs writes no terminator when it fills the space
    // it is given.
    if (n > 0) bytes = std::wcstombs(text, wide, sizeof text - 1);
    if (bytes == static_cast<size_t>(-1)) {
        // When strftime returns 0 the buffer contents are unspecified, so the text is emptied
        // explicitly.
        if (std::strftime(text, sizeof text, format, &tm) == 0) text[0] = 0;
    } else {
        text[bytes] = 0;
    }
    SetText(result, text);
}

}  // namespace

// The half second keeps rounding in the double from dropping a date into the previous second when
// DateToSeconds floors it. Second 0 becomes about 25569.0000058.
double DateFromSeconds(int64_t seconds) {
    return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

// Inverse of DateFromSeconds: second -1 is stored as half a second before day 25569, and the floor
// of -0.5 gives -1 again. On false the output is left untouched.
bool DateToSeconds(double datetime, int64_t* seconds) {
    // Rounded down, not toward zero: an instant before 1970 comes back as the
    // second it was made (truncation gives the next one, and every shift or
    // read of such a date drifts by a second); from 1970 on the two agree.
    const double s = std::floor((datetime - kUnixEpochDay) * kSecondsPerDay);
    // Outside what a 64-bit count of seconds can hold (and NaN): no instant.
    if (!(s >= -9.2e18 && s <= 9.2e18)) return false;
    *seconds = static_cast<int64_t>(s);
    return true;
}

// Uses the same switch as BreakDown, so its fields can be compared directly with those of a
// broken-down date.
std::tm CurrentTimeToTM() {
    const std::time_t t = static_cast<std::time_t>(Timing_WallSeconds());
    std::tm tm{};
    if (g_bLocalTime)
        localtime_r(&t, &tm);
    else
        gmtime_r(&t, &tm);
    return tm;
}

void F_DateCurrentDateTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, DateFromSeconds(Timing_WallSeconds()));
}

void F_DateCreateDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t year = ZVGetInt32(args, 0);
    const int32_t month = ZVGetInt32(args, 1);
    std::tm tm{};
    // Any year before 1900 is taken as 1900.
    tm.tm_year = year < 1900 ? 0 : year - 1900;
    // INT32_MIN is passed on as it is because subtracting 1 from it would overflow. Otherwise
    // month 0 becomes -1, which Build turns into December of the previous year.
    tm.tm_mon = month == INT32_MIN ? INT32_MIN : month - 1;
    tm.tm_mday = ZVGetInt32(args, 2);
    tm.tm_hour = ZVGetInt32(args, 3);
    tm.tm_min = ZVGetInt32(args, 4);
    tm.tm_sec = ZVGetInt32(args, 5);
    int64_t seconds = 0;
    if (!Build(&tm, &seconds)) ZVError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    SetNumber(result, DateFromSeconds(seconds));
}

// Checks the fields without building a date, so nothing is renormalised: 29 February 2023 gives 0
// here, while F_DateCreateDateTime turns it into 1 March.
void F_DateValidDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t year = ZVGetInt32(args, 0);
    const int32_t month = ZVGetInt32(args, 1);
    const int32_t day = ZVGetInt32(args, 2);
    // As unsigned, a negative value becomes a huge one, so the single upper-bound test below
    // rejects it too.
    const uint32_t hour = static_cast<uint32_t>(ZVGetInt32(args, 3));
    const uint32_t minute = static_cast<uint32_t>(ZVGetInt32(args, 4));
    const uint32_t second = static_cast<uint32_t>(ZVGetInt32(args, 5));
    bool valid = year >= 1970 && month >= 1 && month <= 12;
    // The short circuit matters: DaysInMonth is reached only once the month is known to be within
    // its table.
    valid = valid && day >= 1 && day <= DaysInMonth(month, year);
    valid = valid && hour < 24 && minute < 60 && second < 60;
    SetNumber(result, valid ? 1.0 : 0.0);
}

// 29 February 2024 plus one year lands on 1 March 2025, since the missing day carries over.
void F_DateIncYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_year, 1);
}
void F_DateIncMonth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_mon, 1);
}
void F_DateIncWeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_mday, 7);
}
// Moves the calendar day, not 24 hours: in local time the clock reading is normally kept across a
// daylight saving change.
void F_DateIncDay(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_mday, 1);
}
void F_DateIncHour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_hour, 1);
}
void F_DateIncMinute(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_min, 1);
}
void F_DateIncSecond(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Shift(result, args, &std::tm::tm_sec, 1);
}

void F_DateGetYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Added as doubles, so a tm_year near the int limit cannot overflow.
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_year) + 1900.0; });
}
void F_DateGetMonth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_mon + 1); });
}
void F_DateGetWeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    int32_t day = 0, secondOfYear = 0;
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetNumber(result, -1.0);
        return;
    }
    // Counts completed sevens of days, not calendar weeks: 1 to 6 January give 0, 7 January gives
    // 1 and 31 December gives 52.
    SetNumber(result, YearOffsets(tm, &day, &secondOfYear) ? double(day / 7) : 0.0);
}
void F_DateGetDay(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_mday); });
}
void F_DateGetHour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_hour); });
}
void F_DateGetMinute(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_min); });
}
void F_DateGetSecond(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, -1.0, [](const std::tm& tm) { return double(tm.tm_sec); });
}
// 0 is Sunday and 6 is Saturday, as in std::tm; -1 means the date could not be broken down.
int DateWeekday(double datetime) {
    std::tm tm{};
    return BreakDown(datetime, &tm) ? tm.tm_wday : -1;
}

void F_DateGetWeekday(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, double(DateWeekday(ZVGetReal(args, 0))));
}
void F_DateGetDayOfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    YearPart(result, args, [](int32_t day, int32_t) { return double(day); });
}
// Whole hours, rounded down: 00:30 on 2 January is second 88200, which gives 24.
void F_DateGetHourOfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    YearPart(result, args, [](int32_t, int32_t s) { return double(s / 3600); });
}
void F_DateGetMinuteOfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    YearPart(result, args, [](int32_t, int32_t s) { return double(s / 60); });
}
void F_DateGetSecondOfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    YearPart(result, args, [](int32_t, int32_t s) { return double(s); });
}

// An average-length year: dates 365 days apart give about 0.9993, so a full common year reads as
// just under 1.
void F_DateYearSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Span(result, args, 0.0027378507871321013);
}
// An average-length month: 30 days give about 0.986 and 31 days about 1.018.
void F_DateMonthSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Span(result, args, 0.03285420944558522);
}
void F_DateWeekSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Span(result, args, 0.14285714285714285);
}
void F_DateDaySpan(RValue& result, CInstance*, CInstance*, int, RValue* args) { Span(result, args, 1.0); }
void F_DateHourSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) { Span(result, args, 24.0); }
void F_DateMinuteSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) { Span(result, args, 1440.0); }
void F_DateSecondSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) { Span(result, args, 86400.0); }

// Compares the exact doubles, so even a difference below one second counts.
void F_DateCompareDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double a = ZVGetReal(args, 0);
    const double b = ZVGetReal(args, 1);
    SetNumber(result, Compare(a, b));
}

// The time of day is cut off: 25569.1 and 25569.9 both become 25569 and compare equal.
void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Whole day numbers: day boundaries at midnight UTC whatever the switch.
    const int32_t a = DoubleToInt32Trunc(ZVGetReal(args, 0));
    const int32_t b = DoubleToInt32Trunc(ZVGetReal(args, 1));
    SetNumber(result, a < b ? -1.0 : (a > b ? 1.0 : 0.0));
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double a = ZVGetReal(args, 0);
    const double b = ZVGetReal(args, 1);
    std::tm ta{}, tb{};
    // A date-time that cannot be broken down has no time of day to compare.
    if (!BreakDown(a, &ta) || !BreakDown(b, &tb)) {
        SetNumber(result, 0.0);
        return;
    }
    // Seconds since midnight on the clock the switch selects; the dates themselves are ignored.
    const int32_t sa = ta.tm_hour * 3600 + ta.tm_min * 60 + ta.tm_sec;
    const int32_t sb = tb.tm_hour * 3600 + tb.tm_min * 60 + tb.tm_sec;
    SetNumber(result, sa < sb ? -1.0 : (sa > sb ? 1.0 : 0.0));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    int64_t seconds = 0;
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetNumber(result, -1.0);
        return;
    }
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // Midnight is that of the selected clock, and Build finds its daylight saving state afresh.
    // The result still carries the half second, so it is not a whole number even in UTC.
    SetNumber(result, Build(&tm, &seconds) ? DateFromSeconds(seconds) : -1.0);
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    int64_t seconds = 0;
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetNumber(result, -1.0);
        return;
    }
    // Moves the clock reading to 1 January 1970 instead of returning a bare fraction: 18:00 in UTC
    // gives about 25569.75. Build ignores the weekday and day-of-year fields on input and
    // recomputes them.
    tm.tm_mday = 1;
    tm.tm_mon = 0;
    tm.tm_year = 70;
    tm.tm_wday = 4;
    tm.tm_yday = 0;
    SetNumber(result, Build(&tm, &seconds) ? DateFromSeconds(seconds) : -1.0);
}

void F_DateDateTimeString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    WideText(result, args, L"%c", "%c");
}
void F_DateTimeString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    WideText(result, args, L"%X", "%X");
}
// Goes straight to the narrow formatter, unlike the other two text forms; a result that is empty
// or does not fit gives an empty string.
void F_DateDateString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm tm{};
    if (!BreakDown(ZVGetReal(args, 0), &tm)) {
        SetText(result, "invalid time");
        return;
    }
    char text[1024];
    if (std::strftime(text, sizeof text, "%x", &tm) == 0) text[0] = 0;
    SetText(result, text);
}

void F_DateDaysInMonth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, 0.0, [](const std::tm& tm) {
        const int month = tm.tm_mon + 1;
        return month >= 1 && month <= 12 ? double(DaysInMonth(month, int64_t{tm.tm_year} + 1900)) : 0.0;
    });
}
// A date that cannot be broken down counts as a common year.
void F_DateDaysInYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, 365.0, [](const std::tm& tm) { return LeapYear(int64_t{tm.tm_year} + 1900) ? 366.0 : 365.0; });
}
void F_DateLeapYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, 0.0, [](const std::tm& tm) { return LeapYear(int64_t{tm.tm_year} + 1900) ? 1.0 : 0.0; });
}
void F_DateIsToday(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Part(result, args, 0.0, [](const std::tm& tm) {
        const std::tm now = CurrentTimeToTM();
        // Year and day of year settle the day between them, with midnight taken on the clock the
        // switch selects.
        return tm.tm_year == now.tm_year && tm.tm_mon == now.tm_mon && tm.tm_yday == now.tm_yday ? 1.0 : 0.0;
    });
}

// Scripts use the opposite sense to the variable: 0 selects local time and any other number UTC.
// Stored date-times keep their value; only how later calls read and build them changes.
void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_bLocalTime = ZVGetInt32(args, 0) == 0 ? 1 : 0;
    SetNumber(result, 0.0);
}
// Returns the script's code, 0 or 1, so a setting made with 5 reads back as 1.
void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_bLocalTime ? 0.0 : 1.0);
}
