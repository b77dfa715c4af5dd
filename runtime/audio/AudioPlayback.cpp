/*
 * Builds play requests and carries out the operations on sounds and voices for the runtime. A
 * request starts from the defaults, takes over whichever options a struct supplies, clamped where
 * a clamp exists, and goes to Audio_SoundPlay, which checks a file-backed sound's file before
 * asking the engine for a voice. The ids whose files are known to exist are shared state, kept
 * until they are forgotten one by one or all together. The remaining functions hand an id to the
 * engine through Audio_Call or Audio_Ask, so a refused guard leaves the engine untouched and
 * yields the default named in the call.
 */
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

// Stands for "no offset given" and is compared exactly, so it is the one negative offset that
// Audio_ClampOffset lets through.
constexpr double kNoOffset = -1.0;
constexpr uint32_t kDefaultListenerMask = 1;

// Sound ids whose file need not be looked up again. An id stays here across plays, so it has to be
// erased when its sound is freed, or a later sound under the same id would skip the file check.
std::unordered_set<int32_t> g_verifiedStreams;

// An own member of the struct, or null when it is missing.
RValue* Member(ZVObjectBase* object, const char* name) {
    RValue* value = object->FindValue(name);
    // The kind is masked before the comparison, so other bits in it do not matter. A member that
    // is present but unset counts as missing, which leaves the request's default in place.
    if (value == nullptr || (value->kind & KIND_MASK) == KIND_UNSET) return nullptr;
    return value;
}

// The emitter's own mask replaces the request's when the emitter exists.
void TakeEmitterMask(ZVAL_PlaybackProperties& request) {
    // Asking for existence first keeps an unknown emitter from touching the mask: the getter alone
    // would report the engine's error and could answer its own default of 1.
    if (Audio_EmitterExists(request.emitter)) request.listenerMask = Audio_EmitterGetListenerMask(request.emitter);
}

}  // namespace

// The comparison is false for NaN as well, so both -0.5 and NaN become 0, while 1.5 passes
// unchanged; there is no upper limit.
double Audio_ClampGain(double gain) { return gain >= 0.0 ? gain : 0.0; }

double Audio_ClampOffset(double offset) {
    // Must come before the range test, which would turn -1 into 0 and so lose the request for the
    // sound's own start. With both steps -1 stays -1, -0.5 and NaN become 0, and 2.5 stays 2.5.
    if (offset == kNoOffset) return offset;
    return offset >= 0.0 ? offset : 0.0;
}

// Keeps the pitch strictly positive: 0, negative values and NaN all become DBL_MIN. Testing with
// >= and falling back otherwise is what catches NaN.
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

// Each option is read on its own, so a partial struct such as {sound, gain} keeps the defaults for
// the rest. Null options give the plain default request, whose sound is -1.
ZVAL_PlaybackProperties Audio_PlaybackPropsCreateFromObj(ZVObjectBase* options) {
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    if (options == nullptr) return request;
    if (RValue* v = Member(options, "sound")) request.sound = INT32_RValue(v);
    if (RValue* v = Member(options, "priority")) request.priority = REAL_RValue(v);
    if (RValue* v = Member(options, "loop")) request.loop = BOOL_RValue(v) ? 1 : 0;
    if (RValue* v = Member(options, "gain")) request.gain = Audio_ClampGain(REAL_RValue(v));
    if (RValue* v = Member(options, "offset")) request.offset = Audio_ClampOffset(REAL_RValue(v));
    if (RValue* v = Member(options, "pitch")) request.pitch = Audio_ClampPitch(REAL_RValue(v));
    // An emitter wins over a position: when both are given, the position struct is not read at all
    // and x, y and z stay 0.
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
            // The falloff values are optional one by one; those left out keep 0, 0 and 1 from the
            // default request.
            if (RValue* p = Member(position, "falloff_ref")) request.falloffRef = float(REAL_RValue(p));
            if (RValue* p = Member(position, "falloff_max")) request.falloffMax = float(REAL_RValue(p));
            if (RValue* p = Member(position, "falloff_fac")) request.falloffFactor = float(REAL_RValue(p));
        }
    }
    // Read last so that an explicit mask beats the emitter's. With an emitter whose mask is 4 and
    // "listener_mask" 2, the request goes from 1 to 4 and ends at 2.
    if (RValue* v = Member(options, "listener_mask")) request.listenerMask = uint32_t(INT32_RValue(v));
    return request;
}

int32_t Audio_SoundPlay(const ZVAL_PlaybackProperties& request) {
    // Guarded here by hand because a file lookup and two engine calls follow; a refusal returns
    // before any of them and warns at most once.
    if (!Audio_CanCall("Audio_SoundPlay")) return -1;
    const char* path = nullptr;
    CheckZVAL(ZVAL_AudioGetFilepath(request.sound, &path));
    // A sound without a path has no file to look for and goes straight to the engine. For the
    // others the lookup runs only until it succeeds once.
    if (path != nullptr && *path != '\0' && g_verifiedStreams.count(request.sound) == 0) {
        // A missing file is not remembered, so the next play of the same id looks again and can
        // succeed once the file is there. The path is passed as an argument, never as the format.
        if (!LoadSave::BundleFileExists(path)) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", path);
            return -1;
        }
        g_verifiedStreams.insert(request.sound);
    }
    // Stays -1 unless the engine writes a handle, so a failed play is reported by CheckZVAL and
    // still answers "nothing played".
    int32_t voice = -1;
    CheckZVAL(ZVAL_AudioPlay(&request, &voice));
    return voice;
}

