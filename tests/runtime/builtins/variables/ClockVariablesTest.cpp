// The present-time variables read the date built-ins' local-time/UTC switch.
#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/builtins/values/DateFunctions.h"
#include "tests/runtime/builtins/variables/BuiltinFixture.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

class ClockVariables : public BuiltinTest {
protected:
    void SetUp() override {
        BuiltinTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_savedTz = tz;
        // A zone nine hours from UTC without daylight saving.
        test_env::Set("TZ", "Asia/Tokyo");
        tzset();
    }
    void TearDown() override {
        g_bLocalTime = 1;
        if (m_hadTz)
            test_env::Set("TZ", m_savedTz.c_str());
        else
            test_env::Unset("TZ");
        tzset();
        BuiltinTest::TearDown();
    }
    static void SetTimezone(double utc) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        RValue arg = Num(utc);
        F_DateSetTimezone(result, nullptr, nullptr, 1, &arg);
    }
    bool m_hadTz = false;
    std::string m_savedTz;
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
