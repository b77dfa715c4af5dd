// The sync stamp of now, read through the date built-ins and so through the
// harness's clock: UTC year * 10^8 + the second of the year, the same in
// every time zone, growing across the turn of a year, and the date built-ins
// left in local time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/CalendarUnits.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Number;

constexpr int64_t kMicro = 1000000;
// UTC instants, in seconds since 1970.
constexpr int64_t kMidsummer2025 = 1751328000;   // 2025-07-01T00:00:00Z
constexpr int64_t kLastSecond2025 = 1767225599;  // 2025-12-31T23:59:59Z
constexpr int64_t kNewYear2026 = 1767225605;     // 2026-01-01T00:00:05Z

std::string Fixture(const char* zone, int64_t start) {
    return std::string(R"({"tz": ")") + zone + R"(", "clock": )" + std::to_string(start * kMicro) + "}";
}

double StampAt(int64_t utcSeconds) {
    Harness_Act(R"([{"clock": )" + std::to_string(utcSeconds * kMicro) + "}]");
    return Number(Script(ktl_Script_sc_time_now_utc));
}

TEST(SyncStamp, YearTimesTenToTheEightPlusTheSecondOfTheYear) {
    std::vector<double> stamps;
    size_t readings = 0;
    Harness_Run(Fixture("CET-1", kMidsummer2025 - 1), [&](const HarnessFrames&) {
        BuiltinSpy clock("date_current_datetime", true);
        for (const int64_t at : {kMidsummer2025, kLastSecond2025, kNewYear2026}) stamps.push_back(StampAt(at));
        readings = clock.Calls().size();
    });
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_EQ(stamps[0], 202515638400.0);
    EXPECT_EQ(stamps[1], 202531535999.0);
    EXPECT_EQ(stamps[2], 202600000005.0);
    EXPECT_LT(stamps[1], stamps[2]);  // the new year's stamps are the greater
    EXPECT_EQ(readings, stamps.size());
    EXPECT_EQ(stamps[2], double(tovarin::sync::SyncStampAt(kNewYear2026)));
}

TEST(SyncStamp, TheSameInstantGivesTheSameStampInEveryZone) {
    for (const char* zone : {"CET-1", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        double summer = 0, winter = 0;
        Harness_Run(Fixture(zone, kMidsummer2025 - 1), [&](const HarnessFrames&) {
            summer = StampAt(kMidsummer2025);
            winter = StampAt(kNewYear2026);
        });
        EXPECT_EQ(summer, 202515638400.0) << zone;
        EXPECT_EQ(winter, 202600000005.0) << zone;
    }
}

// A caller that had switched the date built-ins to UTC finds them in local
// time afterwards: 06:00 UTC reads as 07:00 in CET.
TEST(SyncStamp, TheDateBuiltinsAreLeftInLocalTime) {
    constexpr double kUnixEpochDay = 25569, kSecondsPerDay = 86400;
    const double sixUtc = kUnixEpochDay + (kNewYear2026 - 5 + 6 * 3600 + 0.5) / kSecondsPerDay;
    double before = -1, after = -1;
    Harness_Run(Fixture("CET-1", kMidsummer2025), [&](const HarnessFrames&) {
        Builtin("date_set_timezone", {ZVRValue{1.0}});
        before = Number(Builtin("date_get_hour", {ZVRValue{sixUtc}}));
        Script(ktl_Script_sc_time_now_utc);
        after = Number(Builtin("date_get_hour", {ZVRValue{sixUtc}}));
    });
    EXPECT_EQ(before, 6);
    EXPECT_EQ(after, 7);
}

}  // namespace
