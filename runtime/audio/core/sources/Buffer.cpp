/*
 * Keeps the current context's buffers in a doubly linked list and describes the sample memory
 * attached to them. Operations take the context's lock, look the buffer up by id and, for an
 * attachment, pass CheckedAttach before Store writes any field. Store derives the frame count and
 * resets the loop section to the whole data, so loop points have to be set after the data is
 * attached. ConvertData stands apart: it turns raw samples into floats and touches no buffer.
 */
#include "runtime/audio/core/sources/Buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/ContextCall.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/BufferQueue.h"

namespace {

// Frames from seconds at the frequency, truncated toward zero and kept in
// the range of a frame index.
uint32_t FramesFrom(double seconds, int32_t frequency) {
    const double frames = std::trunc(double(frequency) * seconds);
    // The negated test also sends a NaN to 0.
    if (!(frames > 0.0)) return 0;
    // The cap comes before the cast because converting a double outside the integer's range is
    // undefined. At 44100 Hz, 0.5 seconds gives 22050 frames.
    return frames >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(frames);
}

// Only mono and stereo formats pass. The wider ones that FormatFor in the buffer queue can name
// are refused when they are attached.
bool Attachable(int32_t format) {
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return true;
        default:
            return false;
    }
}

void Store(ALbuffer* buffer, void* data, int32_t size, int32_t frequency, int32_t format) {
    buffer->data = data;
    buffer->format = format;
    buffer->size = static_cast<uint32_t>(size);
    buffer->frequency = frequency;
    // Divides by the frame size, so callers must have ruled out a format whose frame size is 0.
    // For example, 4000 bytes of 16-bit stereo are 4000 / 4 = 1000 frames.
    buffer->sampleCount = buffer->size / uint32_t(channelsFromFormat(format) * bytesFromFormat(format));
    buffer->loopEnd = buffer->sampleCount;
    buffer->loopStart = 0;
}

// The checks of zvalBufferData; true when the data may be attached.
bool CheckedAttach(ALCcontext_struct* context, ALbuffer* buffer, int32_t format, int32_t size) {
    if (buffer == nullptr || size <= 0) {
        alSetError(context, AL_INVALID_VALUE);
        return false;
    }
    if (!Attachable(format)) {
        alSetError(context, AL_INVALID_ENUM);
        return false;
    }
    if (size % (channelsFromFormat(format) * bytesFromFormat(format)) != 0) {
        alSetError(context, AL_INVALID_VALUE);
        return false;
    }
    return true;
}

}  // namespace

// The start is held below the current end, so the order of calls matters when a section moves. To
// go from [0, 1000) to [2000, 3000) the end must be set first; otherwise the start stops at 999.
void ALbuffer::SetLoopStart(double seconds) {
    const uint32_t end = loopEnd != 0 ? loopEnd : sampleCount;
    const uint32_t limit = end == 0 ? 0 : end - 1;
    // A negative time truncates below every frame and so takes the limit.
    const double frames = std::trunc(double(frequency) * seconds);
    loopStart = frames < 0.0 ? limit : std::min(limit, FramesFrom(seconds, frequency));
}

void ALbuffer::SetLoopEnd(double seconds) {
    uint32_t frames = FramesFrom(seconds, frequency);
    // Zero, negative and NaN times all arrive as 0 frames and select the end of the data.
    if (frames == 0) frames = sampleCount;
    // The sum is 64-bit so that a start at the top of the range cannot wrap to 0. With the start
    // at 1000 and a requested end of 480, the end becomes 1001, provided the data is that long.
    const uint32_t lower = std::min<uint64_t>(sampleCount, uint64_t(loopStart) + 1);
    loopEnd = std::min(sampleCount, std::max(lower, frames));
}

// Takes no lock itself: the caller holds the context's lock for the search and for as long as it
// uses the pointer.
ALbuffer* alcFindBuffer(uint32_t id) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || id == 0) return nullptr;
    for (ALbuffer* buffer = context->bufferHead; buffer != nullptr; buffer = buffer->next) {
        if (buffer->id == id) return buffer;
    }
    return nullptr;
}

void zvalGenBuffers(int32_t n, uint32_t* ids) {
    ALCcontext_struct* context = g_pCurrentContext;
    // Without a context ids is left untouched, so a caller that wants a known value must set it
    // beforehand.
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    for (int32_t i = 0; i < n; ++i) {
        auto* buffer = new ALbuffer();
        buffer->id = context->nextBufferId++;
        // Appending at the tail keeps the list in creation order, with ids rising along it.
        buffer->previous = context->bufferTail;
        if (context->bufferTail != nullptr) {
            context->bufferTail->next = buffer;
        } else {
            context->bufferHead = buffer;
        }
        context->bufferTail = buffer;
        ids[i] = buffer->id;
    }
}

