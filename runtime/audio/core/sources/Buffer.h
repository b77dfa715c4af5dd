// ALbuffer: one block of sample data that sources play, with its format,
// rate, frame count and loop section [loop start, loop end). The core never
// copies or converts samples when a buffer is filled: the buffer points at
// memory its owner provides (and frees it only when marked so). Buffers are
// kept in the current context's list in creation order; every operation
// holds the context's lock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DecodingBuffer;

// (frame within a buffer, frame within the stream it was decoded from).
using Waypoints = std::vector<std::pair<int64_t, int64_t>>;

struct ALbuffer {
    ALbuffer* next = nullptr;  // the context's list
    ALbuffer* previous = nullptr;
    ALbuffer* queueNext = nullptr;  // the queue of the source that queued it
    ALbuffer* queuePrevious = nullptr;
    void* data = nullptr;  // interleaved frames
    uint32_t size = 0;     // bytes
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t loopStart = 0;  // frames
    uint32_t loopEnd = 0;
    uint32_t sampleCount = 0;  // frames
    bool ownsData = false;     // data goes back through zval::free with the buffer
    uint32_t id = 0;
    std::string debugName;
    const Waypoints* waypoints = nullptr;  // of the decoded block that filled it

    // Loop points from seconds (truncated to frames); the section stays
    // inside the data and, where the data allows, at least one frame long.
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    bool IsInLoopSection(uint32_t frame) const { return loopStart <= frame && frame < loopEnd; }
    uint32_t LoopSectionLength() const { return loopEnd - loopStart; }
};

// The buffer with the id in the current context (id 0 never matches).
ALbuffer* alcFindBuffer(uint32_t id);

void zvalGenBuffers(int32_t n, uint32_t* ids);
// Unknown ids are ignored. Callers remove the buffers from every source first.
void zvalDeleteBuffers(int32_t n, const uint32_t* ids);
// Attaches borrowed memory: id 0 or unknown, or size 0 or less,
// AL_INVALID_VALUE; a format with more than two channels AL_INVALID_ENUM; a
// size that is not whole frames AL_INVALID_VALUE. On an error the buffer is
// unchanged.
void zvalBufferData(uint32_t id, int32_t format, void* data, int32_t size, int32_t frequency);
// The same from a decoded block, whose waypoints the buffer then reads.
void zvalBufferData(DecodingBuffer* decoded);
void zvalBufferMarkNeedsFreed(uint32_t id);
void zvalBufferDebugName(uint32_t id, const char* name);
void zvalGetBufferi(uint32_t id, int32_t parameter, int32_t* out);
int zvalIsBuffer(uint32_t id);

// Float samples from 1-byte unsigned, 2-byte signed, float or double ones;
// any other width, or no source, writes nothing.
void ConvertData(float* destination, const void* source, int bytesPerSample, int samples);
// Fills the buffer as zvalBufferData does; AL_INVALID_VALUE (not recorded)
// for a size that is not whole frames, else 0.
int32_t LoadAndConvertData(ALbuffer* buffer, void* data, int32_t size, int32_t frequency, int32_t format);
