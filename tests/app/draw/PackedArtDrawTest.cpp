// Tovarin's packed sprites and fonts drawn into a surface on a headless OpenGL
// context and compared, pixel by pixel, with the images they were packed from.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/app/harness/AppFixture.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tools/packer/PackerFonts.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 128;
constexpr uint8_t kBack[3] = {255, 0, 255};  // opaque magenta under everything drawn

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Image DecodePNG(const std::vector<uint8_t>& bytes) {
    Image out;
    uint8_t* pixels = ReadPNGFile(bytes.data(), int(bytes.size()), &out.width, &out.height, false);
    if (pixels) out.rgba.assign(pixels, pixels + size_t(out.width) * size_t(out.height) * 4);
    FreePNGFile();
    return out;
}

ZVRValue Text(const char* s) {
    ZVRValue v;
    ZVCreateString(&v, s);
    return v;
}

Image SourcePNG(const std::string& name) {
    std::ifstream in(App_SourceRoot() + "/assets/sprites/" + name, std::ios::binary);
    return DecodePNG(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

class PackedArtDraw : public HeadlessDrawingTest<AppTest, kW, kH> {
protected:
    // The device is up with its blank texture before the data file is read,
    // as at start-up: the file's textures do not start at id 0.
    void SetUp() override {
        HeadlessDrawingTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(LoadTovarin());
    }

    ZVRValue Call(const char* name, std::vector<ZVRValue> args) { return CallBuiltin(name, args); }

    // A new surface cleared to the backdrop, drawn on by `draw`, read back
    // (and written as PNG to look at).
    template <typename Draw>
    Image DrawIntoSurface(const char* png, Draw draw) {
        const double surface = Call("surface_create", {ZVRValue{double(kW)}, ZVRValue{double(kH)}}).val;
        EXPECT_GE(surface, 0.0);
        Call("surface_set_target", {ZVRValue{surface}});
        const double backdrop = kBack[0] | kBack[1] << 8 | kBack[2] << 16;
        Call("draw_clear_alpha", {ZVRValue{backdrop}, ZVRValue{1.0}});
        draw();
        Call("surface_reset_target", {});
        Image out;
        const RTexture* t = GR_Texture_Get(GR_Surface_Get_Texture(int(surface)));
        EXPECT_TRUE(t && t->pTexture);
        if (!t || !t->pTexture) return out;
        uint8_t* pixels = Graphics::Surface_GrabRect(t->pTexture, 0, 0, kW, kH);
        out.width = kW;
        out.height = kH;
        out.rgba.assign(pixels, pixels + size_t(kW) * kH * 4);
        MemoryManager::Free(pixels);
        WriteFramePNG(png, out.rgba, kW, kH);
        return out;
    }
};

// The source image laid over the backdrop must be what was drawn at (x, y).
int Mismatches(const Image& drawn, const Image& source, int x, int y) {
    int bad = 0;
    for (int sy = 0; sy < source.height; ++sy)
        for (int sx = 0; sx < source.width; ++sx) {
            const uint8_t* s = source.At(sx, sy);
            const uint8_t* d = drawn.At(x + sx, y + sy);
            for (int c = 0; c < 3; ++c) {
                const int want = (s[c] * s[3] + kBack[c] * (255 - s[3]) + 127) / 255;
                if (std::abs(want - d[c]) > 4) {
                    ++bad;
                    break;
                }
            }
        }
    return bad;
}

TEST_F(PackedArtDraw, SpritesDrawTheirOwnFrames) {
    // Sprite 4 is the back arrow, sprite 6 frame 0 the profile picture's frame;
    // their neighbours in the file (the plus sign, the arrow) look different.
    struct Case {
        double sprite;
        const char* png;
    } const cases[] = {{3, "spr_add_0.png"}, {4, "spr_back_0.png"}, {6, "spr_profile_frame_0.png"}};
    const Image drawn = DrawIntoSurface("packed_sprites.png", [&] {
        double x = 24;
        for (const Case& c : cases) {
            Call("draw_sprite", {ZVRValue{c.sprite}, ZVRValue{0.0}, ZVRValue{x}, ZVRValue{40.0}});
            x += 72;
        }
    });
    ASSERT_EQ(drawn.width, kW);
    int x = 24;
    for (const Case& c : cases) {
        const Image source = SourcePNG(c.png);
        ASSERT_GT(source.width, 0) << c.png;
        const double xo = Call("sprite_get_xoffset", {ZVRValue{c.sprite}}).val;
        const double yo = Call("sprite_get_yoffset", {ZVRValue{c.sprite}}).val;
        EXPECT_EQ(Mismatches(drawn, source, x - int(xo), 40 - int(yo)), 0) << "sprite " << c.sprite << " " << c.png;
        x += 72;
    }
}

TEST_F(PackedArtDraw, TextDrawsTheFontsOwnGlyphs) {
    // The glyph as the packer renders font 0 ("fnt_10").
    const packer::RenderedFont font =
        packer::RenderFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fnt_10", 10.0f, false, "font fnt_10");
    const Image page = DecodePNG(font.texture.data);
    ASSERT_GT(page.width, 0);
    const gamedata::FontGlyph* glyph = nullptr;
    for (const auto& g : font.record.glyphs)
        if (g.code == 'H') glyph = &g;
    ASSERT_NE(glyph, nullptr);

    const Image drawn = DrawIntoSurface("packed_text.png", [&] {
        Call("draw_set_font", {ZVRValue{0.0}});
        Call("draw_set_colour", {ZVRValue{0.0}});
        Call("draw_set_halign", {ZVRValue{0.0}});
        Call("draw_set_valign", {ZVRValue{0.0}});
        Call("draw_text", {ZVRValue{20.0}, ZVRValue{20.0}, Text("H")});
    });
    ASSERT_EQ(drawn.width, kW);
    // Black text over the backdrop: each channel falls with the glyph's coverage.
    int bad = 0, ink = 0;
    for (int y = 0; y < glyph->h; ++y)
        for (int x = 0; x < glyph->w; ++x) {
            const int coverage = page.At(glyph->x + x, glyph->y + y)[3];
            if (coverage > 128) ++ink;
            const uint8_t* d = drawn.At(20 + glyph->offset + x, 20 + glyph->yoffset + y);
            if (std::abs(kBack[0] * (255 - coverage) / 255 - d[0]) > 4) ++bad;
        }
    EXPECT_GT(ink, 10);  // the glyph has a body to compare
    EXPECT_EQ(bad, 0);
}

// Aligned text ends and centres exactly where the font's own numbers put it:
// the pen starts at x, x - (width div 2) or x - width, the line's top at y,
// y - (height div 2) or y - height, and each glyph's ink lies in its cell as
// the packer rendered it.
TEST_F(PackedArtDraw, AlignedTextLandsWhereTheFontsNumbersPutIt) {
    // Font 4 ("fnt_12") as the packer renders it.
    const packer::RenderedFont font =
        packer::RenderFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fnt_12", 12.0f, false, "font fnt_12");
    const Image page = DecodePNG(font.texture.data);
    ASSERT_GT(page.width, 0);
    const auto glyphOf = [&](char c) -> const gamedata::FontGlyph* {
        for (const auto& g : font.record.glyphs)
            if (g.code == uint16_t(c)) return &g;
        return nullptr;
    };
    constexpr int kX = 128, kY = 64;
    constexpr int kInk = 128;  // coverage above this is ink; drawn black over the backdrop its red falls below 127
    struct Box {
        int x1 = kW, y1 = kH, x2 = -1, y2 = -1;
        void Add(int x, int y) {
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
        bool operator==(const Box&) const = default;
    };
    for (const char* text : {"H", "Today", "gym"})
        for (int halign = 0; halign < 3; ++halign)
            for (int valign = 0; valign < 3; ++valign) {
                int width = 0;
                for (const char* c = text; *c; ++c) width += glyphOf(*c)->shift;
                const int height = font.record.lineHeight;
                int penX = kX - (halign == 1 ? width / 2 : halign == 2 ? width : 0);
                const int top = kY - (valign == 1 ? height / 2 : valign == 2 ? height : 0);
                Box want;
                for (const char* c = text; *c; ++c) {
                    const gamedata::FontGlyph* g = glyphOf(*c);
                    for (int y = 0; y < g->h; ++y)
                        for (int x = 0; x < g->w; ++x)
                            if (page.At(g->x + x, g->y + y)[3] > kInk)
                                want.Add(penX + g->offset + x, top + g->yoffset + y);
                    penX += g->shift;
                }
                double measured = 0;
                const Image drawn = DrawIntoSurface("aligned_text.png", [&] {
                    Call("draw_set_font", {ZVRValue{4.0}});
                    Call("draw_set_colour", {ZVRValue{0.0}});
                    Call("draw_set_halign", {ZVRValue{double(halign)}});
                    Call("draw_set_valign", {ZVRValue{double(valign)}});
                    measured = Call("string_width", {Text(text)}).val;
                    Call("draw_text", {ZVRValue{double(kX)}, ZVRValue{double(kY)}, Text(text)});
                    Call("draw_set_halign", {ZVRValue{0.0}});
                    Call("draw_set_valign", {ZVRValue{0.0}});
                });
                ASSERT_EQ(drawn.width, kW);
                EXPECT_EQ(measured, width) << text;
                Box got;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        if (drawn.At(x, y)[0] < 255 - kInk) got.Add(x, y);
                EXPECT_TRUE(got == want) << text << " aligned " << halign << ", " << valign << ": ink " << got.x1 << ","
                                         << got.y1 << " to " << got.x2 << "," << got.y2 << ", wanted " << want.x1 << ","
                                         << want.y1 << " to " << want.x2 << "," << want.y2;
            }
}

}  // namespace
