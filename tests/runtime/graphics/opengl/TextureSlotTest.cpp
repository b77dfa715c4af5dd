// Texture slots on the headless context: id reuse, raw or encoded bytes,
// slot sizes against the device's limit, placeholders, page entries given
// in place of ids, white-with-alpha textures, and textures from bitmaps.
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

// A texture page entry as the data file lays it out: the id at byte 20.
struct PageEntry {
    // Just long enough for the id: two bytes at offset 20 end at byte 22. The rest stays zero, so
    // only the id can lead the slot functions anywhere.
    uint8_t bytes[22] = {};
    explicit PageEntry(int16_t id) { std::memcpy(bytes + kPageEntryTextureOffset, &id, sizeof id); }
};

// Gives each test an empty slot table, so ids count from 0 and a test may name the exact id it
// expects. The embedded images, the placeholder source and the auto-load switch are globals, hence
// the resets on both sides of a test.
class TextureSlotTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip raised in the base class returns only from the base's SetUp, so it has to be
        // checked here before the slot table is touched.
        if (IsSkipped()) return;
        RenderTargets_ResetForTest();
        GR_Texture_Init();
        EmbeddedImage_Clear();
        g_TextureAutoLoad = true;
    }
    void TearDown() override {
        GR_Texture_End();
        EmbeddedImage_Clear();
        // The source may hand out a slot id of the test that set it, which would mean nothing in
        // the next test's table.
        Texture_SetPlaceholderSource(nullptr);
        g_TextureAutoLoad = true;
        GLTest::TearDown();
    }
    // A slot of w x h opaque pixels of one colour.
    static int Solid(int w, int h, uint32_t colour) {
        std::vector<uint32_t> px(size_t(w) * h, colour);
        // The byte count has to be exactly w x h x 4, 16 for a 2 x 2 slot: any other length would
        // be taken for an encoded image.
        return GR_Texture_Create_And_Fill(w, h, px.data(), w * h * 4, 6, 0);
    }
    // An external game-data slot: no bytes, not loaded.
    static int External(int listIndex) {
        const int id = GR_Texture_Create(nullptr, 0, false, false);
        // A listIndex of 0 or more marks the slot as game data here. The record is reached through
        // the NoLoad getter because GR_Texture_Get gives null for such a slot when no placeholder
        // is set.
        GR_Texture_Get_NoLoad(id)->listIndex = listIndex;
        return id;
    }
};

TEST_F(TextureSlotTest, FreedRunTimeIdsAreReusedButGameDataSlotsStayInUse) {
    const int a = Solid(2, 2, 0xFF0000FF);
    const int b = Solid(2, 2, 0xFF00FF00);
    const int c = Solid(2, 2, 0xFFFF0000);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    GR_Texture_Free(b);
    EXPECT_FALSE(GR_Texture_Exists(b));
    EXPECT_EQ(Solid(4, 4, 0), b);
    // Still three: the new texture went into the freed slot and did not lengthen the table.
    EXPECT_EQ(GR_Texture_Count(), 3);

    const int game = GR_Texture_Create_And_Fill(2, 2, std::vector<uint32_t>(4).data(), 16, 6, 0);
    // Turns an ordinary filled slot into a game-data one. Freeing it then drops the texture but
    // keeps the record, so its id is not handed to the next texture.
    GR_Texture_Get_NoLoad(game)->listIndex = 0;
    GR_Texture_Free(game);
    ASSERT_NE(GR_Texture_Get_NoLoad(game), nullptr);
    EXPECT_EQ(GR_Texture_Get_NoLoad(game)->pTexture, nullptr);
    EXPECT_NE(Solid(2, 2, 0), game);
    // Ids outside the table are ignored.
    GR_Texture_Free(-1);
    GR_Texture_Free(1000);
    EXPECT_EQ(GR_Texture_Get(1000), nullptr);
}

TEST_F(TextureSlotTest, ANewTextureTakesTheLowestFreeSlot) {
    std::vector<int> ids;
    for (int n = 0; n < 6; ++n) ids.push_back(Solid(1, 1, 0xFFFFFFFF));
    GR_Texture_Free(ids[4]);
    GR_Texture_Free(ids[1]);
    GR_Texture_Free(ids[3]);
    // Freed in the order 4, 1, 3 and handed out as 1, 3. Reusing the latest freed slot would give
    // 3 first, the earliest freed 4.
    EXPECT_EQ(Solid(1, 1, 0), ids[1]);
    EXPECT_EQ(Solid(1, 1, 0), ids[3]);
    GR_Texture_Free(ids[0]);  // below every slot taken since
    // A search that only went on from the last slot taken, 3, would miss this one and give 4.
    EXPECT_EQ(Solid(1, 1, 0), ids[0]);
    EXPECT_EQ(Solid(1, 1, 0), ids[4]);
    // Slots 0 to 5 are all in use again, so the table grows by one and the id is 6.
    EXPECT_EQ(Solid(1, 1, 0), ids[5] + 1);
}

