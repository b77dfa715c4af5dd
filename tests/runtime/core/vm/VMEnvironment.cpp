// The interpreter tests run as code of a loaded game: runtime errors raise a
// ZVKTLException on the main thread, and the built-ins the tests call are
// registered once.
#include <gtest/gtest.h>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

namespace {

class RunningGame : public ::testing::Environment {
public:
    void SetUp() override {
        SetMainThread();
        g_fNoErrorWindow = true;
        Code_Variable_Init(0, 4, 0);
        VM::Init();
        InitJavaScriptFunctions();
        RegisterTestBuiltins();
    }
    void TearDown() override { Error_Reset(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGame);

}  // namespace
