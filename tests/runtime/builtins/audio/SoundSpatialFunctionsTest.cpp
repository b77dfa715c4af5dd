// The listener, emitter, bus and effect built-ins over the running sound
// interface: what the listener's maps hold, emitter defaults and fades,
// buses and effects handed to scripts as structs (or undefined), the bus
// arguments' type errors, the main bus behind "audio_bus_main" and the
// decibel conversions.
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "runtime/audio/AudioStructs.h"
#include "runtime/audio/core/mixer/AudioBus.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/data/containers/DsMap.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/InterfaceFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

using builtincall::Call;
using builtincall::ErrorOf;
using builtincall::Number;

RValue Structure(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// Tests here share process-wide state with the rest of the program: the struct prototypes, the bus
// numbering, the fake clock and the throw-on-error flag. SetUp resets the first two; each test
// starts the engine itself, so it can set flags beforehand.
class SoundSpatial : public audiotest::SoundInterfaceTest {
protected:
    void SetUp() override {
        // The base fixture is set up first. Both resets still come before a test's Init(), so the
        // main bus made at start takes number 0.
        SoundInterfaceTest::SetUp();
        AudioStructs_ForgetPrototypes();  // made under this test's variable names
        AudioBus::handle_src = 0;         // the engine's main bus is bus 0, as in a run
    }
    // Runs the handler and gives back its struct result (null for undefined).
    static ZVObjectBase* StructOf(BuiltinFn f, std::vector<RValue> args) {
        RValue r = Call(f, std::move(args));
        // Undefined is an accepted answer and gives null quietly. Another kind that is not a
        // struct also gives null, but records a failure.
        if (KIND_OF(&r) == KIND_UNDEFINED) return nullptr;
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_STRUCT));
        return KIND_OF(&r) == KIND_STRUCT ? r.pObj : nullptr;
    }
    static std::set<std::string> Keys(int map) {
        std::set<std::string> keys;
        CDS_Map* m = GetDsMap(map);
        EXPECT_NE(m, nullptr);
        // The expectation above records a failure without stopping, so this return keeps a missing
        // map from being walked.
        if (m == nullptr) return keys;
        // The walk goes from key to key: FindNext takes the current entry's key, so the map must
        // not change during the loop.
        for (MapStore* e = m->FindFirst(); e != nullptr; e = m->FindNext(&e->m_key))
            keys.insert(RValueStringText(&e->m_key));
        return keys;
    }
    // Reads the gain as it stands now, which during a fade lies between the start and the target.
    static float EmitterGain(int emitter) { return g_AudioEmitters[size_t(emitter)]->gain.Get(); }
};

TEST_F(SoundSpatial, MasterGainAndTheListenersMaps) {
    Init();
    Call(F_AudioMasterGain, {Num(0.5)});
    EXPECT_EQ(Number(F_AudioGetMasterGain, {Num(0)}), 0.5);
    EXPECT_EQ(Number(F_AudioGetListenerCount, {}), 1);

    g_AudioThrowOnError = false;
    // The count above is 1, so only index 0 is valid and index 1 is already out of range.
    EXPECT_EQ(Call(F_AudioListenerGetData, {Num(1)}).v32, -1);
    EXPECT_NE(Console().find("Error: "), std::string::npos) << "the engine's message comes first";
    const int data = Call(F_AudioListenerGetData, {Num(0)}).v32;
    ASSERT_GE(data, 0);
    // Whole sets are compared, so an extra key fails as well as a missing one, while the map's own
    // order does not matter.
    EXPECT_EQ(Keys(data), (std::set<std::string>{"x", "y", "z", "vx", "vy", "vz", "lookat_x", "lookat_y", "lookat_z",
                                                 "up_x", "up_y", "up_z"}));
    const int info = int(Number(F_AudioGetListenerInfo, {Num(0)}));
    ASSERT_GE(info, 0);
    EXPECT_EQ(Keys(info), (std::set<std::string>{"name", "mask", "index"}));
    EXPECT_STREQ(RValueStringText(GetDsMap(info)->Find("name")), "default");
    // The maps are handed over to the caller, which has to destroy them; here the test stands in
    // for the script.
    DestroyDsMap(data);
    DestroyDsMap(info);
}

