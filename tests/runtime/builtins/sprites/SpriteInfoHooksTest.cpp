// What sprite_get_info shows of a skeletal sprite's skeleton and of a
// sprite's own sequence, with the hooks the graphic built-ins' row installs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/builtins/sprites/SpriteInfoFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tools/gamedata/SpriteChunk.h"

namespace {
namespace SpriteInfoHooksTestLocal {

using builtincall::Call;

// A child bone with a transform under the root; a slot with a dark colour,
// one on no attachment, and one whose attachments come from two skins.
const char kAtlas[] =
    "page p.png\nsize 32 32\npma 1\n"
    "region a\nxy 0 0\nsize 16 16\n"
    "region b\nxy 16 0\nsize 16 16\n";
// Colours are hex pairs in red, green, blue, alpha order: ff000080 reads as red 1 with alpha
// 128/255, and the dark 00ff00ff as green 1 with alpha 1. The "shared" attachment needs its "path"
// because the atlas has regions a and b only.
const char kJson[] = R"({"bones": [{"name": "root"},
            {"name": "arm", "parent": "root", "length": 12, "x": 3, "y": -4, "rotation": 30,
             "scaleX": 2, "scaleY": 0.5, "shearX": 5, "shearY": -6}],
  "slots": [{"name": "back", "bone": "root", "attachment": "a", "color": "ff000080", "dark": "00ff00ff"},
            {"name": "glow", "bone": "arm", "attachment": "b", "blend": "additive"},
            {"name": "empty", "bone": "root"}],
  "skins": [{"name": "default", "attachments": {
               "back": {"a": {"width": 16, "height": 16}},
               "glow": {"b": {"width": 8, "height": 8}}}},
            {"name": "other", "attachments": {"glow": {"shared": {"path": "a", "width": 4, "height": 4}}}}],
  "animations": [{"name": "idle"}, {"name": "walk"}]})";

std::string Text(const RValue* v) {
    const char* t = v ? RValueStringText(v) : nullptr;
    return t ? t : "<none>";
}

// A value that is no array gives a one-entry list that matches none of the expected lists. An
// empty array gives an empty list, so the two stay apart.
std::vector<std::string> Texts(const RValue* v) {
    if (!v || KIND_OF(v) != KIND_ARRAY) return {"<not an array>"};
    std::vector<std::string> out;
    for (int i = 0; i < v->pRefArray->m_length; ++i) out.push_back(Text(&v->pRefArray->m_items[i]));
    return out;
}

// Element i of an array member, as a struct (null otherwise).
ZVObjectBase* Element(const RValue* v, int i) {
    // The upper bound is checked but a negative index is not, so callers pass 0 or more. The
    // struct is borrowed from the array.
    if (!v || KIND_OF(v) != KIND_ARRAY || i >= v->pRefArray->m_length) return nullptr;
    const RValue* e = &v->pRefArray->m_items[i];
    return KIND_OF(e) == KIND_STRUCT ? e->pObj : nullptr;
}

// Reads the members in the order of `keys`, so one comparison covers a whole row. A missing member
// reads as -999, a value no test here expects. `o` must not be null.
std::vector<double> Numbers(ZVObjectBase* o, std::initializer_list<const char*> keys) {
    std::vector<double> out;
    for (const char* k : keys) {
        const RValue* v = o->FindValue(k);
        out.push_back(v ? REAL_RValue(v) : -999);
    }
    return out;
}

// The kind is tested along with the value, so an undefined member does not pass for the number 0.
// The tests below depend on that difference.
bool IsZero(const RValue* v) { return v && KIND_OF(v) == KIND_NUMBER && v->val == 0; }

