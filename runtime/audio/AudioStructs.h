// The buses and effects scripts hold as structs. A bus struct stands for one
// engine bus ("bypass", "gain" and eight "effects" slots); an effect struct
// holds the parameter values of one of the twelve effect types and stands
// for as many engine effects as there are bus slots it sits in: each time it
// is put into a slot a fresh engine effect is made from its current values,
// and each later parameter change reaches all of them. Both are collectable
// objects; a bus keeps the effects in its slots alive, an equaliser its
// eight band structs.
//
// Invariants: every stored parameter lies within its descriptor's range
// (a filter's cutoff or frequency within 10 and 0.45 times the device's
// rate) and is whole where the descriptor says so; an effect struct's
// instance list holds only engine handles it made and has not freed; the
// bus registry maps only live bus structs (a struct leaves it when it is
// destroyed, whatever the engine's state). Main thread only: a struct the
// collector releases on its own thread is destroyed on the main thread's
// next audio tick or struct creation, as the engine is reached from there alone.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/core/objects/ObjectBase.h"

class CInstance;
struct ZVRValue;

constexpr int32_t kAudioBusEffectSlots = 8;
// The bus's parameter indices (those of the engine's bus parameters).
constexpr int32_t kAudioBusParamBypass = 0;
constexpr int32_t kAudioBusParamGain = 1;
// The equaliser's bands, low cut first.
enum AudioEQBand : int32_t {
    ZVAL_EQ_LOCUT = 0,
    ZVAL_EQ_LOSHELF = 1,
    ZVAL_EQ_EQ1 = 2,
    ZVAL_EQ_EQ2 = 3,
    ZVAL_EQ_EQ3 = 4,
    ZVAL_EQ_EQ4 = 5,
    ZVAL_EQ_HISHELF = 6,
    ZVAL_EQ_HICUT = 7,
    ZVAL_EQ_NUM_BANDS = 8,
};

// One parameter of a bus or an effect type: its name (the struct's member),
// range, default and whether a stored value is rounded down to a whole number.
struct AudioParamDescriptor {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool wholeNumber;
};
using AudioParamTable = std::span<const AudioParamDescriptor>;

class AudioEffectStruct;

class AudioBusStruct : public ZVObjectBase {
public:
    // A struct for the engine bus `handle`, registered with the collector.
    explicit AudioBusStruct(int32_t handle);
    // Frees the engine bus (never the main one) and leaves the registry.
    ~AudioBusStruct() override;

    int32_t GetHandle() const { return m_handle; }
    // Index 0 bypass, 1 gain.
    std::vector<double>& GetParams() { return m_params; }
    static AudioParamTable GetParamDescriptors();
    // Clamps to [0, maximum], rounds down where whole, stores and sends it to the engine bus.
    void SetParam(int32_t index, double value);
    // Null for an empty slot or one outside 0-7.
    AudioEffectStruct* GetEffect(int32_t slot) const;
    // Replaces the engine effect in the slot with a new one of `effect`
    // (null empties it); a slot outside 0-7 changes nothing.
    void SetEffect(int32_t slot, AudioEffectStruct* effect);

    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

private:
    int32_t m_handle;
    std::vector<double> m_params;
    AudioEffectStruct* m_effects[kAudioBusEffectSlots] = {};
};

class AudioEffectStruct : public ZVObjectBase {
public:
    ~AudioEffectStruct() override;

    // A struct of the type's class, its parameters read from `options` (a
    // struct, or null for the defaults); null for an unknown type.
    static AudioEffectStruct* Create(ZVAL_EffectType type, ZVObjectBase* options);
    // The fallback when options is null or has no such member (prototype
    // chain included), else the member as a number, in single precision.
    static float GetParamOrDefault(ZVObjectBase* options, const char* name, float fallback);

    ZVAL_EffectType GetType() const { return m_type; }
    double GetParam(int32_t index) const { return m_params[size_t(index)]; }
    std::vector<double>& GetParams() { return m_params; }
    const std::vector<int32_t>& GetInstances() const { return m_instances; }

    // Clamps to the descriptor at `index`, rounds down where whole, stores
    // and sends the value to every engine instance.
    virtual void SetParam(int32_t index, double value);
    virtual AudioParamTable GetParamDescriptors() const = 0;
    // A new engine effect from the current values; its handle (recorded),
    // or -1 when the engine made none.
    virtual int32_t CreateInstance();
    // Frees the engine effect when it is one of this struct's.
    void DestroyInstance(int32_t engineHandle);
    // Sends the value as it is to every engine instance (not stored).
    void UpdateEffects(int32_t index, double value);

    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

protected:
    explicit AudioEffectStruct(ZVAL_EffectType type);
    // The derived constructor's second half: the class's prototype, then
    // each parameter from the options or its default, through SetParam.
    void InitParams(ZVObjectBase* options);
    // Stores an already clamped value and sends it to every instance.
    void StoreParam(int32_t index, double value);

private:
    ZVAL_EffectType m_type;
    std::vector<double> m_params;
    std::vector<int32_t> m_instances;
};

#define KESTOVA_AUDIO_EFFECT_CLASS(Name)                      \
    class Name : public AudioEffectStruct {                   \
    public:                                                   \
        explicit Name(ZVObjectBase* options);                 \
        AudioParamTable GetParamDescriptors() const override; \
    }

