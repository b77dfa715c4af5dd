// Sprite drawing: frame choice, the forms and what each hands the texture
// drawer, sequences, nine-slice refusals, messages, and view culling.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"

using gamedata::SpriteRecord;

namespace {

// Each entry stands for one frame. They differ in the second number, 0, 16 and 32, but the tests
// tell them apart by address, through FrameOf.
const std::vector<gamedata::TexturePageEntry> kPages = {
    {0, 0, 32, 16, 0, 0, 32, 16, 32, 16, 0},
    {0, 16, 32, 16, 0, 0, 32, 16, 32, 16, 0},
    {0, 32, 32, 16, 0, 0, 32, 16, 32, 16, 0},
};

// Culling is off by default, so a test that doesn't set up a camera still sees its draws. TearDown
// empties the sprite table while the members are still alive, which keeps the file's bytes in
// place until the sprites that point into them are gone.
class SpriteDraw : public ::testing::Test {
protected:
    void SetUp() override {
        text().clear();
        g_fInhibitDefaultOutput = true;
        // The hook is a plain function pointer, so the lambda can't capture the fixture. That is
        // why the text lives in a static that SetUp has to clear.
        g_pOutputFunc = [](const char* t) { text() += t; };
        saveCull = CSprite::ms_ignoreCull;
        CSprite::ms_ignoreCull = true;
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        CSprite::ms_ignoreCull = saveCull;
        SetViewProjection(zvMatrix{}, zvMatrix{});
        Sprite_Init();
    }
    // The pipeline's matrices as a camera would leave them (without a device).
    static void SetViewProjection(const zvMatrix& view, const zvMatrix& projection) {
        // Writing straight into the pipeline's arrays skips whatever setting a matrix normally
        // does, so the frustum has to be marked stale by hand or culling would go on using the old
        // one.
        std::memcpy(Graphics::GetMatrixPtr(MATRIX_VIEW), view.m, sizeof view.m);
        std::memcpy(Graphics::GetMatrixPtr(MATRIX_PROJECTION), projection.m, sizeof projection.m);
        Graphics::m_ViewFrustumDirty = true;  // as setting them through the pipeline would
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
    // The table's sprite 0: 32 x 16, three frames on the three pages, origin (5, 3).
    CSprite* Load(SpriteRecord r = ThreeFrames()) {
        // Replacing the pointer frees the bytes of a file loaded earlier, along with the page
        // entries in them.
        file = std::make_unique<SpriteFile>(kPages, std::vector<SpriteRecord>{r});
        file->Load();
        return Sprite_Data(0);
    }
    static SpriteRecord ThreeFrames() {
        SpriteRecord r = BitmapRecord("spr_hero", 32, 16, 3);
        // BitmapRecord gives all frames entry 0; different entries are needed for FrameOf to tell
        // the frames apart.
        r.frames = {0, 1, 2};
        r.xorigin = 5;
        r.yorigin = 3;
        return r;
    }
    // Matches the recorded address against the loaded file's entries. It gives -1 for a draw
    // without an entry, such as one made by texture id or by the nine-slice drawer.
    int FrameOf(const RecordedDraw& d) const {
        for (int i = 0; i < 3; ++i)
            if (d.entry == file->Entry(size_t(i))) return i;
        return -1;
    }
    std::unique_ptr<SpriteFile> file;
    DrawRecorder recorder;
    bool saveCull = false;
};

TEST_F(SpriteDraw, TheImageIndexIsRoundedDownAndWrappedNeverClamped) {
    const CSprite* s = Load();
    // Rounding goes down, not towards zero, and then wraps over three frames: 5.2 gives 5 and
    // frame 2, -1.5 gives -2 and frame 1, -0.5 gives -1 and frame 2. Cutting off the fraction
    // would turn -0.5 into frame 0.
    for (float index : {5.2f, -1.5f, -4.0f, 3.7f, -0.5f, -3.0f}) s->Draw(index, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    ASSERT_EQ(recorder.draws().size(), 6u);
    std::vector<int> frames;
    for (const RecordedDraw& d : recorder.draws()) frames.push_back(FrameOf(d));
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 2, 0, 2, 0}));
    const RecordedDraw& d = recorder.draws()[0];
    EXPECT_EQ(d.form, "draw");
    EXPECT_EQ((std::vector<float>{d.a[0], d.a[1]}), (std::vector<float>{5, 3}));  // the origin
}

