// The sprite drawing built-ins: which frame they draw for instances and
// other callers, the refusals by sprite kind, the typed entries, the skeleton
// drawing instance, and the texture built-ins and switches.
#include <memory>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/builtins/sprites/SpriteDrawFunctions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using gamedata::SpriteRecord;

// Draws are captured by a recorder instead of being looked at as pixels: each recorded draw
// carries its form, its arguments and the page entry it used, and the entry tells which frame was
// chosen. The three entries here are the three frames of sprite 0, while sprites 1 and 2 are bare
// vector and skeleton sprites that exist to be refused. Tests go through the script built-ins with
// Run and ErrorIn, or call the typed entries directly. Several of them change globals such as the
// room, the draw hooks and the texture scale, and put them back before they end.
const std::vector<gamedata::TexturePageEntry> kPages = {
    {0, 0, 32, 16, 0, 0, 32, 16, 32, 16, 0},
    {0, 16, 32, 16, 0, 0, 32, 16, 32, 16, 0},
    {4, 32, 28, 12, 2, 3, 28, 12, 32, 16, 0},
};

// Sprite 0: three bitmap frames on the three pages; 1 vector; 2 skeleton.
class SpriteDrawBuiltins : public BuiltinCallTest {
protected:
    // Loading the file fills slot 0, so the two sprites added afterwards get the indices 1 and 2
    // that the tests write as plain numbers. The cull setting is switched on for the whole test,
    // after its old value is saved.
    void SetUp() override {
        BuiltinCallTest::SetUp();
        saveCull = CSprite::ms_ignoreCull;
        CSprite::ms_ignoreCull = true;
        SpriteRecord r = BitmapRecord("spr_hero", 32, 16, 3);
        // One page entry for each frame, in order, so that an entry found in a recorded draw names
        // exactly one frame.
        r.frames = {0, 1, 2};
        file = std::make_unique<SpriteFile>(kPages, std::vector<SpriteRecord>{r});
        file->Load();
        Sprite_Add(KindSprite(SPRITE_KIND_VECTOR), "spr_vector");
        Sprite_Add(KindSprite(SPRITE_KIND_SKELETON), "spr_skeleton");
    }
    void TearDown() override {
        CSprite::ms_ignoreCull = saveCull;
        Sprite_Init();
        // Tests may leave a pointer to an instance on their own stack in this global; clearing it
        // keeps it from reaching the next test.
        g_pSkeletonDrawInstance = nullptr;
        BuiltinCallTest::TearDown();
    }
    // Makes a sprite with a kind, one frame and a size but no vector or skeleton data behind it.
    // That is enough for calls that look at the kind and refuse.
    static CSprite* KindSprite(int kind) {
        auto* s = new CSprite();
        s->m_type = kind;
        s->m_numFrames = 1;
        s->m_width = s->m_height = 4;
        return s;
    }
    // Compares entry pointers, not coordinates. A draw with an entry from elsewhere gives -1,
    // which then shows in the list of frames.
    int FrameOf(const RecordedDraw& d) const {
        for (int i = 0; i < 3; ++i)
            if (d.entry == file->Entry(size_t(i))) return i;
        return -1;
    }
    // Turns the whole recording into frame numbers in draw order, so one comparison checks both
    // how many draws there were and which frames they used.
    std::vector<int> Frames() {
        std::vector<int> out;
        for (const RecordedDraw& d : recorder.draws()) out.push_back(FrameOf(d));
        return out;
    }
    // Every argument is passed as a number, and without a self the call runs as it would outside
    // an instance.
    static void Run(BuiltinFn f, std::vector<double> args, CInstance* self = nullptr) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        RValue r = Call(f, values, self);
        FREE_RValue(&r);
    }
    static std::string ErrorIn(BuiltinFn f, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        return ErrorOf(f, values);
    }
    std::unique_ptr<SpriteFile> file;
    // As a fixture member it exists before SetUp and until after TearDown, so it covers each draw
    // of a test.
    DrawRecorder recorder;
    bool saveCull = false;
};

