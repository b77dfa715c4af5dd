// The object tests run as code of a loaded game: runtime errors raise a
// ZVKTLException on the main thread instead of opening the error window.
#include "runtime/core/code/CodeSources.h"
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

class RunningObjects : public RunningGameEnvironment {
public:
    void SetUp() override {
        RunningGameEnvironment::SetUp();
        // A game built with sub-functions: names made at run time have names.
        g_subFunctionsOption = true;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningObjects);

}  // namespace
