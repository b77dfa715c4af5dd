/*
 * Holds the engine's shared tables, the lookups that turn ids and indices into objects, and the
 * array of core sources. The lookups check their range and return null, or 0 for a duration, when
 * nothing is there. Registering playbacks and moving voices between buses do nothing until
 * Audio_CreateSources has run.
 */
#include "runtime/audio/zval/EngineState.h"

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Sound.h"

// The tables own their objects. When one grows, its owners move but the objects do not, so a
// pointer from a lookup holds until its owner is reset or removed.
std::vector<std::unique_ptr<CNoise>> playingsounds;
std::vector<std::unique_ptr<cAudio_Sound>> g_AudioAssets;
std::vector<std::string> g_AudioAssetNames;
std::unordered_map<std::string, int32_t> g_AudioAssetIds;
std::vector<std::unique_ptr<cAudio_Sound>> g_BufferSounds;
std::vector<std::unique_ptr<cAudio_Sound>> g_QueueSounds;
std::vector<std::unique_ptr<cAudio_Sound>> mStreamSounds;
std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;
int32_t g_falloffmodel = 0;
const char* const g_ListenerInfo = "default";

namespace {

// The core distance model of each falloff model number.
constexpr int32_t kFalloffModels[] = {0,
                                      AL_INVERSE_DISTANCE,
                                      AL_INVERSE_DISTANCE_CLAMPED,
                                      AL_LINEAR_DISTANCE,
                                      AL_LINEAR_DISTANCE_CLAMPED,
                                      AL_EXPONENT_DISTANCE,
                                      AL_EXPONENT_DISTANCE_CLAMPED,
                                      AL_INVERSE_DISTANCE_SCALED,
                                      AL_EXPONENT_DISTANCE_SCALED};
constexpr int32_t kUnknownModel = -1;  // all ones

}  // namespace

cAudio_Sound* Audio_GetSound(int32_t id) {
    // Needed before the division: -kSoundIdSpan has remainder 0 and would pass the size check
    // below as slot 0.
    if (id < 0) return nullptr;
    const size_t slot = size_t(id % kSoundIdSpan);
    std::vector<std::unique_ptr<cAudio_Sound>>* table = &g_AudioAssets;
    // The quotient picks the table and the remainder the slot: kQueueTable * kSoundIdSpan + 3 is
    // g_QueueSounds[3]. Quotients not listed here use g_AudioAssets.
    switch (id / kSoundIdSpan) {
        case kBufferSoundTable:
            table = &g_BufferSounds;
            break;
        case kQueueTable:
            table = &g_QueueSounds;
            break;
        case kStreamTable:
            table = &mStreamSounds;
            break;
        default:
            break;
    }
    return slot < table->size() ? (*table)[slot].get() : nullptr;
}

const char* Audio_Name(int32_t id) {
    // An empty name counts as no name and gives null too.
    if (id < 0 || size_t(id) >= g_AudioAssetNames.size() || g_AudioAssetNames[size_t(id)].empty()) return nullptr;
    return g_AudioAssetNames[size_t(id)].c_str();
}

CEmitter* GetEmitter(int32_t index) {
    if (index < 0 || size_t(index) >= g_AudioEmitters.size()) return nullptr;
    return g_AudioEmitters[size_t(index)].get();
}

float Audio_GetSoundDuration(int32_t id) {
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound != nullptr ? float(sound->metadata.duration) : 0.0f;
}

int32_t Audio_GetFallOffModel() {
    // Model 3 gives AL_LINEAR_DISTANCE; 9 is past the last entry, 8, so it is logged and
    // kUnknownModel comes back.
    if (g_falloffmodel >= 0 && size_t(g_falloffmodel) < std::size(kFalloffModels))
        return kFalloffModels[g_falloffmodel];
    zval::log::_prelog(zval::log::kError, "Audio falloff is an unknown model\n");
    return kUnknownModel;
}

void Audio_CreateSources(int32_t count) {
    const size_t size = size_t(count > 0 ? count : 0);
    // The trailing () zeroes the names before the core fills them in. A count of zero or less
    // still gives a non-null array, with no entries.
    g_pAudioSources = new uint32_t[size]();
    zvalGenSources(int32_t(size), g_pAudioSources);
    ZVAL_CHECK_AL("Generating sources");
}

void Audio_DeleteSources(int32_t count) {
    if (g_pAudioSources == nullptr) return;
    // The array does not keep its length, so count has to match the one given to
    // Audio_CreateSources.
    zvalDeleteSources(count, g_pAudioSources);
    ZVAL_CHECK_AL("Deleting sources");
    delete[] g_pAudioSources;
    // Null makes a second call return early and turns off the code that checks this pointer.
    g_pAudioSources = nullptr;
}
