// The buses and effects scripts hold as structs, over the running sound
// interface: their members read and written through the shared prototypes'
// properties as scripts do, the clamping of every type's parameters, the
// errors of a bus's "effects", one effect struct feeding several engine
// effects, and the main bus struct's life.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/audio/core/effects/BiquadEffects.h"
#include "runtime/audio/core/effects/BitcrusherEffect.h"
#include "runtime/audio/core/effects/CompressorEffect.h"
#include "runtime/audio/core/effects/DelayEffect.h"
#include "runtime/audio/core/effects/EQEffect.h"
#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/effects/Reverb1Effect.h"
#include "runtime/audio/core/effects/TremoloEffect.h"
#include "runtime/audio/core/mixer/AudioBus.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "tests/runtime/audio/InterfaceFixture.h"
#include "tests/support/CollectedWorldTest.h"
#include "tests/support/core/MadeValues.h"

namespace {

// Fills payload, flags and kind by hand. The kinds made this way hold no reference, so the callers
// never need to free them.
RValue Value(uint32_t kind, double d = 0.0) {
    RValue v{};
    v.val = d;
    v.flags = 0;
    v.kind = kind;
    return v;
}
RValue Num(double d) { return Value(KIND_NUMBER, d); }
RValue Undefined() { return Value(KIND_UNDEFINED); }
RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// These tests run without the collector, so every struct has exactly one owner: either Keep
// records it and TearDown frees it, or the test frees it itself.
class AudioStructs : public audiotest::SoundInterfaceTest {
protected:
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        // The variable names start afresh in every test: so do the prototypes
        // and the main bus struct, whose members are looked up by them.
        AudioStructs_ForgetPrototypes();
        AudioBus::handle_src = 0;  // the engine's main bus is bus 0, as in a run
        Init();
        // A main bus struct that already exists was built before the names and prototypes were
        // settled for this test. It is freed first, and the manager then makes the one the tests
        // look up.
        if (AudioBusStruct* main = AudioBusStructManager::GetMainBusStruct()) ZVObjectBase::Free(main, false);
        AudioBusStructManager::Init();
        // Whatever the set-up printed is dropped, so a test that expects an empty console sees
        // only its own output.
        Console().clear();
    }
    void TearDown() override {
        // The structs go before the base fixture's teardown, because destroying one also releases
        // its engine bus or engine effects.
        for (ZVObjectBase* obj : m_made) ZVObjectBase::Free(obj, false);
        SoundInterfaceTest::TearDown();
    }
    template <typename T>
    T* Keep(T* obj) {
        // Null passes through unrecorded, so a test can still assert on a creation that gave
        // nothing.
        if (obj != nullptr) m_made.push_back(obj);
        return obj;
    }
    AudioBusStruct* NewBus() { return Keep(Audio_BusCreate()); }
    AudioEffectStruct* NewEffect(ZVAL_EffectType type, ZVObjectBase* options = nullptr) {
        return Keep(Audio_EffectStructCreate(type, options));
    }
    // A plain struct with number members.
    ZVObjectBase* Options(std::initializer_list<std::pair<const char*, double>> members) {
        // Default hooks, no prototype: the standard prototype was made under
        // an earlier test's variable names.
        ZVObjectBase* obj = Keep(ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT));
        JS_SetDefaultHooks(obj);
        for (const auto& [name, value] : members) *obj->FindOrAllocValue(name) = Num(value);
        return obj;
    }

    // Writes a member as a script does; the error raised, "" for none.
    static std::string Set(ZVObjectBase* obj, const char* name, RValue value, int index = ARRAY_INDEX_NONE) {
        // The property cell lives on the prototype, not on the object: the same cell serves every
        // struct of the type, and obj tells the setter whose member is meant. A name without a
        // cell fails the test and returns a text that no expected error matches.
        RValue* cell = obj->m_pPrototype->FindValue(name);
        EXPECT_NE(cell, nullptr) << name;
        if (cell == nullptr) return "<no property>";
        // Cleared here and again in the catch, so that an error one call was meant to raise does
        // not leak into the next one.
        aborterror = 0;
        try {
            // The index matters only for array members such as "effects"; the default stands for
            // the member as a whole.
            SET_RValue_Property(cell, &value, obj, index);
        } catch (const ZVKTLException& e) {
            aborterror = 0;
            return e.message();
        }
        return "";
    }
    // Reads a member as a script does (the caller frees the value).
    static RValue Get(ZVObjectBase* obj, const char* name, int index = ARRAY_INDEX_NONE) {
        // Starts as undefined, so that a missing property still hands back a well-formed value.
        RValue out = Undefined();
        RValue* cell = obj->m_pPrototype->FindValue(name);
        EXPECT_NE(cell, nullptr) << name;
        if (cell != nullptr) GET_RValue_Property(&out, cell, obj, index);
        return out;
    }
    static std::string GetError(ZVObjectBase* obj, const char* name, int index) {
        aborterror = 0;
        try {
            // A read that succeeds gives a value that has to be freed; one that throws never gets
            // that far, and its message is returned instead.
            RValue v = Get(obj, name, index);
            FREE_RValue(&v);
        } catch (const ZVKTLException& e) {
            aborterror = 0;
            return e.message();
        }
        return "";
    }
    // The engine effect in a bus's slot (-1: none).
    static int32_t EngineSlot(const AudioBusStruct* bus, int32_t slot) {
        // An empty slot is also -1, so the result code is checked separately: a failed call cannot
        // pass for an empty slot.
        int32_t handle = -1;
        EXPECT_EQ(ZVAL_BusGetEffect(bus->GetHandle(), slot, &handle), ZVAL_RESULT_OK);
        return handle;
    }
    static double EngineGain(int32_t handle) {
        const auto effect = std::dynamic_pointer_cast<GainEffect>(Mixer()->GetFxWithHandle(handle));
        // NaN equals no number, so a missing effect or one of another type makes each comparison
        // with a gain fail.
        return effect ? effect->GetGain() : std::nan("");
    }

    static AudioMixer* Mixer() { return g_pAudioMixer.load(); }

    // Each struct may stand here once. One that a test frees by hand must stay out, or TearDown
    // would free it a second time.
    std::vector<ZVObjectBase*> m_made;
};

