// The bus struct, its properties, the bus registry, the destruction of
// structs the collector released on its own thread, and the sound
// interface's bus operations.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// SetEffect and the parameter calls pass this handle to the engine like any other, but the bus is
// never created or freed through ZVAL_BusCreate or ZVAL_BusFree here.
constexpr int32_t kMainBusHandle = 0;
constexpr uint32_t kBusVariables = 3;
constexpr double kLargest = std::numeric_limits<double>::max();

// A row's position is the parameter index that SetParam takes, and the defaults in order (0, 1)
// are what the constructor puts into m_params, so the two must change together.
constexpr AudioParamDescriptor kBusParams[] = {
    {"bypass", 0.0, 1.0, 0.0, true},
    {"gain", 0.0, kLargest, 1.0, false},
};

// Held apart from g_buses: GetStruct compares its handle first, and the destructor clears it.
AudioBusStruct* g_mainBus = nullptr;
// Engine handle to struct, for buses made by CreateStruct. The pointers do not own: the collector
// decides when a struct dies, and Audio_BusDestroy takes its entry out.
std::unordered_map<int32_t, AudioBusStruct*> g_buses;
ZVObjectBase* g_busPrototype = nullptr;

// Structs the collector released off the main thread, waiting to be destroyed there.
std::mutex g_releasedLock;
std::vector<ZVObjectBase*> g_released;
// Whether g_released may hold a struct: set and cleared under the lock, read
// without it, so that a frame with none released takes no lock. A struct
// released as it is read is destroyed at the next frame.
std::atomic<bool> g_anyReleased{false};

// Reads the pointer at each call, so one registration serves a main bus that is destroyed and made
// again; it yields null while there is none.
ZVObjectBase* MainBusRoot() { return g_mainBus; }

// The kind is tested before the cast, so a handler run on another sort of object gets null and
// leaves its result as it was.
AudioBusStruct* BusOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    return obj != nullptr && obj->m_kind == OBJECT_KIND_AUDIOBUS ? static_cast<AudioBusStruct*>(obj) : nullptr;
}

// A missing argument reads as no index at all. Getters find the index at 0; setters find it at 1,
// after the value.
int64_t IndexArg(ZVRValue** args, int at) { return args && args[at] ? args[at]->v64 : int64_t(ARRAY_INDEX_NONE); }

void SetResult(ZVRValue& result, uint32_t kind, double value) {
    FREE_RValue(&result);
    result.val = value;
    result.flags = 0;
    result.kind = kind;
}

// The old value of out is freed before the pointer is written, and a null struct becomes
// undefined, which is how scripts see an empty slot.
void SetStructOrUndefined(RValue& out, ZVObjectBase* obj) {
    FREE_RValue(&out);
    out.flags = 0;
    if (obj == nullptr) {
        out.v64 = 0;
        out.kind = KIND_UNDEFINED;
        return;
    }
    out.pObj = obj;
    out.kind = KIND_STRUCT;
}

void RaiseBadIndex(int64_t index) {
    ZVError("Invalid index %d for array of size %d.", int(index), int(kAudioBusEffectSlots));
}

// The value comes from the engine and not from m_params; when the engine may not be called
// Audio_BusGetParameter gives 0, which reads as false.
ZVRValue& AudioBus_prop_GetBypass(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (AudioBusStruct* bus = BusOf(self))
        SetResult(result, KIND_BOOL, Audio_BusGetParameter(bus, kAudioBusParamBypass) != 0.0 ? 1.0 : 0.0);
    return result;
}

ZVRValue& AudioBus_prop_SetBypass(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    AudioBusStruct* bus = BusOf(self);
    if (bus != nullptr && args && args[0]) bus->SetParam(kAudioBusParamBypass, BOOL_RValue(args[0]) ? 1.0 : 0.0);
    return result;
}

ZVRValue& AudioBus_prop_GetGain(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (AudioBusStruct* bus = BusOf(self))
        SetResult(result, KIND_NUMBER, Audio_BusGetParameter(bus, kAudioBusParamGain));
    return result;
}

ZVRValue& AudioBus_prop_SetGain(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    AudioBusStruct* bus = BusOf(self);
    if (bus != nullptr && args && args[0]) bus->SetParam(kAudioBusParamGain, REAL_RValue(args[0]));
    return result;
}

