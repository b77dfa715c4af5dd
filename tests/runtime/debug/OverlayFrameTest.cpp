// The engine-drawn overlay on the headless context: the printer's widths and
// tab stops, centring and cut-off, and a frame with the banner, a text line
// and the frame-rate graph read back, checked and written as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/support/Timing.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugFont.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/runtime/debug/OverlayGLTest.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

// Mirrors one vertex of the batch: 12 bytes of position, 4 of colour and 8 of texture coordinates.
// The 24 bytes must agree with the stride that Batch() copies by.
struct BatchVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kStepColour = 0xff00ff00;   // green, opaque
// Each colour channel is below 128 (0x50, 0x30, 0x20), so Whitish() cannot take the bare
// background for ink.
constexpr uint32_t kClearColour = 0xff503020;  // opaque

class Overlay : public OverlayGLTest<3000000> {
protected:
    void SetUp() override {
        OverlayGLTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // before anything that needs the context.
        if (IsSkipped()) return;
        m_flip = GraphicsPerf::ms_TimingOverflow;
        GraphicsPerf::ms_TimingOverflow = 0;
    }
    void TearDown() override {
        // Without a context SetUp stopped before saving the overflow, and restoring `m_flip` would
        // overwrite the real value with 0. The base TearDown runs in either case, and last.
        if (s_context) {
            GraphicsPerf::ms_TimingOverflow = m_flip;
            GraphicsPerf::ms_DisplayFlags = 0;
            PutBack();
        }
        GLTest::TearDown();
    }
    // The open batch's vertices.
    static std::vector<BatchVertex> Batch() {
        // The vertices are copied out, so the result stays valid after the buffers are reset. It
        // sees only what has not been flushed yet.
        std::vector<BatchVertex> out(static_cast<size_t>(g_CurrentVertexCount));
        for (int i = 0; i < g_CurrentVertexCount; ++i) std::memcpy(&out[size_t(i)], SrcVerts + size_t(i) * 24, 24);
        return out;
    }
    static bool Whitish(uint32_t pixel) {
        // Glyph edges are antialiased: half the text colour counts as ink.
        return (pixel & 0xff) > 128 && (pixel >> 8 & 0xff) > 128 && (pixel >> 16 & 0xff) > 128;
    }
    int64_t m_flip = 0;
};

TEST_F(Overlay, TheFontLineIsTheAtSignPlusTwo) {
    // The line height is the height of '@' plus 2, here 13 + 2 = 15.
    EXPECT_EQ(GeneralFontTable['@' - kDebugFontFirstCode].height, 13);
    EXPECT_FLOAT_EQ(GraphicsPerf::ms_heightFont, 15.0f);
}

TEST_F(Overlay, OprintfReturnsTheTextWidthPlusTwo) {
    GraphicsPerf::BeginDebugDraw();
    EXPECT_EQ(GraphicsPerf::oprintf(10, 10, kBlack, kWhite, "FPS %d", 60), GraphicsPerf::strwidth("FPS 60", -1) + 2);
    EXPECT_EQ(GraphicsPerf::oprintf(10, 10, kBlack, kWhite, nullptr), 0);
    GraphicsPerf::EndDebugDraw();
    // Three times the width of 'F' also covers 'P' and 'S', because these glyphs are equally wide.
    // A count of -1 measures the whole string.
    EXPECT_EQ(GraphicsPerf::strwidth("FPS 60", 3), 3 * GeneralFontTable['F' - kDebugFontFirstCode].width);
    EXPECT_EQ(GraphicsPerf::strwidth("FPS 60", 0), 0);
    EXPECT_EQ(GraphicsPerf::strwidth("", -1), 0);
}

TEST_F(Overlay, ATabMovesThePenToTheNextMultipleOfSixtyFour) {
    const int glyph = GeneralFontTable['A' - kDebugFontFirstCode].width;
    struct Case {
        float x;
        // A pen already on a multiple of 64 stays there, so 0 and 64 add only the glyph. From 65
        // the tab goes to 128, which is 63 further, and from 1 it goes to 64, also 63.
        int width;  // from x to the pen after "\tA"
    } const cases[] = {{64, glyph}, {65, 128 - 65 + glyph}, {0, glyph}, {1, 63 + glyph}};
    for (const Case& c : cases) EXPECT_EQ(GraphicsPerf::Print(c.x, 0, 1, 1, kWhite, "\tA", -1), c.width) << c.x;
}

TEST_F(Overlay, CharactersOutsideTheFontAdvanceAsASpaceAndDrawNothing) {
    Graphics::ResetVBuffers();
    const int space = GeneralFontTable[0].width;
    // One code lies below the font's first and the other beyond its last, so both ends of the
    // range are tried.
    EXPECT_EQ(GraphicsPerf::Print(0, 0, 1, 1, kWhite, "\x01\xff", -1), 2 * space);
    EXPECT_EQ(g_CurrentVertexCount, 0) << "their reserved vertices are given back";
    EXPECT_EQ(GraphicsPerf::Print(0, 0, 1, 1, kWhite, "A B", 2), 2 * space) << "the limit counts characters";
    // One glyph is two triangles, so 6 vertices. The space keeps none, and the limit of 2 stops
    // before 'B'.
    EXPECT_EQ(g_CurrentVertexCount, 6);
}

