// The sound built-ins over the running sound interface: what scripts get
// with audio off and after shut-down, how the play built-ins read their
// arguments, and how sounds show up in the asset built-ins and debug_event.
#include <cmath>
#include <limits>

#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/builtins/world/DebugEventFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "tests/runtime/audio/InterfaceFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Bool;
using builtincall::Call;
using builtincall::ErrorOf;
using builtincall::Number;

// Adds two helpers to the sound-interface fixture: one builds struct arguments, the other reaches
// the engine's voice record behind a script handle. Tests call the built-ins as a script would,
// then check the answer, the console text and often the engine's own state, since a wrong argument
// can still give a valid handle.
class SoundFunctions : public audiotest::SoundInterfaceTest {
protected:
    // A struct value with number members.
    static RValue Struct(std::initializer_list<std::pair<const char*, RValue>> members) {
        RValue v{};
        v.kind = KIND_STRUCT;
        // The object has to exist before the loop, because members are stored through v.pObj.
        // FindOrAllocValue makes a missing member and finds an existing one, so a name listed
        // twice keeps its last value.
        v.pObj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        for (const auto& [name, value] : members) *v.pObj->FindOrAllocValue(name) = value;
        return v;
    }
    // The engine's record of a voice.
    static const CNoise* Voice(double handle) { return Audio_GetNoiseFromID(int32_t(handle)); }
};

TEST_F(SoundFunctions, WithAudioOffScriptsGetTheDefaultsAndNothingIsPrinted) {
    // The flag is set before Audio_Init, which is what reads it; setting it later would leave a
    // started engine.
    g_fNoAudio = true;
    Audio_Init();
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
    EXPECT_EQ(Number(F_AudioPlaySound, {Num(0), Num(0), Bool(false)}), -1);
    // With audio off the answer does not depend on the input: 0.5 would be about -6.02 dB on a
    // running engine, yet minus infinity comes back.
    EXPECT_EQ(Number(F_LinToDb, {Num(0.5)}), -std::numeric_limits<double>::infinity());
    RValue emitter = Call(F_AudioEmitterCreate, {});
    // The kind is checked before v32 is read, since a -1 stored as a double would not read as -1
    // through the integer member.
    EXPECT_EQ(KIND_OF(&emitter), uint32_t(KIND_INT32));
    EXPECT_EQ(emitter.v32, -1);
    RValue system = Call(F_AudioSystem, {});
    EXPECT_EQ(system.v32, 1);
    EXPECT_EQ(Number(F_AudioSystemIsInitialised, {}), 0.0);
    // Checked last so that it covers the calls above together.
    EXPECT_EQ(Console(), "");
}

zval_result_t FailingStart() { return zval::error::set(ZVAL_RESULT_FAILED, "No engine today\n"); }

TEST_F(SoundFunctions, AFailedStartIsNotAnInitialisedSystem) {
    // The replacement has to be in place before Audio_Init, which runs the engine start.
    Audio_SetEngineStart(FailingStart);
    Audio_Init();
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
    EXPECT_EQ(Number(F_AudioSystemIsInitialised, {}), 0.0);
    EXPECT_EQ(Number(F_AudioSystemIsAvailable, {}), 0.0);
}

