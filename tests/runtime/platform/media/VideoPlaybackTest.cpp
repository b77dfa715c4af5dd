// The video player over a scripted decoder: its states, the Social events it
// raises, looping, pausing, volume, and the frame copy; and the decoder of a
// machine without a media library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "tests/runtime/platform/QueuedEvents.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// What the test's decoder was asked, and what it answers.
struct Script {
    // Calls in the order the player made them. Volume and the queries are not listed, so tests can
    // compare the whole sequence.
    std::vector<std::string> calls;
    // Changing this tells the player nothing by itself; BecomeReady also sends the notification.
    VideoDecoder::ItemStatus status = VideoDecoder::kUnknown;
    bool videoTrack = true;
    double width = 2.9, height = 1.2;  // natural sizes are truncated
    // While this is empty the decoder answers with a null frame.
    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0, stride = 0;
    // No volume is negative, so -1 shows that the player has not set one.
    float volume = -1;
};
// The player owns the decoder, so the tests steer and inspect it through this global.
Script g_script;

class ScriptedDecoder : public VideoDecoder {
public:
    bool Open(const std::string& url) override {
        g_script.calls.push_back("open " + url);
        return true;
    }
    void Close() override { g_script.calls.push_back("close"); }
    ItemStatus Status() const override { return g_script.status; }
    bool VideoTrackSize(double* w, double* h) const override {
        *w = g_script.width;
        *h = g_script.height;
        return g_script.videoTrack;
    }
    void Play() override { g_script.calls.push_back("play"); }
    void Pause() override { g_script.calls.push_back("pause"); }
    void SeekTo(double seconds) override { g_script.calls.push_back("seek " + std::to_string(seconds)); }
    void SetVolume(float v) override { g_script.volume = v; }
    double DurationSeconds() const override { return 2.5; }
    double CurrentSeconds() const override { return 0.25; }
    // The pointer goes into g_script.frame and holds only until a test changes that vector.
    const uint8_t* FrameARGB(int* w, int* h, int* stride) override {
        *w = g_script.frameWidth;
        *h = g_script.frameHeight;
        *stride = g_script.stride;
        return g_script.frame.empty() ? nullptr : g_script.frame.data();
    }
};

std::vector<std::string> g_log;
void Collect(const char* text) { g_log.emplace_back(text); }

// Empties the queue as it reads, so each check sees the events raised since the one before.
std::vector<std::string> RaisedEvents() { return TakeQueuedEvents("type"); }

class Video : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh script comes before the new decoder, so `calls` starts empty and a test can
        // compare it from its first "open".
        g_script = Script();
        g_log.clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Collect;
        VideoPlayback_Reset();
        VideoPlayback_SetDecoder(std::make_unique<ScriptedDecoder>());
        Http_FreeAll();
    }
    void TearDown() override {
        VideoPlayback_Reset();
        VideoPlayback_SetDecoder(nullptr);
        RaisedEvents();  // their maps go with them
        Http_FreeAll();
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
    static void BecomeReady() {
        // The status is set before the notification because the player asks Status() while
        // handling it. The change takes effect within the call, with no
        // VideoPlayback_DispatchReports needed.
        g_script.status = VideoDecoder::kReadyToPlay;
        VideoPlayback_ItemStatusChanged();
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : g_log)
            if (l == line) return true;
        return false;
    }
};

