// OpenGL textures on the headless context: device textures made on first
// bind, mip chains read back level by level, the re-creation rule, sampler
// settings as OpenGL reports them, CPU copies, damaged images, and a
// textured frame written as PNG.
#include <cstring>
#include <iostream>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

// Drives textures through a real OpenGL context and reads the results back from the driver. A test
// builds a texture from raw pixels or an encoded image, and binding it through
// Graphics::SetTexture, or an explicit copy, prefetch or load, then makes the device texture.
// Levels, flags, the device name (-1 while there is none) and the printed output are compared with
// values worked out by hand. The fixture frees the textures listed in `made` after the test body.
// Sampler states live in the global g_States, so tests that depend on mips set the mode before the
// bind they examine.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

class TextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip raised inside the base SetUp only returns from that function, so the derived one
        // has to look for it before it touches the graphics state. TearDown still runs after a
        // skip and then finds `made` empty.
        if (IsSkipped()) return;
        RenderTargets_ResetForTest();
        g_numTextureSwaps = 0;
    }
    void TearDown() override {
        // The textures go before the base TearDown. A test that frees a listed texture itself must
        // clear `made` first, or it would be freed a second time here.
        for (Texture* t : made) Graphics::FreeTexture(t);
        made.clear();
        GLTest::TearDown();
    }
    // Registers a texture for TearDown and hands it straight back, so a creation call can be
    // wrapped in place. It is used even where the test has no further need of the texture.
    Texture* Keep(Texture* t) {
        made.push_back(t);
        return t;
    }
    // A texture with a CPU copy of the given pixels (format 6), no device texture yet.
    Texture* FromPixels(int w, int h, const std::vector<uint32_t>& pixels, int mips = 0) {
        Texture* t = Keep(Graphics::CreateTexture(w, h, mips, 0, 6));
        // The byte count comes from the vector, not from w and h, so the caller has to pass
        // exactly w * h pixels; a longer vector would write past the texture's copy.
        std::memcpy(t->pixels, pixels.data(), pixels.size() * 4);
        return t;
    }
    // The pixels of one level of the texture bound on the active stage.
    static std::vector<uint32_t> Level(int level) {
        // OpenGL reports a width and height of 0 for a level that was never defined. The result is
        // then an empty vector, which the tests read as "no such level".
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint32_t> out(size_t(w) * h);
        // Four bytes a pixel keeps rows on the default pack alignment of 4 at any width, so the
        // data arrives without padding, even for the 3 x 1 level.
        if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Changes only the cached state and flushes nothing. Mips are decided when a texture is made
    // or bound, so call this before the bind.
    static void SetMipMode(int stage, uint32_t mode) { g_States.SetSamplerState(stage, eSS_MipEnable, mode); }

    // Textures still to be freed, in creation order; the list test indexes them by that order.
    std::vector<Texture*> made;
};

TEST_F(TextureTest, MipChainOfSixByThreeIsBoxFilteredLevelByLevel) {
    // Red grows by 40 a column and green by 100 a row, so each average tells which pixels went
    // into it. The first block of level 1 has red (0 + 40 + 0 + 40) / 4 = 20 and green (0 + 0 +
    // 100 + 100) / 4 = 50; letting in row 2, with green 200, would raise the green.
    std::vector<uint32_t> pixels(18);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) pixels[size_t(y * 6 + x)] = Rgba(uint32_t(x * 40), uint32_t(y * 100), 9, 255);
    Texture* t = FromPixels(6, 3, pixels);
    SetMipMode(0, 1);
    Graphics::SetTexture(0, t);
    // A fatal check, because the level reads below mean nothing without a device texture.
    ASSERT_GE(t->texture, 0);
    // Masking first lets other flags be set or clear while requiring these three together.
    EXPECT_EQ(t->flags & (TEX_MIPS_GENERATED | TEX_FROM_PIXELS | TEX_READY),
              uint32_t(TEX_MIPS_GENERATED | TEX_FROM_PIXELS | TEX_READY));
    EXPECT_EQ(Level(0), pixels);
    // Level 1 (3 x 1): the 2 x 2 blocks of rows 0 and 1, row 2 dropped.
    EXPECT_EQ(Level(1), (std::vector<uint32_t>{Rgba(20, 50, 9, 255), Rgba(100, 50, 9, 255), Rgba(180, 50, 9, 255)}));
    // Level 2 (1 x 1): the first two pixels of level 1.
    EXPECT_EQ(Level(2), (std::vector<uint32_t>{Rgba(60, 50, 9, 255)}));
    EXPECT_EQ(Output().find("OpenGL Error"), std::string::npos) << Output();
}

