// The tests' way of changing the environment while library threads read it
// (the harness's save area and zone go through it).
#include "tests/support/core/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kProbe = "TOVARIN_TEST_ENVIRONMENT_PROBE";

// glibc's setenv frees the array a reader on another thread may be walking;
// under the address sanitizer that read faults within a few thousand changes.
TEST(TestEnvironment, ReadersOnAnotherThreadSurviveVariablesComingAndGoing) {
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (const char* v = std::getenv(kProbe)) seen += long(std::strlen(v));
            (void)std::getenv("HOME");
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const std::string name = std::string(kProbe) + (i % 2 ? "" : std::to_string(i % 5));
        test_env::Scoped scope(name, "value");
    }
    stop = true;
    reader.join();
    EXPECT_FALSE(test_env::Get(kProbe));
}

TEST(TestEnvironment, AScopePutsBackWhatWasThere) {
    struct Case {
        const char* name;
        std::optional<std::string> before, during;
    };
    const Case cases[] = {
        {"set over unset", std::nullopt, "a"},   {"set over set", "old", "new"},
        {"unset over set", "old", std::nullopt}, {"unset over unset", std::nullopt, std::nullopt},
        {"empty over set", "old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            test_env::Set(kProbe, *c.before);
        else
            test_env::Unset(kProbe);
        {
            test_env::Scoped scope(kProbe, c.during);
            EXPECT_EQ(test_env::Get(kProbe), c.during);
            {
                test_env::Scoped inner(kProbe, "inner");
                EXPECT_EQ(test_env::Get(kProbe), "inner");
            }
            EXPECT_EQ(test_env::Get(kProbe), c.during);
        }
        EXPECT_EQ(test_env::Get(kProbe), c.before);
    }
    test_env::Unset(kProbe);
    // glibc's own calls still work on the published array.
    ASSERT_EQ(setenv(kProbe, "libc", 1), 0);
    EXPECT_EQ(test_env::Get(kProbe), "libc");
    ASSERT_EQ(unsetenv(kProbe), 0);
    EXPECT_FALSE(test_env::Get(kProbe));
}

}  // namespace