// Runs sprite_get_info with the real hooks in place, on sprites built in memory: skeletal ones
// from JSON and atlas text, others from hand-made sequences.
class SpriteInfoHooksTest : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        SkeletonSprite_Init();
        GR_Texture_Init();
        Sprite_Init();
        // The hooks as start-up installs them.
        const KestovaModule* row = Modules_Find("GraphicFunctions");
        // A fatal failure in SetUp keeps the test body from running, so neither a missing row nor
        // a row without a link function is called through.
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->link, nullptr);
        row->link();
    }
    // Undoes the set-up from the inside out: sprites first, then textures, and the base fixture
    // last.
    void TearDown() override {
        Sprite_Init();
        GR_Texture_End();
        BuiltinCallTest::TearDown();
    }
    // A skeletal sprite over `json`, with one atlas page entry.
    int AddSkeleton(const std::string& json) {
        // The sprite is filled in completely before Sprite_Add makes it reachable by the index
        // that is returned.
        auto* s = new CSprite();
        s->m_type = SPRITE_KIND_SKELETON;
        s->m_numFrames = kSkeletonFrameCount;
        auto* entry = new ZVTPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
        s->m_ppTPE = new ZVTPageEntry* [1] { entry };
        s->m_numTPE = s->m_numLocalTPE = 1;
        s->m_bLocalTPE = true;
        // The payload is kept in a member because the skeleton is built from a pointer into it,
        // and a local buffer would be gone when this function returns. The next call replaces the
        // contents, so each test finishes with one skeletal sprite before adding another.
        m_payload = gamedata::SkeletonPayload(2, json, kAtlas, {{32, 32, 0}});
        uint32_t j = 0, a = 0;
        // The values at bytes 8 and 12 are read back from the payload and handed to the
        // constructor with the address of byte 20. Copying with memcpy avoids reading the byte
        // buffer through a uint32_t pointer.
        std::memcpy(&j, m_payload.data() + 8, 4);
        std::memcpy(&a, m_payload.data() + 12, 4);
        s->m_pSkeleton = new CSkeletonSprite(reinterpret_cast<char*>(m_payload.data() + 20), j, a, 1, s);
        return Sprite_Add(s, "spr_skeleton");
    }
    // Null stands for any result that is not a struct, so callers assert on it before they look up
    // members.
    ZVObjectBase* Info(int sprite) {
        RValue r = Call(F_SpriteGetInfo, {Num(sprite)});
        return KIND_OF(&r) == KIND_STRUCT ? r.pObj : nullptr;
    }
    std::vector<uint8_t> m_payload;
};

