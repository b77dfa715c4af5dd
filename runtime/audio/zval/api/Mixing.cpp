// Buses and effects through the flat interface: thin forwards to the mixer,
// which owns both. The main bus is never freed and keeps every emitter that
// leaves another bus.
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"

namespace {

// Turns integer handles into the mixer's bus and effect objects, acts on them and reports a result
// code. Most bus calls go through FindBus, which settles both the missing mixer and the unknown
// handle, while effect calls look the effect up in the mixer themselves. Effects travel as shared
// pointers, so one stays alive while a call is using it. Emitters come from the global emitter
// list and are matched to a bus by comparing pointers.
constexpr int32_t kMainBusHandle = 0;

zval_result_t NoEffect() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Handle did not map to an existing audio effect\n");
}

// The mixer and the bus of a handle, or the code that refuses them.
zval_result_t FindBus(int32_t handle, AudioMixer*& mixer, AudioBus*& bus) {
    // The global is read once into the caller's variable, so the null test and the later use
    // concern the same pointer. On failure, bus may be null and must not be used.
    mixer = g_pAudioMixer;
    if (mixer == nullptr) return zval::fail::NoMixer();
    bus = mixer->GetBusWithHandle(handle);
    return bus != nullptr ? ZVAL_RESULT_OK : zval::fail::NoBus();
}

}  // namespace

