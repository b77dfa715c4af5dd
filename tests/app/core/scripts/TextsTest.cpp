// Dates, times and durations as text, and the local day numbers behind
// `today`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/core/LocalDate.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using json = nlohmann::json;
using apptest::Builtin;
using apptest::Script;
using tovarin::core::LocalDate;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::TextOf;

std::string TextOfScript(tovarin::rt::ScriptFn script, double argument) {
    return TextOf(Script(script, {ZVRValue{argument}}));
}

TEST(TimeToText, TwelveHourClockTimes) {
    const struct {
        double minutes;
        const char* text;
    } cases[] = {
        {0, "12AM"},      {30, "12:30AM"}, {59, "12:59AM"},  {60, "1AM"},  {65, "1:05AM"},  {600, "10AM"},
        {719, "11:59AM"}, {720, "12PM"},   {750, "12:30PM"}, {780, "1PM"}, {789, "1:09PM"}, {1439, "11:59PM"},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const auto& c : cases) EXPECT_EQ(TextOfScript(ktl_Script_sc_time_to_text, c.minutes), c.text) << c.minutes;
    });
}

TEST(TimeDurationToText, HoursAndMinutesInWords) {
    const struct {
        double minutes;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "1 minute"},
        {2, "2 minutes"},
        {59, "59 minutes"},
        {60, "1 hour"},
        {61, "1 hour and 1 minute"},
        {62, "1 hour and 2 minutes"},
        {120, "2 hours"},
        {121, "2 hours and 1 minute"},
        {150, "2 hours and 30 minutes"},
        {-1, ""},
        {-90, ""},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const auto& c : cases)
            EXPECT_EQ(TextOfScript(ktl_Script_sc_time_duration_to_text, c.minutes), c.text) << c.minutes;
    });
}

TEST(DateToText, MonthNameAndDayAcrossTheYear) {
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames&) {
        const struct {
            int month, day;
            const char* text;
        } cases[] = {{1, 1, "January 1"}, {2, 28, "February 28"}, {3, 1, "March 1"}, {12, 31, "December 31"}};
        for (const auto& c : cases) {
            const double date = tovarin::core::LocalDayNumber({2026, c.month, c.day});
            EXPECT_EQ(TextOfScript(ktl_Script_sc_date_to_text, date), c.text);
            // A day number a clock change's hour off either way (as a step of
            // the local clock left it) reads the same date.
            EXPECT_EQ(TextOfScript(ktl_Script_sc_date_to_text, date - 1.0 / 24), c.text);
            EXPECT_EQ(TextOfScript(ktl_Script_sc_date_to_text, date + 1.0 / 24), c.text);
        }
    });
}

// The process's zone for one test.
class Zone {
public:
    explicit Zone(const char* tz) {
        m_variable.emplace("TZ", tz);
        tzset();
    }
    ~Zone() {
        m_variable.reset();
        tzset();
    }

private:
    std::optional<test_env::Scoped> m_variable;
};

TEST(LocalDayNumber, EveryZoneBreaksTheNumberDownToItsDate) {
    for (const char* tz :
         {"EST5", "UTC0", "CET-1", "IST-5:30", "NZST-12NZDT,M9.5.0,M4.1.0/3", "HST10", "EST5EDT,M3.2.0,M11.1.0"}) {
        Zone zone(tz);
        for (const LocalDate& date : {LocalDate{2026, 1, 1}, LocalDate{2026, 3, 8}, LocalDate{2026, 3, 29},
                                      LocalDate{2024, 2, 29}, LocalDate{2026, 12, 31}, LocalDate{1999, 12, 31}}) {
            const double n = tovarin::core::LocalDayNumber(date);
            EXPECT_EQ(n, std::floor(n)) << tz;
            EXPECT_EQ(tovarin::core::LocalDateOf(n), date) << tz << " " << date.year << "-" << date.month;
        }
    }
}

// One date is one number in every zone: 1 March 2026 is day 46082 after
// 30 December 1899, the number files written at UTC and east of it hold.
// West of UTC it was the next day's number, which read at UTC or east of it
// a day late (and the same way round for a file written at UTC read west).
TEST(LocalDayNumber, IsTheSameNumberInEveryZone) {
    for (const char* tz : {"EST5", "America/New_York", "CET-1", "UTC0", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        Zone zone(tz);
        EXPECT_EQ(tovarin::core::LocalDayNumber({2026, 3, 1}), 46082) << tz;
        EXPECT_EQ(tovarin::core::LocalDateOf(46082), (LocalDate{2026, 3, 1})) << tz;
        EXPECT_EQ(tovarin::core::WeekdayOf(46082), 0) << tz;  // a Sunday
    }
}

// Out-of-range fields roll into the next month or year, as a built date
// does; the day of the year counts from 1 January; numbers too far out to
// be a date read as none.
TEST(LocalDayNumber, FieldsRollOverAndFarNumbersReadAsNoDate) {
    EXPECT_EQ(tovarin::core::LocalDayNumber({2026, 13, 1}), tovarin::core::LocalDayNumber({2027, 1, 1}));
    EXPECT_EQ(tovarin::core::LocalDayNumber({2026, 2, 29}), tovarin::core::LocalDayNumber({2026, 3, 1}));
    EXPECT_EQ(tovarin::core::LocalDayNumber({2026, 0, 31}), tovarin::core::LocalDayNumber({2025, 12, 31}));
    EXPECT_EQ(tovarin::core::DayOfYearOf(tovarin::core::LocalDayNumber({2024, 12, 31})), 366);
    EXPECT_EQ(tovarin::core::DayOfYearOf(tovarin::core::LocalDayNumber({2026, 1, 1})), 1);
    EXPECT_EQ(tovarin::core::LocalDateOf(1e300), LocalDate{});
    EXPECT_EQ(tovarin::core::LocalDateOf(std::nan("")), LocalDate{});
    EXPECT_EQ(tovarin::core::WeekdayOf(-1e300), -1);
}

// `today` is the local date at the run's clock, as its calendar day number:
// 03:00 UTC on 1 March is still 28 February west of UTC.
TEST(Today, IsTheLocalDateInEveryZone) {
    const struct {
        const char* tz;
        double year, month, day;
    } cases[] = {{"EST5", 2026, 2, 28}, {"UTC0", 2026, 3, 1}, {"CET-1", 2026, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        double today = -1;
        Harness_Run(std::string(R"({"clock": 1772334000000000, "tz": ")") + c.tz + "\"}",
                    [&](const HarnessFrames&) { today = Number(Global("today")); });
        EXPECT_EQ(today, tovarin::core::LocalDayNumber({int(c.year), int(c.month), int(c.day)}));
        EXPECT_EQ(today, c.day == 28 ? 46081 : 46082);
    }
}

}  // namespace