TEST_F(SpriteDraw, EachFormHandsOnItsFrameAndPlacement) {
    const CSprite* s = Load();
    s->Draw(1, 10, 20, 2, 3, 90, 0xFF, 0.5f);
    s->DrawSimple(1, 10, 20);
    s->DrawPos(1, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);
    s->DrawPart(1, 2, 3, 4, 5, 10, 20, 1, 1, 0xFFFFFF, 1);
    s->DrawGeneral(1, 2, 3, 4, 5, 10, 20, 1, 1, 0, 1, 2, 3, 4, 1);
    s->DrawTiled(1, 10, 20, 1, 1, true, false, 0, 0, 100, 100, 0xFFFFFF, 1);
    const auto& d = recorder.draws();
    ASSERT_EQ(d.size(), 6u);
    for (const RecordedDraw& r : d) EXPECT_EQ(FrameOf(r), 1) << r.form;
    EXPECT_FLOAT_EQ(d[0].a[6], 3.1415927f / 2);  // the angle in radians
    EXPECT_EQ(d[1].form, "simple");
    // The simple form has no origin to pass on, so the sprite subtracts it first: 10 - 5 = 5 and
    // 20 - 3 = 17. The full form above hands over origin and position separately.
    EXPECT_EQ((std::vector<float>{d[1].a[0], d[1].a[1]}), (std::vector<float>{5, 17}));  // less the origin
    EXPECT_EQ(d[2].form, "pos");
    EXPECT_EQ(d[3].form, "part");
    EXPECT_EQ(d[4].form, "general");
    EXPECT_EQ(d[5].form, "tiled");
}

TEST_F(SpriteDraw, StretchingScalesToTheRectangleFromTheTopLeft) {
    const CSprite* s = Load();
    s->DrawStretched(0, 7, 9, 64, 64, 0xFFFFFF, 1);
    s->DrawStretched(0, 7, 9, 0, 64, 0xFFFFFF, 1);  // nothing for an empty rectangle
    ASSERT_EQ(recorder.draws().size(), 1u);
    const RecordedDraw& d = recorder.draws()[0];
    // The origin is passed as (0, 0) in place of (5, 3), so the corner lands exactly on (7, 9).
    // The scales are 64 / 32 = 2 and 64 / 16 = 4.
    EXPECT_EQ((std::vector<float>{d.a[0], d.a[1], d.a[2], d.a[3], d.a[4], d.a[5]}),
              (std::vector<float>{0, 0, 7, 9, 2, 4}));
}

