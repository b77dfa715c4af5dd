// The serialisation tests run as code of a loaded game: runtime errors raise
// a ZVKTLException; collector-owned values are not reported as leaks.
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

#if defined(__SANITIZE_ADDRESS__)
// Arrays and structs are released only by the collector, which does not run here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ZVObjectBase::Alloc\n"
           "leak:ZVObjectBase::InternalGetZVVar\n"
           "leak:ARRAY_RefAlloc\n"
           "leak:ARRAY_Grow\n";
}
#endif
