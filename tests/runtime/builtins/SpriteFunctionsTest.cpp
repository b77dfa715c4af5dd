// The sprite built-ins over the sprite table: the three ways a sprite
// argument is read, refusals by sprite kind, masks and bounding boxes,
// sprites made from surfaces, PNG files written and read back, and the
// refresh of instances that use a changed sprite.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/builtins/DataStructureFunctions.h"
#include "runtime/builtins/SpriteFunctions.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/DsMap.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/platform/HttpClient.h"
#include "runtime/platform/HttpRequest.h"
#include "runtime/platform/Platform.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/builtins/AssetCall.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace assetcall;
using builtincall::Bool;
using spritetable::Bitmap32;
using spritetable::CSprite;

// The low byte of an asset tag is the asset kind, 1 for sprites, and the rest marks the reference
// as an asset.
constexpr uint32_t kSpriteTag = 0x1000001u;

// A w x h bitmap whose pixel (x, y) is opaque, red x*16, green y*16, blue 0x80.
Bitmap32 Pattern(int w, int h) {
    Bitmap32 b;
    b.width = w;
    b.height = h;
    // Pixels are stored row by row, so (x, y) sits at y * w + x. Pixel (5, 3), for example, is
    // 0xFF803050. Colours stay distinct up to 16 x 16; a coordinate of 16 would give 256 and carry
    // into the next channel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.pixels.push_back(0xFF800000u | uint32_t(y * 16) << 8 | uint32_t(x * 16));
    return b;
}

// Builds a sprite whose frame count matches its bitmaps, with the bounding box computed last, once
// the size and pixels are in place. The caller hands the pointer to the sprite table and does not
// delete it.
CSprite* BitmapSprite(int w, int h, int frames) {
    auto* s = new CSprite();
    s->m_width = w;
    s->m_height = h;
    s->m_numb = frames;
    for (int f = 0; f < frames; ++f) s->m_frames.push_back(Pattern(w, h));
    s->ComputeBoundingBox();
    return s;
}

// Only the kind field differs from a bitmap sprite; no vector or skeleton data is attached. The
// prefetch test relies on this when it expects the message about a missing skeleton.
CSprite* KindSprite(int kind) {
    CSprite* s = BitmapSprite(4, 4, 1);
    s->m_kind = kind;
    return s;
}

// The surface stand-in: surface 1 is 16 x 16 of the pattern; anything else fails.
bool FakeScreenshot(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, Bitmap32& out) {
    // The rectangle must lie wholly inside the surface: x 10 with w 10 ends at 20 and is refused.
    // A width of 0 passes this check, so the refusal of w 0 in the surface test comes from the
    // code under test and not from here.
    if (surface != 1 || x < 0 || y < 0 || x + w > 16 || y + h > 16) return false;
    const Bitmap32 whole = Pattern(16, 16);
    out.width = w;
    out.height = h;
    out.pixels.clear();
    // The copy walks the rectangle row by row. For x 2 and y 3 the first pixel taken is 3 * 16 + 2
    // = 50 of the whole surface.
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) out.pixels.push_back(whole.pixels[size_t(y + yy) * 16 + size_t(x + xx)]);
    return true;
}

