/*
 * Checks the arguments of script calls on buffer sounds, play queues, streams, recording and sync
 * groups, then passes them to the ZVAL engine. Buffers are shared with the engine, so a buffer's
 * m_RefCount goes up by one for each sound made or piece queued from it; within this file only
 * Audio_BufferSoundFree brings it down again. Bad arguments are reported under the script
 * function's name and answered with -1 before the engine is called. The sync group functions at
 * the end pass straight through.
 */
#include "runtime/audio/AudioBufferSounds.h"

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"

namespace {

constexpr int kPathSize = 1024;
constexpr int32_t kMinRate = 8000;
constexpr int32_t kMaxRate = 48000;
constexpr uint32_t kChannelLayouts = 3;  // audio_mono, audio_stereo, audio_3d

// Both ends are allowed: 8000 and 48000 pass, 7999 and 48001 do not.
bool RateSupported(int32_t rate) { return rate >= kMinRate && rate <= kMaxRate; }
bool FormatSupported(int32_t format) { return format == kSoundFormatU8 || format == kSoundFormatS16; }
// Compared unsigned, so that a negative layout is refused too.
bool ChannelsSupported(int32_t channels) { return uint32_t(channels) < kChannelLayouts; }
// Everything that is not U8 counts as 2 bytes, so the format must have passed FormatSupported
// first.
int32_t SampleBytes(int32_t format) { return format == kSoundFormatU8 ? 1 : 2; }
// Wide, so that offset + length cannot wrap past the check.
bool RangeFits(int32_t offset, int32_t length, const IBuffer& buffer) {
    // An exact fit passes: offset 4 and length 4 in 8 used bytes. A negative length passes too,
    // for example offset 100 with length -50, so callers must also test the length by itself.
    return int64_t(offset) + int64_t(length) <= int64_t(buffer.UsedSize());
}

// The buffer handed back by the engine: one sound fewer made from it.
void ReleaseBuffer(int32_t bufferId) {
    IBuffer* buffer = GetIBuffer(bufferId);
    // The buffer may no longer exist when the engine gives its id back; there is then no count to
    // lower.
    if (buffer == nullptr) return;
    // A count at 0 stays there: a lower one would let a buffer still in use be freed later.
    if (buffer->m_RefCount < 1)
        dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
    else
        --buffer->m_RefCount;
}

// The checks a buffer must pass before samples are taken from it (the
// buffer, its kind, its used size), each reported under `who`; null after a report.
IBuffer* UsableBuffer(int32_t bufferId, const char* who) {
    // Stops at the first failed check, so a call reports one reason only. It does not touch the
    // count; the caller raises it once the engine has accepted the samples.
    IBuffer* buffer = GetIBuffer(bufferId);
    if (buffer == nullptr) {
        Audio_ReportError("%s: invalid buffer id: %d\n", who, int(bufferId));
        return nullptr;
    }
    if (buffer->Kind() == eBuffer_Format_Grow) {
        Audio_ReportError("%s: unsupported buffer type (buffer_grow)\n", who);
        return nullptr;
    }
    // Tests the used size, so a buffer that has room but no data is refused as well.
    if (buffer->UsedSize() == 0) {
        Audio_ReportError("%s: buffer with index %d is empty\n", who, int(bufferId));
        return nullptr;
    }
    return buffer;
}

}  // namespace

int32_t Audio_BufferSoundCreate(int32_t bufferId, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
    if (!Audio_CanCall("Audio_BufferSoundCreate")) return -1;
    // The name script authors know, used in the reports; Audio_CanCall gets the C++ name instead.
    constexpr const char* kWho = "audio_create_buffer_sound";
    IBuffer* buffer = UsableBuffer(bufferId, kWho);
    if (buffer == nullptr) return -1;
    if (!FormatSupported(format)) {
        Audio_ReportError("%s: unsupported format (use buffer_u8 or buffer_s16)\n", kWho);
        return -1;
    }
    if (!RateSupported(rate)) {
        Audio_ReportError("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", kWho);
        return -1;
    }
    // Tested before the range, because a negative offset makes the sum smaller and could let it
    // pass.
    if (offset < 0) {
        Audio_ReportError("%s: offset cannot be a negative value\n", kWho);
        return -1;
    }
    if (!RangeFits(offset, length, *buffer)) {
        Audio_ReportError("%s: not enough data in buffer to create sound with offset %d length %d\n", kWho, int(offset),
                          int(length));
        return -1;
    }
    if (!ChannelsSupported(channels)) {
        Audio_ReportError("%s: channels should be audio_mono, audio_stereo, or audio_3d\n", kWho);
        return -1;
    }
    // Needed besides RangeFits, which lets zero and negative lengths through. Coming last, it is
    // reported only when all else is right.
    if (length <= 0) {
        Audio_ReportError("%s: length must be greater than zero\n", kWho);
        return -1;
    }
    // Stays -1 unless the engine sets it, and is then also the answer for a failed call.
    int32_t id = -1;
    CheckZVAL(
        ZVAL_BufferSoundCreate(buffer->Data(), bufferId, SampleBytes(format), rate, offset, length, channels, &id));
    // Counted only if a sound was really made. Two sounds from one buffer raise the count by 2,
    // and each needs its own free.
    if (id != -1) ++buffer->m_RefCount;
    return id;
}

