// libFuzzer entry for the in-buffer zip reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/zipbuff/FuzzZipBuff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzZipBuffOnce(data, size);
    return 0;
}
