// Sounds that scripts make at run time, through the flat interface: buffer
// sounds (a copy of raw samples in a core buffer), play queues (buffer
// sounds queued one after another on a voice the queue reserves, handed
// back as queue events once played) and streams (a sound file decoded while
// it plays). Each kind lives in its own table, a new record taking the first
// empty slot or a new one at the end; slots are never removed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/QueueEvents.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/decode/VorbisStream.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

constexpr int32_t kFormatCodeU8 = 1;       // any other code: 16-bit samples
constexpr int32_t kChannelCodeStereo = 1;  // any other code: mono
constexpr float kQueuePriority = 10.0f;

using SoundTableRows = std::vector<std::unique_ptr<cAudio_Sound>>;

size_t TakeSlot(SoundTableRows& table) {
    for (size_t slot = 0; slot < table.size(); ++slot) {
        if (table[slot] == nullptr) {
            table[slot] = std::make_unique<cAudio_Sound>();
            return slot;
        }
    }
    table.push_back(std::make_unique<cAudio_Sound>());
    return table.size() - 1;
}

// The record of an id in the table's id range, or null.
std::unique_ptr<cAudio_Sound>* Row(SoundTableRows& table, SoundTable kind, int32_t id) {
    const int32_t first = kind * kSoundIdSpan;
    if (id < first || id >= first + kSoundIdSpan) return nullptr;
    const size_t slot = size_t(id - first);
    if (slot >= table.size() || table[slot] == nullptr) return nullptr;
    return &table[slot];
}

int32_t Channels(int32_t channelCode) { return channelCode == kChannelCodeStereo ? 2 : 1; }
int32_t SampleBytes(int32_t formatCode) { return formatCode == kFormatCodeU8 ? 1 : 2; }

int32_t CoreFormat(int32_t formatCode, int32_t channelCode) {
    const bool stereo = channelCode == kChannelCodeStereo;
    if (formatCode == kFormatCodeU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

void StopVoicesOf(int32_t soundId) {
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == soundId && (voice->active != 0 || voice->stopping != 0))
            Audio_StopSoundNoise(voice.get(), true);
    }
}

zval_result_t NoBufferSound() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing buffer sound\n");
}
zval_result_t NoQueue() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio queue\n");
}
zval_result_t NoStream() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio stream\n");
}

// The queue's reserved voice, reserving one when it has none or its voice
// is stopping; null when no voice can be had.
CNoise* ReserveQueueVoice(cAudio_Sound& queue, int32_t queueId) {
    if (queue.queueVoice != nullptr && queue.queueVoice->stopping == 0) return queue.queueVoice;
    AudioPlaybackProperties request(queueId, kQueuePriority, false);
    CNoise* voice = Audio_GetSoundSourceToPlay(queueId, kQueuePriority);
    if (voice == nullptr) return nullptr;
    voice->LoadProps(request);
    queue.queueVoice = voice;
    return voice;
}

// Less than one frame of data is a sound of no frames rather than a failure:
// the core refuses to attach an empty block, so the buffer only takes the
// format and rate, and a source that plays it ends at once (a queue hands it
// back like any other).
void AttachNoFrames(uint32_t buffer, int32_t format, int32_t rate) {
    ALCcontext_struct* context = zvalcGetCurrentContext();
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (ALbuffer* record = alcFindBuffer(buffer)) LoadAndConvertData(record, nullptr, 0, rate, format);
}

}  // namespace

