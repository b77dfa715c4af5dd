// Sprite and tileset information: a frame's place on its texture page, the
// frame texture as a pointer value, refusals by sprite kind, the struct that
// describes a sprite, and the array helpers other built-ins build on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/sprites/SpriteInfoFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using builtincall::Call;
using builtincall::ErrorOf;

// A value that is no array gives the single entry -999, which equals none of the expected lists,
// so an undefined result fails the comparison cleanly.
std::vector<double> Numbers(const RValue& v) {
    if (KIND_OF(&v) != KIND_ARRAY) return {-999};
    std::vector<double> out;
    for (int i = 0; i < v.pRefArray->m_length; ++i) out.push_back(REAL_RValue(&v.pRefArray->m_items[i]));
    return out;
}

// Builds an untrimmed entry: the crop and original sizes equal the size on the page, and the
// offsets stay 0 from the value initialisation. Arguments must fit in 16 bits. The caller changes
// fields afterwards for a trimmed frame.
ZVTPageEntry* Entry(int x, int y, int w, int h, int texture) {
    auto* e = new ZVTPageEntry{};
    e->x = int16_t(x);
    e->y = int16_t(y);
    e->w = e->crop_width = e->original_width = int16_t(w);
    e->h = e->crop_height = e->original_height = int16_t(h);
    e->texture = int16_t(texture);
    return e;
}

// Gives each test four sprites: a bitmap sprite with three frames on a real texture page, a vector
// one, a skeletal one, and one with no frames yet.
class SpriteInfo : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        GR_Texture_Init();
        Sprite_Init();
        const std::vector<uint8_t> bytes(1024 * 1024, 255);
        // With a page side of 1024, a power of two, the expected coordinates are exact binary
        // fractions and can be compared with ==.
        m_page = GR_Texture_Create_Bytes(1024, 1024, bytes.data());
        // The page index goes into the entries below, so a failed creation stops the test here.
        ASSERT_GE(m_page, 0);
        // Three 64 x 64 frames: at (128, 0) untrimmed; trimmed to 32 x 48 at
        // (16, 8) of its frame; at (0, 512).
        auto* s = new CSprite();
        s->m_width = s->m_height = 64;
        s->m_xOrigin = 5;
        s->m_yOrigin = 7;
        s->m_bbox = {1, 2, 60, 61};
        s->m_numFrames = 3;
        s->m_ppTPE = new ZVTPageEntry* [3] {
            Entry(128, 0, 64, 64, m_page), Entry(256, 64, 32, 48, m_page), Entry(0, 512, 64, 64, m_page)
        };
        // Only 32 x 48 of the 64 x 64 frame is on the page, so the frame covers 32/64 = 0.5 of its
        // width and 48/64 = 0.75 of its height.
        s->m_ppTPE[1]->x_offset = 16;
        s->m_ppTPE[1]->y_offset = 8;
        s->m_ppTPE[1]->original_width = s->m_ppTPE[1]->original_height = 64;
        s->m_numTPE = s->m_numLocalTPE = 3;
        s->m_bLocalTPE = true;
        for (int i = 0; i < 3; ++i) TexturePageEntry_Register(s->m_ppTPE[i]);
        m_bitmap = Sprite_Add(s, "spr_frames");
        m_vector = AddKind(SPRITE_KIND_VECTOR, "spr_vector");
        m_skeleton = AddKind(SPRITE_KIND_SKELETON, "spr_skeleton");
        m_pending = Sprite_Add(new CSprite(), "spr_pending");  // sprite_add_ext before its image arrived
    }
    // Sprites go before the textures their entries refer to, and the base fixture comes last, the
    // reverse of SetUp.
    void TearDown() override {
        Sprite_Init();
        GR_Texture_End();
        BuiltinCallTest::TearDown();
    }
    // The sprite gets a kind and a frame count but no page entries, sequence or skeleton, so tests
    // on it see what the kind alone decides.
    static int AddKind(int kind, const char* name) {
        auto* s = new CSprite();
        s->m_type = kind;
        s->m_numFrames = 1;
        return Sprite_Add(s, name);
    }
    // Without `self` the call runs with no instance, which matters for a negative subimage.
    std::vector<double> UVs(std::vector<RValue> args, CInstance* self = nullptr) {
        return Numbers(Keep(Call(F_SpriteGetBaseUV, std::move(args), self)));
    }
    // sprite_get_info's struct (null when the result is no struct).
    ZVObjectBase* Info(int sprite) {
        RValue r = Call(F_SpriteGetInfo, {Num(sprite)});
        return KIND_OF(&r) == KIND_STRUCT ? r.pObj : nullptr;
    }
    // All start at -1 and hold valid indices only after SetUp has run.
    int m_page = -1, m_bitmap = -1, m_vector = -1, m_skeleton = -1, m_pending = -1;
};

