// libFuzzer entry for the netplay library's peer and relay message readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/netplay/FuzzNetplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNetplayOnce(data, size);
    return 0;
}