// With a height of 1 there is no second row to average, so each result comes from two pixels. Red
// gives (1 + 2) / 2 = 1 and (10 + 11) / 2 = 10, alpha (255 + 254) / 2 = 254; rounding to nearest
// would give 2, 11 and 255. The alpha sum of 509 also needs more than eight bits.
TEST_F(TextureTest, AFourByOneLevelAveragesPairsTruncating) {
    Texture* t = FromPixels(4, 1, {Rgba(1, 0, 0, 0), Rgba(2, 0, 0, 0), Rgba(10, 0, 0, 255), Rgba(11, 0, 0, 254)});
    SetMipMode(0, 1);
    Graphics::SetTexture(0, t);
    EXPECT_EQ(Level(1), (std::vector<uint32_t>{Rgba(1, 0, 0, 0), Rgba(10, 0, 0, 254)}));
}

TEST_F(TextureTest, MipModeChangesRecreateAtTheNextBindAndRepeatedBindsAreSkipped) {
    Texture* t = FromPixels(4, 4, std::vector<uint32_t>(16, 0xFF808080u));
    SetMipMode(0, 1);
    Graphics::SetTexture(0, t);
    // Taken after the first bind, so the comparison below sees just the second call.
    const int swaps = g_numTextureSwaps;
    Graphics::SetTexture(0, t);
    EXPECT_EQ(g_numTextureSwaps, swaps) << "the same texture again issues no bind";
    EXPECT_TRUE(t->flags & TEX_MIPS_GENERATED);

    SetMipMode(0, 0);
    // Binding the same texture again is skipped, as shown above, so the stage has to be emptied
    // before the next bind can notice the new mip mode.
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, t);
    EXPECT_FALSE(t->flags & TEX_MIPS_GENERATED) << "re-created without mips";
    // Re-creation may change the device name. The name in the texture has to be the one OpenGL has
    // bound, not the one it replaced.
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), t->texture);
    EXPECT_TRUE(Level(1).empty());

    // Mode 2 makes mips only for textures that want them.
    SetMipMode(0, 2);
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, t);
    EXPECT_FALSE(t->flags & TEX_MIPS_GENERATED);
    // The flag is set by hand on a texture already made without mips; the next real bind has to
    // see that its wishes and its device texture no longer agree.
    t->flags |= TEX_WANTS_MIPS;
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, t);
    EXPECT_TRUE(t->flags & TEX_MIPS_GENERATED);
    // A 4 x 4 texture halves to 2 x 2 and then 1 x 1, so level 2 is a single pixel.
    EXPECT_EQ(Level(2).size(), 1u);
}

