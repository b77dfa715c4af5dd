// The in-memory WAV loader: a WAV file image held in memory (an asset's
// audio data) becomes one core buffer that reads the samples in place, so
// the image must outlive the buffer. Unlike the streamed reader it trusts
// nothing past the image: a chunk that does not fit in it fails the load.
#pragma once

#include <cstddef>
#include <cstdint>

// The new core buffer's id, or 0 when the image is not a PCM WAV file of
// 8 or 16 bits in one or two channels, or the core refuses it (the buffer
// made for it is deleted again).
uint32_t alutCreateBufferFromFileImage(const void* image, size_t length);
