// Every test program above the core runs with the program's module table
// installed, as the runner installs it before start-up: the layers below
// reach the world and the run layer through it. It is installed while the
// program starts, before any test environment or fixture runs.
#include "runtime/driver/ModuleTable.h"
#include "tests/support/core/CollectAfterEachTest.h"

namespace {

[[maybe_unused]] const bool g_moduleTableInstalled = (ModuleTable_Install(), true);
// The world's fixtures free what their tests made.
[[maybe_unused]] const bool g_noCollectionAfterEachTest = (g_collectAfterEachTest = false, true);

}  // namespace
