/*
 * Carries one voice's sound from its decoder stream into a buffer queue, a pass at a time. Setup
 * opens the stream, CheckSetup is repeated until it is open or has failed, and Run then applies
 * waiting messages before it fills free buffers. Loop settings and the start offset go through the
 * message list even at construction, because the stream that must turn their seconds into frames
 * is not open yet. A finished task has no queue, so a further Run does nothing.
 */
#include "runtime/audio/zval/decode/DecodingTask.h"

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/decode/VorbisStream.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

const char* const kNoQueue = "Failed to get a buffer queue for the stream\n";

std::unique_ptr<CompressedAudioStream> StreamFor(const cAudio_Sound& sound) {
    if (!sound.streamed) {
        return std::make_unique<VorbisMemoryStream>(sound.compressedData, sound.compressedSize);
    }
    if (sound.compressed) return std::make_unique<VorbisFileStream>(sound.filePath);
    return std::make_unique<WavFileStream>(sound.filePath);
}

}  // namespace

DecodingTask::DecodingTask(cAudio_Sound& sound, CNoise& voice)
    : m_stream(StreamFor(sound)), m_queue(Engine::GetBufferQueue()), m_id(voice.handle) {
    if (m_queue != nullptr) m_queue->SetName(sound.name.c_str());
    if (g_pAudioSources != nullptr && voice.sourceIndex >= 0) {
        zvalSourcePtr(g_pAudioSources[voice.sourceIndex], AL_SOURCE_BUFFER_QUEUE, m_queue);
        ZVAL_CHECK_AL("Setting source buffer queue");
    }
    m_messages.push_back({Message::kLoopState, voice.loop != 0 ? 1.0 : 0.0});
    m_messages.push_back({Message::kLoopStart, voice.loopStart});
    m_messages.push_back({Message::kLoopEnd, voice.loopEnd});
    // An offset of exactly -1 falls back to the sound's own start position: with -1 and 2.5 the
    // stream seeks to 2.5 seconds. An offset of 0 queues no seek, so the voice starts at the
    // beginning even when the sound has a start position.
    if (voice.offset == -1.0f && sound.startPosition > 0.0f) {
        m_messages.push_back({Message::kSeek, double(sound.startPosition)});
    } else if (voice.offset > 0.0f) {
        m_messages.push_back({Message::kSeek, double(voice.offset)});
    }
}

DecodingTask::DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, int32_t id)
    : m_stream(std::move(stream)), m_queue(queue), m_id(id) {}

DecodingTask::~DecodingTask() { LetGoOfQueue(); }

const std::string& DecodingTask::GetError() const { return m_stream->GetError(); }

// The member is cleared before the flag is set, and a second call finds null, so the destructor
// can call this after a finished run without touching the queue again.
void DecodingTask::LetGoOfQueue() {
    BufferQueue* queue = m_queue;
    m_queue = nullptr;
    if (queue != nullptr) queue->SetFlag(BufferQueue::DecoderDone);
}

void DecodingTask::Setup() {
    m_state = kOpening;
    if (m_queue == nullptr) {
        m_stream->CloseWithFailure(kNoQueue);
        m_state = kFailed;
        return;
    }
    m_stream->Open();
}

// A stream that is still opening leaves the task in kOpening, so the decoding thread asks again on
// its next tick.
int32_t DecodingTask::CheckSetup() {
    const int32_t state = m_stream->GetState();
    if (state == CompressedAudioStream::kOpen) {
        m_state = kRunning;
    } else if (state == CompressedAudioStream::kFailed) {
        LetGoOfQueue();
        m_state = kFailed;
    }
    return state;
}

void DecodingTask::Apply(const Message& message) {
    switch (message.kind) {
        case Message::kLoopState:
            m_stream->SetLoopState(message.value != 0.0);
            break;
        case Message::kLoopStart:
            m_stream->SetLoopStart(message.value);
            break;
        case Message::kLoopEnd:
            m_stream->SetLoopEnd(message.value);
            break;
        case Message::kSeek:
            m_stream->TimeSeek(message.value);
            break;
        case Message::kClose:
            m_stream->CloseWithSuccess();
            break;
        default:
            break;
    }
}

void DecodingTask::ProcessMessages() {
    // Tested before each message, because a close message shuts the stream; whatever was queued
    // behind it is then left unapplied.
    while (!m_messages.empty() && m_stream->IsOpen()) {
        Apply(m_messages.front());
        m_messages.pop_front();
    }
}

void DecodingTask::Decode() {
    m_queue->SourceResumed();
    while (DecodingBuffer* buffer = m_queue->GetFreeBuffer()) {
        m_stream->Read(*buffer);
        switch (m_stream->GetState()) {
            case CompressedAudioStream::kOpen:
                m_queue->SourceResumed();
                m_queue->ReturnFilledBuffer(buffer);
                break;
            case CompressedAudioStream::kEnded:
                // The last piece may fill only part of the buffer and must still be played; a
                // buffer that got nothing goes back to the free ones.
                if (buffer->GetUsedSize() > 0) {
                    m_queue->ReturnFilledBuffer(buffer);
                } else {
                    m_queue->ReturnFreeBuffer(buffer);
                }
                m_queue->SetFlag(BufferQueue::EndOfStream);
                return;
            default:
                m_queue->ReturnFreeBuffer(buffer);
                LetGoOfQueue();
                m_state = kFailed;
                return;
        }
    }
}

void DecodingTask::Run() {
    if (m_queue == nullptr) return;
    ProcessMessages();
    // Closing here makes the switch below take the closed case, so the task finishes in this same
    // pass.
    if (m_stream->IsOpen() && (m_queue->GetFlags() & BufferQueue::SourceDone) != 0) m_stream->CloseWithSuccess();
    switch (m_stream->GetState()) {
        case CompressedAudioStream::kClosed:
            LetGoOfQueue();
            m_state = kFinished;
            break;
        case CompressedAudioStream::kOpen:
            Decode();
            break;
        // The task stays in kRunning, since a later seek or loop message can open the stream
        // again.
        case CompressedAudioStream::kEnded:
            m_queue->SetFlag(BufferQueue::EndOfStream);
            break;
        case CompressedAudioStream::kFailed:
            LetGoOfQueue();
            m_state = kFailed;
            break;
        default:
            break;
    }
}