TEST_F(SpriteDraw, ANegativeIndexOnASpriteWithASequenceDrawsOnlyForInstances) {
    SpriteRecord r = ThreeFrames();
    r.sequence = gamedata::SpriteSequenceHeader{"seq", 0, 30, 0, 3, 5, 3};
    const CSprite* s = Load(r);
    s->Draw(-1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    s->DrawSimple(-1, 0, 0);
    s->DrawStretched(-1, 0, 0, 10, 10, 0xFFFFFF, 1);
    s->DrawPart(-1, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1);
    // Without a sequence the same -1 would have wrapped to frame 2 and drawn.
    EXPECT_TRUE(recorder.draws().empty());
    s->DrawInstance({-1, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr});
    s->DrawSimpleInstance({-1, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr});
    ASSERT_EQ(recorder.draws().size(), 2u);
    // The instance forms still wrap a negative index, so -1 is the last of the three frames.
    EXPECT_EQ(FrameOf(recorder.draws()[0]), 2);
    s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(recorder.draws().size(), 3u);
}

TEST_F(SpriteDraw, MissingPagesAndFailedDrawsArePrintedNotRaised) {
    SpriteRecord r = ThreeFrames();
    // Frame 1 gets no page entry, while its neighbours keep theirs.
    r.frames = {0, -1, 2};
    const CSprite* s = Load(r);
    s->Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(recorder.draws().empty());
    EXPECT_EQ(text(), "Error: Texture page for spr_hero is not loaded\n");

    struct Case {
        std::function<void()> draw;
        const char* message;
    };
    // From here on the recording hooks report failure, though they still note each draw. The next
    // DrawRecorder sets the flag back to true.
    DrawRecorder::result = false;
    const Case cases[] = {
        {[s] { s->Draw(0, 0, 0, 1, 1, 0, 0, 1); }, "Error attempting to draw sprite spr_hero\n"},
        {[s] {
             s->DrawInstance({0, 0, 0, 1, 1, 0, 0, 1, nullptr});
         },
         "Error attempting to draw sprite (3) spr_hero\n"},
        {[s] { s->DrawSimple(0, 0, 0); }, "Error attempting to draw sprite (7) spr_hero\n"},
        {[s] { s->DrawPos(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1); }, "Error attempting to draw sprite (5) spr_hero\n"},
        {[s] { s->DrawStretched(0, 0, 0, 5, 5, 0, 1); }, "Error attempting to draw sprite (10) spr_hero\n"},
        {[s] { s->DrawPart(0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1); }, "Error attempting to draw sprite (12) spr_hero\n"},
        {[s] { s->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 9, 9, 0, 1); },
         "Error attempting to draw sprite (16) spr_hero\n"},
    };
    // The number in brackets differs from form to form, and the plain Draw has none, so the whole
    // text is compared. It is cleared before each case because the console hook only appends.
    for (const Case& c : cases) {
        text().clear();
        c.draw();
        EXPECT_EQ(text(), c.message);
    }

    // A sprite without frames draws nothing and says nothing.
    text().clear();
    CSprite none;
    none.Draw(0, 0, 0, 1, 1, 0, 0, 1);
    none.DrawPart(0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(text(), "");
}

TEST_F(SpriteDraw, NineSliceSpritesRefuseTheFormsThatCannotStretchThem) {
    SpriteRecord r = ThreeFrames();
    r.nineSlice = gamedata::SpriteNineSlice{2, 2, 2, 2, true, {}};
    const CSprite* s = Load(r);
    const std::function<void()> refused[] = {
        [s] { s->DrawPos(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1); },
        [s] { s->DrawPart(0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1); },
        [s] { s->DrawGeneral(0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1); },
        [s] { s->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 9, 9, 0, 1); },
    };
    // RaisedError returns the exception's message with the console text after it, so the sentence
    // is searched for and not matched whole.
    for (const auto& draw : refused)
        EXPECT_NE(RaisedError(draw).find("This function can't be used to draw sprites that have nine-slice drawing "
                                         "enabled"),
                  std::string::npos);
    // The refusal has to come before the texture drawer is called, not after.
    EXPECT_TRUE(recorder.draws().empty());
    // The scaled and stretched forms go to the nine-slice drawer.
    s->Draw(4, 1, 2, 2, 3, 0, 0xFFFFFF, 1);
    s->DrawStretched(2, 1, 2, 50, 60, 0xFFFFFF, 1);
    ASSERT_EQ(recorder.draws().size(), 2u);
    const RecordedDraw& a = recorder.draws()[0];
    EXPECT_EQ(a.form, "nineslice");
    // Index 4 wraps to frame 1. The frame number is checked directly because a nine-slice draw is
    // recorded without a page entry.
    EXPECT_EQ(a.frame, 1);
    // The drawer is given a size, not a scale: 32 x 2 = 64 and 16 x 3 = 48.
    EXPECT_EQ((std::vector<float>{a.a[2], a.a[3]}), (std::vector<float>{64, 48}));
    EXPECT_FALSE(a.stretched);
    EXPECT_TRUE(recorder.draws()[1].stretched);
}

