#include "runtime/audio/AudioPlayback.h"

#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/LoadSave.h"

namespace {

constexpr double kNoOffset = -1.0;
constexpr uint32_t kDefaultListenerMask = 1;

std::unordered_set<int32_t> g_verifiedStreams;

// An own member of the struct, or null when it is missing.
RValue* Member(ZVObjectBase* object, const char* name) {
    RValue* value = object->FindValue(name);
    if (value == nullptr || (value->kind & KIND_MASK) == KIND_UNSET) return nullptr;
    return value;
}

// The emitter's own mask replaces the request's when the emitter exists.
void TakeEmitterMask(ZVAL_PlaybackProperties& request) {
    if (Audio_EmitterExists(request.emitter)) request.listenerMask = Audio_EmitterGetListenerMask(request.emitter);
}

}  // namespace

double Audio_ClampGain(double gain) { return gain >= 0.0 ? gain : 0.0; }

double Audio_ClampOffset(double offset) {
    if (offset == kNoOffset) return offset;
    return offset >= 0.0 ? offset : 0.0;
}

double Audio_ClampPitch(double pitch) { return pitch >= DBL_MIN ? pitch : DBL_MIN; }

ZVAL_PlaybackProperties Audio_PlaybackPropsCreate() {
    ZVAL_PlaybackProperties request{};
    request.type = AudioPlaybackProperties::kPlain;
    request.sound = -1;
    request.priority = 0.0;
    request.loop = 0;
    request.gain = 1.0;
    request.offset = kNoOffset;
    request.pitch = 1.0;
    request.listenerMask = kDefaultListenerMask;
    request.x = request.y = request.z = 0.0f;
    request.falloffRef = 0.0f;
    request.falloffMax = 0.0f;
    request.falloffFactor = 1.0f;
    request.emitter = -1;
    return request;
}

ZVAL_PlaybackProperties Audio_PlaybackPropsCreateFromObj(ZVObjectBase* options) {
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    if (options == nullptr) return request;
    if (RValue* v = Member(options, "sound")) request.sound = INT32_RValue(v);
    if (RValue* v = Member(options, "priority")) request.priority = REAL_RValue(v);
    if (RValue* v = Member(options, "loop")) request.loop = BOOL_RValue(v) ? 1 : 0;
    if (RValue* v = Member(options, "gain")) request.gain = Audio_ClampGain(REAL_RValue(v));
    if (RValue* v = Member(options, "offset")) request.offset = Audio_ClampOffset(REAL_RValue(v));
    if (RValue* v = Member(options, "pitch")) request.pitch = Audio_ClampPitch(REAL_RValue(v));
    if (RValue* v = Member(options, "emitter")) {
        request.type = AudioPlaybackProperties::kOnEmitter;
        request.emitter = INT32_RValue(v);
        TakeEmitterMask(request);
    } else if (RValue* v = Member(options, "position")) {
        request.type = AudioPlaybackProperties::kPositioned;
        // A position that is not a struct places the sound at the origin
        // with the default falloff.
        ZVObjectBase* position = (v->kind & KIND_MASK) == KIND_STRUCT ? v->pObj : nullptr;
        if (position != nullptr) {
            if (RValue* p = Member(position, "x")) request.x = float(REAL_RValue(p));
            if (RValue* p = Member(position, "y")) request.y = float(REAL_RValue(p));
            if (RValue* p = Member(position, "z")) request.z = float(REAL_RValue(p));
            if (RValue* p = Member(position, "falloff_ref")) request.falloffRef = float(REAL_RValue(p));
            if (RValue* p = Member(position, "falloff_max")) request.falloffMax = float(REAL_RValue(p));
            if (RValue* p = Member(position, "falloff_fac")) request.falloffFactor = float(REAL_RValue(p));
        }
    }
    if (RValue* v = Member(options, "listener_mask")) request.listenerMask = uint32_t(INT32_RValue(v));
    return request;
}

int32_t Audio_SoundPlay(const ZVAL_PlaybackProperties& request) {
    if (!Audio_CanCall("Audio_SoundPlay")) return -1;
    const char* path = nullptr;
    CheckZVAL(ZVAL_AudioGetFilepath(request.sound, &path));
    if (path != nullptr && *path != '\0' && g_verifiedStreams.count(request.sound) == 0) {
        if (!LoadSave::BundleFileExists(path)) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", path);
            return -1;
        }
        g_verifiedStreams.insert(request.sound);
    }
    int32_t voice = -1;
    CheckZVAL(ZVAL_AudioPlay(&request, &voice));
    return voice;
}

void Audio_VerifyStream(int32_t soundId) { g_verifiedStreams.insert(soundId); }
void Audio_ForgetVerifiedStream(int32_t soundId) { g_verifiedStreams.erase(soundId); }
void Audio_ForgetVerifiedStreams() { g_verifiedStreams.clear(); }