// Sprite 0 comes from the data file (6 x 4, two frames on texture pages: no
// bitmaps); 1 is a run-time 8 x 8 sprite of two frames; 2 vector; 3
// skeleton; 4 an emptied slot. A save area of its own.
class SpriteBuiltins : public ResourceBuiltins {
protected:
    // The order of the Sprite_AddSprite calls fixes the indices 0 to 4 that the tests use as plain
    // numbers, so a new sprite belongs at the end. Adding one also moves the first free index, 5,
    // which several tests expect.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        LoadAssets({"o_a"}, {"rm"}, {}, {});
        auto* original = new CSprite();
        original->m_width = 6;
        original->m_height = 4;
        // The count says two frames while m_frames stays empty, which is how the save tests get a
        // sprite without bitmap data.
        original->m_numb = 2;
        spritetable::Sprite_AddSprite(original, "spr_data");
        // With a count of 1 only index 0 is treated as coming from the data file. That is why
        // sprite_delete refuses sprite 0 and accepts sprite 1.
        spritetable::Sprite_SetOriginalCount(1);
        spritetable::Sprite_AddSprite(BitmapSprite(8, 8, 2), "spr_run");
        spritetable::Sprite_AddSprite(KindSprite(spritetable::SPRITE_KIND_VECTOR), "spr_vector");
        spritetable::Sprite_AddSprite(KindSprite(spritetable::SPRITE_KIND_SKELETON), "spr_skeleton");
        spritetable::Sprite_AddSprite(new CSprite(), "spr_gone");
        // Deleting empties the slot but does not shrink the table: it still has five slots, and
        // the next sprite gets index 5.
        spritetable::Sprite_Delete(4);
        spritetable::Sprite_SetSurfaceScreenshot(FakeScreenshot);
        // The process id keeps parallel runs apart, and the counter keeps the tests of one process
        // apart, so no test sees files saved by another.
        static int counter = 0;
        m_root = (std::filesystem::temp_directory_path() /
                  ("kestova-sprites-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                     .string();
        std::filesystem::create_directories(m_root + "/bundle");
        // The save area follows this variable, so files written by the built-ins land under m_root
        // and vanish with it.
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        m_oldGameName = g_pGameName;
        const std::string game = m_root + "/bundle/game.ios";
        // The extra byte holds the terminator that strcpy writes. The block comes from
        // MemoryManager because TearDown gives it back there.
        g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
        std::strcpy(g_pGameName, game.c_str());
        // The reset comes after both the variable and the game name are set, so the paths built
        // from here on use the new values.
        Platform_ResetPrePends();
    }
    void TearDown() override {
        spritetable::Sprite_SetSurfaceScreenshot(nullptr);
        MemoryManager::Free(g_pGameName);
        // The previous name is put back only after this fixture's own copy has been freed;
        // g_pGameName must not keep pointing at the freed block.
        g_pGameName = m_oldGameName;
        unsetenv("XDG_DATA_HOME");
        Platform_ResetPrePends();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(m_root, ec);
        ResourceBuiltins::TearDown();
    }
    // No separator is added between the two parts, so the save prefix has to end with one.
    std::string Saved(const char* name) const { return std::string(GetSavePrePend()) + name; }
    // The PNG file's pixels as libpng reads them (empty when unreadable).
    static Bitmap32 ReadBack(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bitmap32 b;
        int w = 0, h = 0;
        bool bad = false;
        // The size is read first because the pixel buffer must be allocated before decoding. An
        // empty file or a bad header returns a 0 x 0 bitmap.
        if (bytes.empty() || !ReadPNGSize(bytes.data(), int(bytes.size()), &w, &h, &bad)) return b;
        b.pixels.assign(size_t(w) * size_t(h), 0);
        zvPNGFile file;
        // The decoder writes straight into the vector's storage, so b.pixels must not be resized
        // between this line and the end of the read.
        file.pixels = reinterpret_cast<uint8_t*>(b.pixels.data());
        const bool ok = ReadPNGFileCustomContext(&file, bytes.data(), int(bytes.size()), &w, &h, false) != nullptr;
        FreePNG(&file, false);
        if (!ok) return {};
        // The size is filled in only after a successful decode, so a width other than 0 tells the
        // caller that the pixels are valid.
        b.width = w;
        b.height = h;
        return b;
    }
    std::string m_root;
    char* m_oldGameName = nullptr;
};

TEST_F(SpriteBuiltins, StrictLenientAndQuietArguments) {
    // An index out of range gives -1 from sprite_get_width but an error from sprite_get_height.
    // The leniency covers only the index: further down, a reference of another kind is an error
    // for sprite_get_width too.
    EXPECT_EQ(Number("sprite_get_width", {Num(-5)}), -1);
    // The maximum in the message is the number of slots, 5, and not the highest index, 4. The
    // emptied slot is counted as well.
    EXPECT_EQ(ErrorOf("sprite_get_height", {Num(-5)}),
              "sprite_get_height argument 1 invalid reference to (sprite) - requested -5 max is 5");
    EXPECT_EQ(ErrorOf("sprite_get_xoffset", {Num(4)}),
              "sprite_get_xoffset argument 1 invalid reference to (sprite) - requested 4 max is 5")
        << "an emptied slot";
    EXPECT_EQ(Number("sprite_get_number", {Num(4)}), -1);
    EXPECT_EQ(TextOf("sprite_get_name", {Num(99)}), "<undefined>");
    EXPECT_EQ(TextOf("sprite_get_name", {Ref(kSpriteTag, 1)}), "spr_run");
    EXPECT_EQ(Number("sprite_exists", {Ref(0x2000002u, 1)}), 0) << "a ds_map reference, no error";
    EXPECT_EQ(Number("sprite_exists", {Undef()}), 0);
    EXPECT_EQ(Number("sprite_exists", {Num(1)}), 1);
    EXPECT_EQ(ErrorOf("sprite_get_width", {Ref(0x2000002u, 1)}),
              "sprite_get_width argument 1 incorrect type (ds_map) expecting a sprite");
    EXPECT_EQ(Number("sprite_get_height", {Num(0)}), 4);
    EXPECT_EQ(Number("sprite_get_tpe", {Num(1), Num(0)}), 0);
    // This message counts arguments from 0, so the string in second place is argument 1. The
    // sprite reference messages above count from 1 and use the same number for the first argument.
    EXPECT_EQ(ErrorOf("sprite_get_tpe", {Num(1), Str("x")}), "sprite_get_tpe argument 1 should be a Real!");
}

TEST_F(SpriteBuiltins, DeletionSparesTheDataFilesSprites) {
    // The refusal shows in the result, -1 against 1 for a real deletion, and sprite 0 still exists
    // afterwards.
    EXPECT_EQ(Number("sprite_delete", {Num(0)}), -1);
    EXPECT_EQ(Number("sprite_exists", {Num(0)}), 1);
    EXPECT_EQ(Number("sprite_delete", {Num(1)}), 1);
    EXPECT_EQ(Number("sprite_exists", {Num(1)}), 0);
}

TEST_F(SpriteBuiltins, CollisionMaskOrdersTheRectangle) {
    // After the sprite and the separate-masks flag come mode 2 (manual), then left 10, top 40,
    // right 30, bottom 5. Top and bottom arrive swapped and are stored as 5 and 40. The values are
    // not cut to the 8 x 8 size of the sprite.
    Call("sprite_collision_mask", {Num(1), Num(0), Num(2), Num(10), Num(40), Num(30), Num(5), Num(1), Num(0)});
    EXPECT_EQ(Number("sprite_get_bbox_left", {Num(1)}), 10);
    EXPECT_EQ(Number("sprite_get_bbox_top", {Num(1)}), 5);
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(1)}), 30);
    EXPECT_EQ(Number("sprite_get_bbox_bottom", {Num(1)}), 40);
    EXPECT_EQ(Number("sprite_get_bbox_mode", {Num(1)}), 2);
    // The script's kind numbers differ from the stored ones: kind 1, rectangular, is stored as 0,
    // and kind 4 at the end of this test is stored as 3.
    EXPECT_EQ(spritetable::Sprite_Data(1)->m_collisionKind, 0);
    // A precise mask follows the alpha: a transparent column is left out.
    CSprite* s = spritetable::Sprite_Data(1);
    // The mask 0xFFFFFF clears the alpha byte and keeps the colour. It is applied to column 7 in
    // both frames, because one visible pixel there would keep the right edge at 7.
    for (Bitmap32& f : s->m_frames)
        for (int y = 0; y < 8; ++y) f.pixels[size_t(y) * 8 + 7] &= 0xFFFFFFu;
    Call("sprite_collision_mask", {Num(1), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(1)}), 6) << "automatic: the visible pixels";
    // The second argument was 1 this time, so each of the two frames has its own mask. A mask
    // holds one entry per pixel: entry 7 is the cleared pixel (7, 0) and entry 6 its visible
    // neighbour.
    ASSERT_EQ(s->m_masks.size(), 2u) << "separate masks";
    EXPECT_EQ(s->m_masks[0][7], 0);
    EXPECT_EQ(s->m_masks[0][6], 1);
    struct Refusal {
        int sprite, mode, kind;
        const char* error;
    };
    // Each row gives a sprite, a mode and a kind. The third row pairs a bad mode with a valid kind
    // and the fourth a valid mode with a bad kind, so each message can have only one cause.
    for (const Refusal& r :
         {Refusal{1, 1, 4, "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites"},
          Refusal{2, 1, 1, "sprite_collision_mask: not supported for this sprite type"},
          Refusal{3, 0, 1,
                  "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites"},
          Refusal{3, 1, 0,
                  "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites"}})
        EXPECT_EQ(ErrorOf("sprite_collision_mask",
                          {Num(r.sprite), Num(0), Num(r.mode), Num(0), Num(0), Num(1), Num(1), Num(r.kind), Num(0)}),
                  r.error);
    // Manual mode with kind 4 is the pair that a skeleton sprite accepts, while the first row
    // above shows a bitmap sprite refusing the same kind.
    Call("sprite_collision_mask", {Num(3), Num(0), Num(2), Num(1), Num(2), Num(3), Num(4), Num(4), Num(0)});
    EXPECT_EQ(spritetable::Sprite_Data(3)->m_collisionKind, 3);
}

