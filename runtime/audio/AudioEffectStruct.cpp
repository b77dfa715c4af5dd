// The effect structs: the common base (clamping, engine instances, the
// collector), the twelve classes with their parameter tables and shared
// prototypes, the equaliser's bands, the property handlers and the
// registry of live effect structs.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// The filters' cutoff and frequency: at least 10 Hz, at most this share of the device's rate.
constexpr double kFilterMinimum = 10.0;
// At 48000 Hz the limit is 21600, the maximum in the filter tables; at 44100 Hz it is 19845.
constexpr double kFilterRateShare = 0.45;
// Used when the engine is not running or cannot tell its rate.
constexpr int32_t kFallbackRate = 48000;
// The five filter tables share these positions: frequency or cutoff at 1, q at 2. Only the peak
// and shelf tables have a gain at 3; the two pass filters end at q.
constexpr int32_t kFilterFrequencyParam = 1;
constexpr int32_t kFilterQParam = 2;
constexpr int32_t kShelfGainParam = 3;

// First in every table, so the shared bypass handlers can use one index for all classes.
constexpr AudioParamDescriptor kBypass = {"bypass", 0.0, 1.0, 0.0, true};

// The order of rows is a contract: a position is the index in m_params, the index sent to the
// engine and the number in the property macros below. The name is also the key looked up in an
// options struct. Inserting a row means renumbering the rest.
constexpr AudioParamDescriptor kBitcrusherParams[] = {kBypass,
                                                      {"gain", 0.0, kLargest, 1.0, false},
                                                      {"factor", 1.0, 100.0, 20.0, true},
                                                      {"resolution", 2.0, 16.0, 8.0, true},
                                                      {"mix", 0.0, 1.0, 0.8, false}};
constexpr AudioParamDescriptor kDelayParams[] = {
    kBypass, {"time", 0.0, 5.0, 0.2, false}, {"feedback", 0.0, 1.0, 0.5, false}, {"mix", 0.0, 1.0, 0.35, false}};
constexpr AudioParamDescriptor kGainParams[] = {kBypass, {"gain", 0.0, kLargest, 0.5, false}};
// The cutoff's range here is not what limits it: AudioFilterEffectStruct::SetParam replaces it
// with one taken from the device's rate. The default still applies, and the q row is used as it
// stands.
constexpr AudioParamDescriptor kHPF2Params[] = {
    kBypass, {"cutoff", 10.0, 21600.0, 1500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioParamDescriptor kLPF2Params[] = {
    kBypass, {"cutoff", 10.0, 21600.0, 500.0, false}, {"q", 1.0, 100.0, 1.5, false}};
constexpr AudioParamDescriptor kReverb1Params[] = {
    kBypass, {"size", 0.0, 1.0, 0.7, false}, {"damp", 0.0, 1.0, 0.1, false}, {"mix", 0.0, 1.0, 0.35, false}};
// Shape is a whole number, so 2.9 is stored as 2.
constexpr AudioParamDescriptor kTremoloParams[] = {kBypass,
                                                   {"rate", 0.0, 20.0, 5.0, false},
                                                   {"intensity", 0.0, 1.0, 1.0, false},
                                                   {"offset", 0.0, 1.0, 0.0, false},
                                                   {"shape", 0.0, 4.0, 0.0, true}};
// The gain's minimum is just above zero, so a script that sets 0 gets 0.000001. The two shelf
// tables do the same and differ only in their default frequency.
constexpr AudioParamDescriptor kPeakEQParams[] = {kBypass,
                                                  {"freq", 10.0, 21600.0, 1500.0, false},
                                                  {"q", 1.0, 100.0, 1.0, false},
                                                  {"gain", 0.000001, kLargest, 0.01, false}};
constexpr AudioParamDescriptor kHiShelfParams[] = {kBypass,
                                                   {"freq", 10.0, 21600.0, 5000.0, false},
                                                   {"q", 1.0, 100.0, 1.0, false},
                                                   {"gain", 0.000001, kLargest, 0.01, false}};
constexpr AudioParamDescriptor kLoShelfParams[] = {kBypass,
                                                   {"freq", 10.0, 21600.0, 500.0, false},
                                                   {"q", 1.0, 100.0, 1.0, false},
                                                   {"gain", 0.000001, kLargest, 0.01, false}};
// The equaliser itself has only the bypass; all else lives in its eight band structs, each with
// its own table.
constexpr AudioParamDescriptor kEQParams[] = {kBypass};
constexpr AudioParamDescriptor kCompressorParams[] = {kBypass,
                                                      {"ingain", 0.0, kLargest, 1.0, false},
                                                      {"threshold", 0.001, 1.0, 0.125, false},
                                                      {"ratio", 1.0, kLargest, 4.0, false},
                                                      {"attack", 0.001, 0.1, 0.05, false},
                                                      {"release", 0.01, 1.0, 0.25, false},
                                                      {"outgain", 0.0, kLargest, 1.0, false}};

// Structs made through CreateStruct. The pointers do not own, and the destructor takes a struct
// out. An equaliser's bands are built directly and never join the list.
std::vector<AudioEffectStruct*> g_fxStructs;

bool EngineRunning() { return Audio_GetState() == kAudioRunning && !g_fNoAudio; }

// Handlers receive a plain instance pointer; the kind is tested before the cast, and a mismatch
// gives null, on which they leave the result unchanged.
AudioEffectStruct* EffectOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    return obj != nullptr && obj->m_kind == OBJECT_KIND_AUDIOEFFECT ? static_cast<AudioEffectStruct*>(obj) : nullptr;
}

void SetResult(ZVRValue& result, uint32_t kind, double value) {
    FREE_RValue(&result);
    result.val = value;
    result.flags = 0;
    result.kind = kind;
}

// Reads the struct's stored value, so a script sees the number after clamping and needs no running
// engine for it.
ZVRValue& GetParamProperty(CInstance* self, ZVRValue& result, int32_t index) {
    if (AudioEffectStruct* fx = EffectOf(self)) SetResult(result, KIND_NUMBER, fx->GetParam(index));
    return result;
}

// The value is rounded to a float first, as values from an options struct are, so both ways of
// setting a parameter store the same number: 0.1 becomes about 0.1000000015.
ZVRValue& SetParamProperty(CInstance* self, ZVRValue** args, ZVRValue& result, int32_t index) {
    AudioEffectStruct* fx = EffectOf(self);
    if (fx != nullptr && args && args[0]) fx->SetParam(index, double(float(REAL_RValue(args[0]))));
    return result;
}

// The handlers every effect class shares.
ZVRValue& AudioEffect_prop_GetType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The 64-bit field is cleared before the 32-bit write, so the upper half holds no remains of
    // an earlier value.
    if (AudioEffectStruct* fx = EffectOf(self)) {
        FREE_RValue(&result);
        result.v64 = 0;
        result.v32 = fx->GetType();
        result.flags = 0;
        result.kind = KIND_INT32;
    }
    return result;
}

