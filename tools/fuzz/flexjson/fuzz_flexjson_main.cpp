// libFuzzer entry for the flex panels' JSON form.
#include <cstddef>
#include <cstdint>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "tools/fuzz/flexjson/FuzzFlexJson.h"
#include "tools/fuzz/support/FuzzCollector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetMainThread();
        g_subFunctionsOption = true;
        g_fInhibitDefaultOutput = true;
        Code_Variable_Init(0, 4, 0);
        FuzzCollector_Start();
        FuzzFlexJsonSetUp();
        return true;
    }();
    (void)ready;
    FuzzFlexJsonOnce(data, size);
    // The structs made and the errors raised belong to the collector.
    FuzzCollector_Collect();
    return 0;
}
