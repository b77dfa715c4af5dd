// The interpreter tests run as code of a loaded game: runtime errors raise a
// ZVKTLException on the main thread, and the built-ins the tests call are
// registered once.
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/support/core/RunningGameEnvironment.h"

namespace {

class RunningGame : public RunningGameEnvironment {
public:
    void SetUp() override {
        RunningGameEnvironment::SetUp();
        VM::Init();
        InitJavaScriptFunctions();
        RegisterTestBuiltins();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RunningGame);

}  // namespace
