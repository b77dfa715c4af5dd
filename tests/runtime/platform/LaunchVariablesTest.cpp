// The variables a launching runner hands over: taken from the environment at
// once, each used once.
#include "runtime/platform/LaunchVariables.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/core/TestEnvironment.h"

namespace {

TEST(LaunchVariables, TakenAtOnceFromTheEnvironmentAndUsedOnce) {
    test_env::Set("KESTOVA_INITIAL_WINDOW_WIDTH", "1280");
    test_env::Set("KESTOVA_EXEC_NOTIFY_PIPE", "7");
    test_env::Unset("KESTOVA_INITIAL_LAUNCH_PARAMETERS");
    LaunchVariables_Take();
    // Gone from the environment before anything else runs, so no other
    // thread sees it removed later and no child inherits it.
    EXPECT_EQ(std::getenv("KESTOVA_INITIAL_WINDOW_WIDTH"), nullptr);
    EXPECT_EQ(std::getenv("KESTOVA_EXEC_NOTIFY_PIPE"), nullptr);
    EXPECT_STREQ(LaunchVariables_Get(LaunchVariable::kWindowWidth), "1280");
    EXPECT_STREQ(LaunchVariables_Get(LaunchVariable::kExecNotifyPipe), "7");
    EXPECT_EQ(LaunchVariables_Get(LaunchVariable::kLaunchParameters), nullptr);
    EXPECT_EQ(LaunchVariables_Get(LaunchVariable::kWindowHeight), nullptr);

    LaunchVariables_Forget(LaunchVariable::kWindowWidth);
    EXPECT_EQ(LaunchVariables_Get(LaunchVariable::kWindowWidth), nullptr);
    EXPECT_STREQ(LaunchVariables_Get(LaunchVariable::kExecNotifyPipe), "7");

    // Taking again reads the environment as it is now: nothing is left over.
    LaunchVariables_Take();
    for (int i = 0; i < int(LaunchVariable::kCount); ++i)
        EXPECT_EQ(LaunchVariables_Get(LaunchVariable(i)), nullptr) << i;
}

}  // namespace