TEST_F(Video, OpenBecomesReadyThenEndsWithItsEvents) {
    EXPECT_EQ(ZVVideoReady(), -2);
    ZVVideoSetVolume(0.25);  // kept for the next video
    // The path can't be reached, which is logged, yet the open goes on: the status becomes 1 and
    // the decoder is still asked to open it.
    ZVVideoOpen("/nowhere/clip.mp4");
    EXPECT_EQ(ZVVideoGetStatus(), 1);
    EXPECT_EQ(ZVVideoReady(), 0);
    EXPECT_EQ(ZVVideoW(), 0);  // not ready yet
    EXPECT_TRUE(RaisedEvents().empty());
    EXPECT_TRUE(Logged("Error reaching video resource /nowhere/clip.mp4 error:not reachable\n"));

    BecomeReady();
    EXPECT_EQ(ZVVideoGetStatus(), 2);
    // The natural size 2.9 by 1.2 is cut to 2 by 1, not rounded to 3 by 1.
    EXPECT_EQ(ZVVideoW(), 2);
    EXPECT_EQ(ZVVideoH(), 1);
    // The 0.25 given before any video was open has reached the decoder by now.
    EXPECT_FLOAT_EQ(g_script.volume, 0.25f);
    EXPECT_EQ(RaisedEvents(), std::vector<std::string>{"70 video_start"});
    BecomeReady();  // a later status report starts nothing again
    EXPECT_TRUE(RaisedEvents().empty());
    EXPECT_TRUE(Logged("Observer called with playeritem status 1\n"));

    // A second open while playing is refused.
    ZVVideoOpen("other.mp4");
    EXPECT_TRUE(Logged("Please close video player before attempting to play a new one current status 2\n"));

    VideoPlayback_ItemReachedEnd();
    // With looping off, reaching the end closes the player just as ZVVideoClose would, so the
    // status drops to 0 and the end event is raised.
    EXPECT_EQ(ZVVideoGetStatus(), 0);
    EXPECT_EQ(ZVVideoReady(), -2);
    EXPECT_EQ(RaisedEvents(), std::vector<std::string>{"70 video_end"});
    // The whole list shows that the second ready report did not play again, that "other.mp4" never
    // reached the decoder, and that the end closed it once.
    EXPECT_EQ(g_script.calls, (std::vector<std::string>{"open /nowhere/clip.mp4", "play", "close"}));
    // Closing again finds no player: logged, no event.
    ZVVideoClose();
    EXPECT_TRUE(Logged("Video Close called without mVideo being defined, aborting\n"));
    EXPECT_TRUE(RaisedEvents().empty());
}

TEST_F(Video, LoopingSeeksToTheStartAndOnlyCloseEndsIt) {
    // 0.5 is enough to switch looping on; cut to an integer it would be 0, which is off.
    ZVVideoEnableLoop(0.5);
    EXPECT_TRUE(ZVVideoIsLooping());
    ZVVideoOpen("clip.mp4");
    BecomeReady();
    // Drops the start event, so the empty check below speaks only of reaching the end.
    RaisedEvents();
    VideoPlayback_ItemReachedEnd();
    EXPECT_EQ(ZVVideoGetStatus(), 2);
    EXPECT_TRUE(RaisedEvents().empty());
    // The end of a looping item becomes a seek to 0, and the player stays in status 2.
    EXPECT_EQ(g_script.calls.back(), "seek 0.000000");
    // The player works in milliseconds and the decoder in seconds: 1500 becomes 1.5 here, and the
    // decoder's 2.5 and 0.25 come back as 2500 and 250.
    ZVVideoSeekTo(1500);
    EXPECT_EQ(g_script.calls.back(), "seek 1.500000");
    EXPECT_EQ(ZVVideoGetDuration(), 2500);
    EXPECT_EQ(ZVVideoGetPosition(), 250);
    ZVVideoClose();
    EXPECT_EQ(RaisedEvents(), std::vector<std::string>{"70 video_end"});
}

TEST_F(Video, PausingTwicePausesOnceAndResumePlays) {
    ZVVideoOpen("clip.mp4");
    BecomeReady();
    ZVVideoPause();
    ZVVideoPause();
    EXPECT_EQ(ZVVideoGetStatus(), 3);
    ZVVideoResume();
    EXPECT_EQ(ZVVideoGetStatus(), 2);
    // One "pause" for two calls: a player already in status 3 does not ask the decoder again. The
    // last "play" comes from resuming.
    EXPECT_EQ(g_script.calls, (std::vector<std::string>{"open clip.mp4", "play", "pause", "play"}));
}

TEST_F(Video, AnItemWithoutAVideoTrackNeverStarts) {
    g_script.videoTrack = false;
    ZVVideoOpen("sound.m4a");
    BecomeReady();
    // The item reports ready, but without a video track the player stays in status 1 and raises no
    // start event.
    EXPECT_EQ(ZVVideoGetStatus(), 1);
    EXPECT_TRUE(RaisedEvents().empty());
    uint8_t pixel[4];
    EXPECT_EQ(ZVVideoDraw(pixel, 1, 1), 0);  // the output step ran but made no frame
}

