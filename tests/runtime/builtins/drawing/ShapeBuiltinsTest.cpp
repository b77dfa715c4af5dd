// The colour and shape built-ins drawing on the headless context: what they
// leave in the frame, the clears each form does and does not do, and the
// pixel read-back; the frame is written as PNG to look at.
#include <cstring>
#include <vector>

#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/world/Path.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Bool;
using builtincall::Call;
using builtincall::ErrorOf;

// Draws with the colour and shape built-ins on a headless GL context and compares single pixels of
// the resulting frame. Drawing is batched, so a test must flush before it reads the frame; At does
// this itself, while a direct call to Pixels needs Graphics::Flush first. Run calls a built-in by
// its function, and RunByName finds one through the script function table. Pixel words hold alpha,
// blue, green and red from the highest byte down, so the script colour 0x0000FF is red and reads
// back as 0xFF0000FF.
class ShapeBuiltins : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before anything touches the missing context.
        if (IsSkipped()) return;
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        g_fNoErrorWindow = true;
        HeadlessDrawing::StartDrawingLayer();
        g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        // The view and the region both take the frame's size, so a drawing coordinate names the
        // pixel at the same place.
        HeadlessDrawing::SetViews(kWidth, kHeight);
        region_width = kWidth;
        region_height = kHeight;
    }
    void TearDown() override {
        // TearDown also runs for a skipped test, which never started the drawing layer.
        if (s_context) {
            HeadlessDrawing::StopDrawingLayer();
            INITIALIZE_Graphics_Draw();
        }
        Code_Variable_Reset();
        g_fNoErrorWindow = false;
        GLTest::TearDown();
    }
    // For calls whose result does not matter: it is freed here, and the arguments can only be
    // numbers.
    static void Run(BuiltinFn f, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        RValue r = Call(f, values);
        FREE_RValue(&r);
    }
    uint32_t At(int x, int y) {
        Graphics::Flush();
        return PixelAt(Pixels(), x, y);
    }
    // A registered graphics built-in by its script name.
    static BuiltinFn ByName(const char* name) {
        int id = -1;
        // The family is registered only when the name is not found, so later lookups do not
        // register it again.
        if (!Code_Function_Find(name, &id)) {
            InitGraphicFunctions();
            if (!Code_Function_Find(name, &id)) return nullptr;
        }
        // The id is checked against the table's size before it is used as an index, and a bad one
        // gives null.
        return id >= 0 && id < the_numb ? the_functions[id].f_routine : nullptr;
    }
    static void Drop(RValue v) { FREE_RValue(&v); }
    // A missing name is recorded as a failure and gives undefined, so the test carries on. The
    // caller has to free the result, which Drop does when the value is not needed.
    static RValue RunByName(const char* name, std::vector<double> args) {
        BuiltinFn f = ByName(name);
        EXPECT_NE(f, nullptr) << name;
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        return f ? Call(f, values) : Undef();
    }
    static std::vector<double> Numbers(const RValue& v) {
        std::vector<double> out;
        if (KIND_OF(&v) != KIND_ARRAY) return out;
        for (int32_t i = 0; i < v.pRefArray->m_length; ++i) out.push_back(v.pRefArray->m_items[i].val);
        return out;
    }
};