TEST_F(Overlay, CoprintfCentresByTheFormatAsWritten) {
    Graphics::ResetVBuffers();
    // "%s" is 2 characters wide as written; the filled-in text is 10.
    GraphicsPerf::coprintf(100, kBlack, kWhite, "%s", "0123456789");
    const std::vector<BatchVertex> v = Batch();
    // Ten characters of 6 vertices each make 60 for the text pass alone; the passes behind it come
    // earlier in the batch.
    ASSERT_GE(v.size(), 60u);
    const BatchVertex& text = v[v.size() - 60];  // the last pass is the text itself
    // Measuring "%s" in place of the result puts the left edge where a two-character text would
    // begin. The ten characters therefore start about four glyphs to the right of where true
    // centring would put them.
    const int x = (g_DeviceWidth - GraphicsPerf::strwidth("%s", -1) + 1) / 2;
    EXPECT_FLOAT_EQ(text.x, float(x));
    EXPECT_FLOAT_EQ(text.y, 100.0f);
    EXPECT_EQ(text.colour, kWhite);
}

TEST_F(Overlay, AFormatResultLongerThanTheBufferIsCut) {
    const std::string text(3000, 'A');
    const int glyph = GeneralFontTable['A' - kDebugFontFirstCode].width;
    GraphicsPerf::BeginDebugDraw();
    // Exactly kPerfFormatBuffer characters are printed, so the closing zero takes no place from
    // the text. The input has to be longer than that buffer for the cut to happen.
    EXPECT_EQ(GraphicsPerf::oprintf(0, 200, kBlack, kWhite, "%s", text.c_str()), kPerfFormatBuffer * glyph + 2);
    GraphicsPerf::EndDebugDraw();
}

TEST_F(Overlay, WrappedTextBreaksAtSpacesAndInsideWordsWiderThanTheLine) {
    const int glyph = GeneralFontTable['a' - kDebugFontFirstCode].width;
    // A line may use the device width less 4, and the division drops a glyph that would fit only
    // in part.
    const int perLine = (g_DeviceWidth - 4) / glyph;
    Graphics::ResetVBuffers();
    // Two words that do not fit one line: the second goes to the next.
    const std::string first(size_t(perLine - 3), 'a'), second(5, 'b');
    EXPECT_EQ(GraphicsPerf::oprintf_wrap(0, 0, 0, kWhite, "%s %s", first.c_str(), second.c_str()), 5 * glyph);
    std::vector<BatchVertex> v = Batch();
    // The space at the break leaves no quad behind. With 0 as the third argument there are no
    // extra passes either, so the vertex count is exactly 6 for each letter.
    ASSERT_EQ(v.size(), size_t(perLine - 3 + 5) * 6);
    EXPECT_FLOAT_EQ(v.back().y, GraphicsPerf::ms_heightFont) << "the last quad's top-left is on the second line";
    // A word longer than the line is broken where the line ends.
    Graphics::ResetVBuffers();
    const std::string word(size_t(perLine + 4), 'c');
    // The first line takes `perLine` letters and the remaining 4 go to the second, whose width is
    // returned. The vertex count below shows that no letter is lost at the break.
    EXPECT_EQ(GraphicsPerf::oprintf_wrap(0, 0, 0, kWhite, "%s", word.c_str()), 4 * glyph);
    EXPECT_EQ(Batch().size(), word.size() * 6);
    // Centred lines.
    Graphics::ResetVBuffers();
    // kPerfCentreX is passed in place of an x position and asks for centring, within the same
    // device width less 4 that wrapping uses.
    const int width = GraphicsPerf::oprintf_wrap(kPerfCentreX, 0, 0, kWhite, "%s", "abcd");
    EXPECT_EQ(width, 4 * glyph);
    EXPECT_FLOAT_EQ(Batch()[0].x, float((g_DeviceWidth - 4 - width) / 2));
}

TEST_F(Overlay, TheScrambledPrinterDecodesItsFormat) {
    std::string scrambled = "n=%d";
    // XOR with the same byte twice gives the character back. A format must not contain that byte
    // itself, since it would turn into a zero and end the string early.
    for (char& c : scrambled) c = char(uint8_t(c) ^ kPerfScrambleByte);
    Graphics::ResetVBuffers();
    // The width of "n=42" shows that the format is decoded before its arguments are filled in.
    EXPECT_EQ(GraphicsPerf::oprintf_wrap_decode(0, 0, 0, kWhite, scrambled.c_str(), 42),
              GraphicsPerf::strwidth("n=42", -1));
}