TEST_F(SoundSpatial, AnEmitterTheEngineDoesNotKnowHasMaskOne) {
    Init();
    g_AudioThrowOnError = false;
    // No emitter has been made in this test, so 42 is unknown. The answer is the default mask as
    // an integer, not -1.
    RValue mask = Call(F_AudioEmitterGetListenerMask, {Num(42)});
    EXPECT_EQ(KIND_OF(&mask), uint32_t(KIND_INT32));
    EXPECT_EQ(mask.v32, 1);
}

TEST_F(SoundSpatial, EmitterGainFadesOnlyWithATime) {
    Init();
    const int e = Call(F_AudioEmitterCreate, {}).v32;
    ASSERT_GE(e, 0);
    Call(F_AudioEmitterGain, {Num(e), Num(0.5)});
    EXPECT_EQ(EmitterGain(e), 0.5f);
    Call(F_AudioEmitterGain, {Num(e), Num(1.0), Undef()});
    EXPECT_EQ(EmitterGain(e), 1.0f) << "undefined counts as no time";
    Call(F_AudioEmitterGain, {Num(e), Num(0.5), Num(1000)});
    // With a time of 1000 ms the call only starts the fade, so the gain is still the old 1.0 until
    // a tick.
    EXPECT_EQ(EmitterGain(e), 1.0f);
    // The clock counts nanoseconds, so this is 500 ms, half of the fade: 1.0 + (0.5 - 1.0) * 0.5 =
    // 0.75. The gain follows only when Audio_Tick runs.
    audiotest::g_now += 500'000'000;
    Audio_Tick();
    EXPECT_NEAR(EmitterGain(e), 0.75f, 1e-4);
    // Now 1100 ms have passed, beyond the end. The gain stops exactly at 0.5; carrying on in a
    // line would give 0.45.
    audiotest::g_now += 600'000'000;
    Audio_Tick();
    EXPECT_EQ(EmitterGain(e), 0.5f);
}

TEST_F(SoundSpatial, BusesAndEffectsReachScriptsAsStructs) {
    Init();
    ZVObjectBase* bus = StructOf(F_AudioBusCreate, {});
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->m_kind, OBJECT_KIND_AUDIOBUS);
    const int a = Call(F_AudioEmitterCreate, {}).v32;
    const int b = Call(F_AudioEmitterCreate, {}).v32;
    // A new emitter is already on the main bus. The pointers are compared, so it has to be the
    // very same struct and not an equal one.
    EXPECT_EQ(StructOf(F_AudioEmitterGetBus, {Num(a)}), AudioBusStructManager::GetMainBusStruct());
    Call(F_AudioEmitterBus, {Num(a), Structure(bus)});
    Call(F_AudioEmitterBus, {Num(b), Structure(bus)});
    EXPECT_EQ(StructOf(F_AudioEmitterGetBus, {Num(b)}), bus);
    RValue ids = Call(F_AudioBusGetEmitters, {Structure(bus)});
    ASSERT_EQ(KIND_OF(&ids), uint32_t(KIND_ARRAY));
    ASSERT_EQ(ids.pRefArray->m_length, 2);
    // The ids come in the order in which the emitters were put on the bus.
    EXPECT_EQ(REAL_RValue(&ids.pRefArray->m_items[0]), a);
    EXPECT_EQ(REAL_RValue(&ids.pRefArray->m_items[1]), b);
    FREE_RValue(&ids);
    Call(F_AudioBusClearEmitters, {Structure(bus)});
    // Clearing a bus moves its emitters back to the main bus and does not leave them without one.
    EXPECT_EQ(StructOf(F_AudioEmitterGetBus, {Num(a)}), AudioBusStructManager::GetMainBusStruct());

    ZVObjectBase* effect = StructOf(F_AudioEffectCreate, {Num(ZVAL_EFFECT_TREMOLO)});
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->m_className, "TremoloEffect");
    EXPECT_EQ(StructOf(F_AudioEffectCreate, {Num(99)}), nullptr) << "an unknown type";
    EXPECT_EQ(ErrorOf(F_AudioEffectCreate, {}), "audio_effect_create requires at least 1 argument");
    // The bus is freed only after its emitters have been moved off it.
    ZVObjectBase::Free(effect, false);
    ZVObjectBase::Free(bus, false);
}