TEST_F(SpriteInfo, UVsPlaceTheFrameOnItsPage) {
    // The order is left, top, right, bottom, x offset, y offset, width share, height share. Here
    // left is 128/1024 = 0.125 and right is (128 + 64)/1024 = 0.1875.
    EXPECT_EQ(UVs({Num(m_bitmap), Num(0)}), (std::vector<double>{0.125, 0, 0.1875, 0.0625, 0, 0, 1, 1}));
    // A trimmed frame reports its offsets and the share of the frame it covers.
    EXPECT_EQ(UVs({Num(m_bitmap), Num(1.9)}), (std::vector<double>{0.25, 0.0625, 0.28125, 0.109375, 16, 8, 0.5, 0.75}));
    // Subimages wrap around the frame count.
    EXPECT_EQ(UVs({Num(m_bitmap), Num(4)}), UVs({Num(m_bitmap), Num(1)}));
}

TEST_F(SpriteInfo, NegativeSubimageUsesTheInstancesImageIndexOrIsAnError) {
    CInstance inst(0, 0, 100001, -1, false);
    // 2.7 is cut to frame 2, which lies at (0, 512): top 512/1024 = 0.5, bottom 576/1024 = 0.5625.
    inst.i_imageindex = 2.7f;
    EXPECT_EQ(UVs({Num(m_bitmap), Num(-1)}, &inst), (std::vector<double>{0, 0.5, 0.0625, 0.5625, 0, 0, 1, 1}));
    // The same call without an instance has no image index to fall back on and raises the error.
    EXPECT_EQ(ErrorOf(F_SpriteGetBaseUV, {Num(m_bitmap), Num(-1)}),
              "sprite_get_uvs() can only be called with a negative index from an instance\n");
}