TEST_F(ShapeBuiltins, ShapesLandWhereTheirArgumentsSay) {
    Run(F_DrawClear, {0x202020});
    Run(F_DrawSetColor, {0x0000FF});  // red
    Run(F_DrawRectangle, {4, 4, 28, 28, 0});
    Run(F_DrawSetColor, {0x00FF00});
    Run(F_DrawRectangle, {34, 4, 60, 28, 1});  // outline only
    Run(F_DrawSetColor, {0xFF0000});
    Run(F_DrawCircle, {16, 46, 12, 0.3});  // 0.3 is not a set flag: filled
    Run(F_DrawSetColor, {0x00FFFF});
    Run(F_DrawTriangle, {34, 34, 60, 34, 34, 60, 0.3});  // 0.3 above zero: outlined
    Run(F_DrawSetColor, {0xFFFFFF});
    Run(F_DrawLineWidth, {4, 62, 60, 62, 2});
    Run(F_DrawSetColor, {0xFF00FF});
    Run(F_DrawRoundRect, {64, 4, 124, 60, 0});
    // The bar spans x from 4 to 124, so an amount of 50 fills it up to 64. Its colour is half way
    // between red and green, about 0x80 of each, which is what x = 10 shows, while x = 100 shows
    // the black back colour.
    Run(F_DrawHealthbar, {4, 66, 124, 76, 50, 0x000000, 0x0000FF, 0x00FF00, 0, 1, 0});
    Graphics::Flush();
    const auto px = Pixels();
    // Outlined shapes are sampled once on an edge and once inside, where the grey background must
    // remain. The sample at (64, 4) is grey too, since rounding cuts that corner of the rectangle
    // off.
    ExpectPixels(px, {{16, 16, 0xFF0000FFu},
                      {47, 16, 0xFF202020u},
                      {47, 4, 0xFF00FF00u},
                      {16, 46, 0xFFFF0000u},
                      {40, 40, 0xFF202020u},
                      {45, 34, 0xFF00FFFFu},
                      {30, 62, 0xFFFFFFFFu},
                      {94, 32, 0xFFFF00FFu},
                      {64, 4, 0xFF202020u},
                      {10, 71, 0xFF008080u},
                      {100, 71, 0xFF000000u}});
    // The crop of 128 by 80 takes in all the shapes, which end at x = 124 and y = 76.
    EXPECT_TRUE(WriteCornerPNG("shape-builtins.png", px, kWidth, 128, 80));
}

TEST_F(ShapeBuiltins, ClearsTouchOnlyWhatTheyAreGiven) {
    Run(F_DrawClear, {0x112233});
    EXPECT_EQ(At(5, 5), 0xFF112233u);
    // Without arguments the call leaves the colour in the frame as it was.
    Run(F_DrawClearExt, {});
    EXPECT_EQ(At(5, 5), 0xFF112233u);
    // A colour without an alpha is an error, and the pixel read next shows that nothing was
    // cleared before it was raised.
    EXPECT_EQ(ErrorOf(F_DrawClearExt, {Num(0x0000FF)}),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    EXPECT_EQ(At(5, 5), 0xFF112233u);
    Run(F_DrawClearExt, {});
    {
        // Run takes only numbers, so the undefined colour and alpha need a list built by hand.
        // Giving the later two arguments must not clear the colour.
        std::vector<RValue> args{Undef(), Undef(), Num(1), Num(0)};
        RValue r = Call(F_DrawClearExt, args);
        FREE_RValue(&r);
    }
    EXPECT_EQ(At(5, 5), 0xFF112233u);
    Run(F_DrawClearExt, {0x0000FF, 1});
    EXPECT_EQ(At(5, 5), 0xFF0000FFu);
    Run(F_DrawClearAlpha, {0x00FF00, 0.5});
    // 0.5 x 255 is 127.5, and the fraction is dropped, which gives 0x7F.
    EXPECT_EQ(At(5, 5), 0x7F00FF00u);
}

TEST_F(ShapeBuiltins, ReadingAPixelBack) {
    Run(F_DrawClearAlpha, {0x336699, 0.5});
    Run(F_DrawSetColor, {0x0000FF});
    Run(F_DrawRectangle, {10, 10, 20, 20, 0});
    Graphics::Flush();
    RValue r = Call(F_DrawGetPixel, {Num(15), Num(15)});
    EXPECT_EQ(r.val, double(0x0000FF));
    // (2, 2) lies outside the rectangle, so this reads the clear colour. The plain form leaves out
    // the 0x7F alpha that the ext form returns in the top byte.
    r = Call(F_DrawGetPixel, {Num(2), Num(2)});
    EXPECT_EQ(r.val, double(0x336699));
    r = Call(F_DrawGetPixelExt, {Num(2), Num(2)});
    EXPECT_EQ(r.val, double(0x7F336699u));
    // Outside the target: the number 0.
    r = Call(F_DrawGetPixelExt, {Num(-5), Num(2)});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_NUMBER));
    EXPECT_EQ(r.val, 0.0);
}

