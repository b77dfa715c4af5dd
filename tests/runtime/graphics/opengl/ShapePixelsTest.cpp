// Where shapes land, pixel by pixel, on the headless context: outlines,
// fills, lines and points at whole and half coordinates, on the window and
// in a surface, read back and compared with the exact set of pixels they
// must light (every other pixel of the area must stay dark).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/LinePixelBias.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

constexpr int kArea = 32;  // the room area read back: (0, 0) to (31, 31)
constexpr uint32_t kBlue = 0xFF0000u;

// Lit pixels as inclusive boxes of columns and rows.
struct Box {
    int x1, y1, x2, y2;
};
using Boxes = std::vector<Box>;

Boxes Border(int x1, int y1, int x2, int y2) {
    return {{x1, y1, x2, y1}, {x1, y2, x2, y2}, {x1, y1, x1, y2}, {x2, y1, x2, y2}};
}

enum class Target { Window, Surface };

struct Case {
    const char* name;
    std::function<void()> draw;
    Boxes onWindow;
    Boxes inSurface;
};

class ShapePixels : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        SetMainThread();
        Error_Reset();
        Code_Variable_Reset();
        Code_Variable_Init(0, 4, 0);
        RenderTargets_ResetForTest();
        HeadlessDrawing::StartDrawingLayer();
        Surfaces_ResetForTest();
        g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;  // legacy primitive drawing off, as Tovarin's data has it
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        HeadlessDrawing::SetViews(kWidth, kHeight);
    }
    void TearDown() override {
        if (s_context) {
            g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;
            HeadlessDrawing::StopSurfacesAndTargets();
            Error_Reset();
            Code_Variable_Reset();
        }
        GLTest::TearDown();
    }

    // The area after `draw` in blue on black, one byte a pixel (1 lit), rows
    // from the room's top.
    std::vector<uint8_t> Drawn(Target target, const std::function<void()>& draw) {
        std::vector<uint8_t> rgba;
        int stride = 0;
        ZVKTL_draw_set_colour(int(kBlue));
        if (target == Target::Window) {
            GR_Draw_Clear(0xFF000000u);
            draw();
            Graphics::Flush();
            rgba = Pixels();
            stride = kWidth;
        } else {
            const int surface = GR_Surface_Create(64, 64, -1, 6);
            EXPECT_TRUE(ZVKTL_surface_set_target_ext(0, surface, -1));
            GR_Draw_Clear_Ext(true, 0xFF000000u, false, 0, false, 0);
            draw();
            Graphics::Flush();
            // A surface's rows run up its framebuffer as room y grows.
            rgba.resize(size_t(64) * 64 * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            EXPECT_TRUE(ZVKTL_surface_reset_target());
            GR_Surface_Free(surface, false);
            stride = 64;
        }
        std::vector<uint8_t> lit(size_t(kArea) * kArea);
        for (int y = 0; y < kArea; ++y)
            for (int x = 0; x < kArea; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(stride) + size_t(x)) * 4];
                lit[size_t(y) * kArea + size_t(x)] = p[2] == 255 && p[0] == 0 && p[1] == 0 ? 1 : 0;
            }
        return lit;
    }

    static std::vector<uint8_t> Expected(const Boxes& boxes) {
        std::vector<uint8_t> lit(size_t(kArea) * kArea);
        for (const Box& b : boxes)
            for (int y = b.y1; y <= b.y2; ++y)
                for (int x = b.x1; x <= b.x2; ++x) lit[size_t(y) * kArea + size_t(x)] = 1;
        return lit;
    }

    // Both pictures side by side ('#' lit, '.' dark; got | wanted).
    static std::string Picture(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
        std::string out = "\n   got" + std::string(kArea - 3, ' ') + "  wanted\n";
        for (int y = 0; y < kArea; ++y) {
            out += std::to_string(y / 10) + std::to_string(y % 10) + " ";
            for (int x = 0; x < kArea; ++x) out += got[size_t(y) * kArea + size_t(x)] ? '#' : '.';
            out += "  ";
            for (int x = 0; x < kArea; ++x) out += want[size_t(y) * kArea + size_t(x)] ? '#' : '.';
            out += "\n";
        }
        return out;
    }

    void Check(const Case& c) {
        for (Target target : {Target::Window, Target::Surface}) {
            const std::vector<uint8_t> got = Drawn(target, c.draw);
            const std::vector<uint8_t> want = Expected(target == Target::Window ? c.onWindow : c.inSurface);
            EXPECT_TRUE(got == want) << c.name << (target == Target::Window ? " on the window" : " in a surface")
                                     << Picture(got, want);
        }
    }
    void CheckAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) Check(c);
    }
};

