// The container tests run as code of a loaded game: runtime errors raise a
// ZVKTLException; debug-console lines are kept out of the test output.
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGameEnvironment);

}  // namespace