TEST_F(SpriteInfo, SpritesWithoutPageEntriesGiveTheWholeSquare) {
    const std::vector<double> whole{0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(UVs({Num(m_pending), Num(0)}), whole);
    // An entry whose page is gone.
    Sprite_Data(m_bitmap)->m_ppTPE[2]->texture = 999;
    EXPECT_EQ(UVs({Num(m_bitmap), Num(2)}), whole);
}

TEST_F(SpriteInfo, RefusalsBySpriteKind) {
    struct Case {
        BuiltinFn fn;
        int sprite;
        const char* error;
    };
    // The UV function refuses vector and skeletal sprites with one shared message, while the
    // texture function names the kind. The texts are compared whole, and these carry no trailing
    // newline.
    for (const Case& c :
         {Case{F_SpriteGetBaseUV, 99, "Trying to get texture from non-existing sprite."},
          Case{F_SpriteGetBaseUV, -4, "Trying to get texture from non-existing sprite."},
          Case{F_SpriteGetBaseUV, m_vector, "sprite_get_uvs: not supported for non-bitmap sprites"},
          Case{F_SpriteGetBaseUV, m_skeleton, "sprite_get_uvs: not supported for non-bitmap sprites"},
          Case{F_SpriteGetTexture, 99, "Trying to get texture from non-existing sprite."},
          Case{F_SpriteGetTexture, m_vector, "sprite_get_texture: not supported for vector sprites"},
          Case{F_SpriteGetTexture, m_skeleton, "sprite_get_texture: not supported for skeleton based sprites"}})
        EXPECT_EQ(ErrorOf(c.fn, {Num(c.sprite), Num(0)}), c.error) << c.sprite;
}

TEST_F(SpriteInfo, TilesetUVsComeFromItsPageEntry) {
    std::vector<uint8_t> chunk = OneTilesetChunk();
    Tileset_Init();
    // The loader gets the data past the first 8 bytes and the size reduced to match, along with
    // the start of the whole buffer.
    Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
    CTileset* ts = Tileset_Data(0);
    ASSERT_NE(ts, nullptr);
    // On the 1024 page this gives 512/1024 = 0.5 to 640/1024 = 0.625 across, and 256/1024 = 0.25
    // to 320/1024 = 0.3125 down.
    TilesetPageEntry entry{512, 256, 128, 64, 0, 0, 128, 64, 128, 64, int16_t(m_page)};
    ts->m_pTPE = &entry;
    // The entry is a local variable, so the tileset must not count as its owner. The pointer is
    // cleared below before the variable goes out of scope.
    ts->m_ownsTPE = false;
    EXPECT_EQ(Numbers(Keep(Call(F_TilesetGetBaseUV, {Num(0)}))),
              (std::vector<double>{0.5, 0.25, 0.625, 0.3125, 0, 0, 1, 1}));
    ts->m_pTPE = nullptr;
    EXPECT_EQ(Numbers(Keep(Call(F_TilesetGetBaseUV, {Num(0)}))), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(ErrorOf(F_TilesetGetBaseUV, {Num(3)}), "Trying to get texture from non-existing tileset.");
    // The fixture's TearDown does not touch tilesets, so the test resets the table itself.
    Tileset_Init();
}

TEST_F(SpriteInfo, TextureIsThePointerToTheFramesPageEntry) {
    // Unlike the UV function, this one accepts a negative subimage without an instance and wraps
    // it.
    RValue r = Call(F_SpriteGetTexture, {Num(m_bitmap), Num(-2.5)});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_PTR));
    // -2.5 truncates to -2, which wraps to frame 1.
    EXPECT_EQ(r.ptr, Sprite_Data(m_bitmap)->m_ppTPE[1]);
    RValue direct{};
    ZVKTL_sprite_get_texture(direct, m_bitmap, 2);
    EXPECT_EQ(direct.ptr, Sprite_Data(m_bitmap)->m_ppTPE[2]);
    // The direct form raises as the script form does and leaves -1 for a vector sprite.
    RValue refused{};
    // Starting from undefined shows that the -1 checked below was written by the call and was not
    // there before.
    refused.kind = KIND_UNDEFINED;
    try {
        ZVKTL_sprite_get_texture(refused, m_vector, 0);
        // Reached only if the call returns normally; without it a missing error would go
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ZVKTLException& e) {
        EXPECT_STREQ(e.message().c_str(), "sprite_get_texture: not supported for vector sprites");
    }
    // The result was set before the exception left the function, so a caller that catches it finds
    // the number -1.
    EXPECT_EQ(KIND_OF(&refused), uint32_t(KIND_NUMBER));
    EXPECT_EQ(refused.val, -1);
}