TEST_F(TextureTest, SamplerSettingsReachTheBoundTexture) {
    Texture* t = FromPixels(4, 4, std::vector<uint32_t>(16, ~0u));
    SetMipMode(0, 1);
    Graphics::SetTexture(0, t);
    // OpenGL folds the min and mip settings into one minification filter. Min 1 with mip 0 gives
    // linear within a level and nearest between levels, while mip 1 and 2 both give linear between
    // levels. Wrap 1 clamps; 0 and 2 repeat.
    struct Case {
        uint32_t mag, min, mip, wrapU;
        GLint glMag, glMin, glWrap;
    };
    const Case cases[] = {
        {1, 1, 1, 1, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE},
        {0, 0, 0, 0, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT},
        {0, 1, 0, 2, GL_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_REPEAT},
        {1, 0, 2, 1, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        g_States.SetSamplerState(0, eSS_MagFilter, c.mag);
        g_States.SetSamplerState(0, eSS_MinFilter, c.min);
        g_States.SetSamplerState(0, eSS_MipFilter, c.mip);
        g_States.SetSamplerState(0, eSS_AddressU, c.wrapU);
        g_States.Flush();
        // The parameter queries below act on the active unit, so unit 0 is selected explicitly
        // instead of relying on what the flush left active.
        glActiveTexture(GL_TEXTURE0);
        GLint mag = 0, min = 0, wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(mag, c.glMag) << c.mag;
        EXPECT_EQ(min, c.glMin) << c.min << " " << c.mip;
        EXPECT_EQ(wrap, c.glWrap) << c.wrapU;
        // The texture carries the number of the last parameter update applied to it; equal numbers
        // mean that it is up to date.
        EXPECT_EQ(t->settingsUpdateId, int32_t(g_TexParamUpdateID));
    }
}

// Each frame sets every stage's values again, mostly to what they were: a
// value set again unchanged must not hide a real change from a texture bound
// later, and a texture applied before a change gets the change when bound
// again.
TEST_F(TextureTest, SamplerValuesSetAgainReachEveryTextureBoundLater) {
    Texture* a = FromPixels(4, 4, std::vector<uint32_t>(16, ~0u));
    Texture* b = FromPixels(4, 4, std::vector<uint32_t>(16, ~0u));
    SetMipMode(0, 0);
    // Binds, flushes and asks OpenGL itself, so the answer is the filter the texture really has
    // and not the cached setting.
    auto magOf = [](Texture* t) {
        Graphics::SetTexture(0, t);
        g_States.Flush();
        glActiveTexture(GL_TEXTURE0);
        GLint mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        return mag;
    };
    struct Step {
        uint32_t mag;
        Texture* bound;
        GLint expected;
    };
    // Step 3 switches to nearest while `a` is bound. Step 4 sets the same value again and only
    // then binds `b`, which last received linear in step 1; it must still come out nearest. Step 6
    // makes the opposite change with `a` bound and then moves to `b`.
    const Step steps[] = {
        {1, a, GL_LINEAR},  {1, b, GL_LINEAR},  {1, a, GL_LINEAR},  {0, a, GL_NEAREST},
        {0, b, GL_NEAREST}, {0, a, GL_NEAREST}, {1, b, GL_LINEAR},  {1, b, GL_LINEAR},
        {1, a, GL_LINEAR},  {0, b, GL_NEAREST}, {0, b, GL_NEAREST}, {0, a, GL_NEAREST},
    };
    int n = 0;
    for (const Step& s : steps) {
        g_States.SetSamplerState(0, eSS_MagFilter, s.mag);
        // Flushing before the bind is what creates the hard case: the changed value is sent while
        // the previous step's texture is still on the stage, so the next one has to catch up when
        // it is bound.
        g_States.Flush();
        EXPECT_EQ(magOf(s.bound), s.expected) << "step " << n;
        ++n;
    }
    EXPECT_EQ(Output().find("OpenGL Error"), std::string::npos) << Output();
}

TEST_F(TextureTest, CopySurfaceZeroFillsAroundASmallerBlockAndChecksItsInput) {
    Texture* t = Keep(Graphics::CreateTexture(16, 16, 0, 0, 6));
    // The CPU copy is filled with a value that is neither the block's colour nor zero. If old
    // pixels leaked into the area around the block, they would show up as 0x77777777.
    std::memset(t->pixels, 0x77, 16 * 16 * 4);
    std::vector<uint32_t> block(64, 0xFF0000FFu);
    // The block is 8 x 8 pixels of four bytes, which makes the 256 bytes passed as its length.
    ASSERT_TRUE(Graphics::CopySurface(t, 0, 8, 8, block.data(), 256, 6));
    ASSERT_GE(t->texture, 0) << "the device texture is made by the copy";
    // A direct OpenGL bind, because CopySurface makes the device texture and Level reads whatever
    // the active unit holds.
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    const auto level = Level(0);
    EXPECT_EQ(level[0], 0xFF0000FFu);
    // Row 7, column 7 is the block's last pixel. Index 8 below is the first pixel to its right,
    // and 15 * 16 + 15 the far corner.
    EXPECT_EQ(level[7 * 16 + 7], 0xFF0000FFu);
    EXPECT_EQ(level[8], 0u);
    EXPECT_EQ(level[15 * 16 + 15], 0u);

    // The texture has format 6 and the source claims 11. The text check below compares the whole
    // output, so it also proves that the successful copy printed nothing.
    EXPECT_FALSE(Graphics::CopySurface(t, 0, 8, 8, block.data(), 256, 11));
    EXPECT_EQ(Output(), "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    Output().clear();
    // One byte short of the 256 needed, the nearest length that must be refused.
    EXPECT_FALSE(Graphics::CopySurface(t, 0, 8, 8, block.data(), 255, 6));
    EXPECT_EQ(Output(), "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    // A width of zero leaves nothing to copy and counts as success, even with a null source of no
    // length.
    EXPECT_TRUE(Graphics::CopySurface(t, 0, 0, 8, nullptr, 0, 6));
}

TEST_F(TextureTest, ImagesAreDecodedOnFirstBindBySignature) {
    std::vector<uint8_t> rgba(4 * 2 * 4, 0);
    // Green and blue stay 0, so a swap of red and blue would show in the read-back as blue 200.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 3] = 255;
    const Bytes png = EncodePngRgba(4, 2, rgba);
    ImageInfo info{};
    Texture* t = Keep(Graphics::CreateTextureFromFile(png.data(), int(png.size()), &info, 6, false));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(t->texture, -1) << "only the header is read";
    // Exact equality: before the first bind no other flag may be set, TEX_READY included. The
    // final argument is false here, and true in the other image tests.
    EXPECT_EQ(t->flags, uint32_t(TEX_NO_SCALE));
    SetMipMode(0, 0);
    Graphics::SetTexture(0, t);
    ASSERT_GE(t->texture, 0);
    // Index 7 is the last pixel of the 4 x 2 image, so the second row has to have arrived too.
    EXPECT_EQ(Level(0)[7], Rgba(200, 0, 0, 255));

    // A raw block of 4-4-4-4 pixels, and one that claims more than it holds.
    Bytes raw = {'R', 'A', 'W', ' '};
    Put32(raw, 2);
    Put32(raw, 1);
    Put32(raw, 1);
    Put16(raw, 0xF00F);
    Put16(raw, 0x0FF0);
    Texture* r = Keep(Graphics::CreateTextureFromFile(raw.data(), int(raw.size()), &info, 6, true));
    // The call asks for format 6, but the raw data's own format wins, and the reported depth
    // follows it: 16 bits instead of 32.
    EXPECT_EQ(r->format, 11);
    EXPECT_EQ(info.bitsPerPixel, 16);
    Graphics::SetTexture(1, r);
    EXPECT_GE(r->texture, 0);
    // Four header words and two 16-bit pixels make 20 bytes; dropping one leaves the last pixel
    // incomplete. The texture object still exists afterwards, with width 0.
    Bytes shortRaw(raw.begin(), raw.end() - 1);
    Texture* s = Keep(Graphics::CreateTextureFromFile(shortRaw.data(), int(shortRaw.size()), &info, 6, true));
    EXPECT_EQ(s->width, 0);
    EXPECT_NE(Output().find("FAILED: Raw texture data is shorter than its header says\n"), std::string::npos);
}

TEST_F(TextureTest, AstcAndUnknownImagesGetNoDeviceTexture) {
    // Width and height are three bytes each, low byte first, after the magic number and the block
    // size: 0x20, 0, 0 is 32 and 0x10, 0, 0 is 16. No block data follows, so only the header can
    // be the source of the size.
    Bytes astc = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 0x20, 0, 0, 0x10, 0, 0, 1, 2, 3};
    ImageInfo info{};
    Texture* a = Keep(Graphics::CreateTextureFromFile(astc.data(), int(astc.size()), &info, 6, true));
    EXPECT_EQ(a->width, 32);
    EXPECT_EQ(a->height, 16);
    Graphics::SetTexture(0, a);
    EXPECT_EQ(a->texture, -1);
    EXPECT_FALSE(a->flags & TEX_READY);

    // The first four bytes are read low byte first, so 78 56 34 12 appears in the message as
    // 12345678.
    const Bytes unknown = {0x78, 0x56, 0x34, 0x12, 0, 0};
    Output().clear();
    Keep(Graphics::CreateTextureFromFile(unknown.data(), int(unknown.size()), &info, 6, true));
    EXPECT_EQ(Output(), "FAILED: Unknown texture format. 12345678\n");
}

// A PVR file of w x h pixels at four bits per pixel whose blocks all pick
// colour B, opaque white; `blocks` of them follow the header.
Bytes PvrFile(int w, int h, size_t blocks) {
    Bytes file;
    Put32(file, 52);  // header size
    // Height comes before width in this header, the reverse of the argument order.
    Put32(file, uint32_t(h));
    Put32(file, uint32_t(w));
    for (int word = 3; word < 11; ++word) Put32(file, word == 6 ? 4 : 0);  // bits per pixel at byte 24
    file.insert(file.end(), {'P', 'V', 'R', '!'});
    Put32(file, 0);
    Put32(file, 0);
    // A block covers 4 x 4 pixels at four bits each, so it takes 8 bytes: two words. An 8 x 8
    // image needs four blocks.
    for (size_t b = 0; b < blocks; ++b) {
        Put32(file, 0xFFFFFFFFu);  // modulation: colour B everywhere
        Put32(file, 0xFFFF8000u);  // A opaque black, B opaque white
    }
    return file;
}

TEST_F(TextureTest, PvrImagesAreDecodedByThePlatformsUploadAndShortOnesRefused) {
    const Bytes pvr = PvrFile(8, 8, 4);
    ImageInfo info{};
    Texture* t = Keep(Graphics::CreateTextureFromFile(pvr.data(), int(pvr.size()), &info, 6, true));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 8);
    SetMipMode(0, 0);
    Graphics::SetTexture(0, t);
    ASSERT_GE(t->texture, 0);
    EXPECT_TRUE(t->flags & TEX_READY);
    const std::vector<uint32_t> pixels = Level(0);
    ASSERT_EQ(pixels.size(), 64u);
    // The first and last pixels lie in different blocks, so more than the first block must have
    // been decoded.
    EXPECT_EQ(pixels[0], Rgba(255, 255, 255, 255));
    EXPECT_EQ(pixels[63], Rgba(255, 255, 255, 255));

    // The header promises 8 x 8 pixels; the data holds one block of four.
    const Bytes shortPvr = PvrFile(8, 8, 1);
    Output().clear();
    Texture* s = Keep(Graphics::CreateTextureFromFile(shortPvr.data(), int(shortPvr.size()), &info, 6, true));
    // Stage 1 leaves the good texture on stage 0 alone. The refusal must leave the device name at
    // -1 and the texture not ready.
    Graphics::SetTexture(1, s);
    EXPECT_EQ(s->texture, -1);
    EXPECT_FALSE(s->flags & TEX_READY);
    EXPECT_NE(Output().find("LoadTextureFromPVR :: the PVR data could not be decoded\n"), std::string::npos);
}

TEST_F(TextureTest, AnImageThatCannotBeDecodedIsNotReadyAndNotRetriedAtEveryBind) {
    Bytes png = EncodePngRgba(8, 8, Bytes(256, 3));
    // The closing chunk of a PNG takes 12 bytes, so the cut also removes 13 bytes from the end of
    // the chunk before it. The size can still be read at creation, and the failure waits for the
    // bind.
    png.resize(png.size() - 25);  // header intact, image data cut
    int statuses[3] = {0, 0, 0};
    // The hook is a lambda without captures and can reach only static storage. The pointer is
    // assigned separately because a static is initialised once, while the array is new on every
    // run.
    static int* s_statuses;
    s_statuses = statuses;
    // Statuses from -1 to 1 map to slots 0 to 2, so slot 0 counts failures.
    Texture_SetStatusHook([](Texture*, int status) { ++s_statuses[status + 1]; });
    ImageInfo info{};
    Texture* t = Keep(Graphics::CreateTextureFromFile(png.data(), int(png.size()), &info, 6, true));
    EXPECT_EQ(info.width, 8);
    Graphics::SetTexture(0, t);
    EXPECT_EQ(t->texture, -1);
    EXPECT_FALSE(t->flags & TEX_READY);
    EXPECT_EQ(statuses[0], 1) << "the failure is reported once";
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), g_pBlankTexture->texture) << "the blank texture stands in";
    Output().clear();
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, t);
    EXPECT_EQ(Output(), "") << "not decoded again";
    EXPECT_EQ(statuses[0], 1);
    Graphics::FlushTexture(t);  // an explicit flush tries again
    Graphics::SetTexture(0, t);
    EXPECT_EQ(statuses[0], 2);
    // The hook points at an array on this test's stack, so it has to go before the body ends and
    // TearDown frees the texture.
    Texture_SetStatusHook(nullptr);
}

