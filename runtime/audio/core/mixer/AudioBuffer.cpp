/*
 * Keeps two sets of dimensions, those allocated and those in use, and checks each access against
 * both. ExpandToFit sets both and zeroes the block, while Resize and Free change only the
 * allocated set, so the two can disagree until the next ExpandToFit.
 */
#include "runtime/audio/core/mixer/AudioBuffer.h"

#include <algorithm>
#include <cstring>

#include "runtime/audio/core/host/Memory.h"

namespace {

float* Allocate(int channels, int frames) {
    // Widening to size_t before multiplying keeps the byte count from overflowing int.
    return static_cast<float*>(zval::malloc(size_t(channels) * size_t(frames) * sizeof(float)));
}

}  // namespace

AudioBuffer::~AudioBuffer() { Free(); }

void AudioBuffer::ExpandToFit(int channels, int frames) {
    channels = std::max(channels, 1);
    frames = std::max(frames, 1);
    // The dimensions are compared one by one, not as a product: holding 2 x 512, a request for 1 x
    // 1024 reallocates. Old samples are not copied, and pointers from GetData go stale.
    if (m_allocatedChannels < channels || m_allocatedFrames < frames) {
        Free();
        m_data = Allocate(channels, frames);
        m_allocatedChannels = channels;
        m_allocatedFrames = frames;
    }
    m_channels = channels;
    m_frames = frames;
    Clear();
}

void AudioBuffer::Resize(int channels, int frames) {
    Free();
    m_data = Allocate(channels, frames);
    m_allocatedChannels = channels;
    m_allocatedFrames = frames;
}

size_t AudioBuffer::Capacity() const {
    return m_data != nullptr ? size_t(m_allocatedChannels) * size_t(m_allocatedFrames) : 0;
}

void AudioBuffer::Clear() {
    // The dimensions in use can exceed the memory after Resize or Free, so the count is capped by
    // the capacity.
    const size_t count = std::min(size_t(std::max(m_channels, 0)) * size_t(std::max(m_frames, 0)), Capacity());
    if (count > 0) std::memset(m_data, 0, count * sizeof(float));
}

void AudioBuffer::Free() {
    if (m_data != nullptr) zval::free(m_data);
    m_data = nullptr;
    m_allocatedChannels = m_allocatedFrames = 0;
}

bool AudioBuffer::Inside(int channel, int frame) const {
    // With 2 x 8 in use but only 1 x 4 allocated, channel 0 of frame 3 is element 6 and is
    // refused.
    return channel >= 0 && channel < m_channels && frame >= 0 && frame < m_frames &&
           channel + size_t(frame) * m_channels < Capacity();
}

float AudioBuffer::Read(int channel, int frame) const {
    return Inside(channel, frame) ? m_data[channel + size_t(frame) * m_channels] : 0.0f;
}

void AudioBuffer::Write(int channel, int frame, float value) {
    if (Inside(channel, frame)) m_data[channel + size_t(frame) * m_channels] = value;
}
