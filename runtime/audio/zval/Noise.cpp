/*
 * Moves a play request into a voice and from there onto the voice's source, then lets the loop
 * section change while the sound plays. LoadProps fills the fields before it calls
 * ConfigureSource, because the AudioPropsCalc functions are handed the voice and not the request.
 * The loop setters store the new value in the voice first and then send it on: to the source
 * directly, or, for a streamed voice, as a message under the voice's handle to the decoding task.
 */
#include "runtime/audio/zval/Noise.h"

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/engine/Engine.h"

// The first voice therefore gets handle 400001.
int32_t g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
uint32_t g_GlobalListenerMask = 1;

namespace {

// Where a source stands relative to the listener and how far it carries.
struct Placing {
    // Filled by position from brace lists in ConfigureSource, so a change of field order has to be
    // made there too.
    float maxDistance, x, y, z, vx, vy, vz, reference, rolloff;
};

// Relativity 0 makes the core read the position as world coordinates, not as an offset from the
// listener.
void PlaceSource(uint32_t source, const Placing& at) {
    zvalSourcef(source, AL_MAX_DISTANCE, at.maxDistance);
    ZVAL_CHECK_AL("Setting source max distance");
    zvalSourcei(source, AL_SOURCE_RELATIVE, 0);
    ZVAL_CHECK_AL("Setting source relativity");
    zvalSource3f(source, AL_POSITION, at.x, at.y, at.z);
    ZVAL_CHECK_AL("Setting source position");
    zvalSource3f(source, AL_VELOCITY, at.vx, at.vy, at.vz);
    ZVAL_CHECK_AL("Setting source velocity");
    zvalSourcef(source, AL_REFERENCE_DISTANCE, at.reference);
    ZVAL_CHECK_AL("Setting source reference distance");
    zvalSourcef(source, AL_ROLLOFF_FACTOR, at.rolloff);
    ZVAL_CHECK_AL("Setting source rolloff factor");
}

}  // namespace

// Indexes the table unchecked: callers first make sure that the voice has a slot, through Live()
// or the test at the top of ConfigureSource.
uint32_t CNoise::Source() const { return g_pAudioSources[sourceIndex]; }

double CNoise::Duration() const { return Audio_GetSoundDuration(assetIndex); }

int32_t CNoise::LoadProps(const AudioPlaybackProperties& props) {
    stopping = 0;
    handle = NextHandle();
    assetIndex = props.soundId;
    priority = props.priority;
    // Either sign is enough: an id from 200000 to 299999, or the sound's own flag. A queue's voice
    // is stored as not looping whatever the request says.
    const bool queue = IsPlayQueueId(props.soundId) || (props.sound != nullptr && props.sound->isQueue);
    loop = props.loop && !queue ? 1 : 0;
    gain.Set(props.gain, 0);
    offset = props.offset;
    pitch = props.pitch;
    listenerMask = uint32_t(props.listenerMask);
    emitter = props.emitter;
    // Copied so that later changes stay with this voice and leave the sound alone. Without a sound
    // both are 0, and an end of 0 means the end of the sound.
    loopStart = props.sound != nullptr ? props.sound->GetLoopStart() : 0.0;
    loopEnd = props.sound != nullptr ? props.sound->GetLoopEnd() : 0.0;
    if (props.type == AudioPlaybackProperties::kOnEmitter && emitter != nullptr) emitter->AddNoiseToEmitter(this);
    return ConfigureSource(props);
}

