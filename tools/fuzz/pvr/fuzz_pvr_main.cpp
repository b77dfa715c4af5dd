// libFuzzer entry for the PVR texture reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/pvr/FuzzPVR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPVROnce(data, size);
    return 0;
}
