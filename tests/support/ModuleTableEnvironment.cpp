// Every test program above the core runs with the program's module table
// installed, as the runner installs it before start-up: the layers below
// reach the world and the run layer through it. It is installed while the
// program starts, before any test environment or fixture runs.
//
// The HTTP client's worker is stopped after the last test, as the runner
// stops it before main returns: a worker still setting up its TLS library
// while the exit handlers tear that library down crashes the program after
// every test passed.
#include <gtest/gtest.h>

#include "runtime/driver/ModuleTable.h"
#include "runtime/platform/http/HttpClient.h"
#include "tests/support/core/CollectAfterEachTest.h"

namespace {

[[maybe_unused]] const bool g_moduleTableInstalled = (ModuleTable_Install(), true);
// The world's fixtures free what their tests made.
[[maybe_unused]] const bool g_noCollectionAfterEachTest = (g_collectAfterEachTest = false, true);

class HttpWorkerStop : public ::testing::Environment {
public:
    void TearDown() override { HttpClient_Shutdown(); }
};

[[maybe_unused]] const auto* g_httpWorkerStop = ::testing::AddGlobalTestEnvironment(new HttpWorkerStop);

}  // namespace