TEST_F(SoundFunctions, AfterShutDownTheBuiltInsWarnWithTheirOperationAndAnswerDefaults) {
    Init();
    // Added while the engine runs, so the answers further down come from the shut-down and not
    // from an index the engine has never seen.
    const int32_t sound = AddWav("beep");
    EXPECT_EQ(Number(F_AudioSystemIsInitialised, {}), 1.0);
    Audio_Quit();
    // One row per built-in: its numeric arguments, the default it answers, and the engine
    // operation named in the warning, which differs from the script function's name.
    struct Case {
        BuiltinFn builtin;
        std::vector<double> args;
        double answer;
        const char* operation;
    };
    // The defaults differ by meaning: -1 for no voice, 1 for an unchanged pitch, 0 for the rest.
    // The last row gives 0 where a running engine turns -6 dB into about 0.501.
    const Case cases[] = {
        {F_AudioPlaySound, {double(sound), 0, 0}, -1, "Audio_SoundPlay"},
        {F_AudioIsPlaying, {double(sound)}, 0, "Audio_SoundIsPlaying"},
        {F_AudioSoundGetPitch, {double(sound)}, 1, "Audio_SoundGetPitch"},
        {F_AudioGetListenerCount, {}, 0, "Audio_ListenerGetCount"},
        {F_AudioGroupLoad, {1}, 0, "Audio_GroupLoad"},
        {F_DbToLin, {-6}, 0, "Audio_DbToLin"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a warning left by the row before cannot satisfy the search.
        Console().clear();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_EQ(Number(c.builtin, args), c.answer) << c.operation;
        // The newline in the searched text closes the operation's name, so a longer name with the
        // same beginning does not match.
        EXPECT_NE(Console().find(std::string("Prevented call into an uninitialised zval from ") + c.operation + "\n"),
                  std::string::npos)
            << Console();
    }
    EXPECT_EQ(Number(F_AudioSystemIsInitialised, {}), 0.0);
}

TEST_F(SoundFunctions, PlayReadsOnlyTheOptionalArgumentsItIsGivenAndClampsThem) {
    Init();
    // Long enough for the offset of 2 seconds to fall inside the sound and not past its end.
    const int32_t sound = AddWav("long", 48000 * 4);
    // An undefined gain keeps 1; the offset 2 starts two seconds in.
    const double kept = Number(F_AudioPlaySound, {Num(sound), Num(0), Bool(false), Undef(), Num(2)});
    // A refused play answers -1, below the first voice handle. The test stops here in that case,
    // as the getters below need a live voice.
    ASSERT_GE(kept, kFirstVoiceHandle) << Console();
    EXPECT_EQ(Number(F_AudioSoundGetGain, {Num(kept)}), 1.0);
    EXPECT_NEAR(Number(F_AudioSoundGetTrackPosition, {Num(kept)}), 2.0, 0.01);
    // A gain below 0 is 0 and an offset below 0 (other than -1) is 0.
    const double clamped = Number(F_AudioPlaySound, {Num(sound), Num(0), Bool(false), Num(-0.5), Num(-2)});
    // Clamping is not refusal: a voice with gain 0 is still started and gets a handle.
    ASSERT_GE(clamped, kFirstVoiceHandle);
    EXPECT_EQ(Number(F_AudioSoundGetGain, {Num(clamped)}), 0.0);
    EXPECT_NEAR(Number(F_AudioSoundGetTrackPosition, {Num(clamped)}), 0.0, 0.01);
    // Eight arguments: none of the optional ones is read.
    const double eight =
        Number(F_AudioPlaySound, {Num(sound), Num(0), Bool(false), Num(0.25), Num(1), Num(2), Num(4), Num(0)});
    ASSERT_GE(eight, kFirstVoiceHandle);
    // Had the optional arguments been read, the gain would be 0.25 and the mask 4. The 1 here and
    // the mask 1 below are the defaults.
    EXPECT_EQ(Number(F_AudioSoundGetGain, {Num(eight)}), 1.0);
    EXPECT_EQ(Voice(eight)->listenerMask, 1u);
    // Too few arguments is a script error, whatever the throw-on-error flag says.
    Audio_ThrowOnError(false);
    EXPECT_EQ(ErrorOf(F_AudioPlaySound, {Num(sound), Num(0)}), "audio_play_sound requires at least 3 arguments");
    EXPECT_EQ(ErrorOf(F_AudioPlaySoundAt, {Num(sound)}), "audio_play_sound_at requires at least 9 arguments");
    // The count is right here; the number is refused for its kind, so the message speaks of a
    // struct and not of missing arguments.
    EXPECT_EQ(ErrorOf(F_AudioPlaySoundExt, {Num(sound)}), "Error: audio_play_sound_ext -> argument must be a struct");
}

TEST_F(SoundFunctions, PlayExtWithAnEmitterAndAPositionPlaysOnTheEmitter) {
    Init();
    const int32_t sound = AddWav("hum", 48000);
    const int32_t emitter = Audio_EmitterCreate();
    // 6 is binary 110 and shares no bit with the default mask 1, so the check below can tell which
    // of the two the voice took.
    Audio_EmitterSetListenerMask(emitter, 6);
    // Both an emitter and a position are given, and the emitter decides: the voice is tied to it
    // and takes its mask.
    const double handle = Number(F_AudioPlaySoundExt, {Struct({{"sound", Num(sound)},
                                                               {"emitter", Num(emitter)},
                                                               {"position", Struct({{"x", Num(500)}})},
                                                               {"gain", Num(0.5)}})});
    ASSERT_GE(handle, kFirstVoiceHandle) << Console();
    const CNoise* voice = Voice(handle);
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(voice->emitter, nullptr);
    EXPECT_EQ(voice->listenerMask, 6u);  // the emitter's own mask
    EXPECT_EQ(Number(F_AudioSoundGetGain, {Num(handle)}), 0.5);
    // The end of the game stops every voice at once, without a fade.
    Audio_SoundStopAll(true);
    EXPECT_EQ(Number(F_AudioIsPlaying, {Num(handle)}), 0.0);
    // The record is gone right after the stop, with no rendering and no Audio_Tick in between.
    EXPECT_EQ(Audio_GetNoiseFromID(int32_t(handle)), nullptr);
}

// Each play built-in takes its fixed arguments from their own places: a
// swapped falloff value or a misread loop would still play.
TEST_F(SoundFunctions, PlayAtAndOnReadTheirFixedArgumentsFromTheirPlaces) {
    Init();
    const int32_t sound = AddWav("drone", 48000);
    // The position, distances and factor are six different numbers, so two swapped arguments show
    // up in the source checks below. The undefined offset counts as not given.
    const double at = Number(F_AudioPlaySoundAt, {Num(sound), Num(10), Num(20), Num(30), Num(5), Num(50), Num(2),
                                                  Bool(true), Num(0), Num(0.25), Undef(), Num(0)});
    ASSERT_GE(at, kFirstVoiceHandle) << Console();
    const CNoise* voice = Voice(at);
    ASSERT_NE(voice, nullptr);
    EXPECT_NE(voice->loop, 0);
    EXPECT_EQ(Number(F_AudioSoundGetGain, {Num(at)}), 0.25);
    // The falloff values are read where they end up: the voice's sourceIndex selects an entry of
    // g_pAudioSources, and alcFindSource turns that into the source object.
    const ALsource* source = alcFindSource(g_pAudioSources[voice->sourceIndex]);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->position[0], 10.0f);
    EXPECT_EQ(source->position[1], 20.0f);
    EXPECT_EQ(source->position[2], 30.0f);
    EXPECT_EQ(source->referenceDistance, 5.0f);
    EXPECT_EQ(source->maxDistance, 50.0f);
    EXPECT_EQ(source->rolloffFactor, 2.0f);

    // On an emitter the engine does not know, the mask stays 1 and the
    // engine's refusal is reported.
    Audio_ThrowOnError(false);
    Console().clear();
    // Here the emitter comes first and the sound second. With throwing off, the refusal is printed
    // and the script gets -1.
    EXPECT_EQ(Number(F_AudioPlaySoundOn, {Num(77), Num(sound), Bool(false), Num(0)}), -1.0);
    EXPECT_NE(Console().find("Error: "), std::string::npos) << Console();
    // The properties are built directly, because the refused play leaves no voice whose mask could
    // be read.
    EXPECT_EQ(Audio_PlaybackPropsCreateFromObj(Struct({{"emitter", Num(77)}}).pObj).listenerMask, 1u);
    // Only a position: the coordinates not given stay 0, the factor 1.
    const ZVAL_PlaybackProperties placed =
        Audio_PlaybackPropsCreateFromObj(Struct({{"position", Struct({{"y", Num(4)}})}}).pObj);
    EXPECT_EQ(placed.type, int32_t(AudioPlaybackProperties::kPositioned));
    EXPECT_EQ(placed.x, 0.0f);
    EXPECT_EQ(placed.y, 4.0f);
    EXPECT_EQ(placed.falloffFactor, 1.0f);
    // This is the smallest positive normal double, so a pitch of 0 is raised just above zero. NaN
    // ends there too, though it fails every ordered comparison and would slip through a plain
    // "less than" test.
    EXPECT_EQ(Audio_ClampPitch(0.0), 2.2250738585072014e-308);
    EXPECT_EQ(Audio_ClampPitch(std::nan("")), 2.2250738585072014e-308);
    EXPECT_EQ(Audio_ClampGain(std::nan("")), 0.0);
    EXPECT_EQ(Audio_ClampOffset(std::nan("")), 0.0);
}