TEST_F(TextureSlotTest, BytesOfExactlyTheRawLengthArePixelsEvenWhenTheyStartLikeAPng) {
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> raw(2 * 2 * 4);
    std::memcpy(raw.data(), sig, sizeof sig);
    // Bytes 8 to 15 become 56, 63 and so on up to 105, all different, so a shifted or swapped byte
    // shows in the comparison.
    for (size_t i = sizeof sig; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    const int id = GR_Texture_Create_And_Fill(2, 2, raw.data(), int(raw.size()), 6, 0);
    RTexture* t = GR_Texture_Get(id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pTexture->pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(t->pTexture->pixels, t->pTexture->pixels + raw.size()), raw);

    // Any other length is an encoded image, sized from its header.
    const Bytes png = EncodePngRgba(3, 5, Bytes(3 * 5 * 4, 0x80));
    // Raw pixels would be 60 bytes. A PNG's signature, required chunks and zlib framing already
    // exceed that, so this block cannot be mistaken for them.
    const int enc = GR_Texture_Create_And_Fill(3, 5, png.data(), int(png.size()), 6, 0);
    RTexture* e = GR_Texture_Get(enc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->textureWidth, 3);
    EXPECT_EQ(e->textureHeight, 5);
    // The texture keeps the caller's pointer and no copy, so the encoded bytes must outlive its
    // use of them.
    EXPECT_EQ(e->pTexture->image, png.data());
}

TEST_F(TextureSlotTest, RawLengthIsComputedWithoutWrapping) {
    // 65536 x 65536 x 4 wraps to 0 in 32 bits: an empty block is not raw pixels.
    const uint8_t none[1] = {0};
    const int id = GR_Texture_Create_And_Fill(65536, 65536, none, 0, 6, 0);
    RTexture* t = GR_Texture_Get_NoLoad(id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pTexture, nullptr);
    // With a wrapped length the 0 bytes given would match, and a one-byte array would pass for 16
    // GiB of pixels.
    EXPECT_EQ(t->pTexture->pixels, nullptr);
}

TEST_F(TextureSlotTest, WidthAndHeightAreTheShareOfTheClampedTexture) {
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(-1), 1.0f);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Height(-1), 1.0f);
    const int32_t maxSize = MAX_TEXTURE_SIZE;
    const uint8_t npot = g_SupportNPOT;
    MAX_TEXTURE_SIZE = 64;
    g_SupportNPOT = 0;
    const int id = GR_Texture_Create_Empty(100, 60, true, false, 6);
    // The lowered limit matters only while the slot is created; the shares below still follow the
    // clamped size with the real limit back.
    MAX_TEXTURE_SIZE = maxSize;
    g_SupportNPOT = npot;
    // The width is clamped from 100 to 64, so the share is 100 / 64 = 1.5625, above 1. The height
    // of 60 fits and is not rounded up to 64, which would give 0.9375.
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(id), 100.0f * (1.0f / 64));
    EXPECT_FLOAT_EQ(GR_Texture_Get_Height(id), 60.0f * (1.0f / 60));

    // A page entry the runtime registered stands for its slot; any other
    // number that is not a slot is nothing, never read as an address.
    PageEntry entry(static_cast<int16_t>(id));
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(reinterpret_cast<intptr_t>(&entry)), 1.0f);
    TexturePageEntry_Register(&entry);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(reinterpret_cast<intptr_t>(&entry)), 100.0f / 64);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(0x12345678), 1.0f);
    // The registry knows the entry by its address, and this one is on the stack: left registered,
    // the address could later match an unrelated object.
    TexturePageEntry_Unregister(&entry);
}

TEST_F(TextureSlotTest, WithAutomaticLoadingOffAnExternalSlotShowsTheFallback) {
    const int fb = Solid(2, 2, 0xFFFF00FF);
    PageEntry entry(static_cast<int16_t>(fb));
    TexturePageEntry_Register(&entry);
    // Added first and without an entry, so the fallback has to be found by its name and not by its
    // position.
    EmbeddedImage_Add("other", nullptr);
    EmbeddedImage_Add("__zv_fallbacktexture_image", &entry);
    SetupFallbackTexture();
    ASSERT_EQ(g_pFallbackTexture, &entry);

    g_TextureAutoLoad = false;
    const int ext = External(0);
    EXPECT_TRUE(GR_Texture_Exists(ext, true));
    // Without the second argument, a slot that exists but has nothing loaded counts as missing.
    EXPECT_FALSE(GR_Texture_Exists(ext));
    RTexture* t = GR_Texture_Get(ext);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->placeholder);
    Texture* fallback = GR_Texture_Get_NoLoad(fb)->pTexture;
    EXPECT_EQ(t->pTexture, fallback);
    // The slot only borrows the fallback for drawing. Asked for its own surface it gives null, so
    // a caller cannot take the shared texture for this slot's.
    EXPECT_EQ(GR_Texture_Get_Surface(ext), nullptr);
    GR_Texture_Set(ext);
    EXPECT_EQ(_pLastTexture[g_DefaultTextureStage], fallback);
    // Freeing leaves the borrowed texture alive with its owner.
    GR_Texture_Free(ext);
    EXPECT_EQ(GR_Texture_Get_Surface(fb), fallback);
}

