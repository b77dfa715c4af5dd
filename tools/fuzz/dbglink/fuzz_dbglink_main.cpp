// libFuzzer entry for the debugger link's packets.
#include <cstddef>
#include <cstdint>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "tools/fuzz/dbglink/FuzzDbgLink.h"
#include "tools/fuzz/support/FuzzCollector.h"
#include "tools/fuzz/support/FuzzLeakCheck.h"

// The link's tables and the objects the packets name are made once, before
// the first input, so that no input is charged with them; the map and list
// stay in the container tables until the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLeakCheck_BeforeGlobalsGo();
    SetMainThread();
    g_subFunctionsOption = true;
    g_fInhibitDefaultOutput = true;
    Code_Variable_Init(0, 4, 0);
    FuzzCollector_Start();
    FuzzDbgLinkSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDbgLinkOnce(data, size);
    FuzzCollector_Collect();
    return 0;
}
