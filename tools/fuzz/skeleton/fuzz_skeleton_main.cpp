// libFuzzer entry for the skeleton kit's atlas and skeleton readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/skeleton/FuzzSkeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSkeletonOnce(data, size);
    return 0;
}
