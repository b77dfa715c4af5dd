// libFuzzer entry for the container text and memory stream readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/dstext/FuzzDsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDsTextOnce(data, size);
    return 0;
}