TEST_F(TextureTest, FlushKeepsTheDataAndFreeForgetsTheTextureEverywhere) {
    Texture* t = FromPixels(2, 2, {1, 2, 3, 4});
    Graphics::SetTexture(3, t);
    ASSERT_GE(t->texture, 0);
    // Saved now because the flush resets the field to -1, and the old name is needed to ask OpenGL
    // whether it was deleted.
    const GLuint name = GLuint(t->texture);
    Graphics::FlushTexture(t);
    EXPECT_EQ(t->texture, -1);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(_pLastTexture[3], nullptr);
    EXPECT_EQ(g_LastTextureDirty[3], 1);
    Graphics::SetTexture(3, t);
    EXPECT_GE(t->texture, 0) << "made again from the kept pixels";
    // Level reads the active unit, so this relies on SetTexture leaving stage 3 active.
    EXPECT_EQ(Level(0), (std::vector<uint32_t>{1, 2, 3, 4}));
    made.clear();
    Graphics::FreeTexture(t);
    EXPECT_EQ(g_States.GetTexture(3), nullptr);
    // The pointer is dangling after the free; it is compared with list entries and never followed.
    for (Texture* it = Texture::ms_pFirst; it; it = it->next) EXPECT_NE(it, t);
}

TEST_F(TextureTest, FreeingAnyTextureKeepsTheRestListedBothWays) {
    for (int n = 0; n < 4; ++n) FromPixels(1, 1, {uint32_t(n)});  // kept in `made`
    // Collects the global list while checking its back links: an entry without a predecessor must
    // be the head, and otherwise its predecessor must point at it.
    auto listed = [] {
        std::vector<Texture*> out;
        for (Texture* it = Texture::ms_pFirst; it; it = it->next) {
            EXPECT_EQ(it->prev ? it->prev->next : Texture::ms_pFirst, it);
            out.push_back(it);
        }
        return out;
    };
    // The global list may hold textures this test did not make, so the expectation is built from a
    // snapshot instead of from the four alone.
    const std::vector<Texture*> before = listed();
    // The middle, the newest (the head) and the oldest of the four.
    for (Texture* t : {made[1], made[3], made[0]}) Graphics::FreeTexture(t);
    std::vector<Texture*> expected;
    for (Texture* t : before)
        if (t != made[0] && t != made[1] && t != made[3]) expected.push_back(t);
    EXPECT_EQ(listed(), expected);
    Graphics::FreeTexture(made[2]);
    // The four are freed already; TearDown must not see them.
    made.clear();
}

