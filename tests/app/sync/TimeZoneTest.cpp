// The zone table: a name gives its fixed offset byte for byte, anything else
// 0; and every row agrees with the machine's zone database (the largest
// offset of 2025), with its stated exceptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "app/sync/TimeZones.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using apptest::Script;
using tovarin::rt::Num;
using tovarin::rt::Text;

// The rows cover whole-hour, half-hour and quarter-hour offsets on both sides of zero, then near
// misses: another letter case, a trailing blank or CR, a value that is no text, and no argument at
// all.
TEST(TimeZoneTable, NamesGiveTheirOffsetAndEverythingElseZero) {
    struct Case {
        const char* name;
        std::vector<ZVRValue> args;
        double minutes;
    };
    std::vector<Case> cases;
    // The table is filled during the run because its arguments are runtime values, while the
    // vector itself outlives the run so the results can be checked afterwards.
    Harness_Run("{}", [&](const HarnessFrames&) {
        cases = {
            {"Kolkata", {Text("Asia/Kolkata")}, 330},
            {"Kathmandu", {Text("Asia/Kathmandu")}, 345},
            {"Eucla", {Text("Australia/Eucla")}, 525},
            {"Chatham", {Text("Pacific/Chatham")}, 825},
            {"Kabul", {Text("Asia/Kabul")}, 270},
            {"St Johns", {Text("America/St_Johns")}, -150},
            {"Marquesas", {Text("Pacific/Marquesas")}, -570},
            {"London in summer", {Text("Europe/London")}, 60},
            {"New York in summer", {Text("America/New_York")}, -240},
            {"Sydney in southern summer", {Text("Australia/Sydney")}, 660},
            {"Auckland in southern summer", {Text("Pacific/Auckland")}, 780},
            {"Tokyo", {Text("Asia/Tokyo")}, 540},
            {"the smallest", {Text("Etc/GMT+12")}, -720},
            {"Kiritimati", {Text("Pacific/Kiritimati")}, 840},
            {"the reversed sign", {Text("Etc/GMT-14")}, 840},
            {"Casablanca, an exception", {Text("Africa/Casablanca")}, 0},
            {"Ceuta", {Text("Africa/Ceuta")}, 120},
            {"a second argument is ignored", {Text("Asia/Tokyo"), Num(5)}, 540},
            {"another case", {Text("asia/kolkata")}, 0},
            {"a trailing blank", {Text("Asia/Kolkata ")}, 0},
            {"a trailing CR", {Text("Asia/Kolkata\r")}, 0},
            {"empty", {Text("")}, 0},
            {"a number", {Num(330)}, 0},
            {"undefined", {ZVRValue{}}, 0},
            {"no argument", {}, 0},
        };
        // Each expected value is turned into a difference, so 0 means a match: Tokyo gives 540 -
        // 540 = 0. The fallback 9999 makes an answer that is no number fail even where 0 is
        // expected, as 0 - 9999 is not 0.
        for (Case& c : cases)
            c.minutes -= tovarin::rt::Number(Script(ktl_Script_sc_timezone_text_to_value, c.args), 9999);
    });
    for (const Case& c : cases) EXPECT_EQ(c.minutes, 0) << c.name;
}

// The largest UTC offset (minutes) the machine's zone database gives the
// zone in 2025, sampled every hour.
int LargestOffset2025(const std::string& zone) {
    // The leading colon makes the C library take the text as the name of a zone file rather than
    // as a POSIX rule. This changes the whole process, so the caller has to put TZ back.
    test_env::Set("TZ", ":" + zone);
    // localtime_r need not look at TZ again by itself, so without this call the previous zone's
    // rules could stay in use.
    tzset();
    const std::time_t start = 1735689600, end = 1767225600;  // 2025-01-01, 2026-01-01 UTC
    // Starts below every real offset, so that zones west of UTC, whose values are all negative,
    // still replace it.
    long largest = -100000;
    for (std::time_t t = start; t < end; t += 3600) {
        std::tm local{};
        localtime_r(&t, &local);
        largest = std::max(largest, local.tm_gmtoff);
    }
    // tm_gmtoff is in seconds east of UTC: St Johns in summer has -9000, which gives -150.
    return int(largest / 60);
}

TEST(TimeZoneTable, EveryRowIsItsZonesLargestOffsetOf2025) {
    // Held in an optional so that it can be ended before the closing tzset instead of at the end
    // of the test.
    std::optional<test_env::Scoped> keep(std::in_place, "TZ", test_env::Get("TZ"));
    const std::map<std::string, int> exceptions = {{"Africa/Casablanca", 0}, {"Africa/El_Aaiun", 0}, {"Factory", 0}};
    std::set<std::string> names;
    std::map<int, int> perValue;
    for (const tovarin::sync::ZoneRow& row : tovarin::sync::ZoneRows()) {
        const std::string name(row.name);
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        ++perValue[row.minutes];
        const auto exception = exceptions.find(name);
        // A listed exception never reaches the database; its row must equal the value given above.
        const int expected = exception != exceptions.end() ? exception->second : LargestOffset2025(name);
        EXPECT_EQ(row.minutes, expected) << name;
        EXPECT_EQ(tovarin::sync::ZoneOffsetMinutes(name), row.minutes) << name;
    }
    // The order matters: TZ is put back first, then tzset makes the C library read it, so later
    // tests do not run in the last row's zone.
    keep.reset();
    tzset();
    // The loop only judges rows that exist, so a lost row shows up here and in the counts per
    // offset below, which add up to the same 597.
    EXPECT_EQ(names.size(), 597u);
    const std::map<int, int> counts = {{-720, 1},  {-660, 6},  {-600, 7},  {-570, 1},  {-540, 5}, {-480, 9}, {-420, 22},
                                       {-360, 29}, {-300, 36}, {-240, 63}, {-180, 46}, {-150, 2}, {-120, 5}, {-60, 5},
                                       {0, 40},    {60, 30},   {120, 56},  {180, 56},  {210, 2},  {240, 13}, {270, 1},
                                       {300, 19},  {330, 3},   {345, 2},   {360, 10},  {390, 3},  {420, 16}, {480, 27},
                                       {525, 1},   {540, 12},  {570, 2},   {600, 13},  {630, 4},  {660, 23}, {720, 13},
                                       {780, 10},  {825, 2},   {840, 2}};
    EXPECT_EQ(perValue, counts);
}

}  // namespace
