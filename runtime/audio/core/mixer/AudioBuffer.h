// AudioBuffer: an interleaved buffer of float samples (channel c of frame f
// is element c + f * channels) that buses, the mixer and effects work on.
// Its memory comes from zval::malloc and is never shrunk: ExpandToFit
// reallocates only when a dimension grows, so the render path allocates
// nothing once the buffers have reached their size. Free forgets the
// allocated dimensions with the memory, and Read and Write never reach past
// the memory, whatever Resize left the dimensions in use at.
#pragma once

#include <cstddef>

class AudioBuffer {
public:
    AudioBuffer() = default;
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Each dimension below 1 becomes 1; grows the memory when either
    // dimension is short; the dimensions in use become the asked ones, zeroed.
    void ExpandToFit(int channels, int frames);
    // New memory of channels x frames floats, not zeroed; only the allocated
    // dimensions change.
    void Resize(int channels, int frames);
    void Clear();
    void Free();
    float* GetData() { return m_data; }
    const float* GetData() const { return m_data; }
    // 0 (Read) or nothing (Write) outside the dimensions in use.
    float Read(int channel, int frame) const;
    void Write(int channel, int frame, float value);
    int GetNumChannels() const { return m_channels; }
    int GetNumFrames() const { return m_frames; }

private:
    bool Inside(int channel, int frame) const;
    size_t Capacity() const;  // floats allocated

    float* m_data = nullptr;
    int m_allocatedChannels = 0;
    int m_allocatedFrames = 0;
    int m_channels = 0;
    int m_frames = 0;
};