// Makes no check of its own: the caller vouches for the file, and Audio_SoundPlay then skips the
// bundle lookup for this id.
void Audio_VerifyStream(int32_t soundId) { g_verifiedStreams.insert(soundId); }
void Audio_ForgetVerifiedStream(int32_t soundId) { g_verifiedStreams.erase(soundId); }
void Audio_ForgetVerifiedStreams() { g_verifiedStreams.clear(); }

void Audio_SoundStop(int32_t id) { Audio_Call("Audio_SoundStop", ZVAL_AudioStop, id); }

void Audio_SoundPause(int32_t id) { Audio_Call("Audio_SoundPause", ZVAL_AudioPause, id); }

void Audio_SoundResume(int32_t id) { Audio_Call("Audio_SoundResume", ZVAL_AudioResume, id); }

bool Audio_SoundIsPlaying(int32_t id) {
    return Audio_Ask<bool>("Audio_SoundIsPlaying", false, ZVAL_AudioIsPlaying, id);
}

bool Audio_SoundIsPaused(int32_t id) { return Audio_Ask<bool>("Audio_SoundIsPaused", false, ZVAL_AudioIsPaused, id); }

void Audio_SoundStopAll(bool immediate) { Audio_Call("Audio_SoundStopAll", ZVAL_AudioStopAll, immediate); }

void Audio_SoundPauseAll() { Audio_Call("Audio_SoundPauseAll", ZVAL_AudioPauseAll); }

void Audio_SoundResumeAll() { Audio_Call("Audio_SoundResumeAll", ZVAL_AudioResumeAll); }

float Audio_SoundGetGain(int32_t id) { return Audio_Ask<float>("Audio_SoundGetGain", 0.0f, ZVAL_AudioGetGain, id); }

// The engine takes the duration before the gain, the reverse of this function's order. Both are
// numbers that convert silently, so swapping them would still compile.
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds) {
    Audio_Call("Audio_SoundSetGain", ZVAL_AudioSetGain, id, milliseconds, gain);
}

// The default is 1, the same neutral pitch a new request has, whereas the gain getter falls back
// to 0.
float Audio_SoundGetPitch(int32_t id) { return Audio_Ask<float>("Audio_SoundGetPitch", 1.0f, ZVAL_AudioGetPitch, id); }

void Audio_SoundSetPitch(int32_t id, float pitch) { Audio_Call("Audio_SoundSetPitch", ZVAL_AudioSetPitch, id, pitch); }

float Audio_SoundGetPlaybackPosition(int32_t id) {
    return Audio_Ask<float>("Audio_SoundGetPlaybackPosition", 0.0f, ZVAL_AudioGetPlaybackPosition, id);
}

void Audio_SoundSetPlaybackPosition(int32_t id, float seconds) {
    Audio_Call("Audio_SoundSetPlaybackPosition", ZVAL_AudioSetPlaybackPosition, id, seconds);
}

// Answers 0, no listeners, when the guard refuses; the emitter's getter falls back to 1 instead.
uint32_t Audio_SoundGetListenerMask(int32_t id) {
    return Audio_Ask<uint32_t>("Audio_SoundGetListenerMask", 0, ZVAL_AudioGetListenerMask, id);
}

void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
    Audio_Call("Audio_SoundSetListenerMask", ZVAL_AudioSetListenerMask, id, mask);
}

// The loop getters fall back to false, 0 and 0, so a caller cannot tell these answers from real
// ones when audio is not running.
bool Audio_LoopGetState(int32_t id) { return Audio_Ask<bool>("Audio_LoopGetState", false, ZVAL_LoopGetState, id); }

void Audio_LoopSetState(int32_t id, bool loop) { Audio_Call("Audio_LoopSetState", ZVAL_LoopSetState, id, loop); }

double Audio_LoopGetStart(int32_t id) { return Audio_Ask<double>("Audio_LoopGetStart", 0.0, ZVAL_LoopGetStart, id); }

void Audio_LoopSetStart(int32_t id, double seconds) {
    Audio_Call("Audio_LoopSetStart", ZVAL_LoopSetStart, id, seconds);
}

double Audio_LoopGetEnd(int32_t id) { return Audio_Ask<double>("Audio_LoopGetEnd", 0.0, ZVAL_LoopGetEnd, id); }

void Audio_LoopSetEnd(int32_t id, double seconds) { Audio_Call("Audio_LoopSetEnd", ZVAL_LoopSetEnd, id, seconds); }

int32_t Audio_SoundGetIdFromVoice(int32_t voice) {
    // The engine writes an unsigned id, and Audio_Ask needs a variable of exactly that type to
    // point to. The default uint32_t(-1) turns back into -1 in the outer cast.
    return int32_t(Audio_Ask<uint32_t>("Audio_SoundGetIdFromVoice", uint32_t(-1), ZVAL_AudioGetIdFromVoice, voice));
}
