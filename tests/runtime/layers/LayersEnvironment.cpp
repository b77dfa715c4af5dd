// The layer and camera tests run as a loaded game's main thread: script
// values can be made, and errors raise exceptions instead of opening a window.
#include <gtest/gtest.h>

#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"

namespace {

class MainThread : public ::testing::Environment {
public:
    void SetUp() override {
        SetMainThread();
        g_fNoErrorWindow = true;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MainThread);

}  // namespace
