// libFuzzer entry for the font file reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/font/FuzzFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFontOnce(data, size);
    return 0;
}