bool Audio_BufferSoundFree(int32_t sound) {
    if (!Audio_CanCall("Audio_BufferSoundFree")) return false;
    // The engine fills in the buffer the sound was made from; if it is still -1 there is no count
    // to lower and the answer is false.
    int32_t bufferId = -1;
    CheckZVAL(ZVAL_BufferSoundFree(sound, &bufferId));
    if (bufferId == -1) return false;
    ReleaseBuffer(bufferId);
    return true;
}

// No buffer is involved yet: the queue only fixes the format, rate and channels for the pieces
// queued later.
int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool queueEvents) {
    if (!Audio_CanCall("Audio_QueueCreate")) return -1;
    constexpr const char* kWho = "audio_create_play_queue";
    if (!ChannelsSupported(channels)) {
        Audio_ReportError("%s: channels should be audio_mono, audio_stereo, or audio_3d\n", kWho);
        return -1;
    }
    if (!RateSupported(rate)) {
        Audio_ReportError("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", kWho);
        return -1;
    }
    if (!FormatSupported(format)) {
        Audio_ReportError("%s: unsupported format (use buffer_u8 or buffer_s16)\n", kWho);
        return -1;
    }
    int32_t id = -1;
    // The engine gets the bytes per sample, 1 or 2, and not the script's format constant.
    CheckZVAL(ZVAL_QueueCreate(SampleBytes(format), rate, channels, queueEvents, &id));
    return id;
}

bool Audio_QueueFree(int32_t queue) {
    if (!Audio_CanCall("Audio_QueueFree")) return false;
    if (CheckZVAL(ZVAL_QueueFree(queue)) != ZVAL_RESULT_OK) return false;
    // Runs straight after a successful free; a failed one returns before it.
    Audio_GenerateQueueEvents();
    return true;
}

// Has no format, rate or channel arguments to check, as these were settled when the queue was
// made. Offset and length follow the same rules as for a buffer sound.
int32_t Audio_QueueBuffer(int32_t queue, int32_t bufferId, int32_t offset, int32_t length) {
    if (!Audio_CanCall("Audio_QueueBuffer")) return -1;
    constexpr const char* kWho = "audio_queue_sound";
    IBuffer* buffer = UsableBuffer(bufferId, kWho);
    if (buffer == nullptr) return -1;
    if (offset < 0) {
        Audio_ReportError("%s: offset cannot be a negative value\n", kWho);
        return -1;
    }
    if (!RangeFits(offset, length, *buffer)) {
        Audio_ReportError("%s: not enough data in buffer to queue sound with offset %d and length %d\n", kWho,
                          int(offset), int(length));
        return -1;
    }
    if (length <= 0) {
        Audio_ReportError("%s: length must be greater than zero\n", kWho);
        return -1;
    }
    int32_t handle = -1;
    CheckZVAL(ZVAL_QueueBuffer(queue, buffer->Data(), bufferId, offset, length, &handle));
    // One count for each accepted piece: the same buffer queued three times is raised by 3.
    if (handle != -1) ++buffer->m_RefCount;
    return handle;
}

int32_t Audio_QueueGetNumBuffers(int32_t queue) {
    return Audio_Ask<int32_t>("Audio_QueueGetNumBuffers", 0, ZVAL_QueueGetNumBuffers, queue);
}

int32_t Audio_StreamCreate(const char* fileName) {
    if (!Audio_CanCall("Audio_StreamCreate")) return -1;
    // A null name becomes an empty one, so the lookups and the report's %s get a real string.
    if (fileName == nullptr) fileName = "";
    char path[kPathSize] = {};
    // A file in the save area hides a bundle file of the same name.
    if (LoadSave::SaveFileExists(fileName)) {
        LoadSave::_GetSaveFileName(path, kPathSize, fileName);
    } else if (LoadSave::BundleFileExists(fileName)) {
        LoadSave::_GetBundleFileName(path, kPathSize, fileName);
    } else {
        Audio_ReportError("audio_create_stream: could not find file '%s'\n", fileName);
        return -1;
    }
    // Stays -1 if the stream cannot be opened; only a stream that did open goes to
    // Audio_VerifyStream.
    int32_t id = -1;
    // Streams are always opened as Ogg Vorbis.
    if (CheckZVAL(ZVAL_StreamCreate(path, true, &id)) == ZVAL_RESULT_OK) Audio_VerifyStream(id);
    return id;
}

