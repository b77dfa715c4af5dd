// The runtime's sound interface: its guards with audio off, before start-up
// and after shut-down; the result-code policy; the events the tick posts;
// the status event; the overlay's flags; and the host's threads.
#include <cmath>
#include <functional>
#include <limits>

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioHost.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/QueueEvents.h"
#include "runtime/audio/zval/Result.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/audio/InterfaceFixture.h"

namespace {

using audiotest::PostedEvent;

// Gives the tests a way to compare a raised script error as text, so that one table can hold both
// raising and silent cases.
class SoundInterface : public audiotest::SoundInterfaceTest {
protected:
    // The message of the script error `call` raised ("" when none).
    static std::string RaisedBy(const std::function<void()>& call) {
        try {
            call();
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
};

// The start of the warning; tests append the operation's name and a newline, so the whole line is
// matched.
const char* const kPrevented = "Prevented call into an uninitialised zval from ";

TEST_F(SoundInterface, WithAudioOffNothingStartsNothingIsSaidAndEveryOperationAnswersItsDefault) {
    g_fNoAudio = true;
    Init();
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.sound = 0;
    EXPECT_EQ(Audio_SoundPlay(request), -1);
    EXPECT_EQ(Audio_EmitterCreate(), -1);
    // These defaults differ from real conversions, where a gain of 1.0 is 0 dB and 0 dB is a gain
    // of 1.0, so they show that no conversion was made.
    EXPECT_EQ(Audio_LinToDb(1.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Audio_DbToLin(0.0), 0.0);
    EXPECT_EQ(Audio_EngineGetVersion(), 1);
    EXPECT_EQ(Audio_EmitterGetListenerMask(0), 1u);
    Audio_Tick();
    Audio_Quit();
    EXPECT_EQ(Console(), "");
    EXPECT_TRUE(Posted().empty());
}

TEST_F(SoundInterface, AfterQuitEachOperationWarnsWithItsNameAndAnswersItsDefault) {
    Init();
    ASSERT_EQ(Audio_GetState(), kAudioRunning);
    // The asset is added while the engine runs, so its id is a real one and the defaults below
    // come from the quit, not from a bad id.
    const int32_t sound = AddWav("beep");
    Audio_Quit();
    EXPECT_EQ(Audio_GetState(), kAudioQuit);
    // The name serves twice: as the label of a failure and as the text expected at the end of the
    // warning.
    struct Case {
        const char* name;
        std::function<bool()> answersDefault;
    };
    const Case cases[] = {
        {"Audio_SoundPlay",
         [&] {
             ZVAL_PlaybackProperties r = Audio_PlaybackPropsCreate();
             r.sound = sound;
             return Audio_SoundPlay(r) == -1;
         }},
        {"Audio_EmitterCreate", [] { return Audio_EmitterCreate() == -1; }},
        {"Audio_SoundGetName", [&] { return std::string(Audio_SoundGetName(sound)) == "<undefined>"; }},
        {"Audio_SoundGetPitch", [&] { return Audio_SoundGetPitch(sound) == 1.0f; }},
        {"Audio_SoundGetListenerMask", [&] { return Audio_SoundGetListenerMask(sound) == 0u; }},
        {"Audio_EmitterGetListenerMask", [] { return Audio_EmitterGetListenerMask(0) == 1u; }},
        {"Audio_GroupLoad", [] { return !Audio_GroupLoad(1); }},
        {"Audio_LinToDb", [] { return std::isinf(Audio_LinToDb(1.0)); }},
        {"Audio_ListenerGetData", [] { return Audio_ListenerGetData(0) == -1; }},
        {"Audio_Tick",
         [] {
             Audio_Tick();
             return true;
         }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the warning found below can only come from this call.
        Console().clear();
        EXPECT_TRUE(c.answersDefault()) << c.name;
        EXPECT_NE(Console().find(std::string(kPrevented) + c.name + "\n"), std::string::npos) << Console();
    }
    Console().clear();
    // A second quit is silent, unlike a quit before start-up, which warns.
    Audio_Quit();
    EXPECT_EQ(Console(), "");
}

// Quitting first must not move the state to kAudioQuit either: it stays at not started.
TEST_F(SoundInterface, BeforeStartUpTheQuitItselfWarns) {
    Audio_Quit();
    EXPECT_NE(Console().find(std::string(kPrevented) + "Audio_Quit\n"), std::string::npos) << Console();
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
}

// Stores the error text and returns the code in one step; the text is what the console shows after
// "Error: ".
zval_result_t FailingStart() { return zval::error::set(ZVAL_RESULT_FAILED, "No engine today\n"); }

TEST_F(SoundInterface, AFailedStartStaysUnstartedAndReportsTheSystemUnavailable) {
    Audio_SetEngineStart(FailingStart);
    // Audio_Init is called directly because the fixture's Init clears the console afterwards,
    // which would lose the line checked below.
    Audio_Init();
    EXPECT_EQ(Audio_GetState(), kAudioNotStarted);
    EXPECT_NE(Console().find("Error: No engine today\n"), std::string::npos) << Console();
    Audio_EngineReportStatus();
    const std::vector<PostedEvent> events = Posted();
    // An assertion rather than an expectation, since events[0] must exist before it is read.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kAsyncSystemEvent);
    EXPECT_EQ(events[0].values.at("event_type"), "audio_system_status");
    EXPECT_EQ(events[0].values.at("status"), "unavailable");
}

TEST_F(SoundInterface, TheStatusEventSaysAvailableOnceTheEngineRuns) {
    Init();
    Audio_EngineReportStatus();
    const std::vector<PostedEvent> events = Posted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kAsyncSystemEvent);
    EXPECT_EQ(events[0].values.at("status"), "available");
}

// The code decides first: an empty queue and success say nothing, and a missing voice is printed
// even with throwing on. ZVAL_RESULT_OUT_OF_RANGE is raised or printed according to the flag, and
// the code 9 raises a fixed text in place of the engine's.
TEST_F(SoundInterface, ResultCodesAreReportedByThePolicy) {
    struct Case {
        zval_result_t code;
        bool throwOnError;
        const char* engineText;
        const char* raised;   // the script error, or "" for none
        const char* printed;  // on the console, or "" for nothing
    };
    const Case cases[] = {
        {ZVAL_RESULT_EMPTY, true, "queue empty\n", "", ""},
        {ZVAL_RESULT_OK, true, "all fine\n", "", ""},
        {ZVAL_RESULT_NO_SUCH_VOICE, true, "no voice\n", "", "Error: no voice\n"},
        {ZVAL_RESULT_OUT_OF_RANGE, true, "too far\n", "too far\n", ""},
        {ZVAL_RESULT_OUT_OF_RANGE, false, "too far\n", "", "Error: too far\n"},
        {9, true, "odd\n", "Unknown zval error - please report this as a bug!\n", ""},
        {ZVAL_RESULT_NO_SUCH_OBJECT, false, "100% %s %n gone\n", "", "Error: 100% %s %n gone\n"},
    };
    for (const Case& c : cases) {
        Console().clear();
        // The text is stored ahead of the check, under one fixed code, so what varies between rows
        // is the code given to CheckZVAL. Passing it through "%s" keeps the percent signs of the
        // last row from being read as a format.
        zval::error::set(ZVAL_RESULT_FAILED, "%s", c.engineText);
        Audio_ThrowOnError(c.throwOnError);
        // Stays at -1 when CheckZVAL throws, which is why the returned code is compared only in
        // rows that raise nothing.
        zval_result_t returned = -1;
        const std::string raised = RaisedBy([&] { returned = CheckZVAL(c.code); });
        // Searching for an empty text succeeds on any string, so this line proves nothing for rows
        // without an error; the exact comparison below covers them.
        EXPECT_NE(raised.find(c.raised), std::string::npos) << c.code << ": " << raised;
        if (*c.raised == '\0') {
            EXPECT_EQ(raised, "") << c.code;
            EXPECT_EQ(returned, c.code);
        }
        if (*c.printed == '\0')
            EXPECT_EQ(Console(), "") << c.code;
        else
            EXPECT_NE(Console().find(c.printed), std::string::npos) << c.code << ": " << Console();
    }
}

// At 48 kHz the sounds last 10 ms, 20 ms and one second. The first two run out during the render
// and the third is stopped by hand, so the queue holds both kinds of ending.
TEST_F(SoundInterface, TwoVoicesEndingInOneFramePostTwoEventsInTheEnginesOrder) {
    Init();
    const int32_t shortSound = AddWav("short", 480);
    const int32_t longer = AddWav("longer", 960);
    const int32_t stopped = AddWav("stopped", 48000);
    auto play = [](int32_t sound) {
        ZVAL_PlaybackProperties r = Audio_PlaybackPropsCreate();
        r.sound = sound;
        return Audio_SoundPlay(r);
    };
    const int32_t first = play(shortSound);
    const int32_t second = play(longer);
    const int32_t third = play(stopped);
    ASSERT_GE(first, kFirstVoiceHandle);
    ASSERT_GT(second, first);
    // Ten periods of 480 frames pass both short sounds but not the 48000 frames of the third. No
    // tick runs in between, so one tick has to deliver all three endings.
    RenderAll(4800);
    Audio_SoundStop(third);
    Audio_Tick();
    const std::vector<PostedEvent> events = Posted();
    std::vector<PostedEvent> ended;
    for (const PostedEvent& e : events)
        if (e.event == kAsyncAudioPlaybackEnded) ended.push_back(e);
    // Checked before indexing; the console is shown on failure because the interface reports its
    // errors there.
    ASSERT_EQ(ended.size(), 3u) << Console();
    EXPECT_EQ(ended[0].values.at("sound_id"), std::to_string(first));
    EXPECT_EQ(ended[0].values.at("asset_id"), std::to_string(shortSound));
    EXPECT_EQ(ended[0].values.at("was_stopped"), "0");
    EXPECT_EQ(ended[1].values.at("sound_id"), std::to_string(second));
    EXPECT_EQ(ended[1].values.at("asset_id"), std::to_string(longer));
    EXPECT_EQ(ended[1].values.at("was_stopped"), "0");
    EXPECT_EQ(ended[2].values.at("sound_id"), std::to_string(third));
    EXPECT_EQ(ended[2].values.at("was_stopped"), "1");
    // The queue was emptied: a second tick posts nothing more.
    const size_t before = Posted().size();
    Audio_Tick();
    EXPECT_EQ(Posted().size(), before);
}

// The events are put straight into the queue, so no queue has to be played. One buffer has a count
// of 1 and the other a count of 0, to show both the normal decrement and the refused one.
TEST_F(SoundInterface, FinishedQueueBuffersAreHandedBackAndTheirCountNeverGoesBelowZero) {
    Init();
    const int held = CreateBuffer(16, 1, 1);
    const int unheld = CreateBuffer(16, 1, 1);
    GetIBuffer(held)->m_RefCount = 1;
    g_QueueEvents.push_back({200000, held, false});
    g_QueueEvents.push_back({200000, unheld, false});
    // A shutdown event carries no buffer, which -1 stands for; it is still posted, with that id.
    g_QueueEvents.push_back({200001, -1, true});
    Audio_Tick();
    EXPECT_EQ(GetIBuffer(held)->m_RefCount, 0);
    // The count stays at 0 and the console gets a message, yet the buffer's event is still posted,
    // as the count of three below requires.
    EXPECT_EQ(GetIBuffer(unheld)->m_RefCount, 0);
    EXPECT_NE(Console().find("Decrementing buffer ref count to less than zero\n"), std::string::npos) << Console();
    std::vector<PostedEvent> queued;
    for (const PostedEvent& e : Posted())
        if (e.event == kAsyncAudioPlayback) queued.push_back(e);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].values.at("buffer_id"), std::to_string(held));
    EXPECT_EQ(queued[0].values.at("queue_id"), "200000");
    EXPECT_EQ(queued[0].values.at("queue_shutdown"), "0");
    EXPECT_EQ(queued[2].values.at("buffer_id"), "-1");
    EXPECT_EQ(queued[2].values.at("queue_shutdown"), "1");
    EXPECT_TRUE(g_QueueEvents.empty());
    // The tick lowers the counts but does not free the buffers, so the test frees both.
    FreeIBuffer(held);
    FreeIBuffer(unheld);
}

TEST_F(SoundInterface, AudioDebuggingOnAndOffKeepsTheOverlaysOtherWindows) {
    Init();
    // The flags are static and the fixture does not reset them, so the test restores them itself.
    const uint32_t saved = GraphicsPerf::ms_DisplayFlags;
    GraphicsPerf::ms_DisplayFlags = 0x40000002;  // the overlay with another window open
    Audio_EngineSetDebugMode(true);
    // Debug mode sets the bit 0x10 beside those already set: 0x40000002 | 0x10 = 0x40000012.
    // Turning it off clears that bit alone.
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x40000012u);
    Audio_EngineSetDebugMode(false);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x40000002u);
    GraphicsPerf::ms_DisplayFlags = saved;
}

