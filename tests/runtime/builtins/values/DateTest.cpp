// The date built-ins: the date-time double and its half second, breaking down
// and building under the local-time/UTC switch, shifting with renormalisation,
// validity, the day-of-year family, comparisons, text forms and the failures.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/builtins/values/DateFunctions.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/TimeZoneOfTest.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace builtincall;

// Pins the time zone (and the time locale) for one test.
class DateTest : public BuiltinCallTest {
protected:
    // Every test starts in local mode with UTC as the zone, so local and UTC readings agree until
    // a test picks another zone. The C locale fixes the names and the field order that the text
    // tests expect.
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Zone("UTC");
        std::setlocale(LC_TIME, "C");
        g_bLocalTime = 1;
    }
    void TearDown() override {
        // Several tests end in UTC mode, so the switch is set back here, where it also happens
        // after a failed assertion.
        g_bLocalTime = 1;
        m_zone.Restore();
        BuiltinCallTest::TearDown();
    }
    // May be called again within a test, as the weekday test does for each of its zones; the one
    // Restore in TearDown follows them all.
    void Zone(const char* tz) { m_zone.Set(tz); }
    // Goes through the built-in, so the fields are read in the zone and under the switch in force
    // at the time of the call.
    static double Create(int y, int mo, int d, int h, int mi, int s) {
        return Number(F_DateCreateDateTime, {Num(y), Num(mo), Num(d), Num(h), Num(mi), Num(s)});
    }
    static double Get(BuiltinFn f, double d) { return Number(f, {Num(d)}); }
    // year, month, day, hour, minute, second of a date-time.
    static std::vector<double> Parts(double d) {
        // Each part is a separate call that breaks the date down again under the current switch. A
        // date built in one mode and read in the other can therefore give different parts.
        return {Get(F_DateGetYear, d), Get(F_DateGetMonth, d),  Get(F_DateGetDay, d),
                Get(F_DateGetHour, d), Get(F_DateGetMinute, d), Get(F_DateGetSecond, d)};
    }
    TimeZoneOfTest m_zone;
};

TEST_F(DateTest, ADateBuiltFromItsPartsReadsThemBackAndCarriesTheHalfSecond) {
    const double d = Create(2024, 3, 15, 13, 45, 30);
    // 1710510330 is the moment in seconds since 1970, and 25569 is the number of days from 30
    // December 1899 to 1 January 1970. The added half second keeps the value away from a second's
    // edge, so rounding in the division cannot tip it into the neighbouring second.
    EXPECT_EQ(d, (1710510330.0 + 0.5) / 86400.0 + 25569.0);
    EXPECT_EQ(Parts(d), (std::vector<double>{2024, 3, 15, 13, 45, 30}));
    EXPECT_EQ(Get(F_DateGetWeekday, d), 5) << "a Friday";
    // Local mode under UTC and UTC mode agree.
    Number(F_DateSetTimezone, {Num(5)});
    // The switch was set with 5 and reads back as 1, so a nonzero value is reduced to 1, which
    // stands for UTC.
    EXPECT_EQ(Number(F_DateGetTimezone, {}), 1);
    EXPECT_EQ(Create(2024, 3, 15, 13, 45, 30), d);
    Number(F_DateSetTimezone, {Num(0)});
    EXPECT_EQ(Number(F_DateGetTimezone, {}), 0);
}

TEST_F(DateTest, BuildingRenormalisesFieldsAndTakesEarlyYearsAs1900) {
    // Only the year is replaced; month, day and time stay as given.
    EXPECT_EQ(Parts(Create(1850, 6, 1, 12, 0, 0)), (std::vector<double>{1900, 6, 1, 12, 0, 0}));
    EXPECT_EQ(Parts(Create(2023, 13, 1, 0, 0, 0)), (std::vector<double>{2024, 1, 1, 0, 0, 0}));
    // 32 January is 1 February, and hour 24 carries into one more day, which gives 2 February at
    // midnight.
    EXPECT_EQ(Parts(Create(2024, 1, 32, 24, 0, 0)), (std::vector<double>{2024, 2, 2, 0, 0, 0}));
}