KESTOVA_AUDIO_EFFECT_CLASS(BitcrusherEffectStruct);
KESTOVA_AUDIO_EFFECT_CLASS(DelayEffectStruct);
KESTOVA_AUDIO_EFFECT_CLASS(GainEffectStruct);
KESTOVA_AUDIO_EFFECT_CLASS(Reverb1EffectStruct);
KESTOVA_AUDIO_EFFECT_CLASS(TremoloEffectStruct);
KESTOVA_AUDIO_EFFECT_CLASS(CompressorEffectStruct);
#undef KESTOVA_AUDIO_EFFECT_CLASS

// The second-order filters and shelves: parameter 1 (cutoff or frequency)
// is kept between 10 and 0.45 times the device's rate (48000 when the
// engine cannot tell), not the table's range.
class AudioFilterEffectStruct : public AudioEffectStruct {
public:
    void SetParam(int32_t index, double value) override;

protected:
    using AudioEffectStruct::AudioEffectStruct;
};

#define KESTOVA_AUDIO_FILTER_CLASS(Name, Setter)              \
    class Name : public AudioFilterEffectStruct {             \
    public:                                                   \
        explicit Name(ZVObjectBase* options);                 \
        AudioParamTable GetParamDescriptors() const override; \
        void Setter(double value) { SetParam(1, value); }     \
    }

KESTOVA_AUDIO_FILTER_CLASS(HPF2EffectStruct, SetCutoff);
KESTOVA_AUDIO_FILTER_CLASS(LPF2EffectStruct, SetCutoff);
KESTOVA_AUDIO_FILTER_CLASS(PeakEQEffectStruct, SetFreq);
KESTOVA_AUDIO_FILTER_CLASS(HiShelfEffectStruct, SetFreq);
KESTOVA_AUDIO_FILTER_CLASS(LoShelfEffectStruct, SetFreq);
#undef KESTOVA_AUDIO_FILTER_CLASS

// The equaliser: a bypass of its own and eight band structs (each a
// separate collectable object, kept alive by the equaliser).
class EQEffectStruct : public AudioEffectStruct {
public:
    explicit EQEffectStruct(ZVObjectBase* options);
    AudioParamTable GetParamDescriptors() const override;
    // The equaliser's engine effect, then one engine effect per band
    // (owned by the band struct) registered with it in band order.
    int32_t CreateInstance() override;
    AudioEffectStruct* GetBand(int32_t band) const;
    bool Mark4GC(uint32_t* map, int32_t numBits) override;

private:
    AudioEffectStruct* m_bands[ZVAL_EQ_NUM_BANDS] = {};
};

// The bus structs by engine handle. The registry does not keep its structs
// alive; the main bus struct stays alive as a global object.
class AudioBusStructManager {
public:
    // Makes the main bus struct (engine bus 0) once; the sound interface
    // calls it after every successful start.
    static void Init();
    // A new engine bus and its struct; null when the engine made none.
    static AudioBusStruct* CreateStruct();
    static AudioBusStruct* GetStruct(int32_t handle);
    static AudioBusStruct* GetMainBusStruct();
    // Forgets the registry entry (the struct itself is untouched).
    static void DestroyStruct(int32_t handle);
};

// Every live effect struct, in creation order (not kept alive by the list).
class AudioEffectStructManager {
public:
    static AudioEffectStruct* CreateStruct(ZVAL_EffectType type, ZVObjectBase* options);
    // `effect` when it is a live effect struct, else null.
    static AudioEffectStruct* GetStruct(AudioEffectStruct* effect);
    static void DestroyStruct(AudioEffectStruct* effect);
    static const std::vector<AudioEffectStruct*>& All();
};

// Keeps a struct the collector released off the main thread for
// AudioStructs_DestroyReleased (the struct classes' ThreadFree).
void AudioStructs_DeferDestroy(ZVObjectBase* obj);
// Destroys, on the main thread, the structs the collector released on its
// own thread (their engine buses and effects go with them).
void AudioStructs_DestroyReleased();

// Tests: forgets the shared prototypes, which the next structs make again
// (after a test reset the names of variables).
void AudioStructs_ForgetPrototypes();
void AudioEffectStruct_ForgetPrototypes();

// The runtime sound interface's bus and effect operations (guarded as every
// Audio_ operation; defaults in brackets).
// A new bus and its struct [null].
AudioBusStruct* Audio_BusCreate();
// Called as a bus struct is destroyed: frees the engine bus unless it is the
// main one, and always forgets the registry entry.
void Audio_BusDestroy(AudioBusStruct* bus);
// The emitters on the bus, in the engine's order [none].
std::vector<int32_t> Audio_BusGetEmitterIds(AudioBusStruct* bus);
void Audio_BusClearEmitters(AudioBusStruct* bus);
// Parameter 0 bypass, 1 gain [0].
double Audio_BusGetParameter(AudioBusStruct* bus, int32_t parameter);
void Audio_BusSetParameter(AudioBusStruct* bus, int32_t parameter, double value);
// A new effect struct of the type from the options struct (null: defaults) [null].
AudioEffectStruct* Audio_EffectStructCreate(ZVAL_EffectType type, ZVObjectBase* options);
// The struct of the emitter's bus [null, also when the engine fails].
AudioBusStruct* Audio_EmitterGetBus(int32_t emitter);
void Audio_EmitterSetBus(int32_t emitter, AudioBusStruct* bus);