TEST_F(Overlay, AFrameWithTheBannerATextLineAndTheGraph) {
    GraphicsPerf::ms_DisplayFlags = kPerfFPSWindow | kPerfAudioWindow;
    const char* const savedName = g_pGameDisplayName;
    g_pGameDisplayName = "Overlay test";
    GraphicsPerf::ms_gameInfo.versionMajor = 1;
    GraphicsPerf::ms_gameInfo.versionMinor = 2;

    // 120 frames of a fake clock: a step of 8 ms in frames of 1/60 s.
    for (int frame = 0; frame < 120; ++frame) {
        // Each frame lasts 8000 + 8667 = 16667 microseconds, and 1,000,000 / 16667 is cut down to
        // 59. It takes more than 101 frames before the minimum and maximum are kept at all, hence
        // 120.
        GraphicsPerf::BeginFrame();
        GraphicsPerf::Push(kStepColour, "Step");
        m_clock.now += 8000;
        GraphicsPerf::Pop();
        m_clock.now += 8667;
        GraphicsPerf::EndFrame();
    }
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 59);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 59);

    GR_Draw_Clear(kClearColour);
    // This frame stays open while the overlay is drawn, so the graph is built from its blocks.
    // EndFrame follows only after the pixels have been read.
    GraphicsPerf::BeginFrame();
    GraphicsPerf::Push(kStepColour, "Step");
    m_clock.now += 8000;
    GraphicsPerf::Pop();
    m_clock.now += 8667;
    const int64_t frameStart = GraphicsPerf::ms_Time;

    // Both snapshots of the render states are taken straight after a flush, so they compare the
    // same point of drawing. Whatever the overlay changes between them, it has to put back.
    Graphics::Flush();
    uint32_t before[64];
    std::memcpy(before, g_States.m_PendingRenderStates, sizeof before);
    float viewBefore[16], projectionBefore[16];
    Graphics::GetMatrix(MATRIX_VIEW, viewBefore);
    Graphics::GetMatrix(MATRIX_PROJECTION, projectionBefore);

    GraphicsPerf::BeginDebugDraw();
    GraphicsPerf::DisplayVersionInfo();
    GraphicsPerf::BuildPerfDisplay();
    // The 2 that oprintf adds to the text width is taken off again, which leaves the width that
    // the ink is compared with further down.
    const int width = GraphicsPerf::oprintf(10, 10, kBlack, kWhite, "FPS %d", 60) - 2;
    GraphicsPerf::EndDebugDraw();
    Graphics::Flush();

    EXPECT_EQ(std::memcmp(before, g_States.m_PendingRenderStates, sizeof before), 0);
    float viewAfter[16], projectionAfter[16];
    Graphics::GetMatrix(MATRIX_VIEW, viewAfter);
    Graphics::GetMatrix(MATRIX_PROJECTION, projectionAfter);
    EXPECT_EQ(std::memcmp(viewBefore, viewAfter, sizeof viewAfter), 0);
    EXPECT_EQ(std::memcmp(projectionBefore, projectionAfter, sizeof projectionAfter), 0);
    EXPECT_EQ(g_States.GetTexture(0), nullptr);

    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(WriteFramePNG("overlay.png", pixels, kWidth, kHeight));
    GraphicsPerf::EndFrame();
    g_pGameDisplayName = savedName;

    // The ink of "FPS 60": where it was put and as wide as measured.
    int left = kWidth, top = kHeight, right = -1;
    for (int y = 5; y < 30; ++y)
        for (int x = 5; x < 200; ++x)
            if (Whitish(PixelAt(pixels, x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
            }
    EXPECT_NEAR(left, 10, 1);
    EXPECT_NEAR(top, 10, 1);
    // `right` is the last lit column, so the width needs one more. The tolerance allows for glyphs
    // that do not fill their cells.
    EXPECT_NEAR(right + 1 - left, width, 3);

    // The graph: the step's bar in its place on y 10 to 20, ticks every quarter.
    const float resolution = GraphicsPerf::ms_Resolution;
    // `ms_Resolution` is the time that the whole window width stands for, so a resolution of 32000
    // would end the 8000 microsecond step at a quarter of the width.
    const int barEnd = int(8000.0f / resolution * float(kWidth));
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (PixelAt(pixels, x, y) == 0xff00ff00) {
                ++green;
                EXPECT_TRUE(y >= 10 && y < 20 && x <= barEnd + 1) << x << "," << y;
            }
    // Without this, a graph that drew no bar would pass the loop above.
    EXPECT_GT(green, 0);
    EXPECT_EQ(frameStart, GraphicsPerf::Block(0).start);
    // A line on a whole coordinate lights the column on either side of it.
    for (int tick = 1; tick < 4; ++tick)
        for (int y = 8; y < 20; ++y) {
            const int x = tick * (kWidth / 4);
            EXPECT_TRUE(Whitish(PixelAt(pixels, x - 1, y)) || Whitish(PixelAt(pixels, x, y))) << tick << "," << y;
        }

    // Below the banner everything keeps the cleared colour.
    int changed = 0;
    for (int y = 101; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) changed += PixelAt(pixels, x, y) != kClearColour;
    EXPECT_EQ(changed, 0);
    // The banner darkens what it covers; its texts are white.
    EXPECT_NE(PixelAt(pixels, kWidth - 5, 95), kClearColour);
}

}  // namespace