int32_t CNoise::ConfigureSource(const AudioPlaybackProperties& props) {
    // A voice without a source keeps the fields it has loaded and reports no error.
    if (g_pAudioSources == nullptr || sourceIndex < 0) return AL_NO_ERROR;
    const uint32_t source = Source();
    const cAudio_Sound* sound = props.sound;
    int32_t notifications = 0;
    if (sound != nullptr && sound->IsDecodedWhilePlaying()) {
        zvalSourcei(source, AL_SOURCE_TYPE, AL_STREAMING);
        ZVAL_CHECK_AL("Setting source type");
        // The decoding task does the looping for such a voice, so the source's own loop stays off;
        // buffer 0 then detaches what an earlier sound left on this source.
        zvalSourcei(source, AL_LOOPING, 0);
        ZVAL_CHECK_AL("Setting source loop state");
        zvalSourcei(source, AL_BUFFER, 0);
        ZVAL_CHECK_AL("Setting source buffer");
    } else if (sound != nullptr && sound->isQueue) {
        zvalSourcei(source, AL_SOURCE_TYPE, AL_STREAMING);
        ZVAL_CHECK_AL("Setting source type");
        // Only play queues ask for buffer notifications. Their buffer is not set here, unlike in
        // the other two branches.
        notifications = 1;
    } else {
        zvalSourcei(source, AL_SOURCE_TYPE, AL_STATIC);
        ZVAL_CHECK_AL("Setting source type");
        // The buffer goes on before the offset and loop points, which are times within it.
        zvalSourcei(source, AL_BUFFER, sound != nullptr ? int32_t(sound->coreBuffer) : 0);
        ZVAL_CHECK_AL("Setting source buffer");
        zvalSourcef(source, AL_SEC_OFFSET, AudioPropsCalc::CalcOffset(this));
        ZVAL_CHECK_AL("Setting source offset");
        zvalSourcei(source, AL_LOOPING, props.loop ? 1 : 0);
        ZVAL_CHECK_AL("Setting source loop state");
        zvalSourced(source, AL_LOOP_START, loopStart);
        ZVAL_CHECK_AL("Setting source loop start");
        zvalSourced(source, AL_LOOP_END, loopEnd);
        ZVAL_CHECK_AL("Setting source loop end");
    }
    zvalSourcei(source, AL_BUFFER_NOTIFICATIONS, notifications);
    ZVAL_CHECK_AL("Setting buffer notifications");
    zvalSourcef(source, AL_GAIN, AudioPropsCalc::CalcGain(this));
    ZVAL_CHECK_AL("Setting source gain");
    zvalSourcef(source, AL_PITCH, AudioPropsCalc::CalcPitch(this));
    ZVAL_CHECK_AL("Setting source pitch");
    zvalSourcePtr(source, AL_SOURCE_BUS, AudioPropsCalc::CalcBus(this));
    ZVAL_CHECK_AL("Setting source bus");
    zvalcSetListenerMask(AudioPropsCalc::CalcListenerMask(this));

    if (props.type == AudioPlaybackProperties::kPositioned || props.type == AudioPlaybackProperties::kOnEmitter) {
        // Starts as all zeros, which is what the source gets when the request names an emitter
        // placing but has no emitter.
        Placing at{};
        if (props.type == AudioPlaybackProperties::kPositioned) {
            const AudioPosition& p = props.position;
            // A fixed position has zero velocity, so the source adds no Doppler shift of its own.
            at = {p.falloffMax, p.x, p.y, p.z, 0.0f, 0.0f, 0.0f, p.falloffRef, p.falloffFactor};
        } else if (const CEmitter* e = props.emitter) {
            at = {e->falloffMax, e->x, e->y, e->z, e->vx, e->vy, e->vz, e->falloffRef, e->falloffFactor};
        }
        PlaceSource(source, at);
        zvalSourcei(source, AL_DISTANCE_MODEL, Audio_GetFallOffModel());
        return ZVAL_CHECK_AL("Setting source distance model");
    }
    zvalSourcef(source, AL_MAX_DISTANCE, g_Audio_Max_Distance);
    ZVAL_CHECK_AL("Setting source max distance");
    // Relative with position 0 keeps the sound at the listener wherever the listener moves.
    zvalSourcei(source, AL_SOURCE_RELATIVE, 1);
    ZVAL_CHECK_AL("Setting source relativity");
    zvalSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    ZVAL_CHECK_AL("Setting source position");
    zvalSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    return ZVAL_CHECK_AL("Setting source velocity");
}

// With a 12 second sound, a loop end of 8 gives 8 and a loop end of 0 gives 12.
double CNoise::GetTrueLoopEnd() const {
    if (!Live()) return 0.0;
    return loopEnd > 0.0 ? loopEnd : Duration();
}

double CNoise::GetLoopLength() const {
    if (!Live()) return 0.0;
    // With a start of 2, an end of 0 and a 12 second sound this is 12 - 2 = 10.
    return GetTrueLoopEnd() - loopStart;
}

void CNoise::SetLoopState(bool state) {
    if (!Live()) return;
    // Stored before the message goes out, so GetLoopState shows the new state even if the task has
    // not handled it yet.
    loop = state ? 1 : 0;
    if (streamed != 0) {
        Engine::PushDecodingTaskMessage(handle, DecodingTask::Message::kLoopState, state ? 1.0 : 0.0);
    } else {
        zvalSourcei(Source(), AL_LOOPING, loop);
        ZVAL_CHECK_AL("Setting source loop state");
    }
}

void CNoise::SetLoopStart(double seconds) {
    if (!Live()) return;
    // A negative start, or one that is not a number, clips to 0.
    double start = seconds >= 0.0 ? seconds : 0.0;
    // A value that is not a number differs from everything, so it takes this branch as well.
    if (start != seconds) {
        zval::log::_prelog(zval::log::kWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n",
                           0.0, seconds);
    } else {
        const double end = loopEnd > 0.0 ? loopEnd : Duration();
        // With a loop end of 4, a start of 6 becomes 4 with a warning, while a start of exactly 4
        // stays without one.
        start = start < end ? start : end;
        if (start != seconds)
            zval::log::_prelog(zval::log::kWarning,
                               "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end "
                               "(%f)\n",
                               seconds, start, end);
    }
    loopStart = start;
    if (streamed != 0) {
        Engine::PushDecodingTaskMessage(handle, DecodingTask::Message::kLoopStart, start);
    } else {
        zvalSourced(Source(), AL_LOOP_START, start);
        ZVAL_CHECK_AL("Setting source loop start");
    }
}

void CNoise::SetLoopEnd(double seconds) {
    if (!Live()) return;
    // The floor is 0 for a value of 0 or less, so that 0 can still select the end of the sound
    // when the loop starts later. With a loop start of 3, an end of 2 is raised to 3, -1 becomes
    // 0, and 0 passes unchanged.
    const double floor = seconds <= 0.0 ? 0.0 : loopStart;
    // Below the floor, or not a number: the floor.
    const double raised = seconds >= floor ? seconds : floor;
    if (raised != seconds) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n",
                           seconds, raised, floor);
        loopEnd = raised;
    } else {
        const double duration = Duration();
        // In a 12 second sound an end of 20 comes down to 12.
        const double lowered = seconds < duration ? seconds : duration;
        if (lowered != seconds)
            zval::log::_prelog(zval::log::kWarning,
                               "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n",
                               seconds, lowered);
        loopEnd = lowered;
    }
    // Both paths send the stored, clipped value, so the voice and whatever plays it agree on the
    // end.
    if (streamed != 0) {
        Engine::PushDecodingTaskMessage(handle, DecodingTask::Message::kLoopEnd, loopEnd);
    } else {
        zvalSourced(Source(), AL_LOOP_END, loopEnd);
        ZVAL_CHECK_AL("Setting source loop end");
    }
}
