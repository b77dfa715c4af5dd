// libFuzzer entry for the JSON decoders.
#include <cstddef>
#include <cstdint>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "tools/fuzz/json/FuzzJson.h"

// Structs and arrays made by the value decoder belong to the collector,
// which never runs here: they are not leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:ARRAY_RefAlloc\nleak:ARRAY_Grow\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetMainThread();
        g_subFunctionsOption = true;
        Code_Variable_Init(0, 4, 0);
        return true;
    }();
    (void)ready;
    FuzzJsonOnce(data, size);
    return 0;
}
