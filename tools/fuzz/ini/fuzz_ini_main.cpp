// libFuzzer entry for the ini reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/ini/FuzzIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzIniOnce(data, size);
    return 0;
}
