// libFuzzer entry for the vector sprite builders.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/vector/FuzzVector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzVectorOnce(data, size);
    return 0;
}