zval_result_t ZVAL_BufferSoundCreate(const uint8_t* data, int32_t bufferId, int32_t format, int32_t rate,
                                     int32_t offset, int32_t length, int32_t channels, int32_t* id) {
    if (id == nullptr || data == nullptr) return zval::fail::NullArgument();
    const size_t slot = TakeSlot(g_BufferSounds);
    std::unique_ptr<cAudio_Sound>& record = g_BufferSounds[slot];
    uint32_t buffer = 0;
    zvalGenBuffers(1, &buffer);
    if (ZVAL_CHECK_AL("Generating buffer") != AL_NO_ERROR || buffer == 0) {
        record.reset();
        return zval::error::set(ZVAL_RESULT_FAILED, "Failed to generate an audio buffer for a buffer sound\n");
    }
    const int32_t frameBytes = Channels(channels) * SampleBytes(format);
    const int32_t frames = length > 0 ? length / frameBytes : 0;
    // The core takes whole frames only: a trailing partial frame is no sample
    // anyone can hear, and the core would refuse the whole block for it.
    const int32_t bytes = frames * frameBytes;
    if (bytes > 0) {
        void* copy = zval::malloc(size_t(bytes));
        if (copy != nullptr) std::memcpy(copy, data + offset, size_t(bytes));
        zvalBufferData(buffer, CoreFormat(format, channels), copy, bytes, rate);
        if (ZVAL_CHECK_AL("Buffering data") != AL_NO_ERROR || copy == nullptr) {
            if (copy != nullptr) zval::free(copy);
            zvalDeleteBuffers(1, &buffer);
            record.reset();
            return zval::error::set(ZVAL_RESULT_FAILED, "Failed to buffer the given data\n");
        }
        zvalBufferMarkNeedsFreed(buffer);
        ZVAL_CHECK_AL("Flagging buffer");
    } else {
        AttachNoFrames(buffer, CoreFormat(format, channels), rate);
    }
    const int32_t newId = kBufferSoundTable * kSoundIdSpan + int32_t(slot);
    record->coreBuffer = buffer;
    record->metadata.channels = Channels(channels);
    record->metadata.duration = double(float(frames) / float(rate));
    record->bufferId = bufferId;
    char name[64];
    std::snprintf(name, sizeof name, "buffer sound: %d", int(newId));
    record->name = name;
    *id = newId;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BufferSoundFree(int32_t id, int32_t* bufferId) {
    if (bufferId == nullptr) return zval::fail::NullArgument();
    std::unique_ptr<cAudio_Sound>* row = Row(g_BufferSounds, kBufferSoundTable, id);
    if (row == nullptr) return NoBufferSound();
    StopVoicesOf(id);
    *bufferId = (*row)->bufferId;
    row->reset();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool queueEvents, int32_t* id) {
    if (id == nullptr) return zval::fail::NullArgument();
    const size_t slot = TakeSlot(g_QueueSounds);
    cAudio_Sound& queue = *g_QueueSounds[slot];
    queue.coreBuffer = kNoCoreBuffer;
    queue.metadata.channels = 1;
    queue.metadata.sampleRate = rate;
    queue.queueFormat = format;
    queue.queueChannels = channels;
    queue.queueVoice = nullptr;
    queue.isQueue = true;
    queue.queueEvents = queueEvents;
    const int32_t newId = kQueueTable * kSoundIdSpan + int32_t(slot);
    queue.name = "queue";
    zval::log::_prelog(zval::log::kDebug, "create queue %d\n", int(newId));
    *id = newId;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_QueueBuffer(int32_t queueId, const uint8_t* data, int32_t bufferId, int32_t offset, int32_t length,
                               int32_t* handle) {
    if (handle == nullptr) return zval::fail::NullArgument();
    std::unique_ptr<cAudio_Sound>* row = Row(g_QueueSounds, kQueueTable, queueId);
    if (row == nullptr) return NoQueue();
    cAudio_Sound& queue = **row;
    int32_t soundId = -1;
    if (ZVAL_BufferSoundCreate(data, bufferId, queue.queueFormat, queue.metadata.sampleRate, offset, length,
                               queue.queueChannels, &soundId) != ZVAL_RESULT_OK) {
        return zval::error::set(ZVAL_RESULT_FAILED, "Failed to create a buffer sound from a given buffer\n");
    }
    CNoise* voice = ReserveQueueVoice(queue, queueId);
    if (voice == nullptr) return zval::error::set(ZVAL_RESULT_FAILED, "Failed to reserve a voice for an audio queue\n");
    const uint32_t source = g_pAudioSources[voice->sourceIndex];
    const uint32_t coreBuffer = Audio_GetSound(soundId)->coreBuffer;
    zvalSourceQueueBuffers(source, 1, &coreBuffer);
    ZVAL_CHECK_AL("Queueing source buffer");
    zvalSourcei(source, AL_LOOPING, 0);
    ZVAL_CHECK_AL("Setting source loop state");
    *handle = voice->handle;
    return ZVAL_RESULT_OK;
}

void Audio_Unqueue_Processed_Buffers(CNoise* voice, int32_t queueId, bool stopped) {
    if (voice == nullptr) return;
    const cAudio_Sound* sound = Audio_GetSound(voice->assetIndex);
    const bool wanted = sound != nullptr && sound->queueEvents;
    ALCcontext_struct* context = zvalcGetCurrentContext();
    if (context == nullptr || g_pAudioSources == nullptr) return;
    // Drained under the context's lock, which the render thread fills it under;
    // the buffer sounds are freed outside it (the core takes the lock itself).
    std::deque<uint32_t> processed;
    {
        std::lock_guard<zval::mutex> hold(context->lock);
        processed.swap(context->processedBuffers[g_pAudioSources[voice->sourceIndex]]);
    }
    for (const uint32_t name : processed) {
        int32_t bufferId = -1;
        for (size_t slot = 0; slot < g_BufferSounds.size(); ++slot) {
            const auto& candidate = g_BufferSounds[slot];
            if (candidate == nullptr || candidate->coreBuffer != name) continue;
            ZVAL_BufferSoundFree(kBufferSoundTable * kSoundIdSpan + int32_t(slot), &bufferId);
            break;
        }
        if (IsPlayQueueId(voice->assetIndex) && wanted) g_QueueEvents.push_back({queueId, bufferId, stopped});
    }
}

zval_result_t ZVAL_QueueFree(int32_t queueId) {
    std::unique_ptr<cAudio_Sound>* row = Row(g_QueueSounds, kQueueTable, queueId);
    if (row == nullptr) return NoQueue();
    if (CNoise* voice = (*row)->queueVoice) {
        // Played and stopped at once: every buffer still queued counts as
        // processed and comes back through the processed list.
        const uint32_t source = g_pAudioSources[voice->sourceIndex];
        zvalSourcePlay(source);
        ZVAL_CHECK_AL("Playing source");
        zvalSourceStop(source);
        ZVAL_CHECK_AL("Stopping source");
        Audio_Unqueue_Processed_Buffers(voice, queueId, true);
        Audio_StopSoundNoise(voice, true);
    }
    row->reset();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_QueueGetNumBuffers(int32_t queueId, int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    if (Row(g_QueueSounds, kQueueTable, queueId) == nullptr) return NoQueue();
    *count = 0;
    if (CNoise* voice = Audio_GetNoiseFromQueuedSoundID(queueId); voice != nullptr && g_pAudioSources != nullptr) {
        zvalGetSourcei(g_pAudioSources[voice->sourceIndex], AL_BUFFERS_QUEUED, count);
        ZVAL_CHECK_AL("Getting source buffers queued");
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_StreamCreate(const char* path, bool compressed, int32_t* id) {
    if (id == nullptr || path == nullptr) return zval::fail::NullArgument();
    const int32_t known = Engine::HasInst() ? Engine::GetFileManager().GetFileId(path) : -1;
    if (known >= 0) {
        *id = known;
        return ZVAL_RESULT_OK;
    }
    const size_t slot = TakeSlot(mStreamSounds);
    cAudio_Sound& stream = *mStreamSounds[slot];
    const int32_t newId = kStreamTable * kSoundIdSpan + int32_t(slot);
    stream.coreBuffer = 0;
    stream.metadata.channels = 1;
    stream.streamed = true;
    stream.compressed = compressed;
    stream.name = path;
    stream.filePath = path;
    if (Engine::HasInst()) Engine::GetFileManager().Add(path, newId);
    if (compressed)
        VorbisFileStream::PeekMetadata(path, &stream.metadata);
    else
        WavFileStream::PeekMetadata(path, &stream.metadata);
    *id = newId;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_StreamFree(int32_t id) {
    std::unique_ptr<cAudio_Sound>* row = Row(mStreamSounds, kStreamTable, id);
    if (row == nullptr) return NoStream();
    StopVoicesOf(id);
    if (Engine::HasInst()) Engine::GetFileManager().Remove((*row)->filePath.c_str(), false);
    row->reset();
    return ZVAL_RESULT_OK;
}