// The same storage as the numeric parameters, but given to scripts as a boolean.
ZVRValue& AudioEffect_prop_GetBypass(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (AudioEffectStruct* fx = EffectOf(self)) SetResult(result, KIND_BOOL, fx->GetParam(kParamBypass) != 0.0);
    return result;
}

ZVRValue& AudioEffect_prop_SetBypass(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    AudioEffectStruct* fx = EffectOf(self);
    if (fx != nullptr && args && args[0]) fx->SetParam(kParamBypass, BOOL_RValue(args[0]) ? 1.0 : 0.0);
    return result;
}

// One numeric parameter's getter and setter, named after the type and the property.
#define KESTOVA_EFFECT_PARAM_PROPERTY(Type, Property, Index)                                                   \
    ZVRValue& Type##_prop_Get##Property(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {      \
        return GetParamProperty(self, result, Index);                                                          \
    }                                                                                                          \
    ZVRValue& Type##_prop_Set##Property(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) { \
        return SetParamProperty(self, args, result, Index);                                                    \
    }

// Each number must be the row of that property in the class's table. Compressor Release, for one,
// is 5 because "release" is the sixth row after counting bypass as 0. Nothing checks this when
// compiling.
KESTOVA_EFFECT_PARAM_PROPERTY(Bitcrusher, Gain, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(Bitcrusher, Factor, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Bitcrusher, Resolution, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Bitcrusher, Mix, 4)
KESTOVA_EFFECT_PARAM_PROPERTY(Delay, Time, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(Delay, Feedback, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Delay, Mix, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Gain, Gain, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(HPF2, Cutoff, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(HPF2, Q, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(LPF2, Cutoff, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(LPF2, Q, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Reverb1, Size, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(Reverb1, Damp, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Reverb1, Mix, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Tremolo, Rate, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(Tremolo, Intensity, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Tremolo, Offset, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Tremolo, Shape, 4)
KESTOVA_EFFECT_PARAM_PROPERTY(PeakEQ, Freq, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(PeakEQ, Q, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(PeakEQ, Gain, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(HiShelf, Freq, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(HiShelf, Q, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(HiShelf, Gain, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(LoShelf, Freq, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(LoShelf, Q, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(LoShelf, Gain, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, InputGain, 1)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, Threshold, 2)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, Ratio, 3)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, Attack, 4)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, Release, 5)
KESTOVA_EFFECT_PARAM_PROPERTY(Compressor, OutputGain, 6)
#undef KESTOVA_EFFECT_PARAM_PROPERTY

// The equaliser's bands, read-only.
#define KESTOVA_EQ_BAND_PROPERTY(Property, Band)                                                      \
    ZVRValue& EQ_prop_Get##Property(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) { \
        AudioEffectStruct* fx = EffectOf(self);                                                       \
        if (fx == nullptr || fx->GetType() != ZVAL_EFFECT_EQ) return result;                          \
        AudioEffectStruct* band = static_cast<EQEffectStruct*>(fx)->GetBand(Band);                    \
        FREE_RValue(&result);                                                                         \
        result.flags = 0;                                                                             \
        result.pObj = band;                                                                           \
        result.kind = band != nullptr ? KIND_STRUCT : KIND_UNDEFINED;                                 \
        return result;                                                                                \
    }

KESTOVA_EQ_BAND_PROPERTY(Locut, ZVAL_EQ_LOCUT)
KESTOVA_EQ_BAND_PROPERTY(Loshelf, ZVAL_EQ_LOSHELF)
KESTOVA_EQ_BAND_PROPERTY(EQ1, ZVAL_EQ_EQ1)
KESTOVA_EQ_BAND_PROPERTY(EQ2, ZVAL_EQ_EQ2)
KESTOVA_EQ_BAND_PROPERTY(EQ3, ZVAL_EQ_EQ3)
KESTOVA_EQ_BAND_PROPERTY(EQ4, ZVAL_EQ_EQ4)
KESTOVA_EQ_BAND_PROPERTY(Hishelf, ZVAL_EQ_HISHELF)
KESTOVA_EQ_BAND_PROPERTY(Hicut, ZVAL_EQ_HICUT)
#undef KESTOVA_EQ_BAND_PROPERTY

#define KESTOVA_PROPERTY(name, getter, setter) \
    { name, reinterpret_cast<void*>(&getter), reinterpret_cast<void*>(&setter) }
#define KESTOVA_READONLY(name, getter) \
    { name, reinterpret_cast<void*>(&getter), nullptr }
#define KESTOVA_PARAM(name, Type, Property) KESTOVA_PROPERTY(name, Type##_prop_Get##Property, Type##_prop_Set##Property)
#define KESTOVA_COMMON                                  \
    KESTOVA_READONLY("type", AudioEffect_prop_GetType), \
        KESTOVA_PROPERTY("bypass", AudioEffect_prop_GetBypass, AudioEffect_prop_SetBypass)

const SharedPrototypeProperty kBitcrusherProperties[] = {
    KESTOVA_COMMON, KESTOVA_PARAM("gain", Bitcrusher, Gain), KESTOVA_PARAM("factor", Bitcrusher, Factor),
    KESTOVA_PARAM("resolution", Bitcrusher, Resolution), KESTOVA_PARAM("mix", Bitcrusher, Mix)};
// The strings are the names scripts use; they match the rows of the parameter table, so the same
// word works as a property and as an option.
const SharedPrototypeProperty kDelayProperties[] = {KESTOVA_COMMON, KESTOVA_PARAM("time", Delay, Time),
                                                    KESTOVA_PARAM("feedback", Delay, Feedback),
                                                    KESTOVA_PARAM("mix", Delay, Mix)};
const SharedPrototypeProperty kGainProperties[] = {KESTOVA_COMMON, KESTOVA_PARAM("gain", Gain, Gain)};
const SharedPrototypeProperty kHPF2Properties[] = {KESTOVA_COMMON, KESTOVA_PARAM("cutoff", HPF2, Cutoff),
                                                   KESTOVA_PARAM("q", HPF2, Q)};
const SharedPrototypeProperty kLPF2Properties[] = {KESTOVA_COMMON, KESTOVA_PARAM("cutoff", LPF2, Cutoff),
                                                   KESTOVA_PARAM("q", LPF2, Q)};
const SharedPrototypeProperty kReverb1Properties[] = {KESTOVA_COMMON, KESTOVA_PARAM("size", Reverb1, Size),
                                                      KESTOVA_PARAM("damp", Reverb1, Damp),
                                                      KESTOVA_PARAM("mix", Reverb1, Mix)};
const SharedPrototypeProperty kTremoloProperties[] = {
    KESTOVA_COMMON, KESTOVA_PARAM("rate", Tremolo, Rate), KESTOVA_PARAM("intensity", Tremolo, Intensity),
    KESTOVA_PARAM("offset", Tremolo, Offset), KESTOVA_PARAM("shape", Tremolo, Shape)};
const SharedPrototypeProperty kPeakEQProperties[] = {KESTOVA_COMMON, KESTOVA_PARAM("freq", PeakEQ, Freq),
                                                     KESTOVA_PARAM("q", PeakEQ, Q),
                                                     KESTOVA_PARAM("gain", PeakEQ, Gain)};
const SharedPrototypeProperty kHiShelfProperties[] = {KESTOVA_COMMON, KESTOVA_PARAM("freq", HiShelf, Freq),
                                                      KESTOVA_PARAM("q", HiShelf, Q),
                                                      KESTOVA_PARAM("gain", HiShelf, Gain)};
const SharedPrototypeProperty kLoShelfProperties[] = {KESTOVA_COMMON, KESTOVA_PARAM("freq", LoShelf, Freq),
                                                      KESTOVA_PARAM("q", LoShelf, Q),
                                                      KESTOVA_PARAM("gain", LoShelf, Gain)};
// The bands have no setter, so a band cannot be swapped for another struct. Its own parameters can
// still be set through the struct that the getter returns.
const SharedPrototypeProperty kEQProperties[] = {KESTOVA_COMMON,
                                                 KESTOVA_READONLY("locut", EQ_prop_GetLocut),
                                                 KESTOVA_READONLY("loshelf", EQ_prop_GetLoshelf),
                                                 KESTOVA_READONLY("eq1", EQ_prop_GetEQ1),
                                                 KESTOVA_READONLY("eq2", EQ_prop_GetEQ2),
                                                 KESTOVA_READONLY("eq3", EQ_prop_GetEQ3),
                                                 KESTOVA_READONLY("eq4", EQ_prop_GetEQ4),
                                                 KESTOVA_READONLY("hishelf", EQ_prop_GetHishelf),
                                                 KESTOVA_READONLY("hicut", EQ_prop_GetHicut)};
// Scripts say ingain and outgain where the handlers are called InputGain and OutputGain; the
// shorter names are also the option keys.
const SharedPrototypeProperty kCompressorProperties[] = {KESTOVA_COMMON,
                                                         KESTOVA_PARAM("ingain", Compressor, InputGain),
                                                         KESTOVA_PARAM("threshold", Compressor, Threshold),
                                                         KESTOVA_PARAM("ratio", Compressor, Ratio),
                                                         KESTOVA_PARAM("attack", Compressor, Attack),
                                                         KESTOVA_PARAM("release", Compressor, Release),
                                                         KESTOVA_PARAM("outgain", Compressor, OutputGain)};

#undef KESTOVA_COMMON
#undef KESTOVA_PARAM
#undef KESTOVA_READONLY
#undef KESTOVA_PROPERTY

// What a class gives the shared prototype constructor; the prototype is made with the first struct.
struct EffectClass {
    const char* className;
    const char* prototypeName;
    // Refers to the static array of the class and copies nothing.
    std::span<const SharedPrototypeProperty> properties;
    AudioParamTable params;
    // Null until the first struct of the class is built: InitParams passes this field's address to
    // the prototype constructor. Null again after AudioEffectStruct_ForgetPrototypes.
    ZVObjectBase* prototype;
};

// By effect type.
EffectClass g_classes[] = {
    {"BitcrusherEffect", "BitcrusherEffectPrototype", kBitcrusherProperties, kBitcrusherParams, nullptr},
    {"DelayEffect", "DelayEffectPrototype", kDelayProperties, kDelayParams, nullptr},
    {"GainEffect", "GainEffectPrototype", kGainProperties, kGainParams, nullptr},
    {"HPF2Effect", "HPF2EffectPrototype", kHPF2Properties, kHPF2Params, nullptr},
    {"LPF2Effect", "LPF2EffectPrototype", kLPF2Properties, kLPF2Params, nullptr},
    {"Reverb1Effect", "Reverb1EffectPrototype", kReverb1Properties, kReverb1Params, nullptr},
    {"TremoloEffect", "TremoloEffectPrototype", kTremoloProperties, kTremoloParams, nullptr},
    {"PeakEQEffect", "PeakEQEffectPrototype", kPeakEQProperties, kPeakEQParams, nullptr},
    {"HiShelfEffect", "HiShelfEffectPrototype", kHiShelfProperties, kHiShelfParams, nullptr},
    {"LoShelfEffect", "LoShelfEffectPrototype", kLoShelfProperties, kLoShelfParams, nullptr},
    {"EQEffect", "EQEffectPrototype", kEQProperties, kEQParams, nullptr},
    {"CompressorEffect", "CompressorEffectPrototype", kCompressorProperties, kCompressorParams, nullptr},
};

// The type is used directly as the row number, so g_classes must keep the order of the
// enumeration; a new type needs its row at the matching place. There is no range check.
EffectClass& ClassOf(ZVAL_EffectType type) { return g_classes[size_t(type)]; }

// The value kept between the descriptor's minimum and maximum (a NaN ends
// at the minimum), rounded down where whole.
double Clamp(const AudioParamDescriptor& d, double value) {
    // A factor of 250 becomes 100 and one of 12.9 becomes 12. NaN fails both comparisons and
    // passes through them, hence the separate test. Rounding down cannot leave the range, because
    // the limits of the whole-number rows are whole themselves.
    value = std::max(std::min(value, d.maximum), d.minimum);
    if (std::isnan(value)) value = d.minimum;
    return d.wholeNumber ? std::floor(value) : value;
}

}  // namespace

// Nothing is freed here; only the pointers are dropped.
void AudioEffectStruct_ForgetPrototypes() {
    for (EffectClass& c : g_classes) c.prototype = nullptr;
}

// The parameters are not filled in here: the table comes from a virtual method that resolves to
// the concrete class only once that class's constructor body runs. Each concrete class therefore
// calls InitParams itself.
AudioEffectStruct::AudioEffectStruct(ZVAL_EffectType type) : ZVObjectBase(0, KIND_UNSET), m_type(type) {
    m_kind = OBJECT_KIND_AUDIOEFFECT;
    GCRegisterNewObject(this);
}

// Instances still listed are freed in the engine, then the struct leaves the registry. For a band
// the registry call finds nothing and does nothing.
AudioEffectStruct::~AudioEffectStruct() {
    for (int32_t handle : m_instances) ZVAL_EffectFree(handle);
    AudioEffectStructManager::DestroyStruct(this);
}

// Attaches the class's prototype and sets each parameter from the options or the table's default.
// Options may be null, which gives all defaults.
void AudioEffectStruct::InitParams(ZVObjectBase* options) {
    EffectClass& c = ClassOf(m_type);
    JS_SharedPrototypeObjectConstructor(this, &c.prototype, c.className, c.prototypeName, c.properties.data(),
                                        int32_t(c.properties.size()));
    const AudioParamTable table = GetParamDescriptors();
    // The values must have their final size first, because SetParam writes by index. No engine
    // instance exists at this point, so the updates sent by StoreParam reach nobody.
    m_params.assign(table.size(), 0.0);
    // Option values go through the virtual SetParam and are clamped as script writes are, so a
    // filter's cutoff is already held to the device's rate here.
    for (size_t i = 0; i < table.size(); ++i)
        SetParam(int32_t(i), GetParamOrDefault(options, table[i].name, float(table[i].defaultValue)));
}

// Only a missing property yields the fallback; one that is present is converted to a number
// whatever it holds.
float AudioEffectStruct::GetParamOrDefault(ZVObjectBase* options, const char* name, float fallback) {
    if (options == nullptr || !JS_HasProperty(options, name)) return fallback;
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNSET;
    F_JS_Object_Get(options, &value, name);
    const double number = REAL_RValue(&value);
    // Released only after the number has been read from it.
    FREE_RValue(&value);
    return float(number);
}

// Expects an index within the table and a value already clamped, since it checks neither. SetParam
// is the checked way in.
void AudioEffectStruct::StoreParam(int32_t index, double value) {
    m_params[size_t(index)] = value;
    UpdateEffects(index, value);
}

// Out-of-range values are pulled to the nearest limit and not refused.
void AudioEffectStruct::SetParam(int32_t index, double value) {
    const AudioParamTable table = GetParamDescriptors();
    // Callers pass the indices of the type's table; anything else is dropped.
    if (index < 0 || size_t(index) >= table.size()) return;
    StoreParam(index, Clamp(table[size_t(index)], value));
}

// Every instance gets the change, so all bus slots that hold this effect stay alike.
void AudioEffectStruct::UpdateEffects(int32_t index, double value) {
    for (int32_t handle : m_instances) ZVAL_EffectSetParam(handle, index, value);
}

// Makes one more engine effect with the current parameters and remembers its handle. Later
// parameter changes follow through UpdateEffects. The handle goes to AudioBusStruct::SetEffect,
// which puts it in a slot, or to the equaliser for a band; -1 means that none was made.
int32_t AudioEffectStruct::CreateInstance() {
    int32_t handle = -1;
    if (!EngineRunning()) return handle;
    // An engine that answers without an effect (a type it has not built) counts as a failure.
    if (CheckZVAL(ZVAL_EffectCreate(m_type, m_params.data(), &handle)) != ZVAL_RESULT_OK || handle == -1) return -1;
    m_instances.push_back(handle);
    return handle;
}

// Frees only a handle that this struct made and still lists, so a second call with the same handle
// does nothing.
void AudioEffectStruct::DestroyInstance(int32_t engineHandle) {
    const auto it = std::find(m_instances.begin(), m_instances.end(), engineHandle);
    if (it == m_instances.end()) return;
    ZVAL_EffectFree(engineHandle);
    m_instances.erase(it);
}

bool AudioEffectStruct::Mark4GC(uint32_t* map, int32_t numBits) { return ZVObjectBase::Mark4GC(map, numBits); }

void AudioEffectStruct::Free(bool) { FreeAndDelete(); }

// Split as for buses: variables now, the delete on the main thread, because the destructor calls
// the engine and edits the list of live effects without a lock.
void AudioEffectStruct::ThreadFree(bool, GCContext* context) {
    FreeVars(this, false, context);
    if (IsMainThread())
        delete this;
    else
        AudioStructs_DeferDestroy(this);
}

// Handles the frequency or cutoff itself and leaves the other parameters to the base. The limit is
// worked out at the moment of setting; a value already stored is not checked again if the device's
// rate changes.
void AudioFilterEffectStruct::SetParam(int32_t index, double value) {
    if (index != kFilterFrequencyParam) {
        AudioEffectStruct::SetParam(index, value);
        return;
    }
    int32_t rate = kFallbackRate;
    // The rate is set back after a failed call, since the call may have written to it.
    if (EngineRunning() && CheckZVAL(ZVAL_DeviceGetSampleRate(&rate)) != ZVAL_RESULT_OK) rate = kFallbackRate;
    // The minimum is applied last and so wins: at a rate of 0 the upper limit would be 0, yet the
    // result is 10.
    value = std::max(std::min(value, kFilterRateShare * rate), kFilterMinimum);
    if (std::isnan(value)) value = kFilterMinimum;
    // Goes past Clamp on purpose of range: on a 96000 Hz device values up to 43200 are kept, above
    // the 21600 in the table.
    StoreParam(index, value);
}

// InitParams is called from the concrete constructor's body, where GetParamDescriptors and
// SetParam already resolve to this class.
#define KESTOVA_EFFECT_CLASS_BODY(Name, Type, Params)                                    \
    Name::Name(ZVObjectBase* options) : AudioEffectStruct(Type) { InitParams(options); } \
    AudioParamTable Name::GetParamDescriptors() const { return Params; }
// The same body with the filter base, so that index 1 is limited by the device's rate.
#define KESTOVA_FILTER_CLASS_BODY(Name, Type, Params)                                          \
    Name::Name(ZVObjectBase* options) : AudioFilterEffectStruct(Type) { InitParams(options); } \
    AudioParamTable Name::GetParamDescriptors() const { return Params; }

// Each line ties a class to its type and table. The type also picks the row in g_classes, so both
// must speak of the same effect.
KESTOVA_EFFECT_CLASS_BODY(BitcrusherEffectStruct, ZVAL_EFFECT_BITCRUSHER, kBitcrusherParams)
KESTOVA_EFFECT_CLASS_BODY(DelayEffectStruct, ZVAL_EFFECT_DELAY, kDelayParams)
KESTOVA_EFFECT_CLASS_BODY(GainEffectStruct, ZVAL_EFFECT_GAIN, kGainParams)
KESTOVA_EFFECT_CLASS_BODY(Reverb1EffectStruct, ZVAL_EFFECT_REVERB1, kReverb1Params)
KESTOVA_EFFECT_CLASS_BODY(TremoloEffectStruct, ZVAL_EFFECT_TREMOLO, kTremoloParams)
KESTOVA_EFFECT_CLASS_BODY(CompressorEffectStruct, ZVAL_EFFECT_COMPRESSOR, kCompressorParams)
KESTOVA_FILTER_CLASS_BODY(HPF2EffectStruct, ZVAL_EFFECT_HPF2, kHPF2Params)
KESTOVA_FILTER_CLASS_BODY(LPF2EffectStruct, ZVAL_EFFECT_LPF2, kLPF2Params)
KESTOVA_FILTER_CLASS_BODY(PeakEQEffectStruct, ZVAL_EFFECT_PEAKEQ, kPeakEQParams)
KESTOVA_FILTER_CLASS_BODY(HiShelfEffectStruct, ZVAL_EFFECT_HISHELF, kHiShelfParams)
KESTOVA_FILTER_CLASS_BODY(LoShelfEffectStruct, ZVAL_EFFECT_LOSHELF, kLoShelfParams)
#undef KESTOVA_EFFECT_CLASS_BODY
#undef KESTOVA_FILTER_CLASS_BODY

namespace {

// A band's settings when the options do not supply it: its frequency or
// cutoff, its q (0: the class's own) and its gain in decibels with and
// without an options struct (NaN: the class's own).
struct BandSettings {
    // The key under which an equaliser's options may carry a struct for this band.
    const char* property;
    double frequency;
    // Zero can serve as a mark because every filter table has a minimum q of 1.
    double q;
    // Applies when an options struct was given but has no struct for this band.
    double gainDbWithOptions;
    // Applies when the equaliser was made with no options at all.
    double gainDbWithoutOptions;
};

// Must be tested with isnan, because a NaN is unequal even to itself.
constexpr double kOwn = std::numeric_limits<double>::quiet_NaN();

// In the order of the band numbers, since the constructor uses one index for this table, the
// options and m_bands. The two cut bands have no gain parameter, hence kOwn.
const BandSettings kBands[ZVAL_EQ_NUM_BANDS] = {
    {"locut", 10.0, 1.0, kOwn, kOwn},    {"loshelf", 200.0, 0.0, 0.0, 12.0},  {"eq1", 500.0, 0.0, 0.0, -24.0},
    {"eq2", 1000.0, 0.0, 0.0, 0.0},      {"eq3", 2000.0, 0.0, 0.0, 0.0},      {"eq4", 3000.0, 0.0, 0.0, 0.0},
    {"hishelf", 5000.0, 0.0, 0.0, 18.0}, {"hicut", 21600.0, 1.0, kOwn, kOwn},
};

// The outer bands are a high-pass and a low-pass filter, next to them sit the shelves, and the
// remaining four are peak filters. Null options give the class's defaults.
AudioEffectStruct* MakeBand(int32_t band, ZVObjectBase* options) {
    switch (band) {
        case ZVAL_EQ_LOCUT:
            return new HPF2EffectStruct(options);
        case ZVAL_EQ_LOSHELF:
            return new LoShelfEffectStruct(options);
        case ZVAL_EQ_HISHELF:
            return new HiShelfEffectStruct(options);
        case ZVAL_EQ_HICUT:
            return new LPF2EffectStruct(options);
        default:
            return new PeakEQEffectStruct(options);
    }
}

}  // namespace

// Builds all eight bands at once, so GetBand has a struct for each from here on. A band either
// follows its own options struct or gets the settings in kBands, never a mixture.
EQEffectStruct::EQEffectStruct(ZVObjectBase* options) : AudioEffectStruct(ZVAL_EFFECT_EQ) {
    InitParams(options);
    ZVObjectBase* bandOptions[ZVAL_EQ_NUM_BANDS] = {};
    if (options != nullptr) {
        for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) {
            RValue own;
            own.v64 = 0;
            own.flags = 0;
            own.kind = KIND_UNSET;
            // Looks at the options' own properties. Anything that is not a struct, such as a
            // number, counts as not supplied.
            JS_GetOwnProperty(options, &own, kBands[b].property);
            if (KIND_OF(&own) == KIND_STRUCT && own.pObj != nullptr) bandOptions[b] = own.pObj;
        }
    }
    // A supplied band struct is only read: each band is a new struct.
    for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) m_bands[b] = MakeBand(b, bandOptions[b]);
    // A supplied band keeps what its constructor read, with the class's defaults for the rest: eq1
    // given with only a gain gets the peak filter's 1500 Hz and not the 500 Hz listed in kBands.
    for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) {
        if (bandOptions[b] != nullptr) continue;
        const BandSettings& s = kBands[b];
        // Passes through the filter's limit, so hicut's 21600 becomes 19845 on a 44100 Hz device.
        m_bands[b]->SetParam(kFilterFrequencyParam, s.frequency);
        if (s.q != 0.0) m_bands[b]->SetParam(kFilterQParam, s.q);
        // Without options eq1 is set to -24 dB; with an options struct that lacks eq1 it is set to
        // 0 dB, a linear gain of 1.
        const double db = options != nullptr ? s.gainDbWithOptions : s.gainDbWithoutOptions;
        if (!std::isnan(db)) m_bands[b]->SetParam(kShelfGainParam, Audio_DbToLin(db));
    }
    for (AudioEffectStruct* band : m_bands) DeterminePotentialRoot(this, band);
}

AudioParamTable EQEffectStruct::GetParamDescriptors() const { return kEQParams; }

// The equaliser's own effect comes first, because the bands are registered on its handle. If it
// cannot be made, no band instances are made either. Each further instance of the equaliser gets
// its own set of band instances.
int32_t EQEffectStruct::CreateInstance() {
    const int32_t handle = AudioEffectStruct::CreateInstance();
    if (handle == -1) return handle;
    // Taking the equaliser out of a slot later frees only its own engine
    // effect: the bands' stay with the band structs until those are freed.
    for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) ZVAL_EQRegisterBand(handle, b, m_bands[b]->CreateInstance());
    return handle;
}

// The range is tested again after the assertions, so a bad band number gives null instead of
// reading past the array.
AudioEffectStruct* EQEffectStruct::GetBand(int32_t band) const {
    KESTOVA_ASSERT(band >= ZVAL_EQ_LOCUT);
    KESTOVA_ASSERT(band < ZVAL_EQ_NUM_BANDS);
    return band >= ZVAL_EQ_LOCUT && band < ZVAL_EQ_NUM_BANDS ? m_bands[band] : nullptr;
}

// The bands are reported as references of the equaliser, so they live as long as it does, even
// when no script holds them.
bool EQEffectStruct::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!AudioEffectStruct::Mark4GC(map, numBits)) return false;
    for (AudioEffectStruct* band : m_bands)
        if (band != nullptr) AddGCRefObj(band, false, this);
    return true;
}

// Picks the class for the type. There is no default case, so a value outside the enumeration falls
// through to null.
AudioEffectStruct* AudioEffectStruct::Create(ZVAL_EffectType type, ZVObjectBase* options) {
    switch (type) {
        case ZVAL_EFFECT_BITCRUSHER:
            return new BitcrusherEffectStruct(options);
        case ZVAL_EFFECT_DELAY:
            return new DelayEffectStruct(options);
        case ZVAL_EFFECT_GAIN:
            return new GainEffectStruct(options);
        case ZVAL_EFFECT_HPF2:
            return new HPF2EffectStruct(options);
        case ZVAL_EFFECT_LPF2:
            return new LPF2EffectStruct(options);
        case ZVAL_EFFECT_REVERB1:
            return new Reverb1EffectStruct(options);
        case ZVAL_EFFECT_TREMOLO:
            return new TremoloEffectStruct(options);
        case ZVAL_EFFECT_PEAKEQ:
            return new PeakEQEffectStruct(options);
        case ZVAL_EFFECT_HISHELF:
            return new HiShelfEffectStruct(options);
        case ZVAL_EFFECT_LOSHELF:
            return new LoShelfEffectStruct(options);
        case ZVAL_EFFECT_EQ:
            return new EQEffectStruct(options);
        case ZVAL_EFFECT_COMPRESSOR:
            return new CompressorEffectStruct(options);
    }
    return nullptr;
}

AudioEffectStruct* AudioEffectStructManager::CreateStruct(ZVAL_EffectType type, ZVObjectBase* options) {
    AudioEffectStruct* fx = AudioEffectStruct::Create(type, options);
    // After the new struct exists: a struct released on the collector's
    // thread at the same address leaves the list before this one joins it.
    AudioStructs_DestroyReleased();
    // A null struct from an unknown type is returned but not listed.
    if (fx != nullptr) g_fxStructs.push_back(fx);
    return fx;
}

// The pointer is only compared and never followed, so it may be one whose struct is already gone;
// the answer is then null.
AudioEffectStruct* AudioEffectStructManager::GetStruct(AudioEffectStruct* effect) {
    return std::find(g_fxStructs.begin(), g_fxStructs.end(), effect) != g_fxStructs.end() ? effect : nullptr;
}

// Searching first makes this harmless for structs that were never listed, such as bands.
void AudioEffectStructManager::DestroyStruct(AudioEffectStruct* effect) {
    const auto it = std::find(g_fxStructs.begin(), g_fxStructs.end(), effect);
    if (it != g_fxStructs.end()) g_fxStructs.erase(it);
}

// This is the live list and not a copy: creating or destroying an effect changes it, so neither
// may happen while a caller walks through it.
const std::vector<AudioEffectStruct*>& AudioEffectStructManager::All() { return g_fxStructs; }

// Null means either that audio may not be called now or that the type is unknown.
AudioEffectStruct* Audio_EffectStructCreate(ZVAL_EffectType type, ZVObjectBase* options) {
    if (!Audio_CanCall("Audio_EffectStructCreate")) return nullptr;
    return AudioEffectStructManager::CreateStruct(type, options);
}