// With an index this returns one slot, without one the whole set as a new array. Negative indices
// read as undefined, while one at or past the slot count raises an error.
ZVRValue& AudioBus_prop_GetEffects(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    AudioBusStruct* bus = BusOf(self);
    if (bus == nullptr) return result;
    const int64_t index = IndexArg(args, 0);
    if (index != int64_t(ARRAY_INDEX_NONE)) {
        // Compared in 64 bits before the cast below: 4294967296 cut to 32 bits would be 0 and
        // would read the first slot.
        if (index >= kAudioBusEffectSlots) {
            RaiseBadIndex(index);
            return result;
        }
        SetStructOrUndefined(result, index < 0 ? nullptr : bus->GetEffect(int32_t(index)));
        return result;
    }
    // A copy: changing the array leaves the bus as it is.
    resultset::SetNewArray(result, 0);
    // Runs from the highest slot down, so the first store already reaches the array's last index.
    for (int32_t i = kAudioBusEffectSlots - 1; i >= 0; --i) {
        RValue v{};
        SetStructOrUndefined(v, bus->GetEffect(i));
        SET_RValue(&result, &v, nullptr, i);
    }
    return result;
}

// Writes one slot. The array as a whole cannot be replaced, because bus.effects without an index
// hands out a copy that has no tie to the bus.
ZVRValue& AudioBus_prop_SetEffects(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    AudioBusStruct* bus = BusOf(self);
    if (bus == nullptr || !args || !args[0]) return result;
    const int64_t index = IndexArg(args, 1);
    if (index == int64_t(ARRAY_INDEX_NONE)) {
        ZVError("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index >= kAudioBusEffectSlots) {
        RaiseBadIndex(index);
        return result;
    }
    const RValue* value = args[0];
    if (KIND_OF(value) == KIND_UNDEFINED) {
        bus->SetEffect(int32_t(index), nullptr);
    } else if (KIND_OF(value) == KIND_STRUCT && value->pObj != nullptr &&
               value->pObj->m_kind == OBJECT_KIND_AUDIOEFFECT) {
        // A negative index goes on to SetEffect, which ignores it.
        bus->SetEffect(int32_t(index), static_cast<AudioEffectStruct*>(value->pObj));
    } else {
        ZVError("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    }
    return result;
}

const SharedPrototypeProperty kBusProperties[] = {
    {"bypass", reinterpret_cast<void*>(&AudioBus_prop_GetBypass), reinterpret_cast<void*>(&AudioBus_prop_SetBypass)},
    {"gain", reinterpret_cast<void*>(&AudioBus_prop_GetGain), reinterpret_cast<void*>(&AudioBus_prop_SetGain)},
    {"effects", reinterpret_cast<void*>(&AudioBus_prop_GetEffects), reinterpret_cast<void*>(&AudioBus_prop_SetEffects)},
};

}  // namespace

// The engine bus for the handle has to exist already: CreateStruct makes it first. The kind is set
// before the object is registered with the collector.
AudioBusStruct::AudioBusStruct(int32_t handle)
    : ZVObjectBase(kBusVariables, KIND_UNSET), m_handle(handle), m_params{0.0, 1.0} {
    m_kind = OBJECT_KIND_AUDIOBUS;
    GCRegisterNewObject(this);
    JS_SharedPrototypeObjectConstructor(this, &g_busPrototype, "AudioBus", "AudioBusPrototype", kBusProperties,
                                        int32_t(std::size(kBusProperties)));
}

// The main bus pointer is cleared last, since Audio_BusDestroy compares against it to know that
// this bus must not be freed in the engine.
AudioBusStruct::~AudioBusStruct() {
    Audio_BusDestroy(this);
    if (g_mainBus == this) g_mainBus = nullptr;
}

AudioParamTable AudioBusStruct::GetParamDescriptors() { return kBusParams; }

// Limits the value, keeps it and passes it on. A bypass of 2 is cut to 1 and one of 0.7 is rounded
// down to 0. The struct's copy is updated even when the engine may not be called.
void AudioBusStruct::SetParam(int32_t index, double value) {
    if (index < 0 || size_t(index) >= std::size(kBusParams)) return;
    const AudioParamDescriptor& d = kBusParams[index];
    value = std::max(std::min(value, d.maximum), 0.0);
    if (d.wholeNumber) value = std::floor(value);
    m_params[size_t(index)] = value;
    Audio_BusSetParameter(this, index, value);
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const {
    return slot >= 0 && slot < kAudioBusEffectSlots ? m_effects[slot] : nullptr;
}

// Replaces a slot in both places: the struct's pointer and the engine's instance. Each placing
// makes a new engine instance, so one effect struct can sit in several slots or buses and still
// reach them all when a parameter changes.
void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect) {
    if (slot < 0 || slot >= kAudioBusEffectSlots) return;
    const bool engine = Audio_GetState() == kAudioRunning && !g_fNoAudio;
    int32_t current = -1;
    if (engine) CheckZVAL(ZVAL_BusGetEffect(m_handle, slot, &current));
    // The engine slot is emptied before its instance is freed, so the bus never refers to a freed
    // effect. The old struct must be fetched before m_effects is overwritten below, because it
    // alone lists that instance and can free it.
    if (current != -1) {
        CheckZVAL(ZVAL_BusClearEffect(m_handle, slot));
        AudioEffectStruct* currentFxStruct = m_effects[slot];
        KESTOVA_ASSERT(currentFxStruct != nullptr);
        if (currentFxStruct != nullptr) currentFxStruct->DestroyInstance(current);
    }
    m_effects[slot] = effect;
    if (effect == nullptr) return;
    DeterminePotentialRoot(this, effect);
    // Without a running engine the struct still remembers the effect, but no instance is made for
    // it.
    if (!engine) return;
    const int32_t instance = effect->CreateInstance();
    // An effect the engine did not make leaves the engine slot empty.
    if (instance != -1) ZVAL_BusSetEffect(m_handle, slot, instance);
}

// Effects in the slots are reported as references of this bus, so an effect that scripts no longer
// hold stays alive while it is in use here. They are skipped when the base reports false.
bool AudioBusStruct::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    for (AudioEffectStruct* effect : m_effects)
        if (effect != nullptr) AddGCRefObj(effect, false, this);
    return true;
}

void AudioBusStruct::Free(bool) { FreeAndDelete(); }

// The variables are released on the calling thread, but the destructor calls the engine and edits
// the registry, so off the main thread the delete is put off until AudioStructs_DestroyReleased.
void AudioBusStruct::ThreadFree(bool, GCContext* context) {
    FreeVars(this, false, context);
    if (IsMainThread()) {
        delete this;
        return;
    }
    AudioStructs_DeferDestroy(this);
}

// Takes over the object: nothing else may use or delete it after this call.
void AudioStructs_DeferDestroy(ZVObjectBase* obj) {
    const std::lock_guard<std::mutex> hold(g_releasedLock);
    g_released.push_back(obj);
    g_anyReleased.store(true);
}

void AudioStructs_DestroyReleased() {
    if (!g_anyReleased.load()) return;
    std::vector<ZVObjectBase*> released;
    {
        // The list is swapped out under the lock and the structs are deleted after it is dropped,
        // so the collector's thread is not held up by destructors, and one that defers another
        // struct cannot lock the mutex twice.
        const std::lock_guard<std::mutex> hold(g_releasedLock);
        released.swap(g_released);
        g_anyReleased.store(false);
    }
    for (ZVObjectBase* obj : released) delete obj;
}

// Does nothing while a main bus exists. After it was destroyed a second call makes a new one, but
// the root provider is added only once.
void AudioBusStructManager::Init() {
    if (g_mainBus != nullptr) return;
    static bool s_rootAdded = false;
    if (!s_rootAdded) {
        // Alive whether or not the global container exists yet.
        GC_AddDynamicRootProvider(MainBusRoot);
        s_rootAdded = true;
    }
    g_mainBus = new AudioBusStruct(kMainBusHandle);
    AddGlobalObject(g_mainBus);
}

// Released buses are destroyed first, so that their handles leave the registry before the engine
// can give one of them out again. When the engine refuses, null is returned and nothing is
// registered.
AudioBusStruct* AudioBusStructManager::CreateStruct() {
    AudioStructs_DestroyReleased();
    int32_t handle = -1;
    if (CheckZVAL(ZVAL_BusCreate(&handle)) != ZVAL_RESULT_OK) return nullptr;
    KESTOVA_ASSERT(g_buses.find(handle) == g_buses.end());
    auto* bus = new AudioBusStruct(handle);
    g_buses[handle] = bus;
    return bus;
}

AudioBusStruct* AudioBusStructManager::GetStruct(int32_t handle) {
    if (g_mainBus != nullptr && handle == g_mainBus->GetHandle()) return g_mainBus;
    const auto it = g_buses.find(handle);
    return it != g_buses.end() ? it->second : nullptr;
}

AudioBusStruct* AudioBusStructManager::GetMainBusStruct() { return g_mainBus; }

// Removes the registry entry only; the struct itself is untouched, and an unknown handle is
// ignored.
void AudioBusStructManager::DestroyStruct(int32_t handle) { g_buses.erase(handle); }

// Drops the pointers without freeing anything, so the next struct of each class starts from a null
// prototype pointer.
void AudioStructs_ForgetPrototypes() {
    g_busPrototype = nullptr;
    AudioEffectStruct_ForgetPrototypes();
}

AudioBusStruct* Audio_BusCreate() {
    if (!Audio_CanCall("Audio_BusCreate")) return nullptr;
    return AudioBusStructManager::CreateStruct();
}

void Audio_BusDestroy(AudioBusStruct* bus) {
    if (bus == nullptr) return;
    const int32_t handle = bus->GetHandle();
    // The registry entry goes whatever the engine's state: a struct that
    // outlives its entry is harmless, an entry that outlives its struct is not.
    const bool engine = Audio_GetState() != kAudioQuit && !g_fNoAudio && Audio_CanCall("Audio_BusDestroy");
    // Called from a destructor, which must not raise: a failure is printed.
    if (engine && bus != AudioBusStructManager::GetMainBusStruct() && ZVAL_BusFree(handle) != ZVAL_RESULT_OK)
        ZVWarning("Error: %s", ZVAL_GetErrorMsg());
    // Compared with the struct itself, so an entry that by now belongs to another bus with the
    // same handle stays.
    if (AudioBusStructManager::GetStruct(handle) == bus) AudioBusStructManager::DestroyStruct(handle);
}

// Asks for the count, then has the engine fill an array of that size. If the second call fails the
// list is emptied, so callers do not take the zeros from resize for emitter ids.
std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus) {
    std::vector<int32_t> ids;
    if (bus == nullptr || !Audio_CanCall("Audio_BusGetEmitterIds")) return ids;
    int32_t count = 0;
    if (CheckZVAL(ZVAL_BusGetNumEmitters(bus->GetHandle(), &count)) != ZVAL_RESULT_OK || count <= 0) return ids;
    ids.resize(size_t(count));
    if (CheckZVAL(ZVAL_BusGetEmitterIds(bus->GetHandle(), ids.data())) != ZVAL_RESULT_OK) ids.clear();
    return ids;
}