TEST_F(SpriteDraw, ASpriteOutsideTheViewIsNotDrawnUnlessCullingIsOff) {
    const CSprite* s = Load();
    zvMatrix view, projection;
    // The view is centred on the origin, so x is visible from -320 to 320 and y from -240 to 240.
    zvMatrix::OrthoLH(&projection, 640, 480, -16000, 16000);
    SetViewProjection(view, projection);
    CSprite::ms_ignoreCull = false;
    s->Draw(0, 100000, 0, 1, 1, 0, 0xFFFFFF, 1);
    s->DrawSimple(0, 0, -5000);
    s->DrawGeneral(0, 0, 0, 32, 16, 5000, 0, 1, 1, 0, 1, 1, 1, 1, 1);
    EXPECT_TRUE(recorder.draws().empty());
    // Just outside the edge, but the cull radius (at this scale) reaches in.
    s->Draw(0, 320 + 40, 0, 2, 2, 0, 0xFFFFFF, 1);
    s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    // Both draws count. The one at 360 with scale 2 has its left edge at 360 - 5 x 2 = 350, wholly
    // past 320, so culling goes by the radius around the sprite and not by its exact rectangle.
    EXPECT_EQ(recorder.draws().size(), 2u);
    CSprite::ms_ignoreCull = true;
    s->Draw(0, 100000, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(recorder.draws().size(), 3u);

    // The view's depth runs from 0 to 100: a sprite drawn further in front
    // than its cull radius is outside, as sphere_is_visible says.
    CSprite::ms_ignoreCull = false;
    zvMatrix::OrthoLH(&projection, 640, 480, 0, 100);
    SetViewProjection(view, projection);
    // The depth is a global that other tests share and the fixture doesn't reset, so it is put
    // back at the end.
    const float depth = GR_Depth;
    GR_Depth = -50;
    s->DrawSimple(0, 0, 0);
    // The count stays at 3: at depth -50 the sprite is further in front of the near plane at 0
    // than its radius reaches.
    EXPECT_EQ(recorder.draws().size(), 3u);
    GR_Depth = 10;
    s->DrawSimple(0, 0, 0);
    EXPECT_EQ(recorder.draws().size(), 4u);
    GR_Depth = depth;
}

}  // namespace

namespace {

// It uses no fixture and so saves the cull flag itself. The suite has its own name because
// GoogleTest doesn't allow TEST and TEST_F to share one.
TEST(SpriteDrawSlots, FramesWithoutPageEntriesDrawByTextureId) {
    DrawRecorder recorder;
    const bool cull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    CSprite s;
    s.m_width = s.m_height = 4;
    s.m_numFrames = s.m_numTextures = 2;
    s.m_pTextures = new int32_t[2]{41, 42};  // not real slots: cleared before the sprite frees them
    // Texture lookup wraps as frames do: -1 of two is index 1, which holds 42.
    EXPECT_EQ(s.GetTexture(-1), 42);
    s.Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    s.DrawPart(0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1);
    s.DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1);  // needs a page entry: nothing
    // Only Draw and DrawPart are recorded. The hook behind DrawPos takes no texture id, so without
    // an entry it has nothing to draw.
    ASSERT_EQ(recorder.draws().size(), 2u);
    EXPECT_EQ(recorder.draws()[0].entry, nullptr);
    EXPECT_EQ(recorder.draws()[0].texture, 42);
    EXPECT_EQ(recorder.draws()[1].texture, 41);
    // A slot of -1 means no texture, so the sprite's destructor doesn't release ids that were
    // never handed out. It has to follow the draws, which read them.
    s.m_pTextures[0] = s.m_pTextures[1] = -1;
    CSprite::ms_ignoreCull = cull;
}

}  // namespace
