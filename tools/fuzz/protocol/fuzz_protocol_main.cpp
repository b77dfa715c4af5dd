// libFuzzer entry for the service's request texts.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/protocol/FuzzProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzProtocolOnce(data, size);
    return 0;
}
