// The value tests run as code of a loaded game: runtime errors raise a
// ZVKTLException on the main thread instead of opening the error window.
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGameEnvironmentEmptied);

}  // namespace