void zvalDeleteBuffers(int32_t n, const uint32_t* ids) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || n <= 0) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALbuffer* buffer = context->bufferHead;
    while (buffer != nullptr) {
        if (std::find(ids, ids + n, buffer->id) == ids + n) {
            buffer = buffer->next;
            continue;
        }
        (buffer->previous != nullptr ? buffer->previous->next : context->bufferHead) = buffer->next;
        (buffer->next != nullptr ? buffer->next->previous : context->bufferTail) = buffer->previous;
        // Borrowed memory stays with its owner; only data marked by zvalBufferMarkNeedsFreed is
        // released here.
        if (buffer->ownsData) zval::free(buffer->data);
        delete buffer;
        // The deleted buffer's links can no longer be read, so the scan starts again from the
        // head. It ends because each restart follows a removal.
        buffer = context->bufferHead;
    }
}

void zvalBufferData(uint32_t id, int32_t format, void* data, int32_t size, int32_t frequency) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALbuffer* buffer = alcFindBuffer(id);
    if (!CheckedAttach(context, buffer, format, size)) return;
    Store(buffer, data, size, frequency, format);
}

void zvalBufferData(DecodingBuffer* decoded) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || decoded == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALbuffer* buffer = alcFindBuffer(decoded->GetId());
    const int64_t used = decoded->GetUsedSize();
    // The size is capped to fit the 32-bit field. An empty block gives 0, which CheckedAttach
    // refuses with AL_INVALID_VALUE.
    const int32_t size = used > INT32_MAX ? INT32_MAX : static_cast<int32_t>(used);
    if (!CheckedAttach(context, buffer, decoded->GetFormat(), size)) return;
    Store(buffer, decoded->GetData(), size, decoded->GetSampleRate(), decoded->GetFormat());
    // This is a pointer into the decoded block, not a copy: the block must outlive its use here,
    // and its Reset empties the list that this buffer sees.
    buffer->waypoints = &decoded->GetWaypoints();
}

void zvalBufferMarkNeedsFreed(uint32_t id) {
    // After this, zvalDeleteBuffers passes the data to zval::free, so the memory must come from
    // the matching allocator.
    alcWithObject(id, alcFindBuffer, [&](ALCcontext_struct*, ALbuffer* buffer) { buffer->ownsData = true; });
}

void zvalBufferDebugName(uint32_t id, const char* name) {
    alcWithObject(id, alcFindBuffer,
                  [&](ALCcontext_struct*, ALbuffer* buffer) { buffer->debugName = name != nullptr ? name : ""; });
}

void zvalGetBufferi(uint32_t id, int32_t parameter, int32_t* out) {
    alcReadObject(id, out, alcFindBuffer, [&](ALCcontext_struct* context, const ALbuffer* buffer) {
        switch (parameter) {
            case AL_FREQUENCY:
                *out = buffer->frequency;
                break;
            case AL_BITS:
                *out = bytesFromFormat(buffer->format) * 8;
                break;
            case AL_CHANNELS:
                *out = channelsFromFormat(buffer->format);
                break;
            case AL_SIZE:
                *out = static_cast<int32_t>(buffer->size);
                break;
            default:
                alSetError(context, AL_INVALID_ENUM);
                break;
        }
    });
}

int zvalIsBuffer(uint32_t id) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return 0;
    std::lock_guard<zval::mutex> hold(context->lock);
    return alcFindBuffer(id) != nullptr ? 1 : 0;
}

void ConvertData(float* destination, const void* source, int bytesPerSample, int samples) {
    if (source == nullptr) return;
    switch (bytesPerSample) {
        case 1: {
            const auto* in = static_cast<const uint8_t*>(source);
            for (int i = 0; i < samples; ++i) {
                const int centred = int(in[i]) - 128;
                // Separate divisors let both ends reach full scale exactly: byte 0 gives -128 /
                // 128 = -1, 128 gives 0 and 255 gives 127 / 127 = 1.
                destination[i] = centred >= 0 ? centred / 127.0f : centred / 128.0f;
            }
            break;
        }
        case 2: {
            const auto* in = static_cast<const int16_t*>(source);
            // The same split as for bytes: -32768 gives -1 and 32767 gives 1.
            for (int i = 0; i < samples; ++i) destination[i] = in[i] >= 0 ? in[i] / 32767.0f : in[i] / 32768.0f;
            break;
        }
        case 4:
            // A negative count must become 0 before the cast to size_t, which would turn it into a
            // huge length.
            std::memcpy(destination, source, size_t(std::max(samples, 0)) * sizeof(float));
            break;
        case 8: {
            const auto* in = static_cast<const double*>(source);
            for (int i = 0; i < samples; ++i) destination[i] = static_cast<float>(in[i]);
            break;
        }
        default:
            break;
    }
}

int32_t LoadAndConvertData(ALbuffer* buffer, void* data, int32_t size, int32_t frequency, int32_t format) {
    const int32_t frameSize = channelsFromFormat(format) * bytesFromFormat(format);
    // The zero test comes first because it protects the remainder. Unlike zvalBufferData, this
    // accepts a size of 0 and does not limit the channel count; it also takes no lock.
    if (frameSize == 0 || size < 0 || size % frameSize != 0) return AL_INVALID_VALUE;
    Store(buffer, data, size, frequency, format);
    return AL_NO_ERROR;
}