TEST_F(SpriteInfoHooksTest, SkeletonListsAnimationsSkinsBonesAndSlots) {
    const int sprite = AddSkeleton(kJson);
    // Checked first so that a fixture the kit cannot read fails here, not as a row of missing
    // members further down.
    ASSERT_TRUE(Sprite_Data(sprite)->m_pSkeleton->HasData());
    ZVObjectBase* info = Info(sprite);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(REAL_RValue(info->FindValue("num_atlas")), 1);
    EXPECT_EQ(REAL_RValue(info->FindValue("premultiplied")), 1);  // the atlas page says pma
    EXPECT_EQ(Texts(info->FindValue("animation_names")), (std::vector<std::string>{"idle", "walk"}));
    EXPECT_EQ(Texts(info->FindValue("skin_names")), (std::vector<std::string>{"default", "other"}));

    // Bones come in the order of the JSON, so root is element 0 and arm element 1, which is also
    // the "index" each reports.
    const RValue* bones = info->FindValue("bones");
    ASSERT_EQ(ArrayGetLength(bones), 2);
    ZVObjectBase* root = Element(bones, 0);
    ZVObjectBase* arm = Element(bones, 1);
    ASSERT_TRUE(root && arm);
    // The root's parent has to be present and undefined. FindValue returns null for an absent
    // member, so presence is asserted before the kind is read.
    ASSERT_NE(root->FindValue("parent"), nullptr);
    EXPECT_EQ(KIND_OF(root->FindValue("parent")), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(Text(arm->FindValue("parent")), "root");
    EXPECT_EQ(Text(arm->FindValue("name")), "arm");
    // The values are those of the JSON unchanged, such as rotation 30 and scale_y 0.5. The JSON
    // names no transform mode, which gives the final 0.
    EXPECT_EQ(Numbers(arm, {"index", "length", "x", "y", "rotation", "scale_x", "scale_y", "shear_x", "shear_y",
                            "transform_mode"}),
              (std::vector<double>{1, 12, 3, -4, 30, 2, 0.5, 5, -6, 0}));

    const RValue* slots = info->FindValue("slots");
    ASSERT_EQ(ArrayGetLength(slots), 3);
    ZVObjectBase* back = Element(slots, 0);
    ZVObjectBase* glow = Element(slots, 1);
    ZVObjectBase* empty = Element(slots, 2);
    ASSERT_TRUE(back && glow && empty);
    EXPECT_EQ(Text(back->FindValue("bone")), "root");
    EXPECT_EQ(Text(back->FindValue("attachment")), "a");
    // Alpha is left out of this exact comparison because 128/255 has no exact binary form. It is
    // checked with a tolerance below.
    EXPECT_EQ(Numbers(back, {"index", "red", "green", "blue", "blend_mode", "dark_red", "dark_green", "dark_blue",
                             "dark_alpha"}),
              (std::vector<double>{0, 1, 0, 0, 0, 0, 1, 0, 1}));
    EXPECT_NEAR(REAL_RValue(back->FindValue("alpha")), 128.0 / 255.0, 1e-6);
    // Dark colours only where the slot has one.
    EXPECT_EQ(glow->FindValue("dark_red"), nullptr);
    EXPECT_EQ(Text(glow->FindValue("bone")), "arm");
    // "additive" gives 1, while the slot "back", which names no blend, gives 0 above.
    EXPECT_EQ(REAL_RValue(glow->FindValue("blend_mode")), 1);
    // Every attachment any skin gives the slot.
    EXPECT_EQ(Texts(glow->FindValue("attachments")), (std::vector<std::string>{"b", "shared"}));
    // The second skin adds an attachment to "glow" only, so "back" keeps the single one from the
    // default skin.
    EXPECT_EQ(Texts(back->FindValue("attachments")), (std::vector<std::string>{"a"}));
    // A slot with nothing to show: no setup attachment, no attachment list.
    EXPECT_EQ(KIND_OF(empty->FindValue("attachment")), uint32_t(KIND_UNDEFINED));
    EXPECT_TRUE(IsZero(empty->FindValue("attachments")));
}

TEST_F(SpriteInfoHooksTest, EmptySkeletonListsAreZeroAndMissingDataAddsNothing) {
    // One bone and nothing else: the bone list has an entry while the lists without entries become
    // the number 0, not empty arrays.
    const int bare = AddSkeleton(R"({"bones": [{"name": "root"}]})");
    ZVObjectBase* info = Info(bare);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(ArrayGetLength(info->FindValue("bones")), 1);
    for (const char* k : {"animation_names", "slots"}) EXPECT_TRUE(IsZero(info->FindValue(k))) << k;

    // Skeleton text the kit refuses: the atlas members stay, the data ones do not appear.
    const int broken = AddSkeleton(R"({"bones": [{"name": "a", "parent": "nope"}]})");
    // The parent "nope" is not defined by any bone, so the data is refused, yet the sprite and its
    // atlas page entry still exist.
    ASSERT_FALSE(Sprite_Data(broken)->m_pSkeleton->HasData());
    info = Info(broken);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(REAL_RValue(info->FindValue("num_atlas")), 1);
    for (const char* k : {"animation_names", "skin_names", "bones", "slots"})
        EXPECT_EQ(info->FindValue(k), nullptr) << k;
}

// A sprite of one 16 x 16 frame whose sequence has the given top-level tracks.
int AddSequenced(std::vector<CSequenceBaseTrack*> tracks) {
    // Tracks are added in the order given, and an empty list still leaves the sprite with a
    // sequence. That differs from a sprite with no sequence at all.
    auto* s = new CSprite();
    s->m_numFrames = 1;
    s->m_pSequence = new CSequence();
    for (CSequenceBaseTrack* t : tracks) Sequence_AddTrack(s->m_pSequence, t);
    return Sprite_Add(s, "spr_sequenced");
}

// A null `key` gives a keyframe that has its position and length but nothing on channel 0.
Keyframe* FrameKey(float position, float length, CTrackKey* key) {
    auto* k = new Keyframe();
    k->m_key = position;
    k->m_length = length;
    if (key) k->AddKey(0, key);
    return k;
}

CSpriteFramesTrackKey* ShowFrame(int image) {
    auto* key = new CSpriteFramesTrackKey();
    key->m_imageIndex = image;
    return key;
}

TEST_F(SpriteInfoHooksTest, FrameInfoListsTheSpriteFramesTrackKeyframes) {
    // The frames track need not come first among the tracks.
    auto* frames = new CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES);
    // Each keyframe becomes one row of position, length and image index: the first is at 0, lasts
    // 2 and shows image 3, giving {0, 2, 3}.
    frames->Keys()->Add(FrameKey(0, 2, ShowFrame(3)));
    frames->Keys()->Add(FrameKey(2, 0.5f, ShowFrame(0)));
    frames->Keys()->Add(FrameKey(2.5f, 1, nullptr));  // a keyframe that lost its key
    const int sprite = AddSequenced({new CSequenceBaseTrack(SEQ_TRACK_REAL), frames});
    ZVObjectBase* info = Info(sprite);
    ASSERT_NE(info, nullptr);
    const RValue* list = info->FindValue("frame_info");
    // The length is asserted before the loop because the rows are read by fixed index.
    ASSERT_EQ(ArrayGetLength(list), 3);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 3; ++i) {
        ZVObjectBase* e = Element(list, i);
        ASSERT_NE(e, nullptr);
        rows.push_back(Numbers(e, {"frame", "duration", "image_index"}));
    }
    // The keyframe without a key is still listed, with -1 as its image index.
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{0, 2, 3}, {2, 0.5, 0}, {2.5, 1, -1}}));
    // A sequence without a message store has no messages.
    ASSERT_NE(info->FindValue("messages"), nullptr);
    EXPECT_EQ(KIND_OF(info->FindValue("messages")), uint32_t(KIND_UNDEFINED));
}

