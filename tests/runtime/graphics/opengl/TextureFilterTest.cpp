// Texture filtering changed between two draws of the same texture: each draw
// shows the filter set when it was queued, whatever reached OpenGL in between
// (a batch flush, a copy between surfaces, a write into another texture, a
// new surface), read back from the headless context.
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

constexpr int kSide = 32;  // a 2 x 2 texture stretched over 32 x 32 pixels
constexpr int kFirstX = 0, kSecondX = 64, kThirdX = 128, kRowY = 16;

class TextureFilterTest : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        RenderTargets_ResetForTest();
        Surfaces_ResetForTest();
        // Red, green / blue, white: linear filtering blends them in the middle.
        const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
        texture = GR_Texture_Create_And_Fill(2, 2, px, 16, 6, 0);
        source = GR_Surface_Create(8, 8, -1, 6);
        destination = GR_Surface_Create(8, 8, -1, 6);
    }
    void TearDown() override {
        if (s_context) {
            HeadlessDrawing::StopSurfacesAndTargets();
            GR_D3D_Set_Texture_Interpolation(true);
            g_States.Flush();
        }
        DrawingGLTest::TearDown();
    }
    static Texture* SurfaceTexture(int surface) { return GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface)); }
    void Draw(int x) const {
        ASSERT_TRUE(GR_Texture_Draw_Stretched(texture, float(x), kRowY, kSide, kSide, 0xFFFFFF, 1));
    }
    std::vector<uint32_t> Region(const std::vector<uint8_t>& pixels, int x) const {
        std::vector<uint32_t> out;
        for (int y = kRowY; y < kRowY + kSide; ++y)
            for (int i = x; i < x + kSide; ++i) out.push_back(PixelAt(pixels, i, y));
        return out;
    }
    // The texture drawn alone at x with the filter given, on a cleared window.
    std::vector<uint32_t> DrawnAlone(bool linear, int x) {
        GR_Draw_Clear(0xFF000000u);
        GR_D3D_Set_Texture_Interpolation_Ext(0, linear);
        Draw(x);
        Graphics::Flush();
        return Region(Pixels(), x);
    }
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }
    int texture = -1;
    int source = -1;
    int destination = -1;
};

// A point-filtered draw, then a linear one and another after it. What comes
// between the first two draws is done before or after the filter changes.
TEST_F(TextureFilterTest, EachDrawShowsTheFilterSetWhenItWasQueued) {
    ASSERT_GE(texture, 0);
    ASSERT_GE(source, 0);
    ASSERT_GE(destination, 0);
    struct Order {
        const char* name;
        std::function<void()> between;
        bool filterFirst;  // the filter changes before `between`
    };
    const std::vector<uint32_t> red(64, 0xFF0000FFu);
    const auto copy = [this] {
        Graphics::SurfaceCopy(SurfaceTexture(destination), 0, 0, SurfaceTexture(source), 0, 0, 4, 4);
    };
    const auto write = [&] { Graphics::Surface_SetRect(red.data(), SurfaceTexture(source), 0, 0, 8, 8); };
    const Order orders[] = {
        {"in one batch", [] {}, true},
        {"after a flush", [] { Graphics::Flush(); }, false},
        {"before a flush", [] { Graphics::Flush(); }, true},
        {"after a surface copy", copy, false},
        {"before a surface copy", copy, true},
        {"after a write into a surface", write, false},
        {"before a write into a surface", write, true},
        {"after a new surface", [] { GR_Surface_Free(GR_Surface_Create(8, 8, -1, 6), false); }, false},
    };
    const std::vector<uint32_t> point = DrawnAlone(false, kFirstX);
    const std::vector<uint32_t> linearSecond = DrawnAlone(true, kSecondX);
    const std::vector<uint32_t> linearThird = DrawnAlone(true, kThirdX);
    ASSERT_GT(Differing(DrawnAlone(true, kFirstX), point), 0) << "the two filters must look different";
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        // Each order starts from the same device state: the texture drawn
        // with point filtering and nothing else since.
        DrawnAlone(false, kFirstX);
        GR_Draw_Clear(0xFF000000u);
        Draw(kFirstX);
        if (order.filterFirst) GR_D3D_Set_Texture_Interpolation_Ext(0, true);
        order.between();
        if (!order.filterFirst) GR_D3D_Set_Texture_Interpolation_Ext(0, true);
        Draw(kSecondX);
        Draw(kThirdX);
        Graphics::Flush();
        const auto pixels = Pixels();
        EXPECT_EQ(Differing(Region(pixels, kFirstX), point), 0) << "first draw, point filtered";
        EXPECT_EQ(Differing(Region(pixels, kSecondX), linearSecond), 0) << "second draw, linear";
        EXPECT_EQ(Differing(Region(pixels, kThirdX), linearThird), 0) << "third draw, linear";
    }
}

}  // namespace