TEST_F(DateTest, IncrementingAMonthFromItsLastDayRollsIntoTheNext) {
    // The month is raised first and the day kept, giving 31 February. With 29 days in February
    // 2024 that is 2 March; with 28 in 2023, below, it is 3 March.
    EXPECT_EQ(Parts(Number(F_DateIncMonth, {Num(Create(2024, 1, 31, 0, 0, 0)), Num(1)})),
              (std::vector<double>{2024, 3, 2, 0, 0, 0}));
    EXPECT_EQ(Parts(Number(F_DateIncMonth, {Num(Create(2023, 1, 31, 0, 0, 0)), Num(1)})),
              (std::vector<double>{2023, 3, 3, 0, 0, 0}));
    const double d = Create(2024, 2, 29, 10, 20, 30);
    struct Case {
        BuiltinFn f;
        int n;
        std::vector<double> parts;
    };
    // All cases start from 29 February 2024, 10:20:30, and most cross a field's limit. A year
    // later 29 February does not exist and becomes 1 March, 14 hours reach midnight of the next
    // day, and 21 minutes back from 10:20 borrow an hour to give 9:59.
    for (const Case& c :
         {Case{F_DateIncYear, 1, {2025, 3, 1, 10, 20, 30}}, Case{F_DateIncWeek, -1, {2024, 2, 22, 10, 20, 30}},
          Case{F_DateIncDay, 1, {2024, 3, 1, 10, 20, 30}}, Case{F_DateIncHour, 14, {2024, 3, 1, 0, 20, 30}},
          Case{F_DateIncMinute, -21, {2024, 2, 29, 9, 59, 30}}, Case{F_DateIncSecond, 30, {2024, 2, 29, 10, 21, 0}}})
        EXPECT_EQ(Parts(Number(c.f, {Num(d), Num(c.n)})), c.parts) << c.n;
    EXPECT_EQ(Number(F_DateIncDay, {Num(1e300), Num(1)}), -1) << "cannot be broken down";
}

