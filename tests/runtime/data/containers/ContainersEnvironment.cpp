// The container tests run as code of a loaded game: runtime errors raise a
// ZVKTLException; debug-console lines are kept out of the test output.
#include <gtest/gtest.h>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"

namespace {

class RunningGame : public ::testing::Environment {
public:
    void SetUp() override {
        SetMainThread();
        g_fNoErrorWindow = true;
        Code_Variable_Init(0, 4, 0);
    }
    void TearDown() override { Error_Reset(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGame);

}  // namespace
