// The engine's life cycle and its engine-level functions: start, the
// per-frame tick, suspension, a new device after a change, quit, and the
// queries of the device, the sources and the debug signal.
#include <cmath>
#include <memory>
#include <mutex>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/DeviceProps.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/SteadyClock.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Input.h"
#include "runtime/audio/zval/Listener.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/QueueEvents.h"
#include "runtime/audio/zval/TimeRamp.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// Drives the engine from start to quit around one current context and a set of global objects:
// mixer, listener, voices, emitters, sound tables and the end-of-playback manager. ZVAL_Init
// builds them in order of dependence, ZVAL_Tick advances them once per call, and ZVAL_Quit takes
// them down, with the core buffers freed while the context still exists. ZVAL_ReInit swaps the
// device under the living context. The queries read the context's sources under its lock, or pass
// on what the engine and the manager hold.
constexpr int32_t kInitialSources = 128;
constexpr int kDefaultGroup = 0;
// Turns a gain into a whole number for the debug records: 1.0 becomes 65535, and 0.25 becomes
// 16383 once the fraction is cut off.
constexpr float kDebugGainScale = 65535.0f;

// The voice's sourceIndex must be a valid position in g_pAudioSources; it is used without a check.
// A query that writes nothing leaves the state at 0.
int32_t SourceState(const CNoise* voice) {
    int32_t state = 0;
    zvalGetSourcei(g_pAudioSources[voice->sourceIndex], AL_SOURCE_STATE, &state);
    return state;
}

// Voices whose source stopped (it ended or faded out) are free again.
void FreeEndedVoices() {
    for (const auto& voice : playingsounds) {
        if (voice->active != 0 && SourceState(voice.get()) == AL_STOPPED) Audio_SetNoiseInactive(voice.get());
    }
}

// A failed decoding task is reported and its voice stopped at once.
void CollectDecodingTasks() {
    DecodingTaskList done = Engine::GetDecodingThreadPool().GetCompletedTasks();
    for (const auto& task : done) {
        // Tasks that completed without failing need nothing more here; the list just goes out of
        // scope.
        if (task->GetState() != DecodingTask::kFailed) continue;
        zval::log::_prelog(zval::log::kError, "Error: %s", task->GetError().c_str());
        for (const auto& voice : playingsounds) {
            // A task carries the handle of its voice as its id. A voice that is inactive or
            // already stopping is passed over, so a failure that arrives late is logged and
            // changes nothing else.
            if (voice->active == 0 || voice->stopping != 0 || voice->handle != task->GetId()) continue;
            if (g_EndOfPlaybackManager != nullptr) g_EndOfPlaybackManager->RegisterStoppage(voice->sourceIndex);
            zvalSourceStop(g_pAudioSources[voice->sourceIndex]);
            ZVAL_CHECK_AL("Stopping source");
            Audio_SetNoiseInactive(voice.get());
            break;
        }
    }
}

void UpdateVoiceGains() {
    for (const auto& voice : playingsounds) {
        // Stopping voices are left out, so this per-tick gain is not written over a source that is
        // on its way to a stop.
        if (voice->active == 0 || voice->stopping != 0) continue;
        zvalSourcef(g_pAudioSources[voice->sourceIndex], AL_GAIN, AudioPropsCalc::CalcGain(voice.get()));
        ZVAL_CHECK_AL("Setting source gain");
    }
}

// The voices of each active emitter follow it.
void MoveEmitterVoices() {
    for (const auto& emitter : g_AudioEmitters) {
        if (!emitter->active) continue;
        for (CNoise* voice : emitter->GetVoices()) {
            // An emitter's voice list can hold empty entries, and a voice may have no source yet.
            // A negative index must not reach g_pAudioSources.
            if (voice == nullptr || voice->sourceIndex < 0) continue;
            const uint32_t source = g_pAudioSources[voice->sourceIndex];
            zvalSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
            ZVAL_CHECK_AL("Setting source position");
            zvalSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
            ZVAL_CHECK_AL("Setting source velocity");
        }
    }
}

// Every sound record's core buffer, deleted while the context still holds it.
void FreeSoundBuffers() {
    for (auto* table : {&g_AudioAssets, &g_BufferSounds, &g_QueueSounds, &mStreamSounds}) {
        // The tables are indexed by sound and may have gaps, hence the null test.
        for (const auto& sound : *table) {
            if (sound != nullptr) sound->FreeALBuffer();
        }
    }
}

}  // namespace

