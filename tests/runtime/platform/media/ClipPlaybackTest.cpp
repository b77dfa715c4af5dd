// Videos played by the platform's decoder in a running game: a clip made at
// test time, opened with the video built-ins, its size and pixels, its start
// and end delivered as Social events by the frame loop; looping, pausing and
// seeking on the real stream; items that cannot play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/builtins/platform/PlatformFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "tests/runtime/platform/AsyncFixture.h"
#include "tests/runtime/platform/media/TestClip.h"

namespace {

using namespace testclip;

std::vector<std::string> g_log;
void Collect(const char* text) { g_log.emplace_back(text); }

class ClipPlayback : public AsyncGame {
protected:
    static void SetUpTestSuite() {
        s_dir = MakeFolder();
        s_clipError = s_dir.empty() ? "no temporary folder" : MakeBars(s_dir + "/bars.ogv");
        std::ofstream(s_dir + "/broken.ogv") << "OggS and then nothing a decoder could read";
    }
    static void TearDownTestSuite() {
        std::remove((s_dir + "/bars.ogv").c_str());
        std::remove((s_dir + "/broken.ogv").c_str());
        rmdir(s_dir.c_str());
    }
    void SetUp() override {
        ASSERT_EQ(s_clipError, "");
        AsyncGame::SetUp();
        Platform_SetBundleFolder(s_dir);
        VideoPlayback_Reset();
        VideoPlayback_SetDecoder(nullptr);  // the platform's own
        g_log.clear();
        g_pOutputFunc = Collect;
    }
    void TearDown() override {
        VideoPlayback_Reset();
        Platform_SetBundleFolder("");
        g_pOutputFunc = nullptr;
        AsyncGame::TearDown();
    }

    // Calls the built-in `name` with a text argument (when given) and numbers.
    static RValue Call(const char* name, std::vector<double> numbers = {}, const char* text = nullptr) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        const char* found = nullptr;
        void* routine = nullptr;
        int argc = 0;
        Code_Function_GET_the_function(id, &found, &routine, &argc);
        std::vector<RValue> args;
        if (text) {
            args.emplace_back();
            ZVCreateString(&args.back(), text);
        }
        for (double d : numbers) {
            RValue v{};
            v.kind = KIND_NUMBER;
            v.val = d;
            args.push_back(v);
        }
        RValue result{};
        result.kind = KIND_UNDEFINED;
        reinterpret_cast<BuiltinFn>(routine)(result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    static double Number(const char* name, std::vector<double> numbers = {}) {
        RValue r = Call(name, std::move(numbers));
        EXPECT_EQ(KIND_OF(&r), KIND_NUMBER) << name;
        const double d = r.val;
        FREE_RValue(&r);
        return d;
    }
    // Calls a built-in whose result does not matter here.
    static void Run(const char* name, std::vector<double> numbers = {}, const char* text = nullptr) {
        RValue r = Call(name, std::move(numbers), text);
        FREE_RValue(&r);
    }
    static void Open(const char* file) { Run("video_open", {}, file); }

    // The "type" of each video event the game's instance got, in order.
    static std::vector<std::string> VideoEvents() {
        std::vector<std::string> types;
        for (const SeenEvent& e : g_seenEvents)
            if (e.number == 70) types.push_back(e.keys == std::vector<std::string>{"type"} ? e.values.at("type") : "?");
        return types;
    }
    bool FramesUntilEvent(const std::string& type) {
        return FramesUntil([&] {
            for (const std::string& t : VideoEvents())
                if (t == type) return true;
            return false;
        });
    }
    // Frames for about `ms` milliseconds.
    void FramesFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        FramesUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }
    static bool Logged(const std::string& start) {
        for (const std::string& line : g_log)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

    static inline std::string s_dir;
    static inline std::string s_clipError;
};

// The colour bars of an RGBA frame, each point within the encoder's loss.
void ExpectBars(const uint8_t* rgba) {
    for (const BarPoint& p : kBarPoints) {
        const uint8_t* px = rgba + (size_t(p.y) * kWidth + p.x) * 4;
        EXPECT_NEAR(px[0], p.r, kTolerance) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, kTolerance) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, kTolerance) << p.x << "," << p.y;
        EXPECT_EQ(px[3], 255) << p.x << "," << p.y;
    }
}

