// The flat interface's listener, emitters, falloff model, buses and effects.
#include <gtest/gtest.h>

#include <cfloat>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

// Calls ZVAL_ functions with good and bad arguments and checks the result codes, the error text
// behind some refusals, and the values read back afterwards. The engine is already running when a
// test begins, and emitter and bus handles come from the create calls made inside the test. Where
// a result code is not enough, a test looks at the state beneath the interface: the current
// context, g_falloffmodel, the mixer's main bus or the object GetEmitter returns. Two tests shut
// the engine down with ZVAL_Quit to see the refusals that follow, and both call Start again before
// they end.
class ZvalPositional : public audiotest::ZvalTest {};

TEST_F(ZvalPositional, OnlyListenerZeroExistsAndNoneBeforeTheEngineStarts) {
    ZVAL_ListenerData data{};
    ZVAL_ListenerInfo info{};
    float gain = 0.0f;
    // Index 1: every listener function that takes an index refuses it.
    EXPECT_EQ(ZVAL_ListenerSetPosition(1, 1, 2, 3), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerSetVelocity(1, 1, 2, 3), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerSetOrientation(1, 0, 0, 1, 0, 1, 0), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerGetData(1, &data), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerSetGain(1, 0.5f), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerGetGain(1, &gain), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_ListenerGetInfo(1, &info), ZVAL_RESULT_NO_SUCH_OBJECT);
    // Read once after seven refusals, so it checks the text that stands after the last of them.
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio listener\n");
    // The null check comes first.
    EXPECT_EQ(ZVAL_ListenerGetData(1, nullptr), ZVAL_RESULT_NULL_ARGUMENT);

    // Listener 0 keeps what it is given; a negative gain is 0.
    EXPECT_EQ(ZVAL_ListenerSetPosition(0, 1, 2, 3), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_ListenerSetGain(0, -1.0f), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_ListenerGetGain(0, &gain), ZVAL_RESULT_OK);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(ZVAL_ListenerGetData(0, &data), ZVAL_RESULT_OK);
    EXPECT_EQ(data.position[2], 3.0f);
    // Six floats, the at-vector in 0 to 2 and the up-vector in 3 to 5, the order
    // ZVAL_ListenerSetOrientation takes its arguments in. Listener 0 was given no orientation
    // here, so these are still the starting values.
    EXPECT_EQ(data.orientation[2], 1.0f);  // the start's at-vector (0, 0, 1)
    EXPECT_EQ(data.orientation[4], 1.0f);  // and up-vector (0, 1, 0)

    // From here the index is 0, which was accepted above, so a refusal can only come from the
    // engine being down.
    ZVAL_Quit();
    EXPECT_EQ(ZVAL_ListenerSetPosition(0, 1, 2, 3), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_EQ(ZVAL_ListenerSetVelocity(0, 1, 2, 3), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_EQ(ZVAL_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_EQ(ZVAL_ListenerGetData(0, &data), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_EQ(ZVAL_ListenerSetGain(0, 1.0f), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Audio listener has not been initialised\n");
    // Unlike the calls above, this one answers without a running engine: the name, mask and index
    // are the same fixed description of listener 0.
    EXPECT_EQ(ZVAL_ListenerGetInfo(0, &info), ZVAL_RESULT_OK);
    EXPECT_STREQ(info.name, "default");
    EXPECT_EQ(info.mask, 1u);
    EXPECT_EQ(info.index, 0);
    Start();
}

TEST_F(ZvalPositional, AFreedEmitterSlotIsReusedAndCountsFollow) {
    uint32_t index[4] = {};
    // The table starts empty, so three creates give the indices 0, 1 and 2 in order.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ZVAL_EmitterCreate(&index[i]), ZVAL_RESULT_OK);
    EXPECT_EQ(index[0], 0u);
    EXPECT_EQ(index[2], 2u);
    ASSERT_EQ(ZVAL_EmitterSetPitch(1, 0.0), ZVAL_RESULT_OK);  // reset when the slot is reused
    ASSERT_EQ(ZVAL_EmitterFree(1), ZVAL_RESULT_OK);
    // A freed index counts as no object until a create hands it out again.
    EXPECT_EQ(ZVAL_EmitterFree(1), ZVAL_RESULT_NO_SUCH_OBJECT);
    int32_t highest = 0, slots = 0, active = 0;
    ASSERT_EQ(ZVAL_EngineGetNumEmitters(&highest, &slots, &active), ZVAL_RESULT_OK);
    // Freeing the middle emitter lowers only the active count. The highest index stays 2 and the
    // table keeps its 3 slots, one of them now free.
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(slots, 3);
    EXPECT_EQ(active, 2);
    ASSERT_EQ(ZVAL_EmitterCreate(&index[3]), ZVAL_RESULT_OK);
    // The free slot 1 is taken before the table grows; a new slot would have been index 3.
    EXPECT_EQ(index[3], 1u);
    float pitch = 0.0f;
    ASSERT_EQ(ZVAL_EmitterGetPitch(1, &pitch), ZVAL_RESULT_OK);
    // 1 is the pitch of a new emitter. Reading 0 here would mean the previous owner's setting had
    // survived the free.
    EXPECT_EQ(pitch, 1.0f);
    ASSERT_EQ(ZVAL_EngineGetNumEmitters(&highest, &slots, &active), ZVAL_RESULT_OK);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(slots, 3);
    EXPECT_EQ(active, 3);
    // One null among the three outputs is enough to refuse the call.
    EXPECT_EQ(ZVAL_EngineGetNumEmitters(&highest, nullptr, &active), ZVAL_RESULT_NULL_ARGUMENT);
}

TEST_F(ZvalPositional, EmitterLookupsRefuseWhatIsNotAnActiveEmitter) {
    // Starts as true, and is set to true again before the second call, so that the false read back
    // must have been written by the call.
    bool exists = true;
    // -1 and an index beyond the table: false, not an error.
    EXPECT_EQ(ZVAL_EmitterExists(-1, &exists), ZVAL_RESULT_OK);
    EXPECT_FALSE(exists);
    exists = true;
    EXPECT_EQ(ZVAL_EmitterExists(7, &exists), ZVAL_RESULT_OK);
    EXPECT_FALSE(exists);
    float xyz[3] = {};
    // The index that ZVAL_EmitterExists answers with a plain false is an error for a getter.
    EXPECT_EQ(ZVAL_EmitterGetPosition(7, xyz), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio emitter\n");
    uint32_t e = 0;
    ASSERT_EQ(ZVAL_EmitterCreate(&e), ZVAL_RESULT_OK);
    // Pitch 0 is raised to the smallest normal double, which a float holds as 0.
    EXPECT_EQ(ZVAL_EmitterSetPitch(int32_t(e), 0.0), ZVAL_RESULT_OK);
    // Starts at 1 so that a 0 shows the getter wrote it. The stored value, about 2.2e-308, lies
    // far below the smallest float, hence the exact 0.
    float pitch = 1.0f;
    EXPECT_EQ(ZVAL_EmitterGetPitch(int32_t(e), &pitch), ZVAL_RESULT_OK);
    EXPECT_EQ(pitch, 0.0f);
    // Gain and time below 0 are 0.
    EXPECT_EQ(ZVAL_EmitterSetGain(int32_t(e), -5, -2.0), ZVAL_RESULT_OK);
    float gain = 1.0f;
    EXPECT_EQ(ZVAL_EmitterGetGain(int32_t(e), &gain), ZVAL_RESULT_OK);
    // With the time clamped to 0 there is no ramp to wait for: the new gain reads back with no
    // tick or render in between.
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(ZVAL_EmitterSetPosition(int32_t(e), 1.5, 2.5, 3.5), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_EmitterGetPosition(int32_t(e), xyz), ZVAL_RESULT_OK);
    EXPECT_EQ(xyz[1], 2.5f);
    int32_t bus = -2;
    EXPECT_EQ(ZVAL_EmitterGetBus(int32_t(e), &bus), ZVAL_RESULT_OK);
    // A new emitter sits on the main bus without being assigned to it.
    EXPECT_EQ(bus, g_pAudioMixer.load()->GetMainBus()->GetHandle());
}

TEST_F(ZvalPositional, FreeingAnEmitterStopsItsVoicesAtOnce) {
    const int32_t sound = AddWav("hum");
    uint32_t e = 0;
    ASSERT_EQ(ZVAL_EmitterCreate(&e), ZVAL_RESULT_OK);
    ZVAL_PlaybackProperties request{};
    request.type = 2;
    request.sound = sound;
    request.gain = 1.0;
    request.offset = -1.0;
    request.pitch = 1.0;
    request.listenerMask = 1;
    request.falloffFactor = 1.0f;
    // Ties the voice to the emitter; this link is what lets the free below reach the voice.
    request.emitter = int32_t(e);
    int32_t voice = -1;
    ASSERT_EQ(ZVAL_AudioPlay(&request, &voice), ZVAL_RESULT_OK);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(ZVAL_EmitterFree(int32_t(e)), ZVAL_RESULT_OK);
    bool playing = true;
    ZVAL_AudioIsPlaying(voice, &playing);
    EXPECT_FALSE(playing);
    // Stopped with no render or tick since the free, so there is no fade as there is after
    // ZVAL_AudioStop.
    EXPECT_EQ(State(voice), AL_STOPPED);
}

TEST_F(ZvalPositional, TheFalloffModelMapsToTheCoresDistanceModel) {
    EXPECT_EQ(ZVAL_EngineSetFalloffModel(7), ZVAL_RESULT_OK);
    // The model is kept twice: the context holds the core's own constant, g_falloffmodel the
    // number the caller passed. Both have to change together.
    EXPECT_EQ(zvalcGetCurrentContext()->distanceModel, AL_INVERSE_DISTANCE_SCALED);
    EXPECT_EQ(g_falloffmodel, 7);
    EXPECT_EQ(ZVAL_EngineSetFalloffModel(9), ZVAL_RESULT_OUT_OF_RANGE);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Value does not map to an audio falloff model\n");
    EXPECT_EQ(ZVAL_EngineSetFalloffModel(-1), ZVAL_RESULT_OUT_OF_RANGE);
    // The two refused values, 9 and -1, must leave both copies as the accepted 7 set them.
    EXPECT_EQ(g_falloffmodel, 7);
    EXPECT_EQ(zvalcGetCurrentContext()->distanceModel, AL_INVERSE_DISTANCE_SCALED);
    EXPECT_EQ(ZVAL_EngineSetFalloffModel(0), ZVAL_RESULT_OK);
    EXPECT_EQ(zvalcGetCurrentContext()->distanceModel, 0);
}

TEST_F(ZvalPositional, BusesRefuseTheMainBusBadSlotsAndEmptySlots) {
    const int32_t mainBus = g_pAudioMixer.load()->GetMainBus()->GetHandle();
    // The main bus is where emitters go when another bus is cleared, so it can be neither freed
    // nor cleared itself.
    EXPECT_EQ(ZVAL_BusFree(mainBus), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_EQ(ZVAL_BusClearEmitters(mainBus), ZVAL_RESULT_NOT_ALLOWED);
    // Slot 8 is refused before the bus is looked up.
    EXPECT_EQ(ZVAL_BusClearEffect(12345, 8), ZVAL_RESULT_OUT_OF_RANGE);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Attempted to clear a non-existent effect slot\n");
    int32_t bus = -1;
    ASSERT_EQ(ZVAL_BusCreate(&bus), ZVAL_RESULT_OK);
    // The bus exists and slot 3 is in range, so the refusal is about the slot being empty.
    EXPECT_EQ(ZVAL_BusClearEffect(bus, 3), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Attempted to clear an empty bus slot\n");
    // A negative slot is looked up like any other and reads as empty.
    EXPECT_EQ(ZVAL_BusClearEffect(12345, -1), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_BusClearEffect(bus, -1), ZVAL_RESULT_NOT_ALLOWED);
    const double gainParams[] = {0.0, 0.5};
    int32_t effect = -1;
    ASSERT_EQ(ZVAL_EffectCreate(ZVAL_EFFECT_GAIN, gainParams, &effect), ZVAL_RESULT_OK);
    ASSERT_GE(effect, 0);
    EXPECT_EQ(ZVAL_BusSetEffect(bus, 3, effect), ZVAL_RESULT_OK);
    int32_t inSlot = -1;
    EXPECT_EQ(ZVAL_BusGetEffect(bus, 3, &inSlot), ZVAL_RESULT_OK);
    // The slot gives back the handle that was put in, not a new one.
    EXPECT_EQ(inSlot, effect);
    EXPECT_EQ(ZVAL_BusClearEffect(bus, 3), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_BusGetEffect(bus, 3, &inSlot), ZVAL_RESULT_OK);
    // -1 stands for an empty slot. The variable held the effect's handle before, so the call must
    // have written it.
    EXPECT_EQ(inSlot, -1);
    // Bus and slot are both good here, which leaves the unknown effect handle as the cause.
    EXPECT_EQ(ZVAL_BusSetEffect(bus, 0, 99999), ZVAL_RESULT_NO_SUCH_OBJECT);
    // Bypass and gain; an unknown parameter is refused.
    EXPECT_EQ(ZVAL_BusSetParameter(bus, ZVAL_BUS_GAIN, 0.25), ZVAL_RESULT_OK);
    double value = 0.0;
    EXPECT_EQ(ZVAL_BusGetParameter(bus, ZVAL_BUS_GAIN, &value), ZVAL_RESULT_OK);
    EXPECT_EQ(value, 0.25);
    // The cast makes a value outside the parameters used above, to reach the refusal of an unknown
    // one.
    EXPECT_EQ(ZVAL_BusGetParameter(bus, static_cast<ZVAL_BusParameter>(2), &value), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_EQ(ZVAL_BusFree(bus), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_BusFree(bus), ZVAL_RESULT_NO_SUCH_OBJECT);
}

TEST_F(ZvalPositional, ClearingABusMovesEveryEmitterOnItBackToTheMainBusInactiveOnesToo) {
    int32_t bus = -1;
    ASSERT_EQ(ZVAL_BusCreate(&bus), ZVAL_RESULT_OK);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(ZVAL_EmitterCreate(&a), ZVAL_RESULT_OK);
    ASSERT_EQ(ZVAL_EmitterCreate(&b), ZVAL_RESULT_OK);
    ASSERT_EQ(ZVAL_EmitterSetBus(int32_t(a), bus), ZVAL_RESULT_OK);
    ASSERT_EQ(ZVAL_EmitterSetBus(int32_t(b), bus), ZVAL_RESULT_OK);
    int32_t count = 0;
    ASSERT_EQ(ZVAL_BusGetNumEmitters(bus, &count), ZVAL_RESULT_OK);
    EXPECT_EQ(count, 2);
    // The call takes no buffer length, so the array must have room for as many ids as
    // ZVAL_BusGetNumEmitters reports, here 2.
    int32_t ids[2] = {-1, -1};
    ASSERT_EQ(ZVAL_BusGetEmitterIds(bus, ids), ZVAL_RESULT_OK);
    EXPECT_EQ(ids[0], int32_t(a));
    EXPECT_EQ(ids[1], int32_t(b));
    // An emitter made inactive behind the interface's back still points at the bus.
    GetEmitter(int32_t(b))->active = false;
    ASSERT_EQ(ZVAL_BusClearEmitters(bus), ZVAL_RESULT_OK);
    AudioBus* mainBus = g_pAudioMixer.load()->GetMainBus();
    // Checked on the objects, since GetEmitter still returns b after its active flag was cleared.
    EXPECT_EQ(GetEmitter(int32_t(a))->GetBus(), mainBus);
    EXPECT_EQ(GetEmitter(int32_t(b))->GetBus(), mainBus);
    ASSERT_EQ(ZVAL_BusGetNumEmitters(bus, &count), ZVAL_RESULT_OK);
    EXPECT_EQ(count, 0);
    // The emitter is active, so the refusal concerns the bus handle, as the text confirms.
    EXPECT_EQ(ZVAL_EmitterSetBus(int32_t(a), 4242), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Handle did not map to an existing audio bus\n");
}

TEST_F(ZvalPositional, WithoutTheMixerBusesAndEffectsAreRefused) {
    ZVAL_Quit();
    int32_t handle = 0;
    EXPECT_EQ(ZVAL_BusCreate(&handle), ZVAL_RESULT_NOT_INITIALISED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Audio mixer has not been initialised\n");
    // Without a mixer the answers depend on the call. Freeing handle 0 is refused just as freeing
    // the main bus is, while freeing 5 succeeds with nothing to free.
    EXPECT_EQ(ZVAL_BusFree(0), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_EQ(ZVAL_BusFree(5), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_BusClearEffect(5, 0), ZVAL_RESULT_NOT_INITIALISED);
    // The null check comes before the mixer check, or this would be ZVAL_RESULT_NOT_INITIALISED.
    EXPECT_EQ(ZVAL_EffectCreate(ZVAL_EFFECT_GAIN, nullptr, nullptr), ZVAL_RESULT_NULL_ARGUMENT);
    // Freeing an effect is also accepted with no mixer, but setting a parameter on the same handle
    // is not.
    EXPECT_EQ(ZVAL_EffectFree(3), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_EffectSetParam(3, 1, 0.5), ZVAL_RESULT_NOT_INITIALISED);
    Start();
}

}  // namespace
