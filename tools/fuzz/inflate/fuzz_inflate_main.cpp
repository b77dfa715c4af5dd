// libFuzzer entry for the buffer's zlib, Base64 and header readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/inflate/FuzzInflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInflateOnce(data, size);
    return 0;
}
