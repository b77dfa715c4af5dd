// libFuzzer entry for the JSON decoders.
#include <cstddef>
#include <cstdint>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "tools/fuzz/json/FuzzJson.h"
#include "tools/fuzz/support/FuzzCollector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetMainThread();
        g_subFunctionsOption = true;
        Code_Variable_Init(0, 4, 0);
        FuzzCollector_Start();
        return true;
    }();
    (void)ready;
    FuzzJsonOnce(data, size);
    // The decoded structs and arrays belong to the collector.
    FuzzCollector_Collect();
    return 0;
}