void Audio_SoundStop(int32_t id) {
    if (Audio_CanCall("Audio_SoundStop")) CheckZVAL(ZVAL_AudioStop(id));
}

void Audio_SoundPause(int32_t id) {
    if (Audio_CanCall("Audio_SoundPause")) CheckZVAL(ZVAL_AudioPause(id));
}

void Audio_SoundResume(int32_t id) {
    if (Audio_CanCall("Audio_SoundResume")) CheckZVAL(ZVAL_AudioResume(id));
}

bool Audio_SoundIsPlaying(int32_t id) {
    bool playing = false;
    if (Audio_CanCall("Audio_SoundIsPlaying")) CheckZVAL(ZVAL_AudioIsPlaying(id, &playing));
    return playing;
}

bool Audio_SoundIsPaused(int32_t id) {
    bool paused = false;
    if (Audio_CanCall("Audio_SoundIsPaused")) CheckZVAL(ZVAL_AudioIsPaused(id, &paused));
    return paused;
}

void Audio_SoundStopAll(bool immediate) {
    if (Audio_CanCall("Audio_SoundStopAll")) CheckZVAL(ZVAL_AudioStopAll(immediate));
}

void Audio_SoundPauseAll() {
    if (Audio_CanCall("Audio_SoundPauseAll")) CheckZVAL(ZVAL_AudioPauseAll());
}

void Audio_SoundResumeAll() {
    if (Audio_CanCall("Audio_SoundResumeAll")) CheckZVAL(ZVAL_AudioResumeAll());
}

float Audio_SoundGetGain(int32_t id) {
    float gain = 0.0f;
    if (Audio_CanCall("Audio_SoundGetGain")) CheckZVAL(ZVAL_AudioGetGain(id, &gain));
    return gain;
}

void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds) {
    if (Audio_CanCall("Audio_SoundSetGain")) CheckZVAL(ZVAL_AudioSetGain(id, milliseconds, gain));
}

float Audio_SoundGetPitch(int32_t id) {
    float pitch = 1.0f;
    if (Audio_CanCall("Audio_SoundGetPitch")) CheckZVAL(ZVAL_AudioGetPitch(id, &pitch));
    return pitch;
}

void Audio_SoundSetPitch(int32_t id, float pitch) {
    if (Audio_CanCall("Audio_SoundSetPitch")) CheckZVAL(ZVAL_AudioSetPitch(id, pitch));
}

float Audio_SoundGetPlaybackPosition(int32_t id) {
    float seconds = 0.0f;
    if (Audio_CanCall("Audio_SoundGetPlaybackPosition")) CheckZVAL(ZVAL_AudioGetPlaybackPosition(id, &seconds));
    return seconds;
}

void Audio_SoundSetPlaybackPosition(int32_t id, float seconds) {
    if (Audio_CanCall("Audio_SoundSetPlaybackPosition")) CheckZVAL(ZVAL_AudioSetPlaybackPosition(id, seconds));
}

uint32_t Audio_SoundGetListenerMask(int32_t id) {
    uint32_t mask = 0;
    if (Audio_CanCall("Audio_SoundGetListenerMask")) CheckZVAL(ZVAL_AudioGetListenerMask(id, &mask));
    return mask;
}

void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
    if (Audio_CanCall("Audio_SoundSetListenerMask")) CheckZVAL(ZVAL_AudioSetListenerMask(id, mask));
}

bool Audio_LoopGetState(int32_t id) {
    bool loop = false;
    if (Audio_CanCall("Audio_LoopGetState")) CheckZVAL(ZVAL_LoopGetState(id, &loop));
    return loop;
}

void Audio_LoopSetState(int32_t id, bool loop) {
    if (Audio_CanCall("Audio_LoopSetState")) CheckZVAL(ZVAL_LoopSetState(id, loop));
}

double Audio_LoopGetStart(int32_t id) {
    double seconds = 0.0;
    if (Audio_CanCall("Audio_LoopGetStart")) CheckZVAL(ZVAL_LoopGetStart(id, &seconds));
    return seconds;
}

void Audio_LoopSetStart(int32_t id, double seconds) {
    if (Audio_CanCall("Audio_LoopSetStart")) CheckZVAL(ZVAL_LoopSetStart(id, seconds));
}

double Audio_LoopGetEnd(int32_t id) {
    double seconds = 0.0;
    if (Audio_CanCall("Audio_LoopGetEnd")) CheckZVAL(ZVAL_LoopGetEnd(id, &seconds));
    return seconds;
}

void Audio_LoopSetEnd(int32_t id, double seconds) {
    if (Audio_CanCall("Audio_LoopSetEnd")) CheckZVAL(ZVAL_LoopSetEnd(id, seconds));
}

int32_t Audio_SoundGetIdFromVoice(int32_t voice) {
    uint32_t id = uint32_t(-1);
    if (Audio_CanCall("Audio_SoundGetIdFromVoice")) CheckZVAL(ZVAL_AudioGetIdFromVoice(voice, &id));
    return int32_t(id);
}
