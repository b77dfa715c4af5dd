// Sprites added at run time: strips cut into frames, compressed texture
// files checked against their headers, slots refilled and copied, and the
// placeholder an HTTP add shows when its reply fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set-up and tear-down mirror each other: textures, sprites, then requests on the way up, and
// requests, sprites, then textures on the way down. The order matters because a sprite frees the
// texture slots it owns when it is destroyed, so the texture code has to outlast the sprites.
class SpriteAdding : public ::testing::Test {
protected:
    void SetUp() override {
        GR_Texture_Init();
        Sprite_Init();
        Http_FreeAll();
    }
    void TearDown() override {
        Http_FreeAll();
        Sprite_Init();
        GR_Texture_End();
    }
};

// A w x h strip whose column x holds the opaque colour x (red byte).
std::vector<uint32_t> Columns(int w, int h) {
    // Pixels run row by row, and the column number lands in the lowest byte under a full alpha
    // byte. That byte tells columns apart only up to a width of 256; the widest strip used here is
    // 96.
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(x);
    return p;
}

TEST_F(SpriteAdding, AStripIsCutIntoFramesOfEqualWidth) {
    const std::vector<uint32_t> strip = Columns(96, 4);
    struct Case {
        int frames, count, width;
    };
    // Three frames of a 96 wide strip are 32 wide. A count of 0 acts as one frame over the whole
    // strip, and 200 is cut down to 96, since a frame can't be narrower than one pixel.
    for (const Case& c : {Case{3, 3, 32}, Case{0, 1, 96}, Case{200, 96, 1}}) {
        const int id = Sprite_Add_BIN(strip.data(), 96, 4, c.frames, false, false, 0, 0);
        const CSprite* s = Sprite_Data(id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_numFrames, c.count) << c.frames;
        EXPECT_EQ(s->m_width, c.width) << c.frames;
        EXPECT_EQ(s->m_height, 4);
        ASSERT_EQ(s->m_numBitmaps, c.count);
        // The last frame starts at column (count - 1) x width of the strip.
        const CBitmap32* last = s->m_ppBitmaps[c.count - 1];
        EXPECT_EQ(last->GetWidth(), c.width);
        // Because the low byte is the strip's column, the first pixel shows where the frame was
        // cut: 2 x 32 = 64 for three frames, 0 for one, and 95 x 1 = 95 for 96.
        EXPECT_EQ(const_cast<CBitmap32*>(last)->GetData()->pixels[0] & 0xFFu, uint32_t((c.count - 1) * c.width));
        EXPECT_EQ(s->m_numTextures, c.count) << "a texture per frame";
    }
}

// A DDS header of DXT5 blocks for a w x h image, followed by `payload` bytes.
Bytes Dds(int w, int h, int payload) {
    // The 128 bytes are the 4 byte magic and the 124 byte header, whose own size goes in at offset
    // 4. Everything not set below stays zero, the pixels included.
    Bytes b(128 + size_t(payload), 0);
    auto put = [&b](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    std::memcpy(b.data(), "DDS ", 4);
    put(4, 124);
    put(12, uint32_t(h));
    put(16, uint32_t(w));
    // The pixel format block has its own size, 32, followed by the flag that says a four-character
    // code, written at offset 84, names the format.
    put(76, 32);
    put(80, 4);
    std::memcpy(&b[84], "DXT5", 4);
    return b;
}

// An ASTC header of 4 x 4 blocks for a w x h image, followed by `payload` bytes.
Bytes Astc(int w, int h, int payload) {
    // Width and height are stored low byte first in three bytes with the top one fixed at 0, so
    // sizes up to 65535 can be written.
    Bytes b = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, uint8_t(w), uint8_t(w >> 8), 0, uint8_t(h), uint8_t(h >> 8),
               0,    1,    0,    0};
    b.resize(16 + size_t(payload), 0);
    return b;
}

