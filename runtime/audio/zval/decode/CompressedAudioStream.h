// CompressedAudioStream: one decoder of a streamed or compressed sound, read
// piece by piece into the DecodingBuffers of a voice's buffer queue. It
// keeps the stream's position, frame count and loop section in frames of
// its own rate, and its state: 0 closed, 1 opening (a file stream waits for
// the host's open), 2 open, 3 ended (position at the end; a seek or a loop
// change can open it again), 4 failed with an error text. A stream belongs
// to one decoding thread; only the host's open call back may run elsewhere,
// which is why the state is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class DecodingBuffer;

// What a sound's header tells without decoding.
struct AssetMetadata {
    double duration = -1.0;  // seconds; -1 while unknown
    int32_t sampleRate = 0;  // 0 while unknown
    int32_t channels = 0;    // 0 while unknown
};

class CompressedAudioStream {
public:
    enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kEnded = 3, kFailed = 4 };

    CompressedAudioStream() = default;
    virtual ~CompressedAudioStream() = default;
    CompressedAudioStream(const CompressedAudioStream&) = delete;
    CompressedAudioStream& operator=(const CompressedAudioStream&) = delete;

    virtual void Open() = 0;
    // Closes the decoder and the file, if open; state 0.
    virtual void CloseWithSuccess() = 0;
    // The same, then state 4 with the text.
    virtual void CloseWithFailure(std::string error) = 0;
    // Fills the buffer's unused room from the position on, through the loop
    // section when looping, and records where its frames stand in the
    // stream (waypoints). Reaching the end leaves state 3.
    virtual void Read(DecodingBuffer& buffer);
    // Moves to the frame at `seconds`.
    virtual void TimeSeek(double seconds) = 0;

    int32_t GetState() const { return m_state.load(); }
    const std::string& GetError() const { return m_error; }
    bool IsOpen() const;
    bool IsInLoopSection() const { return m_loopStart <= m_position && m_position < m_loopEnd; }
    // An ended stream whose position is back before the end, or inside an
    // active loop section, is open again.
    void CheckState();
    void SetLoopState(bool loop);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);

    int64_t GetSourceSize() const { return m_sourceSize; }
    int64_t GetTotalFrames() const { return m_totalFrames; }
    int64_t GetPosition() const { return m_position; }
    int64_t GetLoopStartFrame() const { return m_loopStart; }
    int64_t GetLoopEndFrame() const { return m_loopEnd; }
    bool GetLoop() const { return m_loop; }
    const AssetMetadata& GetMetadata() const { return m_metadata; }

protected:
    // The frame at `seconds` of the stream's rate, truncated toward zero
    // (0 for a time that is not a number).
    int64_t FrameAt(double seconds) const;
    void SetState(State state) { m_state.store(state); }

    // What Read needs of a concrete stream.
    virtual int64_t FrameSize() const = 0;
    // The buffer's rate and format.
    virtual void SetAttributes(DecodingBuffer& buffer) const = 0;
    // The bytes to ask for, given what the buffer and the loop leave room for.
    virtual int64_t LimitRead(int64_t want) const { return want; }
    // Reads up to `want` bytes: the count, or -1 after closing with failure.
    virtual int64_t ReadBytes(uint8_t* into, int64_t want) = 0;
    // The decoder's frame position.
    virtual int64_t TellFrame() = 0;
    // Moves the decoder to the frame; false after closing with failure.
    virtual bool SeekFrame(int64_t frame) = 0;

    void* m_sourceData = nullptr;  // memory streams: the encoded data; file streams: the open file
    int64_t m_sourceSize = 0;
    int64_t m_totalFrames = 0;
    int64_t m_memoryPosition = 0;
    int64_t m_position = 0;
    int64_t m_loopStart = 0;
    int64_t m_loopEnd = 0;
    bool m_loop = false;
    AssetMetadata m_metadata;
    std::string m_error;

private:
    std::atomic<int32_t> m_state{kClosed};
};