TEST_F(ClipPlayback, PlaysTheClipFromStartEventToEndEvent) {
    Open("bars.ogv");
    EXPECT_EQ(Number("video_get_status"), 1);
    ASSERT_TRUE(FramesUntilEvent("video_start"));
    EXPECT_EQ(Number("video_get_status"), 2);
    EXPECT_EQ(ZVVideoReady(), 0);
    EXPECT_EQ(ZVVideoW(), kWidth);
    EXPECT_EQ(ZVVideoH(), kHeight);
    EXPECT_NEAR(Number("video_get_duration"), kDurationMs, 1);

    // The frame video_draw copies: packed RGBA rows, top row first.
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(ZVVideoDraw(frame.data(), kWidth, kHeight), 1);
    ExpectBars(frame.data());
    // The built-in sizes its frame state to the clip.
    Run("video_draw");
    EXPECT_EQ(VideoPlayer_w, kWidth);
    EXPECT_EQ(VideoPlayer_h, kHeight);

    // Played at its own pace to the end, which closes it.
    ASSERT_TRUE(FramesUntilEvent("video_end"));
    EXPECT_EQ(Number("video_get_status"), 0);
    EXPECT_EQ(ZVVideoReady(), -2);
    EXPECT_EQ(VideoEvents(), (std::vector<std::string>{"video_start", "video_end"}));
    EXPECT_FALSE(Logged("Video item failed"));
}

TEST_F(ClipPlayback, LoopsPausesAndSeeksUntilClosed) {
    Run("video_enable_loop", {1});
    Open("bars.ogv");
    // A seek before the item is ready waits for it.
    Run("video_seek_to", {1500});
    ASSERT_TRUE(FramesUntilEvent("video_start"));
    EXPECT_GE(Number("video_get_position"), 1400);

    // Paused, the position holds and the frame is still there to draw.
    Run("video_pause");
    EXPECT_EQ(Number("video_get_status"), 3);
    const double paused = Number("video_get_position");
    FramesFor(300);
    EXPECT_NEAR(Number("video_get_position"), paused, 100);
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(ZVVideoDraw(frame.data(), kWidth, kHeight), 1);
    ExpectBars(frame.data());

    // Resumed, it reaches the end and goes on from the start.
    Run("video_resume");
    EXPECT_EQ(Number("video_get_status"), 2);
    ASSERT_TRUE(FramesUntil([paused] { return ZVVideoGetPosition() < paused - 500; }));
    EXPECT_EQ(Number("video_get_status"), 2);
    EXPECT_EQ(VideoEvents(), std::vector<std::string>{"video_start"});

    // Only closing ends a looping video.
    Run("video_close");
    ASSERT_TRUE(FramesUntilEvent("video_end"));
    EXPECT_EQ(VideoEvents(), (std::vector<std::string>{"video_start", "video_end"}));
}

TEST_F(ClipPlayback, AnItemThatCannotPlayStaysOpeningWithoutEvents) {
    // A file that is no video, and a path that names nothing.
    for (const std::string& path : {s_dir + "/broken.ogv", s_dir + "/missing.ogv"}) {
        SCOPED_TRACE(path);
        g_log.clear();
        ZVVideoOpen(path.c_str());
        ASSERT_TRUE(FramesUntil([] { return Logged("Video item failed"); }));
        FramesFor(100);
        EXPECT_TRUE(Logged("Observer called with playeritem status 2"));
        EXPECT_EQ(ZVVideoGetStatus(), 1);
        EXPECT_EQ(ZVVideoW(), 0);
        uint8_t pixel[4];
        EXPECT_EQ(ZVVideoDraw(pixel, 1, 1), 0);
        EXPECT_TRUE(VideoEvents().empty());
        ZVVideoClose();
        FramesUntilEvent("video_end");
        g_seenEvents.clear();
    }
}

}  // namespace