TEST_F(SpriteAdding, CompressedTextureFilesMustHoldTheirHeaderAndPixels) {
    struct Case {
        const char* what;
        Bytes data;
        bool loads;
    };
    Bytes shortDds = Dds(8, 8, 0);
    shortDds.resize(100);
    // An 8 x 8 image is four 4 x 4 blocks of 16 bytes, 64 bytes in all. The failing payloads sit
    // just under that: 48 is one block short and 63 a single byte short.
    const std::vector<Case> cases = {
        {"DDS shorter than its header", shortDds, false},
        {"DDS header without pixels", Dds(8, 8, 0), false},
        {"DDS with too few blocks", Dds(8, 8, 48), false},
        {"DDS with every block", Dds(8, 8, 64), true},
        {"ASTC shorter than its header", Bytes{0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 8, 0, 0, 8}, false},
        {"ASTC with too few blocks", Astc(8, 8, 63), false},
        {"ASTC with every block", Astc(8, 8, 64), true},
    };
    for (const Case& c : cases) {
        CSprite s;
        EXPECT_EQ(s.LoadFromBuffer(c.data.data(), int(c.data.size()), 1, true, false, false, 2, 3, true), c.loads)
            << c.what;
        // A refused file leaves no frame to look at, and the checks below index the first texture
        // and page entry.
        if (!c.loads) continue;
        EXPECT_EQ(s.m_numFrames, 1) << c.what;
        EXPECT_EQ(s.m_width, 8);
        EXPECT_EQ(s.m_xOrigin, 2);
        EXPECT_GE(s.m_pTextures[0], 0);
        // The page entry made for the loaded frame must name the very texture slot the sprite
        // owns, or drawing would pick another image.
        EXPECT_EQ(s.m_ppTPE[0]->texture, s.m_pTextures[0]);
    }
}

TEST_F(SpriteAdding, ReplacingAnEmptiedSlotNamesIt) {
    const std::vector<uint32_t> px = Columns(4, 4);
    const int a = Sprite_Add_BIN(px.data(), 4, 4, 1, false, false, 0, 0);
    const int b = Sprite_Add_BIN(px.data(), 4, 4, 1, false, false, 0, 0);
    // Deleting first makes the slot empty, so the assignment below has to give it a name again as
    // well as fill it.
    ASSERT_TRUE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Assign(a, 99)) << "no such source";
    ASSERT_TRUE(Sprite_Assign(a, b));
    // The name is built from the slot number, so slot 0 would be called __newsprite0. It must also
    // lead back to the same slot when looked up.
    EXPECT_STREQ(Sprite_Name(a), ("__newsprite" + std::to_string(a)).c_str());
    EXPECT_EQ(Sprite_Find(Sprite_Name(a)), a);
    EXPECT_EQ(Sprite_Data(a)->m_numFrames, 1);
    // Both sides are char pointers, so EXPECT_EQ compares addresses and not text: an equal string
    // stored elsewhere would fail.
    EXPECT_EQ(Sprite_Data(a)->m_pName, Sprite_Name(a)) << "the sprite carries the table's name";
    // The two indices lie just outside the table, one below its first slot and one past its last,
    // and are refused whatever the file name.
    EXPECT_FALSE(Sprite_Replace(-1, "x.png", 1, true, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(Sprite_Number(), "x.png", 1, true, false, false, true, 0, 0));
}

TEST_F(SpriteAdding, ADuplicateOfADataFileSpriteHoldsItsFramesAsItsOwnBitmaps) {
    // A 4 x 2 page: column x opaque colour x.
    const std::vector<uint32_t> pagePixels = Columns(4, 2);
    const int page = GR_Texture_Create_And_Fill(4, 2, pagePixels.data(), 32, 6, 0);
    gamedata::TexturePageEntry entry;
    entry.w = entry.cropWidth = entry.originalWidth = 4;
    entry.h = entry.cropHeight = entry.originalHeight = 2;
    entry.texture = int16_t(page);
    SpriteFile file({entry}, {BitmapRecord("spr_data", 4, 2, 1)});
    file.Load();
    // The data file's only sprite is in slot 0, so its copy takes slot 1.
    const int copy = Sprite_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CSprite* s = Sprite_Data(copy);
    ASSERT_EQ(s->m_numBitmaps, 1);
    EXPECT_TRUE(s->m_bLocalTPE);
    // Pixel 3 is the last column of the top row, 0xFF000003, which shows that the frame was read
    // back from the texture page.
    EXPECT_EQ(const_cast<CBitmap32*>(s->m_ppBitmaps[0])->GetData()->pixels[3], pagePixels[3]);
    EXPECT_NE(s->m_ppTPE[0], Sprite_Data(0)->m_ppTPE[0]) << "an entry of its own";
    EXPECT_EQ(s->m_ppTPE[0]->texture, s->m_pTextures[0]);
    // A precise source gives a copy that collides by its own masks.
    ASSERT_NE(s->GetMaskData(0), nullptr);
    // Mask rows hold one bit per pixel with the leftmost in the highest bit, so four opaque
    // columns give 11110000.
    EXPECT_EQ(s->GetMaskData(0)[0], 0xF0) << "four opaque columns";
    EXPECT_EQ(Sprite_Duplicate(7), -1);
    // A skeletal sprite is copied as an empty sprite.
    auto* skeleton = new CSprite();
    skeleton->m_type = SPRITE_KIND_SKELETON;
    const int sk = Sprite_Add(skeleton, "spr_skeleton");
    const int skCopy = Sprite_Duplicate(sk);
    ASSERT_GE(skCopy, 0);
    EXPECT_EQ(Sprite_Data(skCopy)->m_numFrames, 0);
}

