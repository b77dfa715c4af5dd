// libFuzzer entry for the synchronous unzip to disk.
#include <cstddef>
#include <cstdint>

#include "runtime/core/support/Console.h"
#include "tools/fuzz/unzip/FuzzUnzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        g_fInhibitDefaultOutput = true;
        return true;
    }();
    (void)quiet;
    FuzzUnzipOnce(data, size);
    return 0;
}
