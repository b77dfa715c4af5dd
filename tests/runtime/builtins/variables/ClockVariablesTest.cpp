// The present-time variables read the date built-ins' local-time/UTC switch.
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/builtins/values/DateFunctions.h"
#include "tests/runtime/builtins/variables/BuiltinFixture.h"
#include "tests/support/builtins/TimeZoneOfTest.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

class ClockVariables : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        // A zone nine hours from UTC without daylight saving.
        m_zone.Set("Asia/Tokyo");
    }
    void TearDown() override {
        g_bLocalTime = 1;
        m_zone.Restore();
        BuiltinTest::TearDown();
    }
    static void SetTimezone(double utc) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        RValue arg = Num(utc);
        F_DateSetTimezone(result, nullptr, nullptr, 1, &arg);
    }
    TimeZoneOfTest m_zone;
};

TEST_F(ClockVariables, AfterSwitchingToUtcCurrentHourIsTheUtcHour) {
    // Read twice around the variable so that a change of hour in between is seen.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::time_t before = std::time(nullptr);
        SetTimezone(1);
        const double utcHour = GetNumber("current_hour");
        SetTimezone(0);
        const double localHour = GetNumber("current_hour");
        const std::time_t after = std::time(nullptr);
        if (before / 3600 != after / 3600) continue;
        std::tm utc{};
        gmtime_r(&before, &utc);
        EXPECT_EQ(utcHour, utc.tm_hour);
        EXPECT_EQ(localHour, (utc.tm_hour + 9) % 24);
        return;
    }
}

}  // namespace
