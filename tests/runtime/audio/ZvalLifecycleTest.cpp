// The flat interface's life cycle and conventions: start on the null
// device, the tick (suspended, failed decoding, ended voices), quit and a
// new start, result codes and the last-error text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/devices/NullDevice.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Listener.h"
#include "runtime/audio/zval/Noise.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

using audiotest::Logged;

class ZvalLifecycle : public audiotest::ZvalTest {};

TEST_F(ZvalLifecycle, TheEngineStartsOnTheNullDeviceWithItsListenerAndSources) {
    // Logged while SetUp started the engine, as the replaced SDL functions offer no output.
    EXPECT_TRUE(Logged("Warning: Could not initialize audio output device. Falling back to dummy device.\n"));
    int32_t sources = 0;
    EXPECT_EQ(ZVAL_EngineGetNumSources(&sources), ZVAL_RESULT_OK);
    EXPECT_EQ(sources, 128);
    ASSERT_NE(g_pAudioListener, nullptr);
    // The engine's listener reaches the core's context during a tick, so the values below are read
    // after one.
    ZVAL_Tick();
    const ALCcontext_struct* context = zvalcGetCurrentContext();
    EXPECT_EQ(std::vector<float>(context->listenerPosition, context->listenerPosition + 3),
              (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(context->listenerAt, context->listenerAt + 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(std::vector<float>(context->listenerUp, context->listenerUp + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(context->distanceModel, AL_INVERSE_DISTANCE);
    int32_t rate = 0;
    EXPECT_EQ(ZVAL_DeviceGetSampleRate(&rate), ZVAL_RESULT_OK);
    // Rate and channels come from the manual device that replaced the null one, which was made as
    // 48 kHz stereo.
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(ZVAL_DeviceGetNumChannels(), 2);
}

// The tick hands the listener to the core only when the core holds
// something else: every change must still get there, bit for bit (a minus
// zero equals a zero but is not the same), also to a context made current
// since the last tick.
TEST_F(ZvalLifecycle, EachTickLeavesTheCoresListenerHoldingTheEnginesBitForBit) {
    // Copies the raw bits into integers, because comparing floats would hide the case in question:
    // 0.0f and -0.0f are equal as floats, but their bits are 0x00000000 and 0x80000000.
    auto bits = [](std::vector<float> values) {
        std::vector<uint32_t> out(values.size());
        std::memcpy(out.data(), values.data(), values.size() * sizeof(float));
        return out;
    };
    // Lays the values out as position, velocity, at and up, 12 floats in all. The engine's side
    // below must use the same order; its orientation already holds at and up as six floats in a
    // row.
    auto core = [&] {
        const ALCcontext_struct* c = zvalcGetCurrentContext();
        std::vector<float> v(c->listenerPosition, c->listenerPosition + 3);
        v.insert(v.end(), c->listenerVelocity, c->listenerVelocity + 3);
        v.insert(v.end(), c->listenerAt, c->listenerAt + 3);
        v.insert(v.end(), c->listenerUp, c->listenerUp + 3);
        return bits(v);
    };
    auto engine = [&] {
        const CListener& l = *g_pAudioListener;
        std::vector<float> v(l.GetPosition(), l.GetPosition() + 3);
        v.insert(v.end(), l.GetVelocity(), l.GetVelocity() + 3);
        v.insert(v.end(), l.GetOrientation(), l.GetOrientation() + 6);
        return bits(v);
    };
    // Remembered because the last case makes another context current, and the fixture's device
    // belongs to this one.
    ALCcontext_struct* const original = zvalcGetCurrentContext();
    ALCcontext_struct* other = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // The cases build on each other, so their order matters. The position is (0, 2, 3) before x
    // turns to minus zero, which leaves the sign bit as the only difference. The up vector changes
    // while at keeps its starting value of (0, 0, 1).
    const Case cases[] = {
        {"nothing", [] {}},
        {"the position", [] { g_pAudioListener->SetPosition(0, 2, 3); }},
        {"the position's x to minus zero", [] { g_pAudioListener->SetPosition(-0.0f, 2, 3); }},
        {"the velocity", [] { g_pAudioListener->SetVelocity(4, 5, 6); }},
        {"the up vector alone", [] { g_pAudioListener->SetOrientation(0, 0, 1, 0, -1, 0); }},
        {"another context made current",
         [&] {
             // The new context shares the device but has not been given the engine's listener yet.
             // A tick that compared with the values it last sent, and not with those the context
             // holds, would leave it as it is.
             other = zvalcCreateContext(zvalcGetContextsDevice(original), nullptr);
             zvalcMakeContextCurrent(other);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        ZVAL_Tick();
        EXPECT_EQ(core(), engine()) << c.name;
    }
    // The order matters: the original is made current first, so that the context being destroyed
    // is not the one in use and the tear-down finds the engine's own.
    zvalcMakeContextCurrent(original);
    zvalcDestroyContext(other);
}

TEST_F(ZvalLifecycle, ASecondStartChangesNothingAndTheFirstEngineKeepsPlaying) {
    const int32_t handle = Play(AddWav("long"));
    ALCcontext_struct* context = zvalcGetCurrentContext();
    ZVAL_Init();
    EXPECT_TRUE(Logged("Warning: The audio engine is already initialised; quit it before starting it again\n"));
    // The same context and the same device object mean that nothing was rebuilt beneath the
    // playing voice.
    EXPECT_EQ(zvalcGetCurrentContext(), context);
    EXPECT_EQ(ZVAL_DeviceGetPtr(), m_device);
    // 480 of the 48000 frames, so the voice must still be playing afterwards.
    m_device->Render(480);
    bool playing = false;
    ZVAL_AudioIsPlaying(handle, &playing);
    EXPECT_TRUE(playing);
    EXPECT_EQ(State(handle), AL_PLAYING);
}

TEST_F(ZvalLifecycle, ASoundPlaysToItsEndOnTheNullDevice) {
    // The fixture's engine runs on the manual device, which moves only when it is rendered.
    // Quitting and starting without Start keeps the null device in place.
    ZVAL_Quit();
    audiotest::UseRealClock();
    EXPECT_EQ(ZVAL_Init(), ZVAL_RESULT_OK) << "without an output device";
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(ZVAL_DeviceGetPtr()), nullptr);
    const int32_t sound = AddWav("blip", 2400);  // 50 ms
    const int32_t handle = Play(sound);
    // Voice handles lie above BASE_SOUND_INDEX, which keeps them apart from the ids of sounds.
    ASSERT_GT(handle, BASE_SOUND_INDEX);
    ZVAL_EndOfPlaybackEvent event{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An empty queue leaves the event zeroed. If the deadline passes, the checks below fail on the
    // handle instead of the test hanging.
    while (ZVAL_PopEndOfPlaybackEvent(&event) == ZVAL_RESULT_EMPTY && std::chrono::steady_clock::now() < deadline) {
        ZVAL_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(event.voiceHandle, handle);
    EXPECT_EQ(event.assetId, sound);
    EXPECT_FALSE(event.wasStopped) << "it ended by itself";
    // Replaces the null device with a fresh engine on a manual one. It also sets m_device again,
    // as the earlier device went with the first quit.
    ZVAL_Quit();
    Start();  // the fixture quits what it started
}

TEST_F(ZvalLifecycle, ResultCodesAndTheLastErrorText) {
    const char* const kNull = "A given parameter was nullptr\n";
    EXPECT_EQ(ZVAL_EngineIsAvailable(nullptr), ZVAL_RESULT_NULL_ARGUMENT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), kNull);
    struct Row {
        const char* what;
        zval_result_t result;
    };
    // The calls are made while this array is built, and the loop below only compares the results.
    // Unknown ids such as 9999 and 77 show that the null check comes before the lookup, which
    // would otherwise report a missing object or voice.
    const Row rows[] = {
        {"AudioPlay", ZVAL_AudioPlay(nullptr, nullptr)},
        {"AudioGetDuration of an unknown sound", ZVAL_AudioGetDuration(9999, nullptr)},
        {"AudioCreate", ZVAL_AudioCreate(nullptr, nullptr)},
        {"GroupPopLoadQueue", ZVAL_GroupPopLoadQueue(nullptr)},
        {"PopEndOfPlaybackEvent", ZVAL_PopEndOfPlaybackEvent(nullptr)},
        {"LinToDb", ZVAL_LinToDb(nullptr, 1.0)},
        {"SyncGroupIsPlaying of no group", ZVAL_SyncGroupIsPlaying(77, nullptr)},
        {"EngineGetDebugInfo", ZVAL_EngineGetDebugInfo(nullptr)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.result, ZVAL_RESULT_NULL_ARGUMENT) << row.what;

    float duration = 0;
    EXPECT_EQ(ZVAL_AudioGetDuration(9999, &duration), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio asset\n");
    bool available = false;
    EXPECT_EQ(ZVAL_EngineIsAvailable(&available), ZVAL_RESULT_OK);
    EXPECT_TRUE(available);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio asset\n") << "a success keeps the text";

    // Filled with values that no call here produces, to show that an empty queue leaves the event
    // alone.
    ZVAL_EndOfPlaybackEvent event{7, 8, true};
    EXPECT_EQ(ZVAL_PopEndOfPlaybackEvent(&event), ZVAL_RESULT_EMPTY);
    EXPECT_EQ(event.voiceHandle, 7);
    EXPECT_EQ(event.assetId, 8);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio asset\n") << "8 writes no text";

    const int32_t sound = AddWav("one second");
    // The sound lasts exactly one second, and a position equal to the duration is already refused:
    // the valid range ends just short of it.
    EXPECT_EQ(ZVAL_AudioSetPlaybackPosition(sound, 1.0f), ZVAL_RESULT_OUT_OF_RANGE);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Audio playback position cannot be greater than its duration\n");
    EXPECT_EQ(ZVAL_AudioSetPlaybackPosition(sound, 0.5f), ZVAL_RESULT_OK);
    float position = 0;
    ZVAL_AudioGetPlaybackPosition(sound, &position);
    EXPECT_EQ(position, 0.5f);
    // A queue is read through its voice: no voice is an unknown instance.
    EXPECT_EQ(ZVAL_AudioGetPlaybackPosition(200003, &position), ZVAL_RESULT_NO_SUCH_VOICE);
    // A negative id is also looked up as a voice and not as an asset.
    EXPECT_EQ(ZVAL_AudioGetPlaybackPosition(-1, &position), ZVAL_RESULT_NO_SUCH_VOICE);

    double value = 0;
    ZVAL_LinToDb(&value, 1.0);
    // Decibels are 20 * log10 of the linear gain: 1.0 gives 0 dB, -6 dB gives 10^(-6 / 20), about
    // 0.501, and a gain of 0 has no finite value and gives minus infinity.
    EXPECT_EQ(value, 0.0);
    ZVAL_DbToLin(&value, -6.0);
    EXPECT_NEAR(value, 0.501, 0.001);
    ZVAL_LinToDb(&value, 0.0);
    EXPECT_TRUE(std::isinf(value) && value < 0);
}

TEST_F(ZvalLifecycle, WhileSuspendedTheTickLeavesAnEndedVoiceActive) {
    const int32_t handle = Play(AddWav("short", 480));
    // Twice the length of the sound. The core has stopped the source, but the engine's voice still
    // has to be retired by a tick.
    m_device->Render(960);
    ASSERT_EQ(State(handle), AL_STOPPED);
    ZVAL_Suspend();
    ZVAL_Tick();
    EXPECT_EQ(playingsounds[0]->active, 1) << "the suspended tick does nothing";
    ZVAL_EndOfPlaybackEvent event{};
    EXPECT_EQ(ZVAL_PopEndOfPlaybackEvent(&event), ZVAL_RESULT_EMPTY);
    ZVAL_Unsuspend();
    ZVAL_Tick();
    // A single tick both retires the voice and posts its event, so the end that came during the
    // suspension is delayed and not lost.
    EXPECT_EQ(playingsounds[0]->active, 0);
    EXPECT_EQ(ZVAL_PopEndOfPlaybackEvent(&event), ZVAL_RESULT_OK);
    EXPECT_EQ(event.voiceHandle, handle);
}

// A changed default output: the next tick puts a new device under the same
// context, and what plays goes on playing on it.
TEST_F(ZvalLifecycle, ADeviceChangeSeenByTheTickKeepsTheContextAndItsVoices) {
    // Looped: the new device plays in real time, and a slow machine could
    // otherwise see the sound end before the checks.
    const int32_t handle = Play(AddWav("long", 48000), 0.0, true);
    m_device->Render(480);
    ALCcontext_struct* context = zvalcGetCurrentContext();
    // Only notes the change. The work is left to the tick, so the old device is still in place
    // between these two calls.
    DeviceListener::DeviceUpdated();
    ZVAL_Tick();
    // The pointer must not be used from here on. Tear-down does not need it, because ZVAL_Quit
    // works with whatever device the context has.
    m_device = nullptr;  // closed by the change
    EXPECT_EQ(zvalcGetCurrentContext(), context);
    ASSERT_NE(zvalcGetContextsDevice(context), nullptr);
    int32_t rate = 0;
    EXPECT_EQ(ZVAL_DeviceGetSampleRate(&rate), ZVAL_RESULT_OK);
    // The new device picks its own rate, so no exact value can be expected.
    EXPECT_GT(rate, 0);
    int32_t sources = 0;
    ZVAL_EngineGetNumSources(&sources);
    EXPECT_EQ(sources, 128);
    EXPECT_EQ(State(handle), AL_PLAYING);
    EXPECT_EQ(playingsounds[0]->active, 1);
}

TEST_F(ZvalLifecycle, AVoiceWhoseDecodingFailsIsStoppedByTheNextTick) {
    // A run of one byte value is no Ogg stream, but adding and playing the asset still succeed:
    // the data is judged when it is decoded.
    const int32_t broken = AddAsset("broken", kAssetKindCompressed, std::vector<uint8_t>(500, 0x5A));
    const int32_t fine = Play(AddWav("fine"));
    const int32_t failing = Play(broken);
    ASSERT_GT(failing, BASE_SOUND_INDEX);
    bool playing = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The failure need not show on the first tick, so the test polls, with ten seconds as the
    // limit.
    while (playing && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ZVAL_Tick();
        ZVAL_AudioIsPlaying(failing, &playing);
    }
    EXPECT_FALSE(playing);
    EXPECT_TRUE(Logged("Error: Bitstream/page/packet is not Vorbis data.\n"));
    ZVAL_Tick();  // the stop noted in one tick is an event from the next
    ZVAL_Tick();
    std::vector<ZVAL_EndOfPlaybackEvent> events;
    // Drains the queue completely, so a second event for the same voice could not go unnoticed.
    for (ZVAL_EndOfPlaybackEvent event{}; ZVAL_PopEndOfPlaybackEvent(&event) == ZVAL_RESULT_OK;)
        events.push_back(event);
    ASSERT_EQ(events.size(), 1u) << "reported once";
    EXPECT_EQ(events[0].voiceHandle, failing);
    // The engine ended the voice, so the event counts as a stop and not as a natural end.
    EXPECT_TRUE(events[0].wasStopped);
    ZVAL_AudioIsPlaying(fine, &playing);
    EXPECT_TRUE(playing) << "the other voice plays on";
}

TEST_F(ZvalLifecycle, AHandleFromBeforeARestartNeverMatchesAgain) {
    const int32_t before = Play(AddWav("a"));
    ZVAL_Quit();
    Start();
    const int32_t after = Play(AddWav("b"));
    // The handle counter goes on across a restart. If it began again, the old handle could equal
    // the new one and control a stranger's voice.
    EXPECT_GT(after, before);
    bool playing = true;
    // Asking about a stale handle is answered with "not playing", whereas acting on it, as the
    // pause below does, is an error.
    EXPECT_EQ(ZVAL_AudioIsPlaying(before, &playing), ZVAL_RESULT_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ZVAL_AudioPause(before), ZVAL_RESULT_NO_SUCH_VOICE);
    int32_t count = -1;
    ZVAL_AudioGetCount(&count);
    // Just "b" is left: the asset from before the quit is not carried over.
    EXPECT_EQ(count, 1) << "the tables started over";
}

// Pending queue events name the runtime's buffers of queues that are gone:
// a quit drops them, so a new start never hands them back.
TEST_F(ZvalLifecycle, AQuitDropsTheQueueEventsNoOneCollected) {
    int32_t queue = -1;
    ASSERT_EQ(ZVAL_QueueCreate(2, 48000, 0, true, &queue), ZVAL_RESULT_OK);
    const std::vector<uint8_t> bytes(960, 0);
    int32_t handle = -1;
    ASSERT_EQ(ZVAL_QueueBuffer(queue, bytes.data(), 9, 0, int32_t(bytes.size()), &handle), ZVAL_RESULT_OK);
    // Nothing has been played, so the free is what hands buffer 9 back, as one event.
    ASSERT_EQ(ZVAL_QueueFree(queue), ZVAL_RESULT_OK);
    int32_t pending = 0;
    ZVAL_QueueGetNumEvents(&pending);
    // Confirms that an event is really waiting. Without it the zero after the restart would prove
    // nothing.
    ASSERT_EQ(pending, 1);
    ZVAL_Quit();
    Start();
    ZVAL_QueueGetNumEvents(&pending);
    EXPECT_EQ(pending, 0);
}

TEST_F(ZvalLifecycle, TheDebugSignalNeedsDebugMode) {
    ZVAL_DebugSignal signal{};
    EXPECT_EQ(ZVAL_EngineAcquireDebugSignal(&signal), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_EQ(ZVAL_EngineReleaseDebugSignal(), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Debug mode is not enabled\n");
    // Has to be on before the render below, or there would be no signal to acquire.
    ZVAL_EngineSetDebugMode(1);
    Play(AddWav("tone"));
    m_device->Render(256);
    // Each successful acquire is paired with a release. The signal describes the latest render,
    // here 256 frames of the device's two channels.
    EXPECT_EQ(ZVAL_EngineAcquireDebugSignal(&signal), ZVAL_RESULT_OK);
    EXPECT_EQ(signal.numFrames, 256);
    EXPECT_EQ(signal.numChannels, 2);
    EXPECT_EQ(ZVAL_EngineReleaseDebugSignal(), ZVAL_RESULT_OK);

    int32_t sources = 0;
    ZVAL_EngineGetNumSources(&sources);
    // The call writes one record per source through a bare pointer, so the vector must have as
    // many elements as the engine has sources.
    std::vector<ZVAL_SourceDebugInfo> records(static_cast<size_t>(sources));
    EXPECT_EQ(ZVAL_EngineGetDebugInfo(records.data()), ZVAL_RESULT_OK);
    EXPECT_EQ(records[0].state, 2) << "playing";
    EXPECT_STREQ(records[0].bufferName, "tone");
    // Asset and device share the 48 kHz rate, so 256 rendered frames move the source by exactly
    // 256 samples.
    EXPECT_EQ(records[0].sampleOffset, 256);
    // One voice was started and took the first source; the second has never been used.
    EXPECT_EQ(records[1].state, 0) << "initial";
    EXPECT_STREQ(records[1].bufferName, "none");
}

}  // namespace