CMessageEventKey* Says(std::vector<std::string> texts) {
    auto* key = new CMessageEventKey();
    key->m_events = std::move(texts);
    return key;
}

TEST_F(SpriteInfoHooksTest, MessagesListEachMessageOfEachMessageKeyframeAtItsPosition) {
    const int sprite = AddSequenced({});
    // Asking for the message events also gives the sequence its store. Without this call
    // "messages" would be undefined, as in the frame info test above.
    CKeyFrameStoreBase* store = Sequence_MessageEvents(Sprite_Data(sprite)->m_pSequence);
    store->Add(FrameKey(1, 1, Says({"hit", "shake"})));
    store->Add(FrameKey(2, 1, Says({})));  // a keyframe with nothing to say
    store->Add(FrameKey(4.5f, 1, Says({"done"})));
    ZVObjectBase* info = Info(sprite);
    ASSERT_NE(info, nullptr);
    const RValue* list = info->FindValue("messages");
    // The count follows messages, not keyframes: 2 + 0 + 1 = 3. Both messages of the first
    // keyframe carry its position 1, and the empty one leaves no row.
    ASSERT_EQ(ArrayGetLength(list), 3);
    std::vector<std::pair<double, std::string>> rows;
    for (int i = 0; i < 3; ++i) {
        ZVObjectBase* e = Element(list, i);
        ASSERT_NE(e, nullptr);
        rows.emplace_back(REAL_RValue(e->FindValue("frame")), Text(e->FindValue("message")));
    }
    EXPECT_EQ(rows, (std::vector<std::pair<double, std::string>>{{1, "hit"}, {1, "shake"}, {4.5, "done"}}));

    // A message store without keyframes gives the number 0.
    const int quiet = AddSequenced({});
    // Called only for its effect of creating the store; the returned pointer is not needed.
    Sequence_MessageEvents(Sprite_Data(quiet)->m_pSequence);
    info = Info(quiet);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(IsZero(info->FindValue("messages")));
}

TEST_F(SpriteInfoHooksTest, FrameInfoOfTracksWithoutKeyframesOrWithoutAFramesTrack) {
    auto* emptyStore = new CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES);
    // Called for its effect too: it gives this track an empty key store, which sets it apart from
    // the track in the second case.
    emptyStore->Keys();
    struct Case {
        const char* what;
        int sprite;
        bool zero;  // the number 0, else undefined
    };
    // What decides is whether a sprite frames track exists. With one, the lack of keyframes gives
    // 0, with or without a store; with none, the member is undefined.
    for (const Case& c :
         {Case{"store without keyframes", AddSequenced({emptyStore}), true},
          Case{"track without a store", AddSequenced({new CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES)}), true},
          Case{"no frames track", AddSequenced({new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC)}), false},
          Case{"no tracks", AddSequenced({}), false}}) {
        ZVObjectBase* info = Info(c.sprite);
        ASSERT_NE(info, nullptr) << c.what;
        const RValue* v = info->FindValue("frame_info");
        // The member must exist in all four cases, so absence is ruled out before the kind is
        // examined.
        ASSERT_NE(v, nullptr) << c.what;
        if (c.zero)
            EXPECT_TRUE(IsZero(v)) << c.what;
        else
            EXPECT_EQ(KIND_OF(v), uint32_t(KIND_UNDEFINED)) << c.what;
    }
}

}  // namespace SpriteInfoHooksTestLocal
}  // namespace