TEST_F(SoundFunctions, AVoicesAssetIsASoundReferenceAndEndedVoicesAnswerUndefined) {
    Init();
    const int32_t sound = AddWav("tick", 480);
    const double handle = Number(F_AudioPlaySound, {Num(sound), Num(0), Bool(false)});
    RValue asset = Call(F_AudioSoundGetAsset, {Num(handle)});
    ASSERT_EQ(KIND_OF(&asset), uint32_t(KIND_REF));
    // A reference packs the kind's tag in the upper 32 bits and the asset index in the lower 32.
    // The cast to unsigned comes first so that the shift brings in zeros and not the sign.
    EXPECT_EQ(uint32_t(uint64_t(asset.v64) >> 32), soundargs::kSoundRefTag);
    EXPECT_EQ(int32_t(uint32_t(asset.v64)), sound);
    EXPECT_EQ(Number(F_AudioExists, {asset}), 1.0);
    EXPECT_EQ(Number(F_AudioExists, {Undef()}), 0.0);
    // Rendering 4800 carries the voice well past its 480 samples, and Audio_Tick then lets the
    // interface notice the end. Both have to come before the query.
    RenderAll(4800);
    Audio_Tick();
    Audio_ThrowOnError(false);
    RValue ended = Call(F_AudioSoundGetAsset, {Num(handle)});
    EXPECT_EQ(KIND_OF(&ended), uint32_t(KIND_UNDEFINED));
    EXPECT_NE(Console().find("Error: Index did not map to an existing sound instance\n"), std::string::npos)
        << Console();
}