TEST_F(AudioStructs, BusBypassAndGainAreStoredClampedAndReachTheEngineBus) {
    AudioBusStruct* bus = NewBus();
    ASSERT_NE(bus, nullptr);
    EXPECT_STREQ(bus->m_className, "AudioBus");
    // 0.7 is not stored as it is: it becomes true and then 1.0, and reading it back gives a
    // boolean.
    EXPECT_EQ(Set(bus, "bypass", Num(0.7)), "");
    EXPECT_EQ(bus->GetParams()[kAudioBusParamBypass], 1.0) << "a boolean, then a whole number";
    RValue bypass = Get(bus, "bypass");
    EXPECT_EQ(KIND_OF(&bypass), uint32_t(KIND_BOOL));
    EXPECT_EQ(bypass.val, 1.0) << "read back from the engine bus";
    // A negative gain is raised to 0, while 0.25 below lies in range and reaches both the struct
    // and the engine unchanged.
    EXPECT_EQ(Set(bus, "gain", Num(-3)), "");
    EXPECT_EQ(bus->GetParams()[kAudioBusParamGain], 0.0);
    EXPECT_EQ(Set(bus, "gain", Num(0.25)), "");
    // Starts at a value the clamped gain cannot have, so a call that writes nothing is noticed.
    double engineGain = -1;
    EXPECT_EQ(ZVAL_BusGetParameter(bus->GetHandle(), ZVAL_BUS_GAIN, &engineGain), ZVAL_RESULT_OK);
    EXPECT_EQ(engineGain, 0.25);
    RValue gain = Get(bus, "gain");
    EXPECT_EQ(KIND_OF(&gain), uint32_t(KIND_NUMBER));
    EXPECT_EQ(gain.val, 0.25);
}