TEST_F(ShapeBuiltins, PathsDrawInTheDrawColourAndAlpha) {
    Path_Init();
    const int path = Path_Add();
    CPath* square = Path_Data(path);
    // The half coordinates are pixel centres, so the line from (10.5, 10.5) runs through the
    // middle of row 10 and not along the border between two rows. Only four corners are added, and
    // the side back to the first comes from the path being closed.
    for (auto [x, y] : {std::pair{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 50.5f}, {10.5f, 50.5f}})
        square->AddPoint(x, y, 100);
    Run(F_DrawClear, {0x202020});
    Drop(RunByName("draw_set_alpha", {1}));
    Drop(RunByName("draw_set_colour", {0x0000FF}));  // red
    Drop(RunByName("draw_path", {double(path), 0, 0, 1}));
    Drop(RunByName("draw_set_alpha", {0.5}));
    Drop(RunByName("draw_path", {double(path), 100, 100, 0}));  // the start placed at (100, 100)
    // Alpha is back at 1 before At flushes, yet the second square must still come out half
    // transparent, so its alpha has to be fixed when it is drawn.
    Drop(RunByName("draw_set_alpha", {1}));
    const uint32_t opaque = At(30, 10);
    EXPECT_EQ(opaque, 0xFF0000FFu);
    EXPECT_EQ(At(10, 30), 0xFF0000FFu) << "the closing side";
    EXPECT_EQ(At(30, 30), 0xFF202020u) << "inside the outline";
    // Half red over the grey background: each channel half way.
    const uint32_t half = At(120, 100);
    // Red is (255 + 32) / 2 = 143.5, and green and blue are 32 / 2 = 16. The tolerance of 2 allows
    // for rounding to whole channel values.
    EXPECT_NEAR(double(half & 0xFF), (255 + 32) / 2.0, 2.0);
    EXPECT_NEAR(double((half >> 8) & 0xFF), 32 / 2.0, 2.0);
    EXPECT_NEAR(double((half >> 16) & 0xFF), 32 / 2.0, 2.0);
    Path_Init();
}

TEST_F(ShapeBuiltins, AFloatTargetGivesItsChannelsBack) {
    const int surface = GR_Surface_Create(8, 8, -1, 15);  // rgba32float
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(ZVKTL_surface_set_target(surface, -1));
    GR_Draw_Clear_Alpha(0xFF0000, 0.25f);  // blue, a quarter
    // The clear has to reach the surface before the reads, and both reads must come before the
    // target is reset, because they read the current target.
    Graphics::Flush();
    RValue ext = RunByName("draw_getpixel_ext", {2, 2});
    RValue plain = RunByName("draw_getpixel", {2, 2});
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    // The clear passes the alpha through 8 bits: 63 of 255.
    const std::vector<double> channels = {0, 0, 1, 63.0 / 255.0};
    const std::vector<double> read = Numbers(ext);
    // The size is asserted first because the loop below indexes four elements.
    ASSERT_EQ(read.size(), 4u);
    // 0.25 x 255 is 63.75, cut to 63, so alpha reads about 0.2471. The tolerance is far smaller
    // than the gap to 0.25, so an alpha that kept its full precision would fail here.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(read[i], channels[i], 1e-6) << i;
    EXPECT_EQ(Numbers(plain), (std::vector<double>{0, 0, 1})) << "alpha dropped";
    // On a float target the results are arrays, not plain numbers, so they have to be freed.
    FREE_RValue(&ext);
    FREE_RValue(&plain);
    GR_Surface_Free(surface, true);
}

}  // namespace