TEST_F(SoundSpatial, ArgumentsThatAreNoBusStructsRaiseTheTypeError) {
    Init();
    // An effect is a struct too, so the row that passes it proves that the check looks at the
    // object's own kind and not just at KIND_STRUCT.
    ZVObjectBase* effect = StructOf(F_AudioEffectCreate, {Num(ZVAL_EFFECT_GAIN)});
    struct Case {
        BuiltinFn builtin;
        std::vector<RValue> args;
    } cases[] = {
        {F_AudioBusGetEmitters, {Num(0)}},
        {F_AudioBusClearEmitters, {Undef()}},
        {F_AudioEmitterBus, {Num(0), Num(3)}},
        {F_AudioEmitterBus, {Num(0), Structure(effect)}},
        {F_AudioEffectCreate, {Num(ZVAL_EFFECT_GAIN), Num(1)}},
    };
    // Only the shared words are searched for, so the rest of each message may differ. The rows
    // with emitter 0 raise the type error although no emitter exists.
    for (Case& c : cases) {
        const std::string error = ErrorOf(c.builtin, c.args);
        EXPECT_NE(error.find("incorrect type"), std::string::npos) << error;
    }
    ZVObjectBase::Free(effect, false);
}

TEST_F(SoundSpatial, WithAudioOffNoStructIsHandedOut) {
    g_fNoAudio = true;
    Audio_Init();
    // Null here means that the script got undefined, as StructOf would record a failure for a
    // number such as -1.
    EXPECT_EQ(StructOf(F_AudioBusCreate, {}), nullptr);
    EXPECT_EQ(StructOf(F_AudioEffectCreate, {Num(ZVAL_EFFECT_GAIN)}), nullptr);
    EXPECT_EQ(StructOf(F_AudioEmitterGetBus, {Num(0)}), nullptr);
    EXPECT_EQ(Console(), "");
}

TEST_F(SoundSpatial, AudioBusMainIsTheMainBusStructEveryRead) {
    // The variable table has to be filled before the name can be looked up, and the sources
    // installed before the engine starts.
    INITIALIZE_Variable_BuiltIn();
    InstallSoundSources();
    Init();
    const int id = Variable_BuiltIn_Find("audio_bus_main");
    ASSERT_GE(id, 0);
    RValue first{};
    RValue second{};
    // The getter is called straight from the table, without an instance or an array index, since
    // this is a global variable that is no array.
    ASSERT_TRUE(builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NONE, &first));
    ASSERT_TRUE(builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NONE, &second));
    ASSERT_EQ(KIND_OF(&first), uint32_t(KIND_STRUCT));
    EXPECT_EQ(first.pObj, AudioBusStructManager::GetMainBusStruct());
    // Two reads give one object, so a change a script makes through one is seen through the other.
    EXPECT_EQ(first.pObj, second.pObj);
    EXPECT_EQ(static_cast<AudioBusStruct*>(first.pObj)->GetHandle(), 0);
    // Empties the table again so that it does not carry over into later tests.
    Variable_BuiltIn_Clear();
}

TEST_F(SoundSpatial, DecibelConversions) {
    Init();
    EXPECT_EQ(Number(F_LinToDb, {Num(1)}), 0.0);
    // The logarithm of 0 has no finite value, so silence is minus infinity and not an error.
    EXPECT_EQ(Number(F_LinToDb, {Num(0)}), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Number(F_DbToLin, {Num(0)}), 1.0);
    // 10 to the power of -6/20 is about 0.5012, which lies within the tolerance of 0.001.
    EXPECT_NEAR(Number(F_DbToLin, {Num(-6)}), 0.501, 1e-3);
}

}  // namespace