TEST_F(ShapePixels, OutlinesLightTheBorderOfTheirCornersPixels) {
    const Boxes whole = Border(10, 10, 20, 20);
    CheckAll({
        {"outline on whole coordinates", [] { ZVKTL_draw_rectangle(10, 10, 20, 20, true); }, whole, whole},
        {"outline with its corners given the other way round", [] { ZVKTL_draw_rectangle(20, 20, 10, 10, true); },
         whole, whole},
        {"outline on half coordinates", [] { ZVKTL_draw_rectangle(10.5f, 10.5f, 20.5f, 20.5f, true); }, whole, whole},
        {"outline one pixel wide", [] { ZVKTL_draw_rectangle(4, 4, 5, 8, true); }, Border(4, 4, 5, 8),
         Border(4, 4, 5, 8)},
        {"outline of a single pixel", [] { ZVKTL_draw_rectangle(3, 3, 3, 3, true); }, {{3, 3, 3, 3}}, {{3, 3, 3, 3}}},
    });
}

TEST_F(ShapePixels, FillsCoverThePixelsWhoseCentresTheyHold) {
    CheckAll({
        {"fill on whole coordinates",
         [] { ZVKTL_draw_rectangle(10, 10, 20, 20, false); },
         {{10, 10, 19, 19}},
         {{10, 10, 19, 19}}},
        {"fill with its corners given the other way round",
         [] { ZVKTL_draw_rectangle(20, 20, 10, 10, false); },
         {{10, 10, 19, 19}},
         {{10, 10, 19, 19}}},
        // Half coordinates run through pixel centres: the left and top edges
        // keep theirs; on the window the shapes' 0.01 lift takes the top row's
        // centre out and the bottom row's in.
        {"fill on half coordinates",
         [] { ZVKTL_draw_rectangle(10.5f, 10.5f, 20.5f, 20.5f, false); },
         {{10, 11, 19, 20}},
         {{10, 10, 19, 19}}},
        {"fill one pixel wide", [] { ZVKTL_draw_rectangle(4, 4, 5, 8, false); }, {{4, 4, 4, 7}}, {{4, 4, 4, 7}}},
        {"fill inside its own outline",
         [] {
             ZVKTL_draw_rectangle(10, 10, 20, 20, true);
             ZVKTL_draw_set_colour(0);
             ZVKTL_draw_rectangle(11, 11, 20, 20, false);
         },
         Border(10, 10, 20, 20), Border(10, 10, 20, 20)},
    });
}

TEST_F(ShapePixels, LinesLieInTheRowOrColumnAfterAWholeCoordinate) {
    CheckAll({
        {"across at a whole y", [] { GR_Draw_Line(8, 12, 20, 12); }, {{8, 12, 19, 12}}, {{8, 12, 19, 12}}},
        {"across at a half y", [] { GR_Draw_Line(8, 15.5f, 20, 15.5f); }, {{8, 15, 19, 15}}, {{8, 15, 19, 15}}},
        // The same pixels whichever way a line is drawn.
        {"across, drawn right to left", [] { GR_Draw_Line(20, 12, 8, 12); }, {{8, 12, 19, 12}}, {{8, 12, 19, 12}}},
        {"down at a whole x", [] { GR_Draw_Line(12, 18, 12, 22); }, {{12, 18, 12, 21}}, {{12, 18, 12, 21}}},
        {"down at a half x", [] { GR_Draw_Line(15.5f, 18, 15.5f, 22); }, {{15, 18, 15, 21}}, {{15, 18, 15, 21}}},
        {"up at a whole x", [] { GR_Draw_Line(12, 22, 12, 18); }, {{12, 18, 12, 21}}, {{12, 18, 12, 21}}},
        {"a one pixel wide thick line",
         [] { GR_Draw_Line_Width(8, 12.5f, 20, 12.5f, 1); },
         {{8, 12, 19, 12}},
         {{8, 12, 19, 12}}},
    });
}

TEST_F(ShapePixels, PointsLightThePixelTheyFallIn) {
    const Boxes two = {{10, 10, 10, 10}, {12, 14, 12, 14}};
    CheckAll({
        {"points on whole and half coordinates",
         [] {
             ZVKTL_draw_point(10, 10);
             ZVKTL_draw_point(12.5f, 14.5f);
         },
         two, two},
    });
}

