// Feeds one byte string to the audio engine's Ogg Vorbis memory streams: the
// header read without decoding, the whole decode into one block, and the
// stream a voice plays, read buffer by buffer with a seek and a loop. Used by
// the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses the streamed read's loop and seek (bit 0 loops,
// bits 1-3 the seek and bits 4-7 the loop's end, in parts of the sound); the
// rest is the encoded sound. Returns the frames the whole decode gave, or -1
// when it refused the data. Traps when a decode or a streamed read gives more
// than the header promised, a decoded block is not what it says, or the
// header's reading and the decode disagree on whether the sound opens.
int64_t FuzzVorbisOnce(const uint8_t* data, size_t size);