TEST_F(SpriteInfo, InfoDescribesABitmapSprite) {
    ZVObjectBase* info = Info(m_bitmap);
    ASSERT_NE(info, nullptr);
    // A missing member reads as -999, so it cannot be mistaken for a genuine 0 such as "type" or
    // "rotated_bounds".
    auto num = [info](const char* name) {
        RValue* v = info->FindValue(name);
        return v ? REAL_RValue(v) : -999.0;
    };
    EXPECT_EQ(num("width"), 64);
    EXPECT_EQ(num("xoffset"), 5);
    EXPECT_EQ(num("yoffset"), 7);
    EXPECT_EQ(num("bbox_right"), 60);
    EXPECT_EQ(num("num_subimages"), 3);
    EXPECT_EQ(num("type"), 0);
    EXPECT_EQ(num("use_mask"), 1);
    EXPECT_EQ(num("rotated_bounds"), 0);
    // This sprite has no sequence, so the speed comes from the sprite itself. A sequence replaces
    // it in a later test.
    EXPECT_EQ(num("frame_speed"), 30);
    EXPECT_EQ(RValueStringText(info->FindValue("name")), std::string("spr_frames"));
    RValue* frames = info->FindValue("frames");
    // Asserted before element 1, the trimmed frame, is read by index.
    ASSERT_EQ(ArrayGetLength(frames), 3);
    ZVObjectBase* second = frames->pRefArray->m_items[1].pObj;
    ASSERT_NE(second, nullptr);
    std::vector<double> fields;
    for (const char* k : {"x", "y", "w", "h", "x_offset", "y_offset", "crop_width", "crop_height", "original_width",
                          "original_height", "texture"})
        fields.push_back(REAL_RValue(second->FindValue(k)));
    EXPECT_EQ(fields, (std::vector<double>{256, 64, 32, 48, 16, 8, 32, 48, 64, 64, double(m_page)}));
    // No sequence: the sequence members are there and undefined.
    for (const char* k : {"messages", "frame_info", "nineslice"}) {
        ASSERT_NE(info->FindValue(k), nullptr) << k;
        EXPECT_EQ(KIND_OF(info->FindValue(k)), uint32_t(KIND_UNDEFINED)) << k;
    }
}

TEST_F(SpriteInfo, InfoOfOtherKindsAndOfMissingSprites) {
    // A vector sprite has no frame list; a bitmap sprite without page entries
    // has none to list and says so with 0.
    ZVObjectBase* vector = Info(m_vector);
    ASSERT_NE(vector, nullptr);
    // Absent for the vector sprite, as against present and 0 for the pending one below.
    EXPECT_EQ(vector->FindValue("frames"), nullptr);
    EXPECT_EQ(REAL_RValue(vector->FindValue("type")), 3);
    // The vector module adds what it has in that place.
    SpriteInfoHooks hooks;
    hooks.addVectorMembers = [](ZVObjectBase* info, const CSprite* sprite) {
        info->Add("shapes", double(sprite->m_numFrames), 0);
    };
    SpriteInfo_SetHooks(hooks);
    vector = Info(m_vector);
    // The hooks outlive the test, so they are cleared right after the call and before the next
    // assertion, which could return early and leave them to later tests.
    SpriteInfo_SetHooks({});
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(REAL_RValue(vector->FindValue("shapes")), 1);
    ZVObjectBase* pending = Info(m_pending);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(REAL_RValue(pending->FindValue("num_subimages")), 0);
    // ArrayGetLength gives -1 for a value that is no array, which shows that "frames" is not an
    // empty list.
    EXPECT_EQ(ArrayGetLength(pending->FindValue("frames")), -1);
    EXPECT_EQ(REAL_RValue(pending->FindValue("frames")), 0);
    // A missing sprite leaves the result alone and raises nothing.
    RValue r = Call(F_SpriteGetInfo, {Num(77)});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
}

TEST_F(SpriteInfo, InfoTakesTheSequencesSpeedAndItsMembersFromTheHooks) {
    auto* sequence = new CSequence();
    sequence->m_playbackSpeed = 12;
    sequence->m_playbackSpeedType = 1;
    // The sequence's speed 12 and type 1 must now appear in the info in place of the sprite's own.
    Sprite_Data(m_bitmap)->m_pSequence = sequence;
    SpriteInfoHooks hooks;
    hooks.sequenceMessages = [](RValue& out, const CSequence*) { ZVCreateString(&out, "messages here"); };
    SpriteInfo_SetHooks(hooks);
    ZVObjectBase* info = Info(m_bitmap);
    SpriteInfo_SetHooks({});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(REAL_RValue(info->FindValue("frame_speed")), 12);
    EXPECT_EQ(REAL_RValue(info->FindValue("frame_type")), 1);
    EXPECT_EQ(RValueStringText(info->FindValue("messages")), std::string("messages here"));
    // Only the message hook was set, so the member whose hook is empty stays undefined.
    EXPECT_EQ(KIND_OF(info->FindValue("frame_info")), uint32_t(KIND_UNDEFINED));
}