TEST_F(DateTest, AValidDateTimeIsARealMomentFrom1970On) {
    struct Case {
        int y, mo, d, h, mi, s;
        double valid;
    };
    // Nothing is renormalised here: hour 24 and month 13, which the building function carries
    // over, make the date invalid. The first second of 1970 is the earliest moment accepted in the
    // table, and 2100 has no 29 February although 2000 has.
    for (const Case& c : {Case{2024, 2, 29, 23, 59, 59, 1}, Case{2023, 2, 29, 23, 59, 59, 0},
                          Case{1969, 2, 28, 0, 0, 0, 0}, Case{2024, 2, 29, 24, 0, 0, 0}, Case{2000, 2, 29, 0, 0, 0, 1},
                          Case{2100, 2, 29, 0, 0, 0, 0}, Case{2023, 13, 1, 0, 0, 0, 0}, Case{2023, 4, 31, 0, 0, 0, 0},
                          Case{2023, 4, 30, -1, 0, 0, 0}, Case{2023, 4, 30, 0, 60, 0, 0}, Case{1970, 1, 1, 0, 0, 0, 1}})
        EXPECT_EQ(Number(F_DateValidDateTime, {Num(c.y), Num(c.mo), Num(c.d), Num(c.h), Num(c.mi), Num(c.s)}), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateTest, InstantsBefore1970ComeBackAsTheyWereMade) {
    // Rounding down (not toward zero) keeps the second of pre-1970 instants.
    int64_t s = 0;
    // With the half second, -10 is stored as -9.5 seconds from 1970. Rounding down gives -10
    // again, where cutting toward zero would give -9.
    ASSERT_TRUE(DateToSeconds(DateFromSeconds(-10), &s));
    EXPECT_EQ(s, -10);
    ASSERT_TRUE(DateToSeconds(DateFromSeconds(10), &s));
    EXPECT_EQ(s, 10);
    const double d = Create(1960, 1, 1, 0, 0, 0);
    EXPECT_EQ(d, (-315619200.0 + 0.5) / 86400.0 + 25569.0);
    EXPECT_EQ(Parts(d), (std::vector<double>{1960, 1, 1, 0, 0, 0}));
    // One second before 1970 is a real instant, not a failed conversion.
    EXPECT_EQ(Create(1969, 12, 31, 23, 59, 59), (-1.0 + 0.5) / 86400.0 + 25569.0);
}

TEST_F(DateTest, ADateTheSystemCannotHoldGivesEachFallbackOrTheCreateError) {
    const double huge = 1e300;
    // The fallbacks differ by function: -1 for the year, 0 for the day of the year, 365 for the
    // length of the year. A caller cannot test for one common failure value.
    EXPECT_EQ(Get(F_DateGetYear, huge), -1);
    EXPECT_EQ(Get(F_DateGetDayOfYear, huge), 0);
    EXPECT_EQ(Get(F_DateDaysInYear, huge), 365);
    EXPECT_EQ(Get(F_DateDateOf, huge), -1);
    EXPECT_EQ(TextOf(F_DateDateString, {Num(huge)}), "invalid time");
    EXPECT_EQ(TextOf(F_DateDateTimeString, {Num(std::nan(""))}), "invalid time");
    // Building has no fallback value and raises an error instead when the fields cannot be
    // converted.
    EXPECT_EQ(ErrorOf(F_DateCreateDateTime, {Num(2147483647), Num(2147483647), Num(1), Num(0), Num(0), Num(0)}),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateTest, TheDayOfYearFamilyCountsFromTheFirstOfJanuary) {
    const double jan1 = Create(2024, 1, 1, 0, 0, 0);
    // Weeks count from 0 and days of the year from 1. The first week is short: 6 January still
    // belongs to week 0 and 7 January opens week 1.
    EXPECT_EQ(Get(F_DateGetWeek, jan1), 0);
    EXPECT_EQ(Get(F_DateGetDayOfYear, jan1), 1);
    EXPECT_EQ(Get(F_DateGetSecondOfYear, jan1), 0);
    EXPECT_EQ(Get(F_DateGetWeek, Create(2024, 1, 6, 0, 0, 0)), 0);
    EXPECT_EQ(Get(F_DateGetWeek, Create(2024, 1, 7, 0, 0, 0)), 1);
    const double last = Create(2024, 12, 31, 23, 59, 59);
    EXPECT_EQ(Get(F_DateGetDayOfYear, last), 366);
    EXPECT_EQ(Get(F_DateGetWeek, last), 52);
    // Seconds, minutes and hours of the year count from 0, so the last second of a leap year is
    // one less than its length. The minute drops the remainder: 31622399 / 60 gives 527039.
    EXPECT_EQ(Get(F_DateGetSecondOfYear, last), 366 * 86400 - 1);
    EXPECT_EQ(Get(F_DateGetMinuteOfYear, last), (366 * 86400 - 1) / 60);
    EXPECT_EQ(Get(F_DateGetHourOfYear, last), 366 * 24 - 1);
    EXPECT_EQ(Get(F_DateDaysInMonth, Create(2024, 2, 10, 0, 0, 0)), 29);
    // 1900 is divisible by 100 but not by 400, so it is no leap year; the same rule gives 2100 its
    // 365 days below and makes 2000 a leap year.
    EXPECT_EQ(Get(F_DateDaysInMonth, Create(1900, 2, 10, 0, 0, 0)), 28);
    EXPECT_EQ(Get(F_DateLeapYear, Create(2000, 5, 1, 0, 0, 0)), 1);
    EXPECT_EQ(Get(F_DateDaysInYear, Create(2100, 5, 1, 0, 0, 0)), 365);
}

TEST_F(DateTest, SpansAndComparisons) {
    const double morning = Create(2024, 5, 1, 6, 0, 0);
    const double evening = Create(2024, 5, 1, 22, 30, 0);
    // The date comparison ignores the time of day, so both moments of 1 May are equal. With the
    // time included, the result is -1 when the first argument is the earlier one.
    EXPECT_EQ(Number(F_DateCompareDate, {Num(morning), Num(evening)}), 0);
    EXPECT_EQ(Number(F_DateCompareDateTime, {Num(morning), Num(evening)}), -1);
    EXPECT_EQ(Number(F_DateCompareDateTime, {Num(evening), Num(morning)}), 1);
    // Only the time of day counts: 22:30 in 2020 ranks after 6:00 in 2024.
    EXPECT_EQ(Number(F_DateCompareTime, {Num(Create(2020, 1, 1, 22, 30, 0)), Num(morning)}), 1);
    EXPECT_EQ(Number(F_DateCompareTime, {Num(Create(2020, 1, 1, 6, 0, 0)), Num(morning)}), 0);
    EXPECT_EQ(Number(F_DateCompareTime, {Num(1e300), Num(morning)}), 0) << "no time of day to compare";
    const double next = Create(2024, 5, 3, 6, 0, 0);
    EXPECT_DOUBLE_EQ(Number(F_DateDaySpan, {Num(morning), Num(next)}), 2.0);
    // Swapping the arguments gives the same span, so spans carry no sign. They also keep
    // fractions: two days are 2/7 of a week.
    EXPECT_DOUBLE_EQ(Number(F_DateDaySpan, {Num(next), Num(morning)}), 2.0);
    EXPECT_NEAR(Number(F_DateHourSpan, {Num(next), Num(morning)}), 48.0, 1e-6);
    EXPECT_NEAR(Number(F_DateWeekSpan, {Num(next), Num(morning)}), 2.0 / 7, 1e-9);
}

TEST_F(DateTest, CuttingADateTimeInTwo) {
    const double d = Create(2024, 7, 9, 6, 0, 0);
    EXPECT_EQ(Parts(Get(F_DateDateOf, d)), (std::vector<double>{2024, 7, 9, 0, 0, 0}));
    Number(F_DateSetTimezone, {Num(1)});
    // The time of day is placed on 1 January 1970, day 25569, and not on day 0. Six hours add
    // 0.25, and the half second is still there.
    EXPECT_DOUBLE_EQ(Get(F_DateTimeOf, d), 25569.25 + 0.5 / 86400.0);
}

TEST_F(DateTest, TextFormsFollowTheTimeLocale) {
    const double d = Create(2024, 3, 15, 13, 45, 30);
    EXPECT_EQ(TextOf(F_DateDateTimeString, {Num(d)}), "Fri Mar 15 13:45:30 2024");
    EXPECT_EQ(TextOf(F_DateDateString, {Num(d)}), "03/15/24");
    EXPECT_EQ(TextOf(F_DateTimeString, {Num(d)}), "13:45:30");
}

TEST_F(DateTest, ADayAddedAcrossTheSpringChangeKeepsTheClockTime) {
    Zone("Europe/Paris");
    const double before = Create(2024, 3, 30, 9, 0, 0);
    // The day is added to the local calendar fields, not as 86400 seconds. Paris moves from one to
    // two hours ahead of UTC that night, so 9:00 is 8:00 UTC before the change and 7:00 UTC after
    // it, 23 hours apart.
    const double after = Number(F_DateIncDay, {Num(before), Num(1)});
    EXPECT_EQ(Parts(after), (std::vector<double>{2024, 3, 31, 9, 0, 0}));
    EXPECT_NEAR((after - before) * 24, 23.0, 1e-6) << "the night of the change has 23 hours";
    EXPECT_EQ(before, (1711785600.0 + 0.5) / 86400.0 + 25569.0);
    // The same instant read in UTC.
    Number(F_DateSetTimezone, {Num(1)});
    EXPECT_EQ(Get(F_DateGetHour, before), 8);
}

TEST_F(DateTest, TheCurrentTimeFollowsTheSwitch) {
    Zone("Asia/Tokyo");
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    Number(F_DateSetTimezone, {Num(1)});
    EXPECT_EQ(CurrentTimeToTM().tm_hour, utc.tm_hour);
    Number(F_DateSetTimezone, {Num(0)});
    // Tokyo is nine hours ahead of UTC all year. The remainder handles the passing of midnight:
    // 20:00 UTC gives 29, which is 5:00.
    EXPECT_EQ(CurrentTimeToTM().tm_hour, (utc.tm_hour + 9) % 24);
    const double today = Number(F_DateCurrentDateTime, {});
    // The clock is read again for this value, so two seconds are allowed between the readings.
    EXPECT_NEAR(today, DateFromSeconds(int64_t(now)), 2.0 / 86400);
    EXPECT_EQ(Get(F_DateIsToday, today), 1);
    EXPECT_EQ(Get(F_DateIsToday, today - 1), 0);
}

// The weekday asked without a built-in call is the built-in's, in zones with
// and without summer time (across both changes, also half-hour ones), at
// every quarter of a day, in local time and in UTC; in a zone without
// changes it is also the day count's own weekday (30 December 1899 was a
// Saturday).
TEST_F(DateTest, TheWeekdayWithoutACallIsTheBuiltInsInEveryZone) {
    struct Case {
        const char* zone;
        double fixedHours;  // the zone's offset when it has no changes, else NaN
    };
    const double kChanging = std::nan("");
    // In these zone strings the sign is the reverse of the usual one: "-14" means 14 hours ahead
    // of UTC, hence the offset of +14 beside it.
    const Case cases[] = {{"UTC0", 0},
                          {"<+14>-14", 14},
                          {"<-12>12", -12},
                          {"<-0330>3:30", -3.5},
                          {"EST5EDT,M3.2.0,M11.1.0", kChanging},
                          {"Europe/Paris", kChanging},
                          {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", kChanging}};
    // March to mid-April and October to mid-November 2024: every change above.
    std::vector<double> dates;
    // Day 45352 is 1 March 2024 and day 45566 is 1 October. A quarter is exact in a double, so the
    // steps do not drift, and these dates lie right on a second, without the half second.
    for (double d = 45352; d < 45398; d += 0.25) dates.push_back(d);
    for (double d = 45566; d < 45607; d += 0.25) dates.push_back(d);
    dates.push_back(45361.0 + 0.5 / 86400);  // a date-time with the half second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Zone(c.zone);
        for (uint8_t local : {1, 0}) {
            g_bLocalTime = local;
            for (double d : dates) {
                const int weekday = DateWeekday(d);
                ASSERT_EQ(weekday, Get(F_DateGetWeekday, d)) << d << " local " << int(local);
                // In UTC mode the offset is 0 whatever the zone, so the zones with changes get the
                // day-count check there too.
                const double hours = local ? c.fixedHours : 0;
                if (!std::isnan(hours)) {
                    // The offset moves the date to local time before the fraction is cut off. Day
                    // 0 was a Saturday, weekday 6, hence the 6: for day 45361, 45367 divides
                    // evenly by 7 and gives 0, a Sunday.
                    ASSERT_EQ(weekday, int(std::fmod(std::floor(d + hours / 24) + 6, 7))) << d;
                }
            }
        }
    }
    g_bLocalTime = 1;
    // -1 lies outside the weekdays 0 to 6, so a failed conversion cannot be taken for a Sunday.
    EXPECT_EQ(DateWeekday(1e300), -1);
    EXPECT_EQ(Get(F_DateGetWeekday, 1e300), -1);
}

}  // namespace