TEST_F(AudioStructs, TheEffectsMemberTakesEffectsOrUndefinedByIndexOnly) {
    AudioBusStruct* bus = NewBus();
    AudioEffectStruct* gain = NewEffect(ZVAL_EFFECT_GAIN);
    ASSERT_NE(gain, nullptr);
    // Slot 1 is filled first and serves as the witness: after each case below it must still hold
    // this effect, and the other slots must still be empty.
    EXPECT_EQ(Set(bus, "effects", StructValue(gain), 1), "");
    // Each row breaks one rule at a time. Undefined is an allowed element, so at 8 only the index
    // is wrong; 2 is an allowed index, so there only the type is wrong. An index of -1 differs
    // from giving no index: it is ignored without an error, whereas no index raises one.
    struct Case {
        const char* what;
        RValue value;
        int index;
        const char* error;
    } cases[] = {
        {"the whole array", Undefined(), ARRAY_INDEX_NONE,
         "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
        {"undefined at 8", Undefined(), 8, "Invalid index 8 for array of size 8."},
        {"a number at 2", Num(5), 2,
         "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {"a plain struct at 2", StructValue(Options({})), 2,
         "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {"an effect at -1", StructValue(gain), -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Set(bus, "effects", c.value, c.index), c.error);
        for (int32_t slot = 0; slot < kAudioBusEffectSlots; ++slot)
            EXPECT_EQ(bus->GetEffect(slot), slot == 1 ? gain : nullptr) << "nothing changes; slot " << slot;
    }
    // Reading without an index gives an array of all eight slots, where an empty slot shows as
    // undefined. The caller owns that array and frees it.
    RValue all = Get(bus, "effects");
    ASSERT_EQ(KIND_OF(&all), uint32_t(KIND_ARRAY));
    ASSERT_EQ(all.pRefArray->m_length, kAudioBusEffectSlots);
    EXPECT_EQ(KIND_OF(&all.pRefArray->m_items[0]), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(all.pRefArray->m_items[1].pObj, gain);
    FREE_RValue(&all);
    // Reading past the end raises the same message as writing there.
    EXPECT_EQ(GetError(bus, "effects", 8), "Invalid index 8 for array of size 8.");
    RValue one = Get(bus, "effects", 1);
    EXPECT_EQ(one.pObj, gain);
    // Undefined is how a script empties a slot; both the struct's slot and the engine's must
    // follow.
    EXPECT_EQ(Set(bus, "effects", Undefined(), 1), "");
    EXPECT_EQ(bus->GetEffect(1), nullptr);
    EXPECT_EQ(EngineSlot(bus, 1), -1) << "the engine slot is emptied too";
}

TEST_F(AudioStructs, EffectParametersAreClampedAsTheirTypesSay) {
    // The high-pass rows show that the upper limit follows the device rate at 0.45 of it: 48000
    // gives 21600 and 32000 gives 14400, so 30000 is cut to either. Whole-number parameters drop
    // the fraction, 12.6 becoming 12. Starting values are floats widened to double, which is why
    // double(0.8f) is expected and not 0.8.
    struct Case {
        ZVAL_EffectType type;
        const char* member;
        double written;  // NaN: read the value the struct was made with
        double stored;
        int32_t rate = 48000;
    } cases[] = {
        {ZVAL_EFFECT_BITCRUSHER, "factor", 12.6, 12},
        {ZVAL_EFFECT_BITCRUSHER, "resolution", 40, 16},
        {ZVAL_EFFECT_BITCRUSHER, "mix", std::nan(""), double(0.8f)},
        {ZVAL_EFFECT_TREMOLO, "shape", 2.5, 2},
        {ZVAL_EFFECT_DELAY, "time", std::nan(""), double(0.2f)},
        {ZVAL_EFFECT_COMPRESSOR, "threshold", 0, 0.001},
        {ZVAL_EFFECT_HPF2, "cutoff", 30000, 14400, 32000},
        {ZVAL_EFFECT_HPF2, "cutoff", 30000, 21600},
        {ZVAL_EFFECT_LPF2, "cutoff", 5, 10},
        {ZVAL_EFFECT_PEAKEQ, "gain", std::nan(""), 0.009999999776482582},
        {ZVAL_EFFECT_PEAKEQ, "freq", std::nan(""), 1500},
        {ZVAL_EFFECT_HISHELF, "q", 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " of type " + std::to_string(c.type));
        // Set before the struct is made and written, since the cutoff's limit is worked out from
        // the rate.
        Device()->frequency = c.rate;
        AudioEffectStruct* fx = NewEffect(c.type);
        ASSERT_NE(fx, nullptr);
        // NaN is unequal even to itself, so the marker has to be tested with isnan.
        if (!std::isnan(c.written)) {
            EXPECT_EQ(Set(fx, c.member, Num(c.written)), "");
        }
        RValue v = Get(fx, c.member);
        EXPECT_EQ(KIND_OF(&v), uint32_t(KIND_NUMBER));
        EXPECT_EQ(v.val, c.stored);
        // The type is read through a property like the parameters, but comes back as a 32-bit
        // integer and not as a number.
        RValue type = Get(fx, "type");
        EXPECT_EQ(KIND_OF(&type), uint32_t(KIND_INT32));
        EXPECT_EQ(type.v32, c.type);
    }
    Device()->frequency = 48000;
}

TEST_F(AudioStructs, OptionsGiveTheStartingValuesAndAnUnknownTypeGivesNoStruct) {
    AudioEffectStruct* fx = NewEffect(ZVAL_EFFECT_DELAY, Options({{"time", 7}, {"mix", 0.5}}));
    ASSERT_NE(fx, nullptr);
    // Time 7 is cut to 5 and mix 0.5 is taken as given. The first and third values were not among
    // the options and keep their starting values, 0.0 and 0.5.
    EXPECT_EQ(fx->GetParams(), (std::vector<double>{0.0, 5.0, double(0.5f), 0.5}));
    // Neither 12 nor -1 is an effect type. Nothing is made, so there is nothing to hand to Keep.
    EXPECT_EQ(Audio_EffectStructCreate(ZVAL_EffectType(12), nullptr), nullptr);
    EXPECT_EQ(Audio_EffectStructCreate(ZVAL_EffectType(-1), nullptr), nullptr);
}

TEST_F(AudioStructs, AnEqualiserMadeWithoutOptionsBoostsAndCutsItsBandsAndWithEmptyOptionsIsFlat) {
    // The table gives each band's gain in decibels, while the struct stores a factor, 10 to the
    // power dB/20: 12 gives about 3.98, -24 about 0.063, 18 about 7.94 and 0 gives 1.
    struct Band {
        const char* member;
        int32_t band;
        double dbWithout;
    } bands[] = {{"loshelf", ZVAL_EQ_LOSHELF, 12},
                 {"eq1", ZVAL_EQ_EQ1, -24},
                 {"hishelf", ZVAL_EQ_HISHELF, 18},
                 {"eq2", ZVAL_EQ_EQ2, 0}};
    // Null options and an options struct without members are different requests: the first gives
    // the preset curve of the table, the second a factor of 1 in each of the bands listed.
    auto* bare = static_cast<EQEffectStruct*>(NewEffect(ZVAL_EFFECT_EQ));
    auto* flat = static_cast<EQEffectStruct*>(NewEffect(ZVAL_EFFECT_EQ, Options({})));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(flat, nullptr);
    for (const Band& b : bands) {
        SCOPED_TRACE(b.member);
        RValue band = Get(bare, b.member);
        ASSERT_EQ(KIND_OF(&band), uint32_t(KIND_STRUCT));
        // The member hands out the very struct the equaliser holds, not a copy, so a script that
        // writes to it changes the equaliser's band.
        EXPECT_EQ(band.pObj, bare->GetBand(b.band));
        EXPECT_NEAR(bare->GetBand(b.band)->GetParam(3), std::pow(10.0, b.dbWithout / 20.0), 1e-9);
        EXPECT_NEAR(flat->GetBand(b.band)->GetParam(3), 1.0, 1e-9);
    }
    EXPECT_EQ(bare->GetBand(ZVAL_EQ_HICUT)->GetParam(1), 21600) << "the high cut at the table's top";
    EXPECT_EQ(bare->GetBand(ZVAL_EQ_LOCUT)->GetParam(1), 10);
    EXPECT_EQ(bare->GetBand(ZVAL_EQ_LOCUT)->GetParam(2), 1);
    // Bands are structs of their own, and freeing the equaliser does not free them, so they are
    // recorded one by one.
    for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) {
        Keep(bare->GetBand(b));
        Keep(flat->GetBand(b));
    }
}

TEST_F(AudioStructs, ASuppliedBandIsCopiedNotKept) {
    // Only freq and gain are given; the third value of the finished band, 1.0, is filled in from
    // the starting values.
    ZVObjectBase* eq1 = Options({{"freq", 800}, {"gain", 2}});
    ZVObjectBase* options = Options({});
    *options->FindOrAllocValue("eq1") = StructValue(eq1);
    auto* eq = static_cast<EQEffectStruct*>(NewEffect(ZVAL_EFFECT_EQ, options));
    ASSERT_NE(eq, nullptr);
    AudioEffectStruct* band = eq->GetBand(ZVAL_EQ_EQ1);
    // Both sides are compared as base pointers. A band sharing the caller's struct would also be
    // freed twice in TearDown, once through each record.
    EXPECT_NE(static_cast<ZVObjectBase*>(band), eq1);
    EXPECT_EQ(band->GetParams(), (std::vector<double>{0.0, 800.0, 1.0, 2.0}));
    for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) Keep(eq->GetBand(b));
}

TEST_F(AudioStructs, PuttingAnEffectInTheSameSlotAgainReplacesItsEngineEffect) {
    AudioBusStruct* bus = NewBus();
    AudioEffectStruct* gain = NewEffect(ZVAL_EFFECT_GAIN);
    bus->SetEffect(3, gain);
    const int32_t first = EngineSlot(bus, 3);
    ASSERT_NE(first, -1);
    // The struct lists the handles of the engine effects it feeds; with one slot filled that is
    // one handle.
    EXPECT_EQ(gain->GetInstances(), std::vector<int32_t>{first});
    bus->SetEffect(3, gain);
    const int32_t second = EngineSlot(bus, 3);
    EXPECT_NE(second, first);
    EXPECT_EQ(Mixer()->GetFxWithHandle(first), nullptr) << "the first engine effect is freed";
    // The old handle has to leave the list as the new one enters. Were it kept, later writes to
    // the struct would still be sent to an effect that is gone.
    EXPECT_EQ(gain->GetInstances(), std::vector<int32_t>{second});
}

TEST_F(AudioStructs, OneEffectInTwoBusesChangesBothEngineEffects) {
    AudioBusStruct* a = NewBus();
    AudioBusStruct* b = NewBus();
    // The gains used here, 0.75 and 0.125, are exact in binary, so comparing with equality is
    // sound.
    AudioEffectStruct* gain = NewEffect(ZVAL_EFFECT_GAIN, Options({{"gain", 0.75}}));
    EXPECT_EQ(Set(a, "effects", StructValue(gain), 0), "");
    EXPECT_EQ(Set(b, "effects", StructValue(gain), 5), "");
    const int32_t inA = EngineSlot(a, 0);
    const int32_t inB = EngineSlot(b, 5);
    // One struct in two slots means two engine effects, each with a handle of its own.
    ASSERT_NE(inA, inB);
    EXPECT_EQ(EngineGain(inA), 0.75) << "made from the struct's values";
    // A single write to the struct is passed on to each engine effect in its list, so neither bus
    // has to be touched.
    EXPECT_EQ(Set(gain, "gain", Num(0.125)), "");
    EXPECT_EQ(EngineGain(inA), 0.125);
    EXPECT_EQ(EngineGain(inB), 0.125);
}

TEST_F(AudioStructs, EveryEffectTypeOnTheMainBusMakesAnEngineEffectOfItsTypeThatHearsItsStruct) {
    // Pairs each type with a cast test of the engine object. The lambdas capture nothing and so
    // convert to plain function pointers.
    struct Row {
        ZVAL_EffectType type;
        bool (*isOfType)(AudioEffect*);
    };
    const Row rows[] = {
        {ZVAL_EFFECT_BITCRUSHER, [](AudioEffect* e) { return dynamic_cast<BitcrusherEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_DELAY, [](AudioEffect* e) { return dynamic_cast<DelayEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_GAIN, [](AudioEffect* e) { return dynamic_cast<GainEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_HPF2, [](AudioEffect* e) { return dynamic_cast<HPF2Effect*>(e) != nullptr; }},
        {ZVAL_EFFECT_LPF2, [](AudioEffect* e) { return dynamic_cast<LPF2Effect*>(e) != nullptr; }},
        {ZVAL_EFFECT_REVERB1, [](AudioEffect* e) { return dynamic_cast<Reverb1Effect*>(e) != nullptr; }},
        {ZVAL_EFFECT_TREMOLO, [](AudioEffect* e) { return dynamic_cast<TremoloEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_PEAKEQ, [](AudioEffect* e) { return dynamic_cast<PeakEQEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_HISHELF, [](AudioEffect* e) { return dynamic_cast<HiShelfEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_LOSHELF, [](AudioEffect* e) { return dynamic_cast<LoShelfEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_EQ, [](AudioEffect* e) { return dynamic_cast<EQEffect*>(e) != nullptr; }},
        {ZVAL_EFFECT_COMPRESSOR, [](AudioEffect* e) { return dynamic_cast<CompressorEffect*>(e) != nullptr; }},
    };
    AudioBusStruct* main = AudioBusStructManager::GetMainBusStruct();
    ASSERT_NE(main, nullptr);
    for (const Row& row : rows) {
        AudioEffectStruct* effect = NewEffect(row.type);
        ASSERT_NE(effect, nullptr) << row.type;
        if (row.type == ZVAL_EFFECT_EQ) {
            for (int32_t b = 0; b < ZVAL_EQ_NUM_BANDS; ++b) Keep(static_cast<EQEffectStruct*>(effect)->GetBand(b));
        }
        // Each type goes into slot 0, replacing the one before it, so the loop also runs through
        // every change from one type to the next in the table.
        EXPECT_EQ(Set(main, "effects", StructValue(effect), 0), "") << row.type;
        // Holding the shared pointer keeps the engine effect alive while it is examined before and
        // after the write.
        const std::shared_ptr<AudioEffect> engine = Mixer()->GetFxWithHandle(EngineSlot(main, 0));
        ASSERT_NE(engine, nullptr) << row.type;
        EXPECT_TRUE(row.isOfType(engine.get())) << row.type;
        // Checked as off first, so that finding it on after the write proves the struct's change
        // arrived.
        EXPECT_FALSE(engine->GetBypassState()) << row.type;
        EXPECT_EQ(Set(effect, "bypass", Num(1)), "") << row.type;
        EXPECT_TRUE(engine->GetBypassState()) << row.type;
    }
    // A filter's own parameter arrives as well.
    AudioEffectStruct* low = NewEffect(ZVAL_EFFECT_LPF2);
    EXPECT_EQ(Set(main, "effects", StructValue(low), 1), "");
    EXPECT_EQ(Set(low, "cutoff", Num(800)), "");
    const auto engine = std::dynamic_pointer_cast<LPF2Effect>(Mixer()->GetFxWithHandle(EngineSlot(main, 1)));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetCutoff(), 800.0);
    // The main bus struct is not in m_made and outlives the effects freed in TearDown, so both
    // slots are emptied before that.
    EXPECT_EQ(Set(main, "effects", Undefined(), 0), "");
    EXPECT_EQ(Set(main, "effects", Undefined(), 1), "");
}

TEST_F(AudioStructs, EqualiserBandsRegisterOnlyWithAnEffectTheEngineKnows) {
    AudioEffectStruct* gain = NewEffect(ZVAL_EFFECT_GAIN);
    // Makes an engine effect directly, without a bus, just to have a handle the engine knows.
    const int32_t handle = gain->CreateInstance();
    ASSERT_NE(handle, -1);
    // Three answers in order: a handle the engine does not know is an error, a known effect
    // without bands accepts the call, and after the engine has quit the call is refused. Quitting
    // comes last because it ends the other two.
    EXPECT_EQ(ZVAL_EQRegisterBand(handle + 1000, ZVAL_EQ_EQ1, handle), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_EQRegisterBand(handle, ZVAL_EQ_EQ1, -1), ZVAL_RESULT_OK) << "an effect without bands ignores it";
    Audio_Quit();
    EXPECT_EQ(ZVAL_EQRegisterBand(handle, ZVAL_EQ_EQ1, -1), ZVAL_RESULT_NOT_INITIALISED);
}

TEST_F(AudioStructs, DestroyingStructsFreesTheirEngineObjectsButNeverTheMainBus) {
    // Made without Keep, since this test frees both structs itself.
    AudioBusStruct* bus = Audio_BusCreate();
    const int32_t handle = bus->GetHandle();
    AudioEffectStruct* gain = Audio_EffectStructCreate(ZVAL_EFFECT_GAIN, nullptr);
    bus->SetEffect(0, gain);
    const int32_t effect = EngineSlot(bus, 0);
    // Bus structs are found by engine handle, effect structs by their own address.
    EXPECT_EQ(AudioBusStructManager::GetStruct(handle), bus);
    EXPECT_EQ(AudioEffectStructManager::GetStruct(gain), gain);
    // The bus goes while the effect still sits in its slot 0. The effect struct survives that and
    // is freed afterwards, and then its engine effect must be gone too.
    ZVObjectBase::Free(bus, false);
    EXPECT_EQ(AudioBusStructManager::GetStruct(handle), nullptr);
    EXPECT_EQ(Mixer()->GetBusWithHandle(handle), nullptr);
    ZVObjectBase::Free(gain, false);
    EXPECT_EQ(AudioEffectStructManager::GetStruct(gain), nullptr);
    EXPECT_EQ(Mixer()->GetFxWithHandle(effect), nullptr);

    AudioBusStruct* main = AudioBusStructManager::GetMainBusStruct();
    ASSERT_NE(main, nullptr);
    // SetUp put the handle counter back to 0 before starting the engine, which is what gives the
    // main bus this number.
    EXPECT_EQ(main->GetHandle(), 0);
    EXPECT_EQ(AudioBusStructManager::GetStruct(0), main);
    ZVObjectBase::Free(main, false);
    EXPECT_EQ(AudioBusStructManager::GetMainBusStruct(), nullptr);
    // Only the struct is gone here. Reading a parameter of bus 0 still succeeds, so the engine's
    // main bus does not depend on having a struct.
    double mainGain = 0;
    EXPECT_EQ(ZVAL_BusGetParameter(0, ZVAL_BUS_GAIN, &mainGain), ZVAL_RESULT_OK) << "the engine's main bus stays";
    EXPECT_EQ(Console(), "");
    AudioBusStructManager::Init();  // the next tests find a main bus struct again
}

TEST_F(AudioStructs, StructsTheCollectorReleasesOnItsThreadAreDestroyedByTheNextTick) {
    AudioBusStruct* bus = Audio_BusCreate();
    // Taken now because the struct must not be read once the other thread has freed it.
    const int32_t handle = bus->GetHandle();
    // As the sweep hands a dead object to the collector's thread: its slot goes first.
    g_slotObjects.freeSlot(bus->m_slot);
    // The slot was given back by hand above, so the struct must no longer claim it.
    bus->m_slot = -1;
    // Joined at once, so the thread has finished before the next check: the engine bus being still
    // there is the rule, not a matter of timing. The tick then destroys it on the calling thread.
    std::thread([bus] { ZVObjectBase::ThreadFree(bus, false, nullptr); }).join();
    EXPECT_NE(Mixer()->GetBusWithHandle(handle), nullptr) << "not from the collector's thread";
    Audio_Tick();
    EXPECT_EQ(Mixer()->GetBusWithHandle(handle), nullptr);
    EXPECT_EQ(AudioBusStructManager::GetStruct(handle), nullptr);
}

}  // namespace

namespace {

// Compares addresses with the slots in use and never looks inside obj, so it may be asked about an
// object already freed. Ask before making new objects, as one of them could take the same address.
bool Alive(const ZVObjectBase* obj) {
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (g_slotObjects.IsUsed(i) && g_slotObjects.Get(i) == obj) return true;
    return false;
}

// The structs under the collector: a bus keeps the effects in its slots, an
// equaliser its bands, and an unreachable bus frees its engine bus.
class AudioStructLifetime : public audiotest::SoundInterfaceTest {
protected:
    // Nothing is recorded for freeing in these tests: the structs belong to the collector, and
    // freeing one by hand as well would release it twice.
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        // The standard prototype and the audio prototypes are forgotten together, so that both are
        // made again under this test's collected global.
        g_ZVJSStandardBuiltInObjectPrototype = nullptr;
        AudioStructs_ForgetPrototypes();
        // Collection stays on the calling thread, so a dead struct's engine object is gone when
        // Collect returns. With a collector thread it would wait for the next tick.
        g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
        m_global = MakeCollectedGlobal();
        AudioBus::handle_src = 0;
        Init();
        if (AudioBusStruct* main = AudioBusStructManager::GetMainBusStruct()) ZVObjectBase::Free(main, false);
        AudioBusStructManager::Init();
        Collect();
    }
    void TearDown() override {
        // The global goes before the base teardown, and the prototype pointer is cleared after it,
        // so the next test cannot pick up an object of this one.
        DropCollectedGlobal(m_global);
        g_ZVJSStandardBuiltInObjectPrototype = nullptr;
        SoundInterfaceTest::TearDown();
    }
    static void Collect() {
        DoFullGC();
        DoFullGC();
    }
    ZVObjectBase* m_global = nullptr;
};

TEST_F(AudioStructLifetime, ABusKeepsItsEffectsAndAnEqualiserItsBandsUntilNothingHoldsThem) {
    AudioBusStruct* bus = Audio_BusCreate();
    const int32_t handle = bus->GetHandle();
    AudioEffectStruct* gain = Audio_EffectStructCreate(ZVAL_EFFECT_GAIN, nullptr);
    auto* eq = static_cast<EQEffectStruct*>(Audio_EffectStructCreate(ZVAL_EFFECT_EQ, nullptr));
    AudioEffectStruct* band = eq->GetBand(ZVAL_EQ_EQ3);
    bus->SetEffect(0, gain);
    bus->SetEffect(1, eq);
    // The bus is the only root. The gain and the equaliser are reached through its slots, and the
    // band through the equaliser, two steps away.
    AddGlobalObject(bus);
    Collect();
    for (const ZVObjectBase* obj : {static_cast<const ZVObjectBase*>(bus), static_cast<const ZVObjectBase*>(gain),
                                    static_cast<const ZVObjectBase*>(eq), static_cast<const ZVObjectBase*>(band)})
        EXPECT_TRUE(Alive(obj));
    EXPECT_TRUE(Alive(AudioBusStructManager::GetMainBusStruct()));
    // Two, not more: the equaliser's bands are effect structs as well, but the manager does not
    // list them.
    EXPECT_EQ(AudioEffectStructManager::All().size(), 2u);

    // The local pointers above do not count as holders, so with the root removed the whole chain
    // is unreachable, from the bus down to the band.
    RemoveGlobalObject(bus);
    Collect();
    EXPECT_FALSE(Alive(bus));
    EXPECT_FALSE(Alive(band));
    EXPECT_TRUE(AudioEffectStructManager::All().empty()) << "both effect structs went";
    EXPECT_EQ(AudioBusStructManager::GetStruct(handle), nullptr);
    EXPECT_EQ(g_pAudioMixer.load()->GetBusWithHandle(handle), nullptr) << "the engine bus went with its struct";
    // The main bus struct was never added to the global object, yet survives both collections.
    EXPECT_TRUE(Alive(AudioBusStructManager::GetMainBusStruct()));
}

}  // namespace