void Audio_BusClearEmitters(AudioBusStruct* bus) {
    if (bus != nullptr && Audio_CanCall("Audio_BusClearEmitters")) CheckZVAL(ZVAL_BusClearEmitters(bus->GetHandle()));
}

// Gives 0 for a null bus or when the engine may not be called.
double Audio_BusGetParameter(AudioBusStruct* bus, int32_t parameter) {
    double value = 0.0;
    if (bus != nullptr && Audio_CanCall("Audio_BusGetParameter"))
        CheckZVAL(ZVAL_BusGetParameter(bus->GetHandle(), ZVAL_BusParameter(parameter), &value));
    return value;
}

void Audio_BusSetParameter(AudioBusStruct* bus, int32_t parameter, double value) {
    if (bus != nullptr && Audio_CanCall("Audio_BusSetParameter"))
        CheckZVAL(ZVAL_BusSetParameter(bus->GetHandle(), ZVAL_BusParameter(parameter), value));
}

// A negative handle stands for no bus and gives null, as does a handle without a struct.
AudioBusStruct* Audio_EmitterGetBus(int32_t emitter) {
    const int32_t handle = Audio_EmitterGetBusHandle(emitter);
    return handle < 0 ? nullptr : AudioBusStructManager::GetStruct(handle);
}

// A null bus leaves the emitter where it is.
void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus) {
    if (bus != nullptr) Audio_EmitterSetBusHandle(emitter, bus->GetHandle());
}
