// DecodingTask: what feeds one streamed voice. It owns the voice's decoder
// stream, borrows a buffer queue from the engine's pool (shared with the
// voice's source), and on each pass of its decoding thread fills the
// queue's free buffers. The main thread reaches a running task only through
// messages addressed by the voice handle (loop state, loop points, seek,
// close), applied while the stream is open. A task finishes when its stream
// is closed (after a close message, or when the source let go) or fails;
// either way it marks the queue DecoderDone and never touches it again.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "runtime/audio/zval/decode/CompressedAudioStream.h"

class BufferQueue;
class CNoise;
class cAudio_Sound;

class DecodingTask {
public:
    enum State : int32_t { kCreated = 0, kOpening = 1, kRunning = 2, kFinished = 3, kFailed = 4 };

    // A change for the task's stream.
    struct Message {
        enum Kind : int32_t { kLoopState = 0, kLoopStart = 1, kLoopEnd = 2, kSeek = 3, kClose = 4 };
        int32_t kind;
        double value;  // the loop flag (non-zero: on) or seconds
    };

    // On the main thread: borrows a queue, names its buffers after the
    // sound, makes the stream for the sound, gives the voice's source the
    // queue and queues the voice's loop settings and start offset.
    DecodingTask(cAudio_Sound& sound, CNoise& voice);
    // Over a stream and queue of the caller's (tests, tools): no source is set up.
    DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, int32_t id);
    // A task dropped before it finished lets go of its queue too.
    ~DecodingTask();
    DecodingTask(const DecodingTask&) = delete;
    DecodingTask& operator=(const DecodingTask&) = delete;

    // Opens the stream.
    void Setup();
    // Follows the stream's opening; returns the stream's state.
    int32_t CheckSetup();
    // One pass: messages, then decoding into the free buffers.
    void Run();
    void ProcessMessages();
    void PushMessage(const Message& message) { m_messages.push_back(message); }

    int32_t GetState() const { return m_state; }
    bool Finished() const { return m_state == kFinished || m_state == kFailed; }
    const std::string& GetError() const;
    int32_t GetId() const { return m_id; }
    CompressedAudioStream* GetStream() const { return m_stream.get(); }
    BufferQueue* GetQueue() const { return m_queue; }

private:
    void Apply(const Message& message);
    // Decodes into free buffers until none is free or the stream stops.
    void Decode();
    // The stream is done with: DecoderDone, and the queue is forgotten.
    void LetGoOfQueue();

    std::unique_ptr<CompressedAudioStream> m_stream;
    BufferQueue* m_queue = nullptr;
    int32_t m_state = kCreated;
    std::deque<Message> m_messages;
    int32_t m_id = 0;
};
