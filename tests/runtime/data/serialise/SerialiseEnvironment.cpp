// The serialisation tests run as code of a loaded game: runtime errors raise
// a ZVKTLException; collector-owned values are not reported as leaks.
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGameEnvironment);

}  // namespace
