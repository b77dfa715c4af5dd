// libFuzzer entry for the audio engine's WAV readers.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/wav/FuzzWav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzWavOnce(data, size);
    return 0;
}
