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
            // A time of day on the same date reads the same.
            const double noon = Number(
                Builtin("date_create_datetime", {ZVRValue{2026.0}, ZVRValue{double(c.month)}, ZVRValue{double(c.day)},
                                                 ZVRValue{12.0}, ZVRValue{0.0}, ZVRValue{0.0}}));
            EXPECT_EQ(TextOfScript(ktl_Script_sc_date_to_text, noon), c.text);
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

TEST(LocalDayNumber, KeepsTheCeilingOfLocalMidnightWhereThatIsTheDate) {
    // 1 March 2026 is day 46082 after 30 December 1899.
    const struct {
        const char* tz;
        double day;
    } cases[] = {{"EST5", 46083}, {"CET-1", 46082}, {"UTC0", 46082}};
    for (const auto& c : cases) {
        Zone zone(c.tz);
        EXPECT_EQ(tovarin::core::LocalDayNumber({2026, 3, 1}), c.day) << c.tz;
    }
}

// `today` is the local date at the run's clock: 03:00 UTC on 1 March is
// still 28 February west of UTC.
TEST(Today, IsTheLocalDateInEveryZone) {
    const struct {
        const char* tz;
        double year, month, day;
    } cases[] = {{"EST5", 2026, 2, 28}, {"UTC0", 2026, 3, 1}, {"CET-1", 2026, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        double today = -1, year = 0, month = 0, day = 0, hour = -1;
        Harness_Run(std::string(R"({"clock": 1772334000000000, "tz": ")") + c.tz + "\"}", [&](const HarnessFrames&) {
            const ZVRValue t = Global("today");
            today = Number(t);
            year = Number(Builtin("date_get_year", {t}));
            month = Number(Builtin("date_get_month", {t}));
            day = Number(Builtin("date_get_day", {t}));
            hour = Number(Builtin("date_get_hour", {t}));
        });
        EXPECT_EQ(today, std::floor(today));
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_GE(hour, 0);
    }
}

}  // namespace