TEST_F(SpriteDrawBuiltins, ANegativeFrameIsTheInstancesOwnElseWrappedBySprite) {
    CInstance inst(0, 0, 100001, -1, false);
    // A value of 1 differs from both the first and the last frame, so taking the instance's own
    // frame cannot be confused with wrapping.
    inst.i_imageindex = 1;
    Run(F_DrawSprite, {0, -1, 10, 20}, &inst);
    Run(F_DrawSprite, {0, -1, 10, 20});  // outside an instance: -1 wraps to the last frame
    // Only negative frames refer to the instance. 4 wraps over the three frames to 1, which here
    // happens to equal image_index.
    Run(F_DrawSprite, {0, 4, 10, 20}, &inst);
    Run(F_DrawSpriteExt, {0, -1, 0, 0, 1, 1, 0, 0xFFFFFF, 1}, &inst);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ(recorder.draws()[0].form, "simple");
    EXPECT_EQ(recorder.draws()[3].form, "draw");

    // The typed entries are judged on a fresh recording.
    recorder.draws().clear();
    ZVKTL_draw_sprite(&inst, 0, -1, 0, 0);
    ZVKTL_draw_sprite_ext(&inst, 0, 2, 0, 0, 1, 1, 0, 0x7FFFFFFF, 1);
    // A null instance is accepted as long as the frame is not negative.
    ZVKTL_draw_sprite_part(nullptr, 0, 0, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 2, 0}));
}

TEST_F(SpriteDrawBuiltins, TypedEntriesRefuseANegativeFrameOutsideAnInstance) {
    // The script built-in wraps -1 when there is no instance, but the typed entry raises an error
    // instead.
    EXPECT_EQ(RaisedError([] { ZVKTL_draw_sprite(nullptr, 0, -1, 0, 0); }),
              "draw_sprite() can only be called with a negative index from an instance\n");
    EXPECT_EQ(RaisedError([] { ZVKTL_draw_sprite_ext(nullptr, 0, -1, 0, 0, 1, 1, 0, 0, 1); }),
              "draw_sprite_ext() can only be called with a negative index from an instance\n");
    EXPECT_EQ(RaisedError([] { ZVKTL_draw_sprite_part(nullptr, 0, -2, 0, 0, 1, 1, 0, 0); }),
              "draw_sprite_part() can only be called with a negative index from an instance\n");
    // The frame is valid here, so it is the unknown sprite index that raises.
    EXPECT_EQ(RaisedError([] { ZVKTL_draw_sprite(nullptr, 77, 0, 0, 0); }), "Unable to render sprite 77\n");
    EXPECT_EQ(RaisedError([] { ZVKTL_draw_self(nullptr); }), "draw_self() can only be called from an instance\n");
    EXPECT_TRUE(recorder.draws().empty());
}

TEST_F(SpriteDrawBuiltins, DrawSelfUsesTheFrameCarryOnce) {
    CInstance inst(0, 0, 100001, -1, false);
    inst.i_spriteindex = 0;
    inst.i_imageindex = 0;
    // A carry of 1 on image_index 0 makes the first draw use frame 1. That draw sets the carry to
    // 0, and the second one falls back to frame 0.
    inst.i_framecarry = 1;
    inst.i_x = 40;
    inst.i_y = 50;
    inst.i_imagescalex = 2;
    Run(F_DrawSelf, {}, &inst);
    Run(F_DrawSelf, {}, &inst);
    EXPECT_EQ(Frames(), (std::vector<int>{1, 0}));
    EXPECT_EQ(inst.i_framecarry, 0.0f);
    const RecordedDraw& d = recorder.draws()[0];
    // Items 2, 3 and 4 of the recorded arguments are x, y and the horizontal scale, taken from the
    // instance.
    EXPECT_EQ((std::vector<float>{d.a[2], d.a[3], d.a[4]}), (std::vector<float>{40, 50, 2}));
    EXPECT_EQ(g_pSkeletonDrawInstance, nullptr);
    inst.i_spriteindex = 99;  // no such sprite: nothing, and no error
    EXPECT_NO_THROW(Run(F_DrawSelf, {}, &inst));
    // Still the two draws from before: the missing sprite added none.
    EXPECT_EQ(recorder.draws().size(), 2u);
}