TEST_F(TextureTest, UpdateRegionSendsTheClippedRectangle) {
    Texture* t = FromPixels(4, 4, std::vector<uint32_t>(16, 0));
    EXPECT_TRUE(Graphics::UpdateRegion(t, 0, 0, 2, 2)) << "no device texture yet: nothing to do";
    Graphics::SetTexture(0, t);
    // Both changes go to the CPU copy after the upload. Only index 15, at column 3 and row 3, lies
    // in the rectangle sent next.
    reinterpret_cast<uint32_t*>(t->pixels)[3 * 4 + 3] = 0xFFFFFFFFu;
    reinterpret_cast<uint32_t*>(t->pixels)[0] = 0xFFFFFFFFu;
    // The rectangle starts at 2, 2 and reaches far past the edge. Clipped to the 4 x 4 texture it
    // keeps the last two rows and columns.
    EXPECT_TRUE(Graphics::UpdateRegion(t, 2, 2, 10, 10));
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    const auto level = Level(0);
    EXPECT_EQ(level[15], 0xFFFFFFFFu);
    EXPECT_EQ(level[0], 0u) << "outside the rectangle";
    EXPECT_FALSE(Graphics::UpdateRegion(nullptr, 0, 0, 1, 1));
}

TEST_F(TextureTest, OversizedTexturesAreClampedToTheDeviceLimit) {
    Texture* t = Keep(Graphics::CreateTexture(MAX_TEXTURE_SIZE + 10, 3, 0, TEXCREATE_NO_STORAGE, 6));
    EXPECT_EQ(t->width, MAX_TEXTURE_SIZE);
    // A zero width gives no CPU copy, and the bind then has nothing to make a device texture from.
    Texture* empty = Keep(Graphics::CreateTexture(0, 5, 0, 0, 6));
    EXPECT_EQ(empty->pixels, nullptr);
    Graphics::SetTexture(0, empty);
    EXPECT_EQ(empty->texture, -1);
    int internal = 0;
    uint32_t pf = 0, type = 0;
    EXPECT_TRUE(ConvertTexFormat(11, &internal, &pf, &type));
    EXPECT_EQ(type, uint32_t(GL_UNSIGNED_SHORT_4_4_4_4));
    // Format 5, which the DDS test gets for its compressed file, has no plain pixel layout: the
    // answer is false, with GL_RGBA8 left as the internal format.
    EXPECT_FALSE(ConvertTexFormat(5, &internal, &pf, &type));
    EXPECT_EQ(internal, GL_RGBA8);
}