TEST_F(SoundFunctions, SoundsAreFoundByNameAndNamedByTheAssetFunctions) {
    Init();
    AddWav("snd_first");
    const int32_t second = AddWav("snd_second");
    // Starts as a different kind, so the check below proves that the lookup wrote it.
    eAssetType kind = eAssetType_Object;
    EXPECT_EQ(ResourceGetTypeIndex("snd_second", kind), second);
    EXPECT_EQ(kind, eAssetType_Sound);
    EXPECT_STREQ(ResourceGetName(second, eAssetType_Sound), "snd_second");
    // Only two sounds were added, so index 7 names none and the answer is null, not an empty name.
    EXPECT_EQ(ResourceGetName(7, eAssetType_Sound), nullptr);
    // asset_get_index gives a sound reference, asset_get_type the sound kind,
    // and string() of the reference its name.
    RValue found = Call(F_ResourceGetIndex, {Str("snd_second")});
    ASSERT_EQ(KIND_OF(&found), uint32_t(KIND_REF));
    EXPECT_EQ(uint32_t(uint64_t(found.v64) >> 32), soundargs::kSoundRefTag);
    EXPECT_EQ(int32_t(uint32_t(found.v64)), second);
    EXPECT_EQ(Number(F_ResourceGetType, {Str("snd_second")}), double(eAssetType_Sound));
    ResourceFunctions_Link();
    EXPECT_EQ(builtincall::TextOf(F_String, {found}), "ref sound snd_second");
    // A missing name gives the plain number -1, not a reference that holds -1.
    EXPECT_EQ(Number(F_ResourceGetIndex, {Str("snd_missing")}), -1.0);
    EXPECT_EQ(Console(), "") << "a lookup of a name that is not a sound says nothing";
}

TEST_F(SoundFunctions, DebugEventCountsTheEmitters) {
    MiscFunctions_Link();
    Init();
    // Three emitters are made and the first is freed, which leaves a hole at the start of the
    // array. The three figures then differ in meaning: 3 - 1 = 2 are alive, the highest index in
    // use is still 2, and the array keeps its 3 slots.
    const int32_t a = Audio_EmitterCreate();
    Audio_EmitterCreate();
    Audio_EmitterCreate();
    Audio_EmitterFree(a);
    RValue report = Call(F_DebugEvent, {Str("ResourceCounts")});
    ASSERT_EQ(KIND_OF(&report), uint32_t(KIND_STRUCT));
    EXPECT_EQ(REAL_RValue(report.pObj->FindValue("audioEmitterCount")), 2.0);
    EXPECT_EQ(REAL_RValue(report.pObj->FindValue("audioEmitterMaxIndex")), 2.0);
    EXPECT_EQ(REAL_RValue(report.pObj->FindValue("audioEmitterArrayAllocatedSize")), 3.0);
}

}  // namespace