TEST_F(SpriteInfo, InfoOfASkeletalSpriteListsItsAtlasAndAsksTheSkeletonModule) {
    CSprite* s = Sprite_Data(m_skeleton);
    // No skeleton data: no skeleton members.
    ZVObjectBase* bare = Info(m_skeleton);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->FindValue("num_atlas"), nullptr);
    EXPECT_EQ(bare->FindValue("frames"), nullptr);
    // Two atlas pages; the skeleton itself stays opaque to this module.
    static int skeletonStandIn;
    s->m_pSkeleton = reinterpret_cast<CSkeletonSprite*>(&skeletonStandIn);
    s->m_ppTPE = new ZVTPageEntry* [2] { Entry(0, 0, 8, 8, 5), Entry(0, 0, 8, 8, 6) };
    s->m_numTPE = s->m_numLocalTPE = 2;
    s->m_bLocalTPE = true;
    SpriteInfoHooks hooks;
    hooks.skeletonPremultiplied = [](const CSkeletonSprite* k) {
        // True only for the very pointer stored in the sprite, so the 1 expected for
        // "premultiplied" also shows that the hook receives it unchanged.
        return k == reinterpret_cast<CSkeletonSprite*>(&skeletonStandIn);
    };
    hooks.addSkeletonMembers = [](ZVObjectBase* info, const CSkeletonSprite*) { info->Add("bones", 7.0, 0); };
    SpriteInfo_SetHooks(hooks);
    ZVObjectBase* info = Info(m_skeleton);
    SpriteInfo_SetHooks({});
    // Cleared before any assertion can return early, since the clean-up must not find a plain int
    // where it expects a skeleton.
    s->m_pSkeleton = nullptr;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(REAL_RValue(info->FindValue("num_atlas")), 2);
    EXPECT_EQ(Numbers(*info->FindValue("atlas_textures")), (std::vector<double>{5, 6}));
    EXPECT_EQ(REAL_RValue(info->FindValue("premultiplied")), 1);
    EXPECT_EQ(REAL_RValue(info->FindValue("bones")), 7);
    EXPECT_EQ(REAL_RValue(info->FindValue("type")), 2);
}

TEST_F(SpriteInfo, ArrayHelpers) {
    RValue a = Keep(builtincall::Array({}));
    EXPECT_EQ(ArrayGetLength(&a), 0);
    RValue text{};
    ZVCreateString(&text, "two");
    RValue one = Num(1);
    AddRValueToArray(&a, &one);
    AddRValueToArray(&a, &text);
    // The local text is released before the array is read, so the "two" found below shows that the
    // array holds its own hold on the string.
    FREE_RValue(&text);
    EXPECT_EQ(builtincall::Texts(a), (std::vector<std::string>{"<number>", "two"}));
    // A value holding no array takes nothing and has no length.
    RValue five = Num(5);
    // Adding to a plain number is ignored: the value stays 5 and its length is -1.
    AddRValueToArray(&five, &one);
    EXPECT_EQ(ArrayGetLength(&five), -1);
    EXPECT_EQ(five.val, 5);
    RValue mixed{};
    // After the count, each element takes a number and a string, and a string that is not null
    // wins. The pairs (1.5, null), (0.0, "b"), (7.0, null) therefore give 1.5, "b", 7.
    CreateArrayValOrString(&mixed, 3, 1.5, static_cast<const char*>(nullptr), 0.0, "b", 7.0,
                           static_cast<const char*>(nullptr));
    Keep(mixed);
    EXPECT_EQ(builtincall::Texts(mixed), (std::vector<std::string>{"<number>", "b", "<number>"}));
    EXPECT_EQ(mixed.pRefArray->m_items[2].val, 7);
}

}  // namespace