TEST_F(TextureTest, PrefetchWithDecodedPixelsUploadsThemInsteadOfTheImage) {
    const Bytes png = EncodePngRgba(2, 1, Bytes(8, 0x11));
    ImageInfo info{};
    Texture* t = Keep(Graphics::CreateTextureFromFile(png.data(), int(png.size()), &info, 6, true));
    // These pixels differ from the PNG in both size (2 x 2 against 2 x 1) and colour, so the
    // checks can tell which source was uploaded.
    const std::vector<uint32_t> decoded = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    SetMipMode(0, 0);
    Graphics::PrefetchTextureWithData(t, decoded.data(), 2, 2);
    ASSERT_GE(t->texture, 0);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    EXPECT_TRUE(t->flags & TEX_FROM_PIXELS);
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    EXPECT_EQ(Level(0), decoded);
    const GLint name = t->texture;
    Graphics::PrefetchTexture(t);
    EXPECT_EQ(t->texture, name) << "nothing to re-create";

    // A read-back of the image decodes it afresh and says which reader did.
    bool png1 = false, qoif = true, gif = true, jpeg = true;
    // The four flags start opposite to the expected answer, so each must really be written.
    const uint8_t* pixels = _GetCPUSideTextureData(t, &png1, &qoif, &gif, &jpeg);
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(png1);
    EXPECT_FALSE(qoif || gif || jpeg);
    // The byte is the PNG's 0x11, although the device texture holds the prefetched pixels with
    // 0xFF first.
    EXPECT_EQ(pixels[0], 0x11);
    FreePNGFile();
    Texture* copy = FromPixels(1, 1, {7});
    // Without an image the answer is the texture's own pixel pointer, not a copy.
    EXPECT_EQ(_GetCPUSideTextureData(copy, &png1, &qoif, &gif, &jpeg), copy->pixels);
}

