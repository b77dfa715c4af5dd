// The video_draw built-in on the headless context: the frame of a clip made
// at test time lands on a surface of the clip's size, its bars in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/platform/PlatformFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/platform/QueuedEvents.h"
#include "tests/runtime/platform/media/TestClip.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace testclip;
using builtincall::Call;

// The clip is encoded once for the suite, while the player, the surfaces and the drawing layer are
// set up afresh for each test on the context that GLTest provides.
class ClipSurface : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        s_dir = MakeFolder();
        // A failed encoding is kept as text here, and SetUp asserts that the text is empty, so the
        // reason shows in the test that needed the clip.
        s_clipError = s_dir.empty() ? "no temporary folder" : MakeBars(s_dir + "/bars.ogv");
    }
    static void TearDownTestSuite() {
        std::remove((s_dir + "/bars.ogv").c_str());
        rmdir(s_dir.c_str());
        GLTest::TearDownTestSuite();
    }
    void SetUp() override {
        GLTest::SetUp();
        // A skip raised inside GLTest::SetUp only leaves that function, so this one has to return
        // as well before it touches drawing state.
        if (IsSkipped()) return;
        ASSERT_EQ(s_clipError, "");
        SetMainThread();
        Error_Reset();
        Code_Variable_Reset();
        Code_Variable_Init(0, 4, 0);
        RenderTargets_ResetForTest();
        HeadlessDrawing::StartDrawingLayer();
        Surfaces_ResetForTest();
        Platform_SetBundleFolder(s_dir);
        VideoPlayback_Reset();
        VideoPlayback_SetDecoder(nullptr);  // the platform's own
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, so the resets wait for a context;
        // GLTest::TearDown runs either way.
        if (s_context) {
            VideoPlayback_Reset();
            Platform_SetBundleFolder("");
            HeadlessDrawing::StopSurfacesAndTargets();
            Error_Reset();
            Code_Variable_Reset();
        }
        GLTest::TearDown();
    }
    // What the frame does for the video until it plays (or 20 s passed).
    static bool DispatchUntilPlaying() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            // No frame loop runs here, so the decoder's reports reach the player only through this
            // call. Status 2 is playing.
            VideoPlayback_DispatchReports();
            if (ZVVideoGetStatus() == 2) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Keeps the low 32 bits of the reference and reads them as signed: a low word of 0xFFFFFFFF
    // gives -1, the id for no surface.
    static int RefId(const RValue& ref) { return int32_t(uint32_t(uint64_t(ref.v64))); }

    static inline std::string s_dir;
    static inline std::string s_clipError;
};

TEST_F(ClipSurface, VideoDrawPutsTheFrameOnASurfaceOfTheClipsSize) {
    RValue name{};
    ZVCreateString(&name, "bars.ogv");
    RValue opened = Call(F_Zuvo_VideoOpen, {name});
    FREE_RValue(&opened);
    ASSERT_TRUE(DispatchUntilPlaying());

    RValue drawn = Call(F_Zuvo_VideoDraw, {});
    ASSERT_EQ(KIND_OF(&drawn), uint32_t(KIND_ARRAY));
    ASSERT_EQ(drawn.pRefArray->m_length, 3);
    const RValue* items = drawn.pRefArray->m_items;
    EXPECT_EQ(items[0].val, 0);  // ready
    // Both ids are read before the array is freed, because `items` points into it.
    const int surface = RefId(items[1]);
    EXPECT_EQ(RefId(items[2]), -1);  // one RGBA plane
    FREE_RValue(&drawn);
    ASSERT_TRUE(GR_Surface_Exists(surface));
    EXPECT_EQ(GR_Surface_Get_Width(surface), testclip::kWidth);
    EXPECT_EQ(GR_Surface_Get_Height(surface), testclip::kHeight);

    for (const BarPoint& p : kBarPoints) {
        RValue pixel = Call(F_SurfaceGetPixelExt, {Num(surface), Num(p.x), Num(p.y)});
        // Red is in the lowest byte and alpha in the highest: the yellow point (255, 255, 0) reads
        // as 0xFF00FFFF when nothing is lost in encoding.
        const uint32_t abgr = uint32_t(pixel.val);
        FREE_RValue(&pixel);
        EXPECT_NEAR(int(abgr & 0xFF), p.r, kTolerance) << p.x << "," << p.y;
        EXPECT_NEAR(int(abgr >> 8 & 0xFF), p.g, kTolerance) << p.x << "," << p.y;
        EXPECT_NEAR(int(abgr >> 16 & 0xFF), p.b, kTolerance) << p.x << "," << p.y;
        EXPECT_EQ(int(abgr >> 24), 255) << p.x << "," << p.y;
    }
    // Taking the events empties the queue, so the check after ZVVideoClose sees only what closing
    // raised.
    EXPECT_EQ(TakeQueuedEvents("type"), std::vector<std::string>{"70 video_start"});
    ZVVideoClose();
    EXPECT_EQ(TakeQueuedEvents("type"), std::vector<std::string>{"70 video_end"});
}

}  // namespace
