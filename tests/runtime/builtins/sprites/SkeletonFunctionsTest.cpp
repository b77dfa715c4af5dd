// The skeleton built-ins on an instance whose sprite is skeletal: animation
// selection and its image_index reset, positions, skins made from skins,
// attachments made from sprites, bounds, and the list built-ins' refusals.
#include <memory>
#include <string>
#include <vector>

#include "runtime/builtins/sprites/SkeletonFunctions.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/SkeletonInstance.h"
#include "runtime/world/SpriteLinks.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

// Sprite 0 is built from this atlas and the JSON below, sprite 1 is an 8 x 8 bitmap, and an
// instance at (100, 50) shows sprite 0. The tests call the built-ins with that instance as self,
// then compare the returned number, the instance's fields and the skeleton state behind it. Both
// the built-ins and the direct checks act on the one state reached through State(), so the order
// of calls inside a test matters. Console text, raised errors and replaced draw hooks cover what a
// return value cannot show.
const char kAtlas[] = "page p.png\nsize 32 32\nregion box\nxy 0 0\nsize 8 8\n";
// The tests depend on several numbers here. Both animations have keys at 0 and 1 second, so each
// lasts 30 frames at the fixture's rate of 30. The "hit" box reaches 4 units to each side of the
// root, which gives the bounds around the instance. "red" has a smaller "box" and nothing for
// "hit", and "body" comes before "hit" in the slot order, which makes it the back-most slot.
const char kJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"},
            {"name": "hit", "bone": "root", "attachment": "hit"}],
  "skins": [{"name": "default", "attachments": {
      "body": {"box": {"width": 8, "height": 8}},
      "hit": {"hit": {"type": "boundingbox", "vertices": [-4, -4, 4, -4, 4, 4, -4, 4]}}}},
            {"name": "red", "attachments": {"body": {"box": {"width": 4, "height": 4}}}}],
  "animations": [{"name": "walk", "slots": {"body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "ffffffff"}]}}},
                 {"name": "wave", "slots": {"body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "ff0000ff"}]}}}]})";

class SkeletonBuiltins : public BuiltinCallTest {
protected:
    // The texture has to exist before the sprite file is built, because its number goes into the
    // page entry that the bitmap sprite uses. The instance comes last, once sprite 0 is known to
    // have a skeleton.
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Sprite_Link();
        Skeleton_Link();
        // The position test needs this rate: one second of animation at 30 frames a second makes
        // 30 frames.
        g_GameTimer.SetFrameRate(30);
        gamedata::SpriteRecord skeletal;
        skeletal.name = "spr_skel";
        skeletal.kind = 2;
        skeletal.frames = {0};
        skeletal.payload = gamedata::SkeletonPayload(2, kJson, kAtlas, {{32, 32, 0}});
        gamedata::SpriteRecord bitmap = BitmapRecord("spr_hat", 8, 8, 1);
        GR_Texture_Init();
        // 64 opaque white words are exactly the 8 x 8 pixels of the texture created next.
        const std::vector<uint32_t> px(64, 0xFFFFFFFFu);
        const int16_t texture = int16_t(GR_Texture_Create_And_Fill(8, 8, px.data(), 256, 6, 0));
        file = std::make_unique<SpriteFile>(
            std::vector<gamedata::TexturePageEntry>{{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, texture}},
            std::vector<gamedata::SpriteRecord>{skeletal, bitmap});
        file->Load();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // sprite or a null instance. TearDown still runs, and resetting an empty pointer there
        // does nothing.
        ASSERT_NE(Sprite_Data(0), nullptr);
        ASSERT_NE(Sprite_Data(0)->m_pSkeleton, nullptr);
        inst = std::make_unique<CInstance>(100.0f, 50.0f, 100001, -1, false);
        inst->i_spriteindex = 0;
    }
    void TearDown() override {
        // The instance goes while its sprite is still in the table; the table and then the
        // textures follow, in the reverse order of SetUp.
        inst.reset();
        Sprite_Init();
        GR_Texture_End();
        g_GameTimer.SetFrameRate(0);
        BuiltinCallTest::TearDown();
    }
    // Reduces a result to one double so that it can be compared in a single line. A result that is
    // neither a number nor a bool becomes -999, which no test expects, so a wrong kind shows up as
    // a failed comparison. The value is read before the result is freed.
    double Run(BuiltinFn f, std::vector<RValue> args) {
        RValue r = Call(f, std::move(args), inst.get());
        const double d = KIND_OF(&r) == KIND_NUMBER || KIND_OF(&r) == KIND_BOOL ? r.val : -999;
        FREE_RValue(&r);
        return d;
    }
    // The error a call with the instance as self raises ("" when none).
    std::string ErrorIn(BuiltinFn f, std::vector<RValue> args) {
        // Only the runtime's own exception is turned into text. Any other exception leaves this
        // helper and fails the test.
        try {
            RValue r = Call(f, std::move(args), inst.get());
            FREE_RValue(&r);
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
    // The cast is unchecked, so this is for use only while the instance shows the skeletal sprite.
    CSkeletonState* State() { return static_cast<CSkeletonState*>(inst->SkeletonAnimation()); }

    std::unique_ptr<SpriteFile> file;
    std::unique_ptr<CInstance> inst;
};

TEST_F(SkeletonBuiltins, SettingAnAnimationResetsImageIndexUnlessItMixesIn) {
    // 5 is a marker: a reset turns it into 0, and a call that leaves image_index alone keeps it.
    inst->i_imageindex = 5;
    EXPECT_EQ(Run(F_SkeletonSetAnimation, {Str("nothing")}), 1);  // unknown: still 1
    EXPECT_EQ(inst->i_imageindex, 0);
    // The mix is registered for the pair walk to wave, and it must be in place before "wave" is
    // selected, since it is what keeps the marker at 5 below.
    EXPECT_EQ(Run(F_SkeletonAnimationMix, {Str("walk"), Str("wave"), Num(0.25)}), 1);
    inst->i_imageindex = 5;
    EXPECT_EQ(Run(F_SkeletonSetAnimation, {Str("wave")}), 1);
    EXPECT_EQ(inst->i_imageindex, 5);  // mixing in: image_index keeps running
    RValue name = Call(F_SkeletonGetAnimation, {}, inst.get());
    EXPECT_STREQ(RValueStringText(&name), "wave");
    FREE_RValue(&name);
    // Track 1 never resets image_index.
    inst->i_imageindex = 7;
    EXPECT_EQ(Run(F_SkeletonSetAnimationExt, {Str("nothing"), Num(1)}), 1);
    EXPECT_EQ(inst->i_imageindex, 7);
}

TEST_F(SkeletonBuiltins, PositionsAreFractionsOfTheTracksFrames) {
    // 29 is the last of the 30 frames, so the position read back is 29/30 and not 1.
    inst->i_imageindex = 29;
    EXPECT_DOUBLE_EQ(Run(F_SkeletonAnimationGetPosition, {Num(0)}), 29.0 / 30);
    EXPECT_EQ(Run(F_SkeletonAnimationGetPosition, {Num(3)}), -1);  // no animation there
    struct Case {
        double position;
        float frame;
    };
    // The whole part of a position is dropped, a negative one counts back from the end, and the
    // frame is rounded down. So 1 gives frame 0, -0.25 becomes 0.75 and 22.5 frames, hence 22, and
    // 2.999 becomes 0.999 and 29.97 frames, hence 29.
    for (const Case& c : {Case{1, 0}, Case{-0.25, 22}, Case{0.5, 15}, Case{2.999, 29}}) {
        Run(F_SkeletonAnimationSetPosition, {Num(0), Num(c.position)});
        EXPECT_FLOAT_EQ(State()->ImageIndex(0), c.frame) << c.position;
    }
}

TEST_F(SkeletonBuiltins, ASkinMadeFromSkinsIsSelectedThroughItsValue) {
    RValue skin = Call(F_SkeletonCreateSkinFromSkins, {Str("mix"), Array({Str("red"), Str("default")})}, inst.get());
    // The new skin comes back as a struct, and that struct, not the name "mix", is what is passed
    // on to select it.
    ASSERT_EQ(KIND_OF(&skin), KIND_STRUCT);
    // Selecting a skin value answers -1 although it selected it.
    RValue args[1] = {skin};
    RValue result = Undef();
    F_SkeletonSetSkin(result, inst.get(), nullptr, 1, args);
    EXPECT_EQ(result.val, -1);
    EXPECT_STREQ(State()->GetSkin(), "mix");
    EXPECT_EQ(Run(F_SkeletonSetSkin, {Str("red")}), 1);
    EXPECT_STREQ(State()->GetSkin(), "red");
    // Arguments are counted from 1 in this message: the number 3 is the second argument.
    const std::string wrong = ErrorIn(F_SkeletonCreateSkinFromSkins, {Str("x"), Num(3)});
    EXPECT_NE(wrong.find("skeleton_skin_create argument 2 incorrect type"), std::string::npos) << wrong;
    // Array elements are counted from 0, unlike the arguments: "red" is element 0 and the number
    // is element 1.
    const std::string element = ErrorIn(F_SkeletonCreateSkinFromSkins, {Str("x"), Array({Str("red"), Num(1)})});
    EXPECT_NE(element.find("[array element 1]"), std::string::npos) << element;
}

TEST_F(SkeletonBuiltins, AttachmentsFromSprites) {
    // A negative subimage or a missing sprite: -1 and nothing printed.
    EXPECT_EQ(Run(F_SkeletonCreateAttachment, {Str("hat"), Num(1), Num(-1), Num(0), Num(0), Num(1), Num(1), Num(0)}),
              -1);
    // This has to come before the next call, which does print.
    EXPECT_EQ(Console(), "");
    // A skeletal sprite is no bitmap.
    EXPECT_EQ(Run(F_SkeletonCreateAttachment, {Str("hat"), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)}),
              -1);
    EXPECT_NE(Console().find("ERROR: Sprite 'spr_skel' is not valid for use as an attachment (must be a bitmap)"),
              std::string::npos);
    // A bitmap sprite whose frame is on no texture page makes no attachment.
    auto* bare = new CSprite();
    // With one frame declared, subimage 0 is in range, so the refusal comes from the missing page
    // entry and not from the frame number.
    bare->m_numFrames = 1;
    const int bareIndex = Sprite_Add(bare, "spr_bare");
    EXPECT_EQ(
        Run(F_SkeletonCreateAttachment, {Str("bare"), Num(bareIndex), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)}),
        -1);
    EXPECT_NE(Console().find("ERROR: Sprite 'spr_bare' is not valid for use as an attachment"), std::string::npos);
    // None of the refused calls above may leave an attachment behind; the counts that follow start
    // from this zero.
    EXPECT_EQ(State()->m_numAttachments, 0);
    // A sprite as the attachment: made once, named after the sprite.
    EXPECT_EQ(Run(F_SkeletonSetAttachment, {Str("body"), Num(1)}), 1);
    EXPECT_STREQ(State()->GetAttachment("body"), "spr_hat");
    EXPECT_EQ(State()->m_numAttachments, 1);
    EXPECT_EQ(Run(F_SkeletonSetAttachment, {Str("body"), Num(1)}), 1);
    // Setting the same sprite a second time finds the attachment by its name, so the count stays
    // at 1.
    EXPECT_EQ(State()->m_numAttachments, 1);
    EXPECT_EQ(Run(F_SkeletonAttachmentExists, {Str("spr_hat")}), 1);
    EXPECT_EQ(Run(F_SkeletonAttachmentExists, {Str("box")}), 0);  // only custom ones
    // Sprite -1 empties the slot, and the slot then reports an empty name rather than its setup
    // attachment "box".
    EXPECT_EQ(Run(F_SkeletonSetAttachment, {Str("body"), Num(-1)}), 1);
    EXPECT_STREQ(State()->GetAttachment("body"), "");
}

TEST_F(SkeletonBuiltins, BoundsArePlacedAtTheInstance) {
    State()->SetAnimationTransformInstance(inst.get());
    RValue minmax = Call(F_SkeletonGetMinmax, {}, inst.get());
    ASSERT_EQ(KIND_OF(&minmax), KIND_ARRAY);
    const RValue* m = minmax.pRefArray->m_items;
    // The box of -4 to 4 on both axes moved to (100, 50): left 96, top 46, right 104, bottom 54.
    EXPECT_EQ(std::vector<double>({m[0].val, m[1].val, m[2].val, m[3].val}), std::vector<double>({96, 46, 104, 54}));
    FREE_RValue(&minmax);
    EXPECT_EQ(Run(F_SkeletonGetNumBounds, {}), 1);
    RValue bounds = Call(F_SkeletonGetBounds, {Num(0)}, inst.get());
    ASSERT_EQ(KIND_OF(&bounds), KIND_ARRAY);
    // The vertex count, the slot's name and then x and y for four vertices: 2 + 4 * 2 = 10 items.
    EXPECT_EQ(bounds.pRefArray->m_length, 10);
    EXPECT_EQ(bounds.pRefArray->m_items[0].val, 4);
    EXPECT_STREQ(RValueStringText(&bounds.pRefArray->m_items[1]), "hit");
    FREE_RValue(&bounds);
    // An index past the last bounding box is no error. The array keeps its two leading items, with
    // a vertex count of 0, so a script can test the first item.
    RValue past = Call(F_SkeletonGetBounds, {Num(1)}, inst.get());
    ASSERT_EQ(KIND_OF(&past), KIND_ARRAY);
    EXPECT_EQ(past.pRefArray->m_length, 2);
    EXPECT_EQ(past.pRefArray->m_items[0].val, 0);
    FREE_RValue(&past);
}

TEST_F(SkeletonBuiltins, DrawingTheSelfsOwnSpriteSwitchesItsAnimationForGood) {
    RecordingGraphicsDevice device;
    // The instance shows sprite 0 itself, so the animation and the skin named here are set on its
    // own state and stay after the draw.
    EXPECT_EQ(Run(F_SkeletonDraw, {Num(0), Str("wave"), Str("red"), Num(3), Num(10), Num(10), Num(1), Num(1), Num(0),
                                   Num(0xFFFFFF), Num(1)}),
              -1);
    EXPECT_STREQ(State()->GetAnimation(0), "wave");
    EXPECT_STREQ(State()->GetSkin(), "red");
    // Another instance's draw of the sprite uses a state of its own.
    CInstance other(0.0f, 0.0f, 100002, -1, false);
    // A different sprite index keeps this draw of sprite 0 from touching the first instance's
    // state: "walk" is drawn here, yet "wave" is still selected there afterwards.
    other.i_spriteindex = 1;  // not this sprite
    RValue r = Call(
        F_SkeletonDraw,
        {Num(0), Str("walk"), Undef(), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)}, &other);
    FREE_RValue(&r);
    EXPECT_STREQ(State()->GetAnimation(0), "wave");
    Graphics::ResetVBuffers();
}

// One draw as the replaced hook saw it: the frame it was given and the global drawing instance at
// that moment. The global has to be noted during the draw because it is null again afterwards.
struct SkeletonDrawCall {
    float frame;
    CInstance* drawing;
};
// The hook is a lambda without captures, so it can reach its results only through a variable at
// this level.
std::vector<SkeletonDrawCall> g_skeletonDraws;

TEST_F(SkeletonBuiltins, TheInstanceDrawsOfASkeletalSpriteUseTheFrameCarryOnce) {
    // Kept so that the real hook can be put back. That happens before the first assertion, because
    // a failed ASSERT leaves the test at once and the replacement would stay installed.
    const auto saved = g_SkeletonSpriteHooks.draw;
    g_skeletonDraws.clear();
    g_SkeletonSpriteHooks.draw = [](CSkeletonSprite*, float frame, float, float, float, float, float, uint32_t, float,
                                    const CSprite*, CInstance*) {
        g_skeletonDraws.push_back({frame, g_pSkeletonDrawInstance});
    };
    inst->i_imageindex = 2;
    // The frame drawn is image_index plus the carry, 2 + 30 = 32. The first draw sets the carry to
    // 0, so the second draws frame 2.
    inst->i_framecarry = 30;  // the animation step wrapped once
    Sprite_Data(0)->Draw(inst.get());
    Sprite_Data(0)->Draw(inst.get());
    // The carry is filled again to show that DrawSimple uses it up in the same way as Draw.
    inst->i_framecarry = 30;
    Sprite_Data(0)->DrawSimple(inst.get());
    g_SkeletonSpriteHooks.draw = saved;
    ASSERT_EQ(g_skeletonDraws.size(), 3u);
    EXPECT_EQ(g_skeletonDraws[0].frame, 32);
    EXPECT_EQ(g_skeletonDraws[1].frame, 2) << "used up by the first draw";
    EXPECT_EQ(g_skeletonDraws[2].frame, 32);
    EXPECT_EQ(g_skeletonDraws[0].drawing, inst.get());
    EXPECT_EQ(inst->i_framecarry, 0);
    EXPECT_EQ(g_pSkeletonDrawInstance, nullptr);
    // A bitmap sprite's draw leaves the carry alone.
    inst->i_framecarry = 3;
    CSprite::ms_ignoreCull = true;
    Sprite_Data(1)->Draw(inst.get());
    CSprite::ms_ignoreCull = false;
    EXPECT_EQ(inst->i_framecarry, 3);
    Graphics::ResetVBuffers();
}

TEST_F(SkeletonBuiltins, TheSlotSearchListsTheSlotsUnderARoomPoint) {
    const int index = CreateDsList();
    // (101, 51) is one unit from the instance's position, well inside the box from (96, 46) to
    // (104, 54).
    RValue r = Call(F_SkeletonFindSlot, {Num(101), Num(51), Num(index)}, inst.get());
    FREE_RValue(&r);
    CDS_List* list = GetDsList(index);
    ASSERT_NE(list, nullptr);
    // At least one rather than exactly one: the "hit" slot covers the same point, and the test
    // fixes only which slot comes last.
    ASSERT_GE(list->Size(), 1);
    EXPECT_STREQ(RValueStringText(list->GetValue(list->Size() - 1)), "body");  // the back-most last
    RValue none = Call(F_SkeletonFindSlot, {Num(200), Num(51), Num(index)}, inst.get());
    FREE_RValue(&none);
    // A search that finds nothing still empties the list, so results of an earlier search never
    // remain in it.
    EXPECT_EQ(list->Size(), 0);
    DestroyDsList(index);
}

TEST_F(SkeletonBuiltins, ListsRefuseSpritesThatAreNotSkeletons) {
    // Sprite 1 is the bitmap. The message is about the sprite, whatever the list argument names.
    EXPECT_EQ(ErrorOf(F_SkeletonAnimationList, {Num(1), Num(0)}), "skeleton_animation_list: Sprite is not a Skeleton");
    EXPECT_EQ(ErrorOf(F_SkeletonSlotData, {Num(1), Num(0)}), "skeleton_slot_map: Sprite is not a Skeleton");
    // Here the sprite is a valid skeleton, so the check gets as far as the list, and 12345 names
    // none.
    EXPECT_EQ(ErrorOf(F_SkeletonBoneList, {Num(0), Num(12345)}), "Data structure with index does not exist.");
}

TEST_F(SkeletonBuiltins, InstanceBuiltinsNeedAnInstance) {
    // ErrorOf is not given the fixture's instance, unlike ErrorIn, so the built-in runs without a
    // self.
    const std::string e = ErrorOf(F_SkeletonGetSkin, {});
    EXPECT_NE(e.find("must be called in an instance context"), std::string::npos) << e;
}

}  // namespace