TEST_F(TextureTest, DdsLevelsAreSentCompressedWhileTheFileHoldsThem) {
    Bytes dds(128, 0);
    auto put = [&dds](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) dds[size_t(at + k)] = uint8_t(v >> (8 * k));
    };
    std::memcpy(dds.data(), "DDS ", 4);
    put(4, 124), put(12, 8), put(16, 8), put(28, 3), put(76, 32), put(80, 4), put(84, 0x35545844);
    // At 16 bytes per 4 x 4 block, 8 x 8 needs four blocks (64 bytes) and 4 x 4 needs one (16).
    // The header's count of three levels stays in mipCount even though the data ends after two.
    dds.resize(128 + 64 + 16, 0);  // levels 8 x 8 and 4 x 4; the 2 x 2 level is missing
    ImageInfo info{};
    Texture* t = Keep(Graphics::CreateTextureFromFile(dds.data(), int(dds.size()), &info, 6, true));
    EXPECT_EQ(t->format, 5);
    EXPECT_EQ(t->mipCount, 3);
    EXPECT_TRUE(t->flags & TEX_OWN_MIPS);
    SetMipMode(0, 1);
    Graphics::SetTexture(0, t);
    ASSERT_GE(t->texture, 0);
    EXPECT_FALSE(t->flags & TEX_MIPS_GENERATED) << "its own chain, none generated";
    GLint compressed = 0, w1 = 0, w2 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w2);
    EXPECT_EQ(compressed, GL_TRUE);
    EXPECT_EQ(w1, 4);
    EXPECT_EQ(w2, 0) << "a level the file does not hold is not sent";
}

TEST_F(TextureTest, ResettingTheStagesBindsEachOfThemAgain) {
    Texture* a = FromPixels(1, 1, {1});
    Texture* b = FromPixels(1, 1, {2});
    Graphics::SetTexture(0, a);
    Graphics::SetTexture(5, b);
    const int swaps = g_numTextureSwaps;
    ResetCurrentTextures();
    EXPECT_EQ(g_numTextureSwaps, swaps + 8) << "every stage, the empty ones with the blank texture";
    glActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), b->texture);
    // The direct call above moved OpenGL's active unit behind the runtime's back; this puts it
    // back to the one recorded in g_CurrActiveTexture.
    glActiveTexture(GLenum(GL_TEXTURE0 + g_CurrActiveTexture));
    EXPECT_EQ(_pLastTexture[0], a);
}

