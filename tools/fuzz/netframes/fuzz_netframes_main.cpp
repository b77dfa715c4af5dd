// libFuzzer entry for the socket's framed packet and WebSocket frame decoders.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/netframes/FuzzNetFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNetFramesOnce(data, size);
    return 0;
}
