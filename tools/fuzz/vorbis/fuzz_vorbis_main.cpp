// libFuzzer entry for the audio engine's Ogg Vorbis memory streams.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/vorbis/FuzzVorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzVorbisOnce(data, size);
    return 0;
}