TEST_F(TextureTest, TheStandAlonePngLoaderKeepsSixteenBitsAndHalvesEightBitLevels) {
    PngDescription deep;
    deep.width = 2;
    deep.colourType = PNG_COLOR_TYPE_RGBA;
    deep.bitDepth = 16;
    // Two pixels of four 16-bit channels, high byte first: the reds are 0x1234 and 0xABCD.
    deep.rows = {0x12, 0x34, 0, 0, 0, 0, 0xFF, 0xFF, 0xAB, 0xCD, 0, 0, 0, 0, 0xFF, 0xFF};
    const Bytes png16 = EncodePng(deep);
    Texture* t = Keep(Graphics::CreateTexture(0, 0, 0, 0, 6));
    t->image = png16.data();
    t->imageLength = int(png16.size());
    const int name = loadTexture(t);
    ASSERT_GE(name, 0);
    EXPECT_EQ(t->width, 2);
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    // Room for two pixels of four channels, so indices 0 and 4 are the two reds.
    uint16_t red[8] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT, red);
    // An 8-bit texture stores 0x12 for 0x1234; the high byte decides.
    EXPECT_EQ(red[0] >> 8, 0x12);
    EXPECT_EQ(red[4] >> 8, 0xAB);

    std::vector<uint8_t> rgba(8 * 8 * 4, 0x80);
    const Bytes png8 = EncodePngRgba(8, 8, rgba);
    Texture* u = Keep(Graphics::CreateTexture(0, 0, 0, 0, 6));
    u->image = png8.data();
    u->imageLength = int(png8.size());
    ASSERT_GE(loadTexture(u), 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(u->texture));
    EXPECT_EQ(Level(1).size(), 16u) << "8 x 8 halved to 4 x 4";
    EXPECT_TRUE(Level(2).empty()) << "no level below 4 x 4";

    // Spoiling the first signature byte is enough for the file to be refused before any decoding.
    Bytes bad = png8;
    bad[0] = 0;
    u->image = bad.data();
    u->imageLength = int(bad.size());
    Output().clear();
    EXPECT_EQ(loadTexture(u), -1);
    EXPECT_EQ(Output(), "Not a PNG\na PNG error occured\n");
    // The vectors die when the body ends, before TearDown frees the textures, so no pointer into
    // them may remain.
    t->image = u->image = nullptr;  // the bytes are the test's
}

// A textured quad through the fixed-function pipeline, drawn at window pixels.
void DrawTexturedQuad(Texture* t, float x0, float y0, float x1, float y1, int height) {
    Graphics::SetTexture(0, t);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y runs downwards from the top edge and texture row 0
    // lands at y0.
    glOrtho(0, 1024, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    // White leaves the texel colour unchanged when the fixed pipeline multiplies the two.
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 0), glVertex2f(x0, y0);
    glTexCoord2f(1, 0), glVertex2f(x1, y0);
    glTexCoord2f(1, 1), glVertex2f(x1, y1);
    glTexCoord2f(0, 1), glVertex2f(x0, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TextureTest, ATexturedFrameLooksLikeItsImage) {
    // A 4 x 4 checker of red and blue, and a QOIF-coded green stripe, drawn
    // at 64 pixels a texel with nearest filtering.
    std::vector<uint32_t> checker(16);
    // Row plus column decides the colour: index 0 is even and red, index 1 odd and blue, index 5
    // (row 1, column 1) red again.
    for (int i = 0; i < 16; ++i) checker[size_t(i)] = ((i / 4 + i % 4) % 2) ? 0xFFFF0000u : 0xFF0000FFu;
    Texture* a = FromPixels(4, 4, checker);
    Bytes qoif = {'f', 'i', 'o', 'q'};
    Put16(qoif, 2);
    Put16(qoif, 1);
    Put32(qoif, 0);
    qoif.insert(qoif.end(), {0xF4, 255, 0x40});  // green, then once more
    ImageInfo info{};
    Texture* b = Keep(Graphics::CreateTextureFromFile(qoif.data(), int(qoif.size()), &info, 6, true));
    SetMipMode(0, 0);
    for (eSamplerState s : {eSS_MagFilter, eSS_MinFilter}) g_States.SetSamplerState(0, s, 0);
    g_States.Flush();
    Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_TARGET);
    // 256 pixels over 4 texels makes 64 a texel, as does 128 over 2 for the stripe. Pixel 96, 32
    // is therefore the middle of texel 1, 0, and a blue one.
    DrawTexturedQuad(a, 0, 0, 256, 256, kHeight);
    DrawTexturedQuad(b, 300, 0, 428, 64, kHeight);
    const auto pixels = Pixels();
    // Written ahead of the colour checks, so the picture is there to look at when one of them
    // fails.
    ASSERT_TRUE(WriteFramePNG("textured_frame.png", pixels, kWidth, kHeight));
    EXPECT_EQ(PixelAt(pixels, 32, 32), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(pixels, 96, 32), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(pixels, 96, 96), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(pixels, 320, 32), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, 420, 32), 0xFF00FF00u);
    // The stripe ends at x = 428, so this pixel still has the clear colour.
    EXPECT_EQ(PixelAt(pixels, 500, 32), 0xFF000000u);
}

}  // namespace