TEST_F(Video, DrawTurnsARGBRowsIntoPackedRGBA) {
    uint8_t out[8] = {};
    ZVVideoOpen("clip.mp4");
    // The script's status is still kUnknown, which the log prints as 0, so drawing stops before it
    // asks for a frame.
    EXPECT_EQ(ZVVideoDraw(out, 2, 1), 0);
    EXPECT_TRUE(Logged("PlayerItem status 0 not allowing us to render\n"));
    BecomeReady();
    EXPECT_EQ(ZVVideoDraw(out, 2, 1), 0);  // no frame for this time yet
    EXPECT_TRUE(Logged("Failed to retrieve pixelBuffer at time 0.250000 with status 1\n"));

    // Rows of the source are 12 bytes apart: the padding is not copied.
    g_script.frame = {10, 20, 30, 40, 50, 60, 70, 80, 0xEE, 0xEE, 0xEE, 0xEE};
    g_script.frameWidth = 2;
    g_script.frameHeight = 1;
    g_script.stride = 12;
    EXPECT_EQ(ZVVideoDraw(out, 2, 1), 1);
    // Alpha moves from first to last in each pixel: 10, 20, 30, 40 becomes 20, 30, 40, 10. The
    // four 0xEE bytes would show up if the stride were ignored.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{20, 30, 40, 10, 60, 70, 80, 50}));

    // A frame larger than the caller's bytes is clipped to them.
    g_script.frame.assign(16 * 4 * 4, 7);
    g_script.frameWidth = 16;
    g_script.frameHeight = 4;
    g_script.stride = 64;
    uint8_t guarded[4 * 4 + 4] = {};
    EXPECT_EQ(ZVVideoDraw(guarded, 2, 2), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(guarded[i], 7) << i;
    for (int i = 16; i < 20; ++i) EXPECT_EQ(guarded[i], 0) << i;
}

TEST_F(Video, WithoutAMediaLibraryNothingEverStarts) {
    // Replaces the scripted decoder from SetUp, so neither the status report nor the dispatch
    // below finds an item that is ready.
    VideoPlayback_SetDecoder(VideoPlayback_NoMediaDecoder());
    ZVVideoOpen("clip.mp4");
    VideoPlayback_ItemStatusChanged();
    VideoPlayback_DispatchReports();
    EXPECT_EQ(ZVVideoGetStatus(), 1);
    EXPECT_EQ(ZVVideoW(), 0);
    EXPECT_TRUE(RaisedEvents().empty());
}

TEST_F(Video, AMachineWithoutTheMediaPluginsPlaysNoVideo) {
    // GStreamer finds no plugins at all: the platform's decoder is not made and
    // the player falls back to the one that never becomes ready. The child
    // process starts afresh, so its GStreamer starts with these settings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A registry file of its own keeps GStreamer from taking plugins out of the machine's usual
    // cache, and the process id keeps test runs at the same time apart.
    const std::string registry = "/tmp/kestova-no-plugins-" + std::to_string(getpid()) + ".bin";
    test_env::Set("GST_PLUGIN_SYSTEM_PATH_1_0", "/nonexistent");
    test_env::Set("GST_PLUGIN_PATH_1_0", "/nonexistent");
    test_env::Set("GST_REGISTRY_1_0", registry.c_str());
    // The block runs in the child process and reports through its exit code. The expected text is
    // matched against the child's stderr, which is why console output is sent there.
    EXPECT_EXIT(
        {
            g_pOutputFunc = [](const char* text) { std::fputs(text, stderr); };
            VideoPlayback_SetDecoder(nullptr);
            ZVVideoOpen("clip.ogv");
            VideoPlayback_DispatchReports();
            VideoPlayback_ItemStatusChanged();
            std::exit(ZVVideoGetStatus() == 1 && ZVVideoW() == 0 && RaisedEvents().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "the GStreamer element \"playbin\" is missing; videos will not play");
    // The environment belongs to the whole test process, so later tests would find no plugins if
    // these stayed set.
    test_env::Unset("GST_PLUGIN_SYSTEM_PATH_1_0");
    test_env::Unset("GST_PLUGIN_PATH_1_0");
    test_env::Unset("GST_REGISTRY_1_0");
    std::remove(registry.c_str());
}

}  // namespace