// The second call must find the engine already shut down and print nothing.
TEST_F(SoundInterface, TerminateShutsTheEngineDownOnce) {
    Init();
    Terminate();
    EXPECT_EQ(Audio_GetState(), kAudioQuit);
    Console().clear();
    Terminate();
    EXPECT_EQ(Console(), "");
}

void* Idle(void*) { return nullptr; }
// Reports that no thread was started and leaves the entry uncalled, which the thread object must
// take as a failed start.
bool NeverStarts(void*, void* (*)(void*), void*) { return false; }

TEST_F(SoundInterface, AThreadThatCannotStartIsFreedAndReportedAndNeverJoined) {
    // The host functions are enough for this test: threads and console reports work without
    // starting the engine.
    ASSERT_EQ(Audio_InstallHostFunctions(), ZVAL_RESULT_OK);
    Audio_SetThreadStarter(NeverStarts);
    zval::thread failed(Idle, nullptr);
    // Put back right after the constructor, which is where the start is attempted, so that the
    // second thread below can start.
    Audio_SetThreadStarter(nullptr);
    EXPECT_FALSE(failed.joinable());
    EXPECT_NE(Console().find("Error: Failed to start an audio engine thread\n"), std::string::npos) << Console();
    // Joining a thread that was not started must simply return; waiting for one would hang the
    // test here.
    failed.join();
    // A thread that starts runs its entry and joins.
    zval::thread started(Idle, nullptr);
    EXPECT_TRUE(started.joinable());
    started.join();
    EXPECT_FALSE(started.joinable());
}

}  // namespace
