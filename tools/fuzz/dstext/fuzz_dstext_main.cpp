// libFuzzer entry for the container text and memory stream readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/dstext/FuzzDsText.h"

// Arrays read from a text, and the proxies of containers that held them,
// belong to the collector: each input ends with a full collection that frees
// them, and what one still holds between inputs is not a leak. Full stacks let
// the suppressions see where they came from.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ARRAY_RefAlloc\nleak:ARRAY_Grow\nleak:DS_GCProxy::operator new\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDsTextOnce(data, size);
    return 0;
}