TEST_F(SpriteAdding, ASlotRefilledAtRunTimeForgetsTheDataFilesMasks) {
    gamedata::TexturePageEntry entry;
    entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.originalWidth = entry.originalHeight = 8;
    gamedata::SpriteRecord record = BitmapRecord("spr_data", 8, 8, 1);
    // One byte covers an eight pixel row, so eight bytes of 0xFF are a solid 8 x 8 mask.
    record.masks = {std::vector<uint8_t>(8, 0xFF)};
    SpriteFile file({entry}, {record});
    file.Load();
    ASSERT_NE(Sprite_Data(0)->GetMaskData(0), nullptr);
    // A source that collides by its rectangle has no masks: neither has the copy.
    const std::vector<uint32_t> px = Columns(4, 4);
    const int source = Sprite_Add_BIN(px.data(), 4, 4, 1, false, false, 0, 0);
    ASSERT_TRUE(Sprite_Assign(0, source));
    // Were the old masks kept, the 4 x 4 picture would still collide with the 8 x 8 shape from the
    // data file.
    EXPECT_EQ(Sprite_Data(0)->GetMaskData(0), nullptr);
    EXPECT_FALSE(Sprite_Data(0)->m_bFromGameData);
}

TEST_F(SpriteAdding, APlaceholderIsACircleInTheDrawingColour) {
    ZVKTL_draw_set_colour(0x0000FF);  // red in the script form
    const int id = Sprite_AddEmpty(nullptr);
    ASSERT_EQ(Sprite_CreatePlaceholder(id), id);
    const CSprite* s = Sprite_Data(id);
    ASSERT_EQ(s->m_numBitmaps, 1);
    EXPECT_EQ(s->m_width, 64);
    EXPECT_EQ(s->m_height, 64);
    CBitmap32* b = s->m_ppBitmaps[0];
    const uint32_t* px = b->GetData()->pixels;
    // The index is row x 64 + column. The value is full alpha over the script colour 0x0000FF,
    // whose low byte is red.
    EXPECT_EQ(px[32 * 64 + 32], 0xFF0000FFu) << "the centre";
    EXPECT_EQ(px[32 * 64 + 0], 0xFF0000FFu) << "the left edge of the middle row";
    // Only the alpha byte is compared, so whatever colour a transparent corner carries doesn't
    // matter.
    EXPECT_EQ(px[0] >> 24, 0u) << "a corner stays transparent";
    EXPECT_EQ(px[63 * 64 + 63] >> 24, 0u);
    EXPECT_TRUE(b->SaveToFile((::testing::TempDir() + "kestova-placeholder.png").c_str()));
    EXPECT_EQ(Sprite_CreatePlaceholder(9999), -1);
}

TEST_F(SpriteAdding, AFailedHttpAddCanShowThePlaceholder) {
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(404, ""); });
    const int id = Sprite_Add(server.Url("/missing.png").c_str(), 1, false, false, false, false, 0, 0, true);
    ASSERT_GE(id, 0);
    // The add returns before the reply is in, so the slot exists but has no frames until the
    // request is handled.
    EXPECT_EQ(Sprite_Data(id)->m_numFrames, 0);
    // The deadline turns a reply that never comes into a failed test instead of an endless loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        HttpClient_DispatchCompletions();
        done = g_pHttpHead && g_pHttpHead->m_state == HTTP_STATE_DONE;
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // It has to stop the test here on failure, since the lines below use the request at the head
    // of the list without checking it again.
    ASSERT_TRUE(done);
    // The starting value differs from -1, so the check below proves that the handler wrote to it.
    int map = 123;
    EXPECT_EQ(g_pHttpHead->m_pProcess(g_pHttpHead, g_pHttpHead->m_pUserData, &map), 60);
    EXPECT_EQ(map, -1) << "the event runs without a map";
    EXPECT_EQ(Sprite_Data(id)->m_width, 64);
    EXPECT_EQ(Sprite_Data(id)->m_numFrames, 1);
}

}  // namespace