int32_t Audio_StreamFree(int32_t sound) {
    if (!Audio_CanCall("Audio_StreamFree")) return -1;
    if (CheckZVAL(ZVAL_StreamFree(sound)) != ZVAL_RESULT_OK) return -1;
    // Only after the engine has freed the stream, so a failed free leaves the record as it was.
    Audio_ForgetVerifiedStream(sound);
    return 1;
}

int32_t Audio_InputStart(int32_t deviceIndex) {
    if (!Audio_CanCall("Audio_InputStart")) return -1;
    uint32_t handle = 0;
    // Success is judged by the result code, not by the handle, which starts at 0.
    if (CheckZVAL(ZVAL_InputStart(deviceIndex, &handle)) != ZVAL_RESULT_OK) return -1;
    return int32_t(handle);
}

int32_t Audio_InputStop(int32_t handle) {
    if (!Audio_CanCall("Audio_InputStop")) return -1;
    // Success is 0 here, whereas Audio_StreamFree answers 1.
    return CheckZVAL(ZVAL_InputStop(handle)) == ZVAL_RESULT_OK ? 0 : -1;
}

void Audio_InputPause() { Audio_Call("Audio_InputPause", ZVAL_InputPause); }

void Audio_InputResume() { Audio_Call("Audio_InputResume", ZVAL_InputResume); }

int32_t Audio_InputGetCount() {
    return int32_t(Audio_Ask<uint32_t>("Audio_InputGetCount", 0, ZVAL_InputEnumerateDevices));
}

int32_t Audio_InputGetInfo(int32_t deviceIndex) {
    if (!Audio_CanCall("Audio_InputGetInfo")) return -1;
    const char* name = nullptr;
    // Tested before the map is made, so a failed call leaves no map behind.
    if (CheckZVAL(ZVAL_InputGetInfo(deviceIndex, &name)) != ZVAL_RESULT_OK || name == nullptr) return -1;
    // Each entry carries either a text or, with a null text, a number. Format, rate and channels
    // are the fixed recording settings, the same for each device; only the name is asked of the
    // engine.
    const DsMapInit entries[] = {{"name", name, 0.0},
                                 {"index", nullptr, double(deviceIndex)},
                                 {"data_format", nullptr, double(kRecordingFormat)},
                                 {"sample_rate", nullptr, double(kRecordingRate)},
                                 {"channels", nullptr, double(kRecordingChannels)}};
    return CreateDsMap(int(std::size(entries)), entries);
}

int32_t Audio_SyncGroupCreate(bool loop) {
    // -1 goes in as the default answer, like the -1 of the other create functions here.
    return Audio_Ask<int32_t>("Audio_SyncGroupCreate", -1, ZVAL_SyncGroupCreate, loop);
}

// Returns nothing, so the caller does not learn whether the engine accepted the call. The same
// holds for play, stop, pause and resume below.
void Audio_SyncGroupFree(int32_t group) { Audio_Call("Audio_SyncGroupFree", ZVAL_SyncGroupFree, group); }

int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound) {
    return Audio_Ask<int32_t>("Audio_SyncGroupAddSound", -1, ZVAL_SyncGroupAddSound, group, sound);
}

void Audio_SyncGroupPlay(int32_t group) { Audio_Call("Audio_SyncGroupPlay", ZVAL_SyncGroupPlay, group); }

void Audio_SyncGroupStop(int32_t group) { Audio_Call("Audio_SyncGroupStop", ZVAL_SyncGroupStop, group); }

void Audio_SyncGroupPause(int32_t group) { Audio_Call("Audio_SyncGroupPause", ZVAL_SyncGroupPause, group); }

void Audio_SyncGroupResume(int32_t group) { Audio_Call("Audio_SyncGroupResume", ZVAL_SyncGroupResume, group); }

float Audio_SyncGroupGetPlaybackPosition(int32_t group) {
    // The default of 0 looks the same as a group at its very start; Audio_SyncGroupIsPlaying helps
    // to tell them apart.
    return Audio_Ask<float>("Audio_SyncGroupGetPlaybackPosition", 0.0f, ZVAL_SyncGroupGetPlaybackPosition, group);
}

bool Audio_SyncGroupIsPlaying(int32_t group) {
    return Audio_Ask<bool>("Audio_SyncGroupIsPlaying", false, ZVAL_SyncGroupIsPlaying, group);
}

bool Audio_SyncGroupIsPaused(int32_t group) {
    // Asked of the engine separately, not worked out as the opposite of playing.
    return Audio_Ask<bool>("Audio_SyncGroupIsPaused", false, ZVAL_SyncGroupIsPaused, group);
}