TEST_F(SpriteDrawBuiltins, KindsEachFormRefuses) {
    struct Case {
        BuiltinFn f;
        std::vector<double> args;
        const char* error;
    };
    // The first argument picks the kind, 1 for vector and 2 for skeleton. The others only fill up
    // the argument list, since the refusal comes before anything is drawn.
    const std::vector<Case> cases = {
        {F_DrawSpritePart, {1, 0, 0, 0, 1, 1, 0, 0}, "draw_sprite_part: not supported for vector sprites"},
        {F_DrawSpritePart, {2, 0, 0, 0, 1, 1, 0, 0}, "draw_sprite_part: not supported for skeleton based sprites"},
        {F_DrawSpritePartExt,
         {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1},
         "draw_sprite_part_ext: not supported for vector sprites"},
        {F_DrawSpriteGeneral,
         {2, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
         "draw_sprite_general: not supported for skeleton based sprites"},
        {F_DrawSpritePos, {1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "draw_sprite_pos: not supported for vector sprites"},
        {F_DrawSpritePos,
         {2, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1},
         "draw_sprite_pos: not supported for skeleton based sprites"},
        {F_DrawSpriteStretched, {2, 0, 0, 0, 4, 4}, "draw_sprite_stretched: not supported for skeleton based sprites"},
        {F_DrawSpriteStretchedExt,
         {2, 0, 0, 0, 4, 4, 0, 1},
         "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
        {F_DrawSpriteTiled, {2, 0, 0, 0}, "draw_sprite_tiled: not supported for skeleton based sprites"},
        {F_DrawSpriteTiledExt,
         {2, 0, 0, 0, 1, 1, 0, 1},
         "draw_sprite_tiled_ext: not supported for skeleton based sprites"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorIn(c.f, c.args), c.error);
    EXPECT_TRUE(recorder.draws().empty());
    // Sprite 9 does not exist. Only the fact that an error is raised is checked, not its text.
    EXPECT_NE(ErrorIn(F_DrawSprite, {9, 0, 0, 0}), "");
    // Vector sprites stretch.
    EXPECT_EQ(ErrorIn(F_DrawSpriteStretched, {1, 0, 0, 0, 4, 4}), "");
}

TEST_F(SpriteDrawBuiltins, TilingNeedsARoom) {
    CRoom* const saved = Run_Room;
    // Without a room the tiled draw does nothing and raises nothing.
    Run_Room = nullptr;
    EXPECT_EQ(ErrorIn(F_DrawSpriteTiled, {0, 0, 0, 0}), "");
    EXPECT_TRUE(recorder.draws().empty());
    CRoom room;
    room.m_width = 300;
    room.m_height = 200;
    Run_Room = &room;
    Run(F_DrawSpriteTiled, {0, 1, 5, 6});
    // The room lives on this test's stack, so the global must stop pointing to it before the test
    // can return, and the ASSERT below may return early.
    Run_Room = saved;
    ASSERT_EQ(recorder.draws().size(), 1u);
    EXPECT_EQ(recorder.draws()[0].form, "tiled");
    EXPECT_EQ(FrameOf(recorder.draws()[0]), 1);
}

TEST_F(SpriteDrawBuiltins, SpriteExtPosesOnlyTheCallersOwnSkeleton) {
    // Which drawing instance a draw sees, through a sprite that records it.
    CInstance inst(0, 0, 100001, -1, false);
    CInstance other(0, 0, 100002, -1, false);
    // Starting from a third instance makes the outcomes distinct: the caller while posing, null
    // while not, and this one again after each draw.
    g_pSkeletonDrawInstance = &other;
    inst.i_spriteindex = 0;
    // A marker that is neither null nor a real instance, so a hook that never ran cannot pass for
    // one that saw null. It is only compared, never followed.
    CInstance* seen = reinterpret_cast<CInstance*>(1);
    SpriteTextureDrawHooks hooks = g_SpriteDraw;
    static CInstance** s_seen;
    // The hook captures nothing and therefore writes to the local through this static pointer.
    s_seen = &seen;
    g_SpriteDraw.draw = [](const ZVTPageEntry*, int, float, float, float, float, float, float, float, uint32_t, float) {
        *s_seen = g_pSkeletonDrawInstance;
        return true;
    };
    Run(F_DrawSpriteExt, {0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}, &inst);
    EXPECT_EQ(seen, &inst);
    // The instance now shows sprite 1 while sprite 0 is drawn, so the draw must not be posed by
    // it.
    inst.i_spriteindex = 1;
    Run(F_DrawSpriteExt, {0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}, &inst);
    EXPECT_EQ(seen, nullptr);
    // Each draw puts back the drawing instance it found, whichever case applied.
    EXPECT_EQ(g_pSkeletonDrawInstance, &other);
    g_SpriteDraw = hooks;
}

TEST_F(SpriteDrawBuiltins, TextureBuiltinsAndSwitches) {
    GR_Texture_Init();
    RValue uvs = Call(F_TextureGetUVs, {Num(-1)});
    // Without a texture the answer is still eight items long: the full 0 to 1 range, no offsets
    // and full ratios.
    EXPECT_EQ(uvs.pRefArray->m_length, 8);
    std::vector<double> got;
    for (int i = 0; i < 8; ++i) got.push_back(uvs.pRefArray->m_items[i].val);
    EXPECT_EQ(got, (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    FREE_RValue(&uvs);
    // A large number that is no live page entry names no texture.
    EXPECT_EQ(Number(F_TextureGetWidth, {Num(123456789)}), 1);
    EXPECT_EQ(TextureIdFromPtrOrInt(123456789), -1);
    EXPECT_EQ(TextureIdFromPtrOrInt(-1), -1);
    // A live page entry on a 64 x 32 page.
    const std::vector<uint8_t> bytes(64 * 32, 255);
    const int page = GR_Texture_Create_Bytes(64, 32, bytes.data());
    ASSERT_GE(page, 0);
    // This entry covers 28 x 12 pixels at (4, 32), with offset (2, 3) inside an original of 32 x
    // 16. The trimmed size and offset make all eight values below meaningful.
    ZVTPageEntry* e = file->Entry(2);
    e->texture = int16_t(page);
    const int64_t entry = reinterpret_cast<int64_t>(e);
    // The address alone is not enough. It counts as an entry only while it is registered, which is
    // what protects the lookup from following arbitrary numbers.
    EXPECT_EQ(TextureIdFromPtrOrInt(entry), -1) << "not registered";
    TexturePageEntry_Register(e);
    EXPECT_EQ(TextureIdFromPtrOrInt(entry), page);
    // Scripts carry the address as a double. That is exact for addresses below 2 to the power of
    // 53.
    uvs = Call(F_TextureGetUVs, {Num(double(entry))});
    got.clear();
    for (int i = 0; i < uvs.pRefArray->m_length; ++i) got.push_back(uvs.pRefArray->m_items[i].val);
    // Left 4/64, top 32/32, right (4 + 28)/64, bottom (32 + 12)/32, then the offsets 2 and 3, then
    // the share of the original that is kept: 28/32 across and 12/16 down.
    EXPECT_EQ(got, (std::vector<double>{4.0 / 64, 1, 32.0 / 64, 44.0 / 32, 2, 3, 28.0 / 32, 12.0 / 16}));
    FREE_RValue(&uvs);
    EXPECT_EQ(Number(F_TextureGetWidth, {Num(double(entry))}), Number(F_TextureGetWidth, {Num(page)}));
    // The entry belongs to the sprite file, so it is taken out of the register before the fixture
    // can free it.
    TexturePageEntry_Unregister(e);

    // 3 and 6 are positive but no powers of 2; 0 and -2 are not positive.
    for (double bad : {3.0, 0.0, -2.0, 6.0}) {
        EXPECT_EQ(ErrorIn(F_TextureGlobalScale, {bad}),
                  "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)")
            << bad;
    }
    // The refused values have left the scale as it was.
    EXPECT_EQ(g_TextureScale, 1);
    Run(F_TextureGlobalScale, {4});
    EXPECT_EQ(g_TextureScale, 4);
    // The scale is a global that the fixture does not reset.
    g_TextureScale = 1;

    Run(F_DrawEnableDrawEvent, {0});
    EXPECT_FALSE(Draw_Automatic);
    Run(F_DrawEnableDrawEvent, {1});
    EXPECT_TRUE(Draw_Automatic);
    Run(F_DrawEnableCornerID, {1});
    EXPECT_EQ(g_MarkVerts, 1);
    // A fraction of 0.4 counts as off.
    Run(F_DrawEnableCornerID, {0.4});
    EXPECT_EQ(g_MarkVerts, 0);
    GR_Texture_End();
}

}  // namespace