// A second call without a quit between them warns, returns OK and leaves the running engine as it
// is. Otherwise the order matters: the context must be current before sources are created or the
// distance model is set, because those calls act on the current context.
zval_result_t ZVAL_Init() {
    if (Engine::HasInst()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: The audio engine is already initialised; quit it before starting it again\n");
        return ZVAL_RESULT_OK;
    }
    ALCdevice_struct* device = zvalcOpenDevice(nullptr);
    ALCcontext_struct* context = zvalcCreateContext(device, nullptr);
    zvalcMakeContextCurrent(context);
    Engine::GetInst();
    if (g_pAudioMixer == nullptr) g_pAudioMixer = new AudioMixer();
    if (g_pAudioListener == nullptr) g_pAudioListener = new CListener();
    Audio_CreateSources(kInitialSources);
    zvalDistanceModel(AL_INVERSE_DISTANCE);
    ZVAL_CHECK_AL("Setting distance model");
    if (g_pAudioListener != nullptr) {
        g_pAudioListener->SetPosition(0.0f, 0.0f, 0.0f);
        g_pAudioListener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    } else {
        zval::error::set(ZVAL_RESULT_NOT_INITIALISED, "Audio listener has not been initialised\n");
    }
    if (const auto& group = g_AudioGroups.GetGroup(kDefaultGroup)) {
        // The default group needs no load request from the caller: its sounds are prepared here
        // and the group is marked loaded.
        for (cAudio_Sound* sound : group->GetSounds()) sound->Prepare();
        group->SetLoadState(ZVAL_AGRP_LOADED);
    }
    if (g_EndOfPlaybackManager == nullptr) {
        g_EndOfPlaybackManager = new EndOfPlaybackManager();
        // Runs once for each manager created. ZVAL_Quit deletes the manager, so a new start comes
        // through here again.
        EndOfPlaybackManager::ListenToMixer();
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_Tick() {
    // While suspended, nothing below runs, not even the check for a changed device; that waits for
    // the first tick after the engine is unsuspended.
    if (Engine::IsSuspended()) return ZVAL_RESULT_OK;
    // The device is exchanged before any voice work, so the rest of the tick already acts on the
    // new one.
    if (DeviceListener::DeviceWasUpdated()) ZVAL_ReInit();
    if (g_EndOfPlaybackManager != nullptr) g_EndOfPlaybackManager->ProcessQueue();
    if (g_pAudioSources != nullptr) FreeEndedVoices();
    Engine::TickSyncGroups();
    const int64_t now = zval::SteadyNow();
    // The mixer's timestamp is seeded here only while it is still 0, whereas g_audioTimestamp is
    // overwritten on each tick that gets this far.
    if (g_mixerTimestamp.load() == 0) g_mixerTimestamp.store(now);
    g_audioTimestamp = now;
    g_AudioGroups.Update();
    if (g_pAudioListener != nullptr) g_pAudioListener->Update();
    if (g_pAudioSources != nullptr) {
        // Voices whose decoding failed are dealt with first, and the ramps are updated before the
        // gains are worked out and sent to the sources.
        CollectDecodingTasks();
        UpdateRampingParams();
        UpdateVoiceGains();
        MoveEmitterVoices();
    }
    // Whatever this tick (or the frame's scripts) gave the mix to do, a
    // resting output takes it up now: a source starting wakes it itself,
    // but a bus or a source's state can change the mix by other ways.
    aluWakeRestingMixWithWork();
    // Each queue's played buffers go back to the runtime.
    for (size_t slot = 0; slot < g_QueueSounds.size(); ++slot) {
        if (g_QueueSounds[slot] == nullptr) continue;
        // The queue's public id is the start of the queue table's id range plus its slot, so slot
        // 3 has the id kQueueTable * kSoundIdSpan + 3. The loop therefore runs by index, and empty
        // slots are skipped without shifting the others.
        const int32_t queueId = kQueueTable * kSoundIdSpan + int32_t(slot);
        Audio_Unqueue_Processed_Buffers(Audio_GetNoiseFromQueuedSoundID(queueId), queueId, false);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SubTick() {
    // Gives the decoding pool a turn between full ticks. Like ZVAL_Tick, it does nothing while the
    // engine is suspended and still returns OK.
    if (!Engine::IsSuspended()) Engine::GetDecodingThreadPool().TickAll();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_Suspend() {
    Engine::Suspend();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_Unsuspend() {
    Engine::Unsuspend();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_DevicePause() {
    alcPauseCurrentDevice();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_DeviceResume() {
    alcResumeCurrentDevice();
    return ZVAL_RESULT_OK;
}

// Replaces the output device and keeps the context, so the sources and buffers held there need not
// be rebuilt. Without a current context that has a device, it does nothing.
void ZVAL_ReInit() {
    ALCcontext_struct* context = zvalcGetCurrentContext();
    if (context == nullptr || zvalcGetContextsDevice(context) == nullptr) return;
    zvalcCloseDevice(zvalcGetContextsDevice(context));
    // The pointer is cleared before the new device is opened, so the context does not refer to the
    // closed one in the meantime.
    zvalcSetContextsDevice(context, nullptr);
    zvalcSetContextsDevice(context, zvalcOpenDevice(nullptr));
    // The mixer is told last, because the properties passed to it must be those of the new device.
    if (AudioMixer* mixer = g_pAudioMixer) mixer->DeviceUpdated(ZVAL_DeviceGetProps());
}

zval_result_t ZVAL_Quit() {
    // Voices are stopped at once, not faded, since their sources are deleted further down.
    for (const auto& voice : playingsounds) Audio_StopSoundNoise(voice.get(), true);
    Audio_CloseInputs();
    // Read before Engine::FreeInst, and used by both branches to say how many sources to delete.
    const int32_t voices = int32_t(Engine::GetVoiceCount());
    if (ALCcontext_struct* context = zvalcGetCurrentContext()) {
        if (ALCdevice_struct* device = zvalcGetContextsDevice(context)) zvalcCloseDevice(device);
        // The closed device is detached first, so deleting the sources and buffers below works on
        // a context that no longer points to it.
        zvalcSetContextsDevice(context, nullptr);
        Audio_DeleteSources(voices);
        Engine::FreeInst();
        // The context's buffers go with their records, which must find them
        // in the context (destroying the context frees none).
        FreeSoundBuffers();
        // The context stops being current before it is destroyed, so later calls cannot find it
        // through zvalcGetCurrentContext.
        zvalcMakeContextCurrent(nullptr);
        zvalcDestroyContext(context);
    } else {
        // Without a context there are no core buffers to reach, but the sources and the engine
        // instance are still released.
        Audio_DeleteSources(voices);
        Engine::FreeInst();
    }
    delete g_pAudioListener;
    g_pAudioListener = nullptr;
    g_AudioGroups.DestroyAll();
    g_AudioEmitters.clear();
    // Clearing the sound tables must come after FreeSoundBuffers, which walks these records to
    // find the buffers.
    for (auto* table : {&g_AudioAssets, &g_BufferSounds, &g_QueueSounds, &mStreamSounds}) table->clear();
    g_AudioAssetNames.clear();
    g_AudioAssetIds.clear();
    // Events no one collected name buffers of queues that are gone: a new
    // start must not hand them back to the runtime.
    g_QueueEvents.clear();
    playingsounds.clear();
    // The global is set to null in the same step that takes the pointer, so code that loads it
    // from then on sees no mixer instead of a deleted one. The manager below is likewise unhooked
    // before its deletion.
    delete g_pAudioMixer.exchange(nullptr);
    EndOfPlaybackManager* ends = g_EndOfPlaybackManager;
    g_EndOfPlaybackManager = nullptr;
    delete ends;
    return ZVAL_RESULT_OK;
}

ALCdevice_struct* ZVAL_DeviceGetPtr() { return zvalcGetContextsDevice(zvalcGetCurrentContext()); }

const char* Audio_GetDeviceName() { return zvalcGetString(ZVAL_DeviceGetPtr(), ALC_DEVICE_SPECIFIER); }

// Answers true whether or not ZVAL_Init has run, so it says nothing about the engine's state.
zval_result_t ZVAL_EngineIsAvailable(bool* available) {
    if (available == nullptr) return zval::fail::NullArgument();
    *available = true;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineGetNumSources(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    ALCcontext_struct* context = zvalcGetCurrentContext();
    if (context == nullptr)
        return zval::error::set(ZVAL_RESULT_NOT_INITIALISED, "Audio context has not been initialised\n");
    // The context's lock guards its source list, which must not change while it is being read.
    std::lock_guard<zval::mutex> hold(context->lock);
    *count = int32_t(context->sources.size());
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineSetDebugMode(int32_t mode) {
    Engine::SetDebugMode(mode != 0);
    return ZVAL_RESULT_OK;
}

// Lends the engine's own block: the samples stay the engine's, and the caller hands the block back
// with ZVAL_EngineReleaseDebugSignal. Release it before turning debug mode off, because the
// release is refused once the mode is off.
zval_result_t ZVAL_EngineAcquireDebugSignal(ZVAL_DebugSignal* signal) {
    if (signal == nullptr) return zval::fail::NullArgument();
    if (!Engine::GetDebugMode()) return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Debug mode is not enabled\n");
    AudioBuffer& block = Engine::AcquireDebugSignal();
    signal->samples = block.GetData();
    signal->numFrames = block.GetNumFrames();
    signal->numChannels = block.GetNumChannels();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineReleaseDebugSignal() {
    if (!Engine::GetDebugMode()) return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Debug mode is not enabled\n");
    Engine::ReleaseDebugSignal();
    return ZVAL_RESULT_OK;
}

// Writes one record for each source in the context, so the array needs as many entries as
// ZVAL_EngineGetNumSources reports. The lock is held for the whole walk, which keeps the records
// consistent with one another.
zval_result_t ZVAL_EngineGetDebugInfo(ZVAL_SourceDebugInfo* records) {
    if (records == nullptr) return zval::fail::NullArgument();
    ALCcontext_struct* context = zvalcGetCurrentContext();
    if (context == nullptr)
        return zval::error::set(ZVAL_RESULT_NOT_INITIALISED, "The audio context has not been initialised\n");
    std::lock_guard<zval::mutex> hold(context->lock);
    ZVAL_SourceDebugInfo* record = records;
    for (const ALsource* source : context->sources) {
        record->source = int32_t(source->id);
        // Here and for syncLeader, -1 means there is none.
        record->buffer = source->buffer != nullptr ? int32_t(source->buffer->id) : -1;
        record->bufferName = source->buffer != nullptr ? source->buffer->debugName.c_str() : "none";
        record->syncLeader = source->syncLeader != nullptr ? int32_t(source->syncLeader->id) : -1;
        record->queued = source->buffersQueued;
        record->gain = int32_t(source->currentGain * kDebugGainScale);
        record->sampleOffset = int32_t(source->offset);
        const uint32_t frames = source->buffer != nullptr ? source->buffer->sampleCount : 0;
        // The fraction of the buffer already played: offset 24000 in a buffer of 48000 frames
        // gives 0.5. A source with no buffer, or an empty one, gives 0 instead of a division by
        // zero.
        record->progress = frames > 0 ? float(source->offset) / float(frames) : 0.0f;
        // Maps the core's state constants to the interface's own numbers 0 to 5. Any other state
        // leaves the field as the caller had it.
        switch (source->state) {
            case AL_INITIAL:
                record->state = 0;
                break;
            case AL_WAITING:
                record->state = 1;
                break;
            case AL_PLAYING:
                record->state = 2;
                break;
            case AL_PAUSED:
                record->state = 3;
                break;
            case AL_FADING:
                record->state = 4;
                break;
            case AL_STOPPED:
                record->state = 5;
                break;
            default:
                break;
        }
        ++record;
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_DeviceGetSampleRate(int32_t* rate) {
    if (rate == nullptr) return zval::fail::NullArgument();
    const ALCdevice_struct* device = ZVAL_DeviceGetPtr();
    if (device == nullptr)
        return zval::error::set(ZVAL_RESULT_NOT_INITIALISED, "Audio output device has not been initialised\n");
    *rate = device->frequency;
    return ZVAL_RESULT_OK;
}

int32_t ZVAL_DeviceGetNumChannels() { return ZVAL_DeviceGetProps().numChannels; }

zval_result_t ZVAL_PopEndOfPlaybackEvent(ZVAL_EndOfPlaybackEvent* event) {
    if (event == nullptr) return zval::fail::NullArgument();
    // No manager and no waiting event give the same answer, so a caller can poll until it gets
    // ZVAL_RESULT_EMPTY.
    if (g_EndOfPlaybackManager == nullptr || g_EndOfPlaybackManager->GetEventQueue().empty()) return ZVAL_RESULT_EMPTY;
    std::deque<EndOfPlaybackData>& events = g_EndOfPlaybackManager->GetEventQueue();
    // This is a reference into the queue, so its fields must be copied out before pop_front
    // destroys the element.
    const EndOfPlaybackData& oldest = events.front();
    event->voiceHandle = oldest.GetVoiceHandle();
    event->assetId = oldest.GetAssetIndex();
    event->wasStopped = oldest.WasStopped();
    events.pop_front();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_LinToDb(double* db, double linear) {
    if (db == nullptr) return zval::fail::NullArgument();
    *db = 20.0 * std::log10(linear);
    return ZVAL_RESULT_OK;
}

// The inverse of ZVAL_LinToDb: 0 dB gives 1.0 and -20 dB gives 0.1.
zval_result_t ZVAL_DbToLin(double* linear, double db) {
    if (linear == nullptr) return zval::fail::NullArgument();
    *linear = std::pow(10.0, db / 20.0);
    return ZVAL_RESULT_OK;
}