TEST_F(TextureSlotTest, ThePlaceholderSpriteComesBeforeTheFallbackAndNoneGivesNull) {
    const int ext = External(0);
    EXPECT_EQ(GR_Texture_Get(ext), nullptr);  // nothing to show in its place
    static int s_sprite = -1;
    // Assigned apart from the declaration because a static's initialiser runs only once; a
    // repeated run of the test needs the id from its own table.
    s_sprite = Solid(2, 2, 0xFF00FF00);
    Texture_SetPlaceholderSource([] { return s_sprite; });
    RTexture* t = GR_Texture_Get(ext);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pTexture, GR_Texture_Get_NoLoad(s_sprite)->pTexture);
}

TEST_F(TextureSlotTest, CreateBytesMakesWhitePixelsWithTheBytesAsAlpha) {
    const uint8_t alpha[6] = {0, 0x40, 0x80, 0xC0, 0xFF, 0x11};
    const int id = GR_Texture_Create_Bytes(3, 2, alpha);
    ASSERT_GE(id, 0);
    const Texture* t = GR_Texture_Get_Surface(id);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pixels, nullptr);
    for (int i = 0; i < 6; ++i) {
        uint32_t px = 0;
        std::memcpy(&px, t->pixels + i * 4, 4);
        // An alpha of 0x40 gives 0x40FFFFFF, and an alpha of 0 still gives white, 0x00FFFFFF, not
        // a zero word.
        EXPECT_EQ(px, 0x00FFFFFFu | uint32_t(alpha[i]) << 24) << i;
    }
    EXPECT_EQ(GR_Texture_Create_Bytes(0, 2, alpha), -1);
}

TEST_F(TextureSlotTest, FormatsKnowTheirNamesAndSupport) {
    EXPECT_STREQ(TextureFormat_Name(6), "surface_rgba8unorm");
    EXPECT_STREQ(TextureFormat_Name(13), "surface_rg8unorm");
    EXPECT_STREQ(TextureFormat_Name(5), "surface_unknown");
    EXPECT_STREQ(TextureFormat_Name(99), "surface_unknown");
    EXPECT_TRUE(GR_Texture_Is_Format_Supported(6));
    EXPECT_TRUE(GR_Texture_Is_Format_Supported(11));
    for (int f : {0, 5, 7, 8, 16, 17}) EXPECT_FALSE(GR_Texture_Is_Format_Supported(f)) << f;
}

// The slot's pixels as words, as the texture holds them.
std::vector<uint32_t> Words(int id) {
    const Texture* t = GR_Texture_Get_Surface(id);
    // An empty result makes the comparison with the expected pixels fail instead of reading
    // through null.
    if (!t || !t->pixels) return {};
    std::vector<uint32_t> out(size_t(t->width) * t->height);
    std::memcpy(out.data(), t->pixels, out.size() * 4);
    return out;
}

TEST_F(TextureSlotTest, BitmapsBecomeTexturesOfTheirOwnPixels) {
    // A two-colour gradient, so that a row or column mix-up shows.
    CBitmap32 bitmap(5, 3, 0x0000FFu, 0xFF0000u, 0);
    ASSERT_TRUE(bitmap.IsValid());
    const std::vector<uint32_t> expected(bitmap.GetData()->pixels, bitmap.GetData()->pixels + 15);
    const int direct = GR_Texture_Create_Direct(&bitmap);
    ASSERT_GE(direct, 0);
    EXPECT_EQ(GR_Texture_Get(direct)->width, 5);
    EXPECT_EQ(GR_Texture_Get(direct)->height, 3);
    EXPECT_EQ(Words(direct), expected);

    // Through a platform bitmap: converted, made into a texture, the copy gone.
    std::unique_ptr<IBitmap> platform(bitmap.CreateBitmap32());
    ASSERT_NE(platform, nullptr);
    // The platform bitmap stays the caller's: the unique_ptr frees it after the call.
    const int converted = GR_Texture_Create_Bitmap(platform.get(), false, false);
    ASSERT_GE(converted, 0);
    EXPECT_NE(converted, direct);
    EXPECT_EQ(Words(converted), expected);
}

TEST_F(TextureSlotTest, NoBitmapOrAnEmptyOneMakesNoTexture) {
    const int before = GR_Texture_Count();
    EXPECT_EQ(GR_Texture_Create_Direct(nullptr), -1);
    EXPECT_EQ(GR_Texture_Create_Bitmap(nullptr, true, true), -1);
    CBitmap32 invalid;
    EXPECT_EQ(GR_Texture_Create_Direct(&invalid), -1);
    std::unique_ptr<IBitmap> empty(IBitmap::Create());
    EXPECT_EQ(GR_Texture_Create_Bitmap(empty.get(), false, false), -1);
    // No slot was freed in this test, so one taken and then abandoned by a refused call would show
    // as a higher count.
    EXPECT_EQ(GR_Texture_Count(), before);
}

}  // namespace
