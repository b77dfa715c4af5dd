// libFuzzer entry for the ".ics" calendar reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/ical/FuzzIcal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzIcalOnce(data, size);
    return 0;
}