TEST_F(SpriteBuiltins, RefusalsByKind) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    };
    // The first argument of sprite_assign is the destination. The pairs {2, 3} and {3, 2} both mix
    // a vector and a skeleton sprite, and both report the vector one, so the vector check covers
    // both sides before the skeleton check runs. The last case uses sprite 0 because it belongs to
    // the data file, which sprite_add_from_surface refuses to change.
    const std::vector<Case> cases = {
        {"sprite_duplicate", {2}, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", {3}, "sprite_duplicate: not supported for skeleton based sprites"},
        {"sprite_assign",
         {2, 3},
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", {3, 2}, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign",
         {3, 1},
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge",
         {1, 3},
         "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_set_bbox_mode",
         {3, 0},
         "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)"},
        {"sprite_set_alpha_from_sprite",
         {2, 1},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"},
        {"sprite_add_from_surface",
         {0, 1, 0, 0, 2, 2, 0, 0},
         "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        EXPECT_EQ(ErrorOf(c.name, args), c.error) << c.name;
    }
}

TEST_F(SpriteBuiltins, CopiesMergesAndAssignments) {
    // The copy takes a new slot, and its generated name carries that index, for example
    // "__newsprite5" for slot 5.
    RValue copy = Call("sprite_duplicate", {Num(1)});
    ASSERT_EQ(TagOf(copy), kSpriteTag);
    const int32_t c = IndexOf(copy);
    EXPECT_EQ(TextOf("sprite_get_name", {Num(c)}), "__newsprite" + std::to_string(c));
    // Merging appends the frames of the second sprite to the first: 2 + 2 = 4.
    Call("sprite_merge", {Num(c), Num(1)});
    EXPECT_EQ(Number("sprite_get_number", {Num(c)}), 4);
    EXPECT_EQ(Number("sprite_get_number", {Num(1)}), 2) << "the source is unchanged";
    // Unlike deletion, assignment is allowed on the data file's sprite; it takes over all four
    // frames of the copy.
    Call("sprite_assign", {Num(0), Num(c)});
    EXPECT_EQ(Number("sprite_get_number", {Num(0)}), 4);
    Call("sprite_set_speed", {Num(1), Num(2.5), Num(1)});
    EXPECT_EQ(Number("sprite_get_speed", {Num(1)}), 2.5);
    EXPECT_EQ(Number("sprite_get_speed_type", {Num(1)}), 1);
}

TEST_F(SpriteBuiltins, SpritesFromSurfaces) {
    // This is the number of slots, so it is also the index that the next new sprite will get. The
    // assertion on the made sprite uses it that way.
    const int before = spritetable::Sprite_Number();
    RValue none =
        Call("sprite_create_from_surface", {Num(1), Num(0), Num(0), Num(0), Num(4), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(TagOf(none), kSpriteTag);
    EXPECT_EQ(IndexOf(none), -1);
    EXPECT_EQ(spritetable::Sprite_Number(), before) << "w 0 adds no slot";
    // A rectangle outside the surface makes no sprite either (and spends no slot).
    RValue outside = Call("sprite_create_from_surface",
                          {Num(1), Num(10), Num(10), Num(10), Num(10), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(outside), -1);
    EXPECT_EQ(spritetable::Sprite_Number(), before);
    // The rectangle is 5 x 4 at (2, 3) and the last two arguments are the origin (1, 2). The two
    // refused calls spent no slot, so this sprite lands exactly at the old count.
    RValue made =
        Call("sprite_create_from_surface", {Num(1), Num(2), Num(3), Num(5), Num(4), Num(0), Num(0), Num(1), Num(2)});
    const int32_t s = IndexOf(made);
    ASSERT_EQ(s, before);
    EXPECT_EQ(Number("sprite_get_width", {Num(s)}), 5);
    EXPECT_EQ(Number("sprite_get_height", {Num(s)}), 4);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(s)}), 2);
    // This is a reference into m_frames. It has to be read before the next call appends a frame,
    // because growing the list may move its elements.
    const Bitmap32& frame = spritetable::Sprite_Data(s)->m_frames[0];
    EXPECT_EQ(frame.pixels[0], Pattern(16, 16).pixels[3 * 16 + 2]);
    Call("sprite_add_from_surface", {Num(s), Num(1), Num(0), Num(0), Num(5), Num(4), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 2);
}

TEST_F(SpriteBuiltins, SavedFramesAndStripsReadBackAsWritten) {
    // A frame smaller than the sprite is written at its own size.
    CSprite* s = spritetable::Sprite_Data(1);
    // Only the bitmap shrinks to 5 x 3; the sprite itself stays 8 x 8. The strip below therefore
    // keeps cells of 8 x 8.
    s->m_frames[1] = Pattern(5, 3);
    // SetUp makes no "shots" folder, so the save has to create it along the way.
    Call("sprite_save", {Num(1), Num(1), Str("shots/frame.png")});
    const Bitmap32 frame = ReadBack(Saved("shots/frame.png"));
    ASSERT_EQ(frame.width, 5);
    ASSERT_EQ(frame.height, 3);
    EXPECT_EQ(frame.pixels, Pattern(5, 3).pixels);
    Call("sprite_save_strip", {Num(1), Str("strip.png")});
    const Bitmap32 strip = ReadBack(Saved("strip.png"));
    // Two cells of 8 side by side give a width of 16, so pixel (x, y) of the strip is at y * 16 +
    // x and the second cell starts at x 8.
    ASSERT_EQ(strip.width, 16);
    ASSERT_EQ(strip.height, 8);
    const Bitmap32 full = Pattern(8, 8);
    EXPECT_EQ(strip.pixels[0], full.pixels[0]);
    EXPECT_EQ(strip.pixels[7 * 16 + 7], full.pixels[7 * 8 + 7]);
    // Strip pixel (12, 2) is the last pixel of the 5 x 3 frame, at 2 * 5 + 4 = 14 in its own
    // bitmap. The next checks look one column to the right of it and at row 5, below the frame.
    EXPECT_EQ(strip.pixels[2 * 16 + 8 + 4], Pattern(5, 3).pixels[2 * 5 + 4]) << "the small frame at x 8";
    EXPECT_EQ(strip.pixels[2 * 16 + 8 + 5], 0xFF000000u) << "the rest of its cell stays opaque black";
    EXPECT_EQ(strip.pixels[5 * 16 + 8], 0xFF000000u);
    // Frames that live only on texture pages cannot be saved from here.
    builtincall::Console().clear();
    // Sprite 0 claims two frames but has no bitmaps. The console is emptied before each call so
    // that the comparison covers that call's message alone, and the missing file shows that
    // nothing was created before the refusal.
    Call("sprite_save_strip", {Num(0), Str("none.png")});
    EXPECT_EQ(builtincall::Console(), "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_FALSE(std::filesystem::exists(Saved("none.png")));
    builtincall::Console().clear();
    Call("sprite_save", {Num(0), Num(0), Str("none.png")});
    EXPECT_EQ(builtincall::Console(), "sprite_save() failed - no bitmap data available\n");
    EXPECT_FALSE(std::filesystem::exists(Saved("none.png")));
    // Names outside the save area are refused.
    Call("sprite_save", {Num(1), Num(0), Str("../escape.png")});
    EXPECT_FALSE(std::filesystem::exists(m_root + "/data/escape.png"));
}

TEST_F(SpriteBuiltins, SpritesAddedFromPngFiles) {
    Call("sprite_save_strip", {Num(1), Str("two.png")});
    // The 16 x 8 strip is cut into two frames of 8 x 8, and the last two arguments set the origin.
    // Frame 1 starts at x 8 of the file, so comparing it tests the cut as well as the decoding.
    RValue added = Call("sprite_add", {Str("two.png"), Num(2), Num(0), Num(0), Num(3), Num(4)});
    const int32_t s = IndexOf(added);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 2);
    EXPECT_EQ(Number("sprite_get_width", {Num(s)}), 8);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(s)}), 3);
    EXPECT_EQ(spritetable::Sprite_Data(s)->m_frames[1].pixels, Pattern(8, 8).pixels);
    EXPECT_EQ(Number("sprite_delete", {Num(s)}), 1);
    // The count is taken after the deletion, so the check that follows concerns only the slot a
    // missing file might have taken.
    const int before = spritetable::Sprite_Number();
    RValue missing = Call("sprite_add", {Str("no_such.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(missing), -1);
    EXPECT_EQ(spritetable::Sprite_Number(), before);
    // More frames than columns: one frame per column.
    RValue many = Call("sprite_add", {Str("two.png"), Num(1e9), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_number", {Num(IndexOf(many))}), 16);
    EXPECT_EQ(Number("sprite_get_width", {Num(IndexOf(many))}), 1);
    // The same picture carried in a data address.
    std::ifstream in(Saved("two.png"), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Base64 writes 4 characters for each 3 bytes begun, plus a terminator, which is needed
    // because the text is read as a C string below. For 100 bytes this gives 4 * 34 + 1 = 137,
    // enough for 136 characters and the end.
    std::vector<char> text(4 * (png.size() / 3 + 1) + 1);
    ASSERT_TRUE(base64_encode(png.data(), int(png.size()), text.data(), int(text.size())));
    const std::string address = std::string("data:image/png;base64,") + text.data();
    RValue carried = Call("sprite_add", {Str(address.c_str()), Num(2), Num(0), Num(0), Num(0), Num(0)});
    ASSERT_GE(IndexOf(carried), 0);
    EXPECT_EQ(spritetable::Sprite_Data(IndexOf(carried))->m_frames[1].pixels, Pattern(8, 8).pixels);
    // In turn: no base64 marker, valid base64 that decodes to three zero bytes and no picture,
    // nothing after the scheme, and a web address. All of them end in -1.
    for (const char* bad : {"data:image/png,plain", "data:image/png;base64,AAAA", "data:", "http://127.0.0.1:1/x.png"})
        EXPECT_EQ(IndexOf(Call("sprite_add", {Str(bad), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1) << bad;
    // Replacing keeps the index. Asking for one frame leaves the strip uncut, which is why the
    // width becomes 16.
    RValue replaced = Call("sprite_replace", {Num(1), Str("two.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(replaced), 1);
    EXPECT_EQ(Number("sprite_get_width", {Num(1)}), 16);
    replaced = Call("sprite_replace", {Num(1), Str("no_such.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    // A failed replace reports 0 where a failed sprite_add reports -1, and the old picture stays
    // in place.
    EXPECT_EQ(IndexOf(replaced), 0);
    EXPECT_EQ(Number("sprite_get_width", {Num(1)}), 16) << "unchanged";
}

// The events queued since the last call, in list order: (event number,
// "filename", "id", "status"); the records and their maps are freed.
struct ImageEvent {
    int event;
    std::string filename;
    // A value of -99 means the event's map had no such key, which keeps a missing entry apart from
    // the real negative status codes.
    double id, status, httpStatus;
};

// Runs the HTTP client's completions until every listed record is complete.
bool WaitForRecords() {
    // The steady clock is used so that a change of the system time cannot stretch or cut the 20
    // seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        // Completions are run before the list is inspected, so a record finished in this turn
        // counts at once. An empty list counts as finished.
        HttpClient_DispatchCompletions();
        bool done = true;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) done = done && r->m_state == HTTP_STATE_DONE;
        if (done) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
// Each record's own m_pProcess does the final work: it returns the event number and writes the id
// of the map that describes the event. The tests therefore look at a sprite's downloaded frames
// only after this call.
std::vector<ImageEvent> TakeImageEvents() {
    std::vector<ImageEvent> events;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) {
        int map = -1;
        const int event = r->m_pProcess(r, r->m_pUserData, &map);
        CDS_Map* m = GetDsMap(map);
        // The id starts at -1, so a record whose handler provides no map is skipped and yields no
        // event.
        if (!m) continue;
        const RValue* name = m->Find("filename");
        events.push_back({event, name && KIND_OF(name) == KIND_STRING ? RValueStringText(name) : "",
                          m->Find("id") ? m->Find("id")->val : -99, m->Find("status") ? m->Find("status")->val : -99,
                          m->Find("http_status") ? m->Find("http_status")->val : -99});
    }
    // This must follow the loop, since the maps are read there. The file names were copied into
    // std::string and the numbers into doubles, so the returned events need neither the records
    // nor the maps.
    Http_FreeAll();
    FreeAllDataStructures();
    return events;
}

TEST_F(SpriteBuiltins, SpritesLoadedInTheBackgroundReportAnEvent) {
    // Records left over from earlier work would add to the events counted below.
    Http_FreeAll();
    Call("sprite_save_strip", {Num(1), Str("pic.png")});
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the file is loaded.
    std::ofstream(Saved("broken.png"), std::ios::binary) << "not a picture";
    // A local file is loaded during the call itself, so the frames can be checked before the event
    // is taken. The event is queued all the same.
    RValue added = Call("sprite_add_ext", {Str("pic.png"), Num(2), Num(1), Num(2), Bool(true)});
    const int32_t s = IndexOf(added);
    ASSERT_GE(s, 5);
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 2);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(s)}), 2);
    RValue missing = Call("sprite_add_ext", {Str("absent.png"), Num(1), Num(0), Num(0), Bool(false)});
    EXPECT_EQ(IndexOf(missing), -1);
    RValue broken = Call("sprite_add_ext", {Str("broken.png"), Num(1), Num(0), Num(0), Bool(false)});
    // The index s + 1 shows that the missing file before it took no slot, while a file that exists
    // but cannot be decoded keeps the one it was given.
    EXPECT_EQ(IndexOf(broken), s + 1);
    EXPECT_EQ(Number("sprite_get_number", {Num(s + 1)}), 0) << "an empty sprite stays";
    // Events come in the order of the calls: status 0 for the loaded file, -1 for the missing one
    // and -6 for the one that is no picture.
    const std::vector<ImageEvent> events = TakeImageEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, 60);
    EXPECT_EQ(events[0].filename, "pic.png");
    EXPECT_EQ(events[0].id, s);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(events[1].filename, "absent.png");
    EXPECT_EQ(events[1].id, -1);
    EXPECT_EQ(events[1].status, -1);
    EXPECT_EQ(events[2].id, s + 1);
    EXPECT_EQ(events[2].status, -6);
}

TEST_F(SpriteBuiltins, SpritesFromTheWebArriveThroughTheHttpLayer) {
    Http_FreeAll();
    Call("sprite_save_strip", {Num(1), Str("web.png")});
    std::ifstream in(Saved("web.png"), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    // The handler captures png by reference, so png has to be declared before the server and
    // outlive it.
    LoopbackHttpServer server([&](const LoopbackRequest& request, LoopbackConnection& c) {
        if (request.target == "/pic.png")
            c.Reply(200, png);
        else if (request.target == "/text")
            c.Reply(200, "no picture here");
        else
            c.Reply(404, "");
    });
    const int32_t first =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/pic.png").c_str()), Num(2), Num(0), Num(0), Bool(false)}));
    const int32_t second =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/text").c_str()), Num(1), Num(0), Num(0), Bool(false)}));
    const int32_t third =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/gone").c_str()), Num(1), Num(0), Num(0), Bool(false)}));
    EXPECT_EQ(first, 5) << "the slot is reserved at once";
    // No completions are dispatched in this test before WaitForRecords, so the count is 0 here
    // however quickly the server answers.
    EXPECT_EQ(Number("sprite_get_number", {Num(first)}), 0) << "nothing arrived yet";
    ASSERT_TRUE(WaitForRecords());
    std::vector<ImageEvent> events = TakeImageEvents();
    ASSERT_EQ(events.size(), 3u);
    // Events are matched by sprite id because the test does not depend on the order in which the
    // records are listed.
    for (const ImageEvent& e : events) {
        EXPECT_EQ(e.event, 60);
        if (e.id == first) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.httpStatus, 200);
            EXPECT_EQ(e.filename, server.Url("/pic.png"));
        } else if (e.id == second) {
            // The server answered 200, but the body is no picture, which gives the same -6 as a
            // broken local file. A 404 gives -1 like an absent file, with the HTTP status
            // alongside.
            EXPECT_EQ(e.status, -6);
        } else {
            EXPECT_EQ(e.id, third);
            EXPECT_EQ(e.httpStatus, 404);
            EXPECT_EQ(e.status, -1);
        }
    }
    EXPECT_EQ(Number("sprite_get_number", {Num(first)}), 2);
    EXPECT_EQ(spritetable::Sprite_Data(first)->m_frames[0].pixels, Pattern(8, 8).pixels);
    EXPECT_EQ(Number("sprite_get_number", {Num(second)}), 0);
    // A slot emptied before the picture arrives is not filled again.
    const int32_t late =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/pic.png").c_str()), Num(1), Num(0), Num(0), Bool(false)}));
    // The deletion must come before WaitForRecords, while the picture is still on its way. The
    // event then carries status -3 and the slot stays empty.
    Call("sprite_delete", {Num(late)});
    ASSERT_TRUE(WaitForRecords());
    events = TakeImageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, -3);
    EXPECT_EQ(Number("sprite_exists", {Num(late)}), 0);
}

TEST_F(SpriteBuiltins, ChangingASpriteMarksItsInstancesEvenDeactivatedOnes) {
    auto* room = new CRoom();
    Run_Room = room;
    CInstance* user = room->AddInstance(0, 0, 0);
    CInstance* masked = room->AddInstance(0, 0, 0);
    CInstance* other = room->AddInstance(0, 0, 0);
    // The mask index, where set, replaces the sprite for collisions. So a change to sprite 1
    // concerns user, which has no mask, and masked, whose mask is 1, but not other, which shows
    // sprite 1 and collides with sprite 2.
    user->i_spriteindex = 1;
    masked->i_spriteindex = 2;
    masked->i_maskindex = 1;  // the mask decides
    other->i_spriteindex = 1;
    other->i_maskindex = 2;
    user->SetDeactivated(true);
    // The move to the deactivated list happens here. The assertion that follows makes sure the
    // checks really cover an instance on that list.
    room->UpdateActive();
    ASSERT_EQ(room->m_pFirstDeactive, user);
    // New instances may already carry the flag, so it is cleared on all three; after that only the
    // call under test can set it.
    for (CInstance* i : {user, masked, other}) i->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    Call("sprite_set_offset", {Num(1), Num(3), Num(4)});
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(1)}), 3);
    EXPECT_TRUE(user->m_InstFlags & INSTANCE_BBOX_DIRTY) << "deactivated instance";
    EXPECT_TRUE(masked->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(other->m_InstFlags & INSTANCE_BBOX_DIRTY);
    // A reload of the sprite's frames refreshes them too.
    Call("sprite_save_strip", {Num(1), Str("again.png")});
    // The first half left the flag set on two instances. It is cleared after the save and right
    // before the replace, so the checks below see the replace alone.
    for (CInstance* i : {user, masked, other}) i->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    Call("sprite_replace", {Num(1), Str("again.png"), Num(2), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_TRUE(user->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(other->m_InstFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(SpriteBuiltins, PrefetchAndFlushByKind) {
    builtincall::Console().clear();
    EXPECT_EQ(Number("sprite_prefetch", {Num(1)}), 0);
    // The result tells success from refusal, 0 against -1, and the reason goes to the console
    // instead of raising an error.
    EXPECT_EQ(Number("sprite_prefetch", {Num(2)}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_prefetch: not supported for vector sprites (sprite id 2)\n");
    builtincall::Console().clear();
    // The multi forms want an array; a single sprite number is refused even though that sprite is
    // valid.
    EXPECT_EQ(Number("sprite_flush_multi", {Num(1)}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_flush_multi: parameter should be array of sprite indices\n");
    builtincall::Console().clear();
    // The order matters: sprite 1 is accepted, sprite 3 fails and ends the walk, so the vector
    // sprite 2 never gets to print its own message.
    RValue list = builtincall::Array({Num(1), Num(3), Num(2)});
    EXPECT_EQ(Number("sprite_prefetch_multi", {list}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_prefetch_multi: spine sprite does not have skeleton (sprite id 3)\n")
        << "the skeleton sprite ends the walk before the vector one";
    // An empty array has nothing to refuse and counts as success.
    RValue empty = builtincall::Array({});
    EXPECT_EQ(Number("sprite_prefetch_multi", {empty}), 0);
}

}  // namespace
