// Feeds one byte string to the audio engine's WAV readers: as a streamed
// file (header walk, then every frame read) and as an image for the
// in-memory loader. Used by the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The frames the stream read, or -1 when it refused the file. Traps when a
// read passes the frames the header promised, when the reads return more
// bytes than the file holds, or when a loaded buffer is larger than the image.
int64_t FuzzWavOnce(const uint8_t* data, size_t size);