zval_result_t ZVAL_BusCreate(int32_t* handle) {
    if (handle == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = g_pAudioMixer;
    if (mixer == nullptr) return zval::fail::NoMixer();
    *handle = mixer->CreateBus();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusFree(int32_t handle) {
    AudioMixer* mixer = g_pAudioMixer;
    // The main bus is recognised in two ways: by its fixed handle 0, which is refused even without
    // a mixer, and by the handle the mixer gives for it.
    if (handle == kMainBusHandle || (mixer != nullptr && handle == mixer->GetMainBus()->GetHandle()))
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Cannot free main audio bus\n");
    // With no mixer there is no other bus to free, so this counts as success, unlike in the other
    // bus calls.
    if (mixer == nullptr) return ZVAL_RESULT_OK;
    AudioBus* bus = mixer->GetBusWithHandle(handle);
    if (bus == nullptr) return zval::fail::NoBus();
    mixer->DestroyBus(bus);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusGetParameter(int32_t handle, ZVAL_BusParameter parameter, double* value) {
    if (value == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    // Relies on ZVAL_RESULT_OK being zero: success makes the condition false and the function goes
    // on, while any error code is returned as it is.
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    switch (parameter) {
        case ZVAL_BUS_BYPASS:
            *value = bus->GetBypassState() ? 1.0 : 0.0;
            return ZVAL_RESULT_OK;
        case ZVAL_BUS_GAIN:
            *value = bus->GetGain();
            return ZVAL_RESULT_OK;
    }
    // Reached for a parameter that matches no case, since the cases above return. The value is
    // left unwritten.
    return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Attempted to get unknown bus parameter\n");
}

zval_result_t ZVAL_BusSetParameter(int32_t handle, ZVAL_BusParameter parameter, double value) {
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    switch (parameter) {
        case ZVAL_BUS_BYPASS:
            // The interface carries a switch as a double: 0.0 turns bypass off and any other value
            // turns it on, matching the 1.0 or 0.0 that ZVAL_BusGetParameter gives.
            bus->SetBypassState(value != 0.0);
            return ZVAL_RESULT_OK;
        case ZVAL_BUS_GAIN:
            bus->SetGain(float(value));
            return ZVAL_RESULT_OK;
    }
    return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Attempted to set unknown bus parameter\n");
}

// An empty slot is not an error: the call returns OK and the effect handle is -1.
zval_result_t ZVAL_BusGetEffect(int32_t handle, int32_t slot, int32_t* effectHandle) {
    if (effectHandle == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    const std::shared_ptr<AudioEffect> effect = bus->GetEffect(slot);
    *effectHandle = effect ? effect->GetHandle() : -1;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusSetEffect(int32_t handle, int32_t slot, int32_t effectHandle) {
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    std::shared_ptr<AudioEffect> effect = mixer->GetFxWithHandle(effectHandle);
    // An unknown effect is refused before the bus is touched, so the slot keeps what it had. This
    // call therefore cannot empty a slot; ZVAL_BusClearEffect does that by setting null.
    if (!effect) return NoEffect();
    bus->SetEffect(slot, std::move(effect));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusClearEffect(int32_t handle, int32_t slot) {
    // Decides which error wins: a missing mixer comes before a bad slot, and a bad slot before an
    // unknown bus.
    if (g_pAudioMixer == nullptr) return zval::fail::NoMixer();
    // Only slots past the last are refused before the bus is looked up; a
    // negative slot reads as empty below.
    if (slot >= AudioBus::kEffectSlots)
        return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE, "Attempted to clear a non-existent effect slot\n");
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    // Clearing a slot twice fails the second time, because the first call left it empty.
    if (!bus->GetEffect(slot))
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Attempted to clear an empty bus slot\n");
    bus->SetEffect(slot, nullptr);
    return ZVAL_RESULT_OK;
}

// Counts the links the bus itself holds, without looking at the emitters' active flags.
zval_result_t ZVAL_BusGetNumEmitters(int32_t handle, int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    *count = int32_t(bus->GetLinkedEmitters().size());
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusGetEmitterIds(int32_t handle, int32_t* ids) {
    if (ids == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        const CEmitter* emitter = g_AudioEmitters[i].get();
        // An id is the emitter's position in g_AudioEmitters, so gaps and other buses' emitters
        // leave no holes in the output: if the active emitters on this bus sit at 2 and 5, the
        // array receives 2, 5. The caller must provide the room, and the number written is not
        // returned.
        if (emitter != nullptr && emitter->active && emitter->GetBus() == bus) *ids++ = int32_t(i);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_BusClearEmitters(int32_t handle) {
    AudioMixer* mixer = nullptr;
    AudioBus* bus = nullptr;
    if (const zval_result_t code = FindBus(handle, mixer, bus)) return code;
    // Compared by pointer, so it holds whatever handle led to the main bus. Emitters there have no
    // other bus to fall back to.
    if (bus == mixer->GetMainBus())
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Cannot clear emitters on the main audio bus\n");
    for (const auto& emitter : g_AudioEmitters) {
        // Unlike ZVAL_BusGetEmitterIds, this moves inactive emitters too, so none in the list
        // still points to the bus. It walks the global list and not the bus's own links, which
        // relinking may change during the loop.
        if (emitter != nullptr && emitter->GetBus() == bus) mixer->LinkEmitterToMainBus(emitter.get());
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EffectCreate(ZVAL_EffectType type, const double* params, int32_t* handle) {
    if (handle == nullptr) return zval::fail::NullArgument();
    AudioMixer* mixer = g_pAudioMixer;
    if (mixer == nullptr) return zval::fail::NoMixer();
    *handle = mixer->CreateEffect(type, params);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EffectFree(int32_t handle) {
    // Freeing without a mixer succeeds quietly, and an unknown handle is not reported from here
    // either.
    if (AudioMixer* mixer = g_pAudioMixer) mixer->DestroyEffect(handle);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EffectSetParam(int32_t handle, int32_t index, double value) {
    AudioMixer* mixer = g_pAudioMixer;
    if (mixer == nullptr) return zval::fail::NoMixer();
    const std::shared_ptr<AudioEffect> effect = mixer->GetFxWithHandle(handle);
    if (!effect) return NoEffect();
    // The index and value go to the effect as they are; this layer checks neither.
    effect->UpdateParam(index, value);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EQRegisterBand(int32_t eqHandle, int32_t band, int32_t bandHandle) {
    AudioMixer* mixer = g_pAudioMixer;
    if (mixer == nullptr) return zval::fail::NoMixer();
    const std::shared_ptr<AudioEffect> eq = mixer->GetFxWithHandle(eqHandle);
    if (!eq) return NoEffect();
    // Only the equaliser's handle is refused when unknown. The band's lookup result is passed
    // straight on, and it can be an empty pointer.
    eq->RegisterBand(band, mixer->GetFxWithHandle(bandHandle));
    return ZVAL_RESULT_OK;
}