TEST_F(ShapePixels, TheMoveOfALineDoesNotOutliveIt) {
    // Triangles after a line, through the same program (position and colour
    // vertices), land as they do alone: ends on half coordinates run through
    // pixel centres, the first kept and the last left out.
    const Boxes alone = {{8, 12, 19, 12}};
    const Boxes after = {{2, 2, 5, 2}, {8, 12, 19, 12}};
    CheckAll({
        {"a thick line alone", [] { GR_Draw_Line_Width(8.5f, 12.5f, 20.5f, 12.5f, 1); }, alone, alone},
        {"a line, then the thick line",
         [] {
             GR_Draw_Line(2, 2, 6, 2);
             GR_Draw_Line_Width(8.5f, 12.5f, 20.5f, 12.5f, 1);
         },
         after, after},
    });
}

TEST_F(ShapePixels, ALineMovesByThePixelsOfTheViewportItIsDrawnIn) {
    // A line first in a viewport 32 times smaller, away from the area (the
    // matrices stay, so there each pixel is 32 room units); then the line in
    // the whole window must land as it does alone, moved by a fraction of
    // this viewport's pixels, not of the small one's.
    constexpr int kShrink = 32;
    const Boxes want = {{8, 12, 19, 12}};
    const std::vector<uint8_t> got = Drawn(Target::Window, [] {
        GR_D3D_Set_View_Port(kWidth / 2, kHeight / 2, kWidth / kShrink, kHeight / kShrink);
        GR_Draw_Line(0, 100, 500, 100);
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_Draw_Line(8, 12, 20, 12);
    });
    EXPECT_TRUE(got == Expected(want)) << Picture(got, Expected(want));
}

TEST_F(ShapePixels, LegacyDrawingTakesInTheSecondCorner) {
    g_CoordFixScaleX = g_CoordFixScaleY = 1.0f;
    CheckAll({
        {"legacy fill", [] { ZVKTL_draw_rectangle(10, 10, 20, 20, false); }, {{10, 10, 20, 20}}, {{10, 10, 20, 20}}},
        {"legacy outline", [] { ZVKTL_draw_rectangle(10, 10, 20, 20, true); }, Border(10, 10, 21, 21),
         Border(10, 10, 21, 21)},
        {"legacy line", [] { GR_Draw_Line(8, 12, 20, 12); }, {{9, 13, 20, 13}}, {{9, 13, 20, 13}}},
    });
}

TEST_F(ShapePixels, AnOutlineLooksRight) {
    ZVKTL_draw_set_colour(int(kBlue));
    GR_Draw_Clear(0xFF000000u);
    ZVKTL_draw_rectangle(4, 4, 27, 27, false);
    ZVKTL_draw_set_colour(0xFFFFFF);
    ZVKTL_draw_rectangle(4, 4, 27, 27, true);
    GR_Draw_Line(8, 16, 24, 16);
    GR_Draw_Line(16, 8, 16, 24);
    Graphics::Flush();
    const auto pixels = Pixels();
    // Each pixel as an 8 x 8 block, to look at.
    constexpr int kZoom = 8, kSide = kArea * kZoom;
    std::vector<uint8_t> area(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            std::memcpy(&area[(size_t(y) * kSide + size_t(x)) * 4],
                        &pixels[(size_t(y / kZoom) * kWidth + size_t(x / kZoom)) * 4], 4);
    EXPECT_TRUE(WriteFramePNG("shape-pixels.png", area, kSide, kSide));
}

// The move itself: a pixel coordinate given in room units comes out that
// fraction of a pixel further along room x and y, on either target.
TEST(LinePixelBias, MovesAlongRoomXAndYOnEitherTarget) {
    constexpr int kW = 200, kH = 100;
    for (float flip : {-1.0f, 1.0f}) {  // the window's projection turns room y over; a surface's does not
        float matrices[16 * 5] = {};
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 4; ++i) matrices[k * 16 + i * 5] = 1.0f;
        // Room (0, 0)-(200, 100) onto -1..1: x' = x / 100 - 1, y' = flip * (y / 50 - 1).
        float* wvp = &matrices[4 * 16];
        wvp[0] = 2.0f / kW;
        wvp[5] = flip * 2.0f / kH;
        wvp[12] = -1.0f;
        wvp[13] = -flip;
        float moved[16 * 5];
        LinePixelBias_Matrices(matrices, kW, kH, 0.25f, moved);
        EXPECT_EQ(std::memcmp(moved, matrices, sizeof(float) * 16 * 4), 0) << "only the last matrix moves";
        const float* m = &moved[4 * 16];
        const float x = 10, y = 20;
        const float ndcX = x * m[0] + y * m[4] + m[12], ndcY = x * m[1] + y * m[5] + m[13];
        const float roomX = (ndcX + 1.0f) * kW / 2, roomY = (flip * ndcY + 1.0f) * kH / 2;
        EXPECT_NEAR(roomX, 10.25f, 1e-4f) << flip;
        EXPECT_NEAR(roomY, 20.25f, 1e-4f) << flip;
    }
}

}  // namespace
