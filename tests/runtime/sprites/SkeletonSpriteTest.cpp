// Skeletal sprites: payloads read through the sprite table, page textures,
// drawing with the blend states slots ask for (on the recording back end), the
// slot search and the lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/RecordingGraphicsDevice.h"

using gamedata::SkeletonPageRecord;
using gamedata::SpriteRecord;
using gamedata::TexturePageEntry;

namespace {

// Two regions on a premultiplied page: "a" under a normal slot at the back,
// "b" under an additive slot in front; a third slot shows nothing.
const char kAtlas[] =
    "page p.png\nsize 32 32\npma 1\n"
    "region a\nxy 0 0\nsize 16 16\n"
    "region b\nxy 16 0\nsize 16 16\n";
// "back" is 16 x 16 and "glow" 8 x 8 around the same origin, so the middle is covered by both and
// the rim by "back" alone. The colour ffffff80 gives "glow" an alpha of 128. The attachment
// "shared" is in both skins, under the same slot.
const char kJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "back", "bone": "root", "attachment": "a"},
            {"name": "glow", "bone": "root", "attachment": "b", "blend": "additive", "color": "ffffff80"},
            {"name": "empty", "bone": "root"}],
  "skins": [{"name": "default", "attachments": {
               "back": {"a": {"width": 16, "height": 16}},
               "glow": {"b": {"width": 8, "height": 8}, "shared": {"path": "a", "width": 4, "height": 4}}}},
            {"name": "other", "attachments": {"glow": {"shared": {"path": "b", "width": 2, "height": 2}}}}],
  "animations": [{"name": "idle"}]})";

// Each record gets its own size, 32 x 16 for the first and 40 x 24 for the second, so a test can
// tell from a page's size which record it was given.
std::vector<uint8_t> Payload(const std::string& json, const std::string& atlas, uint32_t records) {
    std::vector<SkeletonPageRecord> pages;
    for (uint32_t i = 0; i < records; ++i) pages.push_back({32 + 8 * i, 16 + 8 * i, 0});
    return gamedata::SkeletonPayload(2, json, atlas, pages);
}

// Sets up the skeleton and texture systems for each test and gathers console output in Text().
// Tests either load a whole sprite through the sprite table or use Built, which makes a skeletal
// sprite without the table.
class SkeletonSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkeletonSprite_Init();
        GR_Texture_Init();
        g_pOutputFunc = [](const char* t) { Text() += t; };
        Text().clear();
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        GR_Texture_End();
        Sprite_Init();
    }
    static std::string& Text() {
        static std::string text;
        return text;
    }
    // Makes an opaque white 32 x 32 texture and returns its id, which tests put in a page entry to
    // give an atlas page something to draw with.
    static int Page() {
        std::vector<uint32_t> px(32 * 32, 0xFFFFFFFFu);
        return GR_Texture_Create_And_Fill(32, 32, px.data(), int(px.size() * 4), 6, 0);
    }
};

// A skeletal sprite built from a payload with its own page entry, and its
// skeleton in the setup pose.
struct Built {
    explicit Built(const std::string& json = kJson, const std::string& atlas = kAtlas) {
        // Member initialisers have run by now, so this is -1 and the page starts without a
        // texture. Tests that need drawing set entry.texture later; that works because the sprite
        // holds a pointer to this entry rather than a copy of it.
        entry.texture = int16_t(texture);
        entries[0] = &entry;
        sprite.m_ppTPE = entries;
        sprite.m_numTPE = 1;
        bytes = Payload(json, atlas, 1);
        // The payload keeps the length of the JSON text at byte 8 and that of the atlas text at
        // byte 12, with the texts themselves starting at byte 20. They are read with memcpy, as a
        // byte buffer promises no alignment.
        uint32_t j = 0, a = 0;
        std::memcpy(&j, bytes.data() + 8, 4);
        std::memcpy(&a, bytes.data() + 12, 4);
        skeletal = std::make_unique<CSkeletonSprite>(reinterpret_cast<char*>(bytes.data() + 20), j, a, 1, &sprite);
        if (skeletal->HasData()) {
            skeleton = spSkeleton_create(skeletal->m_pSkeletonData);
            // The skin must be set before the slots go to the setup pose, because the pose looks
            // up each slot's attachment by name in the current skin.
            spSkeleton_setSkin(skeleton, skeletal->m_pSkeletonData->defaultSkin);
            spSkeleton_setSlotsToSetupPose(skeleton);
            // The y direction is a global setting that the world transform reads, so it has to be
            // chosen before the transform is updated.
            spBone_setYDown(1);
            spSkeleton_updateWorldTransform(skeleton);
        }
    }
    // The skeleton goes first, as it refers to data held by `skeletal`, which is destroyed after
    // this body. The page array is a member of Built, so the sprite's pointer to it is cleared
    // before the sprite's own destructor runs.
    ~Built() {
        if (skeleton) spSkeleton_dispose(skeleton);
        sprite.m_ppTPE = nullptr;
    }
    int texture = -1;
    ZVTPageEntry entry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0};
    ZVTPageEntry* entries[1] = {};
    CSprite sprite;
    std::vector<uint8_t> bytes;
    std::unique_ptr<CSkeletonSprite> skeletal;
    spSkeleton* skeleton = nullptr;
};

std::vector<std::string> Strings(CDS_List& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Size(); ++i) {
        const RValue* v = list.GetValue(i);
        // A value that is missing or no string becomes "?" instead of being skipped, so the list
        // keeps its length and the comparison shows where the odd value is.
        out.push_back(v && KIND_OF(v) == KIND_STRING ? RValueStringText(v) : "?");
    }
    return out;
}

TEST_F(SkeletonSpriteTest, PageRecordsGiveEntriesAndSizesAndExtraPagesReuseTheLast) {
    const int t0 = Page(), t1 = Page();
    // Three pages meet only two page records. The atlas gives no page sizes, so the sizes checked
    // below come from the records, and the third page takes both entry and size from the second
    // record.
    const std::string atlas =
        "page one.png\nregion a\nxy 0 0\nsize 4 4\npage two.png\nregion b\nxy 0 0\nsize 4 4\npage three.png\n";
    SpriteRecord r;
    r.name = "spr_skel";
    r.kind = 2;
    r.frames = {0, 1};
    r.payload = Payload(kJson, atlas, 2);
    SpriteFile f({{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(t0)}, {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(t1)}}, {r});
    f.Load();
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->m_pSkeleton, nullptr) << Text() << g_pLastSpineError;
    const CSkeletonSprite* k = s->m_pSkeleton;
    ASSERT_EQ(k->GetNumAtlasTextures(), 3);
    const spAtlasPage* p = k->m_pAtlas->pages;
    const spAtlasPage* pages[3] = {p, p->next, p->next->next};
    const ZVTPageEntry* want[3] = {f.Entry(0), f.Entry(1), f.Entry(1)};
    const int sizes[3][2] = {{32, 16}, {40, 24}, {40, 24}};
    for (int i = 0; i < 3; ++i) {
        // The entry reaches the drawing code through the page's rendererObject, so that is where
        // the test looks for it.
        const auto* record = static_cast<const SpinePageTexture*>(pages[i]->rendererObject);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->entry, want[i]) << i;
        EXPECT_EQ(pages[i]->width, sizes[i][0]) << i;
        EXPECT_EQ(pages[i]->height, sizes[i][1]) << i;
    }
    EXPECT_EQ(k->GetAtlasTextureID(1), t1);
    EXPECT_EQ(k->GetAtlasTextureID(2), t1);
    // Out of range either way: the first page.
    EXPECT_EQ(k->GetAtlasTextureID(5), t0);
    EXPECT_EQ(k->GetAtlasTextureID(-1), t0);
}

TEST_F(SkeletonSpriteTest, ASkeletonThatDoesNotParseIsReportedAndTheSpriteDrawsNothing) {
    SpriteRecord r;
    r.name = "spr_broken";
    r.kind = 2;
    r.frames = {0};
    r.payload = Payload("{\"bones\": [", kAtlas, 1);
    // A count that was merely added to would end at 6; the 1 expected below shows that loading
    // starts the count anew.
    g_totalSpineErrors = 5;  // an earlier file's: the count is this file's
    SpriteFile f({{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(Page())}}, {r});
    f.Load();
    EXPECT_NE(Text().find("Spine Error Detected: spr_broken - "), std::string::npos) << Text();
    // Recorded for the start: the one last error text, counted once.
    EXPECT_EQ(g_pLastSpineError, g_lastSpineError);
    EXPECT_EQ(std::string(g_lastSpineError).rfind("Spine Error Detected: spr_broken - ", 0), 0u) << g_lastSpineError;
    EXPECT_NE(Text().find(std::string("Spine Error:") + g_lastSpineError), std::string::npos) << Text();
    EXPECT_EQ(g_totalSpineErrors, 1);
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);  // still in the table
    EXPECT_EQ(s->m_pSkeleton, nullptr);
    RecordingGraphicsDevice device;
    // The sprite exists but has no skeleton, so drawing it must pass quietly without sending a
    // draw to the device.
    s->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    EXPECT_TRUE(device.Draws().empty());
}

TEST_F(SkeletonSpriteTest, TheStoredTextsAreScrambledAndTheGameDataIsLeftAsStored) {
    const std::vector<uint8_t> bytes = Payload(kJson, kAtlas, 1);
    const std::string json(reinterpret_cast<const char*>(bytes.data() + 20), sizeof kJson - 1);
    EXPECT_NE(json, std::string(kJson));
    std::string copy = json;
    // Decoding works in place and needs no other input than the text and its length. It runs on a
    // copy here, so `json` still holds the stored form for the last comparison.
    CSkeletonSprite::SimpleDecode(copy.data(), unsigned(copy.size()));
    EXPECT_EQ(copy, std::string(kJson));
    Built b;
    ASSERT_TRUE(b.skeletal->HasData());
    // Building the sprite had to decode the text in order to parse it, so unchanged bytes here
    // mean that the decoding was done on a copy.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes.data() + 20), sizeof kJson - 1), json);
}

// Adds a device that records draws together with the render states in force. Each test begins with
// the blend 5, 6, 5, 6, per-slot modes off and the override on, and TearDown puts the same values
// back because they are globals that later tests share.
class SkeletonDraw : public SkeletonSpriteTest {
protected:
    void SetUp() override {
        SkeletonSpriteTest::SetUp();
        device = std::make_unique<RecordingGraphicsDevice>();
        SetBlend(5, 6, 5, 6);
        // The device starts out holding what the cache holds.
        g_States.MarkAllDirty();
        g_States.Flush();
        g_SpinePerSlotBlendmodes = false;
        g_SpineOverrideDefaultBlendmode = true;
    }
    void TearDown() override {
        Graphics::ResetVBuffers();
        SetBlend(5, 6, 5, 6);
        g_SpinePerSlotBlendmodes = false;
        g_SpineOverrideDefaultBlendmode = true;
        device.reset();
        SkeletonSpriteTest::TearDown();
    }
    static void SetBlend(uint32_t s, uint32_t d, uint32_t sa, uint32_t da) {
        g_States.SetRenderState(eRS_SrcBlend, s);
        g_States.SetRenderState(eRS_DestBlend, d);
        g_States.SetRenderState(eRS_SrcBlendAlpha, sa);
        g_States.SetRenderState(eRS_DestBlendAlpha, da);
    }
    // Reads the cached states, which show what a draw left behind. The overload below reads the
    // states recorded with one draw, which show what it was drawn with.
    static std::vector<uint32_t> Blend() {
        return {g_States.GetRenderState(eRS_SrcBlend), g_States.GetRenderState(eRS_DestBlend),
                g_States.GetRenderState(eRS_SrcBlendAlpha), g_States.GetRenderState(eRS_DestBlendAlpha)};
    }
    static std::vector<uint32_t> Blend(const DeviceCall* c) {
        return {c->renderStates[eRS_SrcBlend], c->renderStates[eRS_DestBlend], c->renderStates[eRS_SrcBlendAlpha],
                c->renderStates[eRS_DestBlendAlpha]};
    }
    // The colour word of a vertex of a draw (24-byte vertices).
    static uint32_t Colour(const DeviceCall* c, int vertex = 0) {
        uint32_t v = 0;
        // Position is at the start of a vertex and colour 12 bytes in, so vertex 5 has its colour
        // at byte 5 * 24 + 12 = 132. A draw with too few vertices gives a marker whose low byte,
        // 0xEF, matches none of the colours expected here.
        if (c->vertices.size() < size_t(vertex + 1) * 24) return 0xDEADBEEF;
        std::memcpy(&v, c->vertices.data() + size_t(vertex) * 24 + 12, 4);
        return v;
    }
    std::unique_ptr<RecordingGraphicsDevice> device;
};

TEST_F(SkeletonDraw, PerSlotModesDrawAnAdditivePremultipliedSlotWithOneOneAndPutTheStatesBack) {
    Built b;
    ASSERT_NE(b.skeleton, nullptr);
    b.texture = Page();
    b.entry.texture = int16_t(b.texture);
    g_SpinePerSlotBlendmodes = true;
    SetBlend(5, 6, 5, 6);
    b.skeletal->DrawSkeleton(b.skeleton, 100, 50, 0xFFFFFF, 1, 0);
    Graphics::Flush();
    const auto draws = device->Draws();
    // The two slots ask for different blends, so they cannot share a batch. They are drawn back to
    // front, which puts "back" in draws[0] and "glow" in draws[1].
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Blend(draws[0]), (std::vector<uint32_t>{2, 6, 2, 6}));
    // The page is premultiplied, so both slots use source factor 2 instead of 5. The additive one
    // also has destination factor 2, where the normal one has 6.
    EXPECT_EQ(Blend(draws[1]), (std::vector<uint32_t>{2, 2, 2, 2}));
    // Alpha 0x80 of the slot: red, green and blue times alpha.
    const uint32_t c = Colour(draws[1]);
    // The white slot colour at alpha 128 becomes 255 * 128 / 255 = 128 in each channel.
    EXPECT_EQ(c >> 24, 128u);
    EXPECT_EQ(c & 0xFF, 128u);
    EXPECT_EQ((c >> 16) & 0xFF, 128u);
    // Six vertices of the 8 x 8 region around the origin, moved to (100, 50).
    ASSERT_EQ(draws[1]->count, 6);
    float xy[2];
    std::memcpy(xy, draws[1]->vertices.data(), 8);
    // The region is 8 wide around the origin, so its left edge is at 100 - 4 = 96.
    EXPECT_FLOAT_EQ(xy[0], 96);
    EXPECT_EQ(Blend(), (std::vector<uint32_t>{5, 6, 5, 6}));
}

TEST_F(SkeletonDraw, WithoutSlotsNothingIsDrawnAndNoStateIsTouched) {
    Built b(R"({"bones": [{"name": "root"}]})");
    ASSERT_NE(b.skeleton, nullptr);
    g_SpinePerSlotBlendmodes = true;
    // A blend other than the usual one is set, so a draw that restored 5, 6 by habit would show up
    // in the last check. Flushing and clearing first leaves the device record empty, so any state
    // change found later comes from DrawSkeleton.
    SetBlend(9, 4, 9, 4);
    g_States.Flush();
    device->Clear();
    b.skeletal->DrawSkeleton(b.skeleton, 0, 0, 0xFFFFFF, 1, 0);
    Graphics::Flush();
    EXPECT_TRUE(device->Draws().empty());
    EXPECT_TRUE(device->Of(DeviceCall::kRenderState).empty());
    EXPECT_EQ(Blend(), (std::vector<uint32_t>{9, 4, 9, 4}));
}

TEST_F(SkeletonDraw, TheOverrideActsOnlyOnTheDefaultBlend) {
    struct Case {
        std::vector<uint32_t> kept;
        std::vector<uint32_t> drawn;  // of the premultiplied region
        uint32_t red;                 // of the 0x80 slot's colour
    };
    // Per-slot modes are off here, so the additive slot gets no blend of its own. With the default
    // blend, the override switches to 2, 6 and multiplies the colour by its alpha, 255 to 128.
    // With any other blend both the states and the 255 stay.
    const Case cases[] = {
        {{5, 6, 5, 6}, {2, 6, 2, 6}, 128},
        // A blend of the script's own: kept, and colours stay unmultiplied.
        {{2, 4, 2, 4}, {2, 4, 2, 4}, 255},
    };
    for (const Case& c : cases) {
        Built b;
        b.texture = Page();
        b.entry.texture = int16_t(b.texture);
        SetBlend(c.kept[0], c.kept[1], c.kept[2], c.kept[3]);
        device->Clear();
        b.skeletal->DrawSkeleton(b.skeleton, 0, 0, 0xFFFFFF, 1, 0);
        Graphics::Flush();
        const auto draws = device->Draws();
        // Both slots draw with the same states; the 0x80 slot's six vertices come last.
        ASSERT_FALSE(draws.empty());
        int vertices = 0;
        for (const DeviceCall* d : draws) {
            EXPECT_EQ(Blend(d), c.drawn);
            vertices += d->count;
        }
        // Two quads of six vertices each. Only the total is checked, so the test does not depend
        // on how the quads are shared out among draws.
        ASSERT_EQ(vertices, 12);
        const DeviceCall* last = draws.back();
        // The first vertex of the last quad belongs to the slot with alpha 0x80, whichever draw it
        // ended up in.
        EXPECT_EQ(Colour(last, last->count - 6) & 0xFF, c.red);
        // The states in force before the call must be back, whether or not the override changed
        // them.
        EXPECT_EQ(Blend(), c.kept);
        Graphics::ResetVBuffers();
    }
}

TEST_F(SkeletonDraw, AClippingSlotClipsTheSlotsUpToItsEndSlot) {
    // The clip's triangle (y up) covers the half of "a" above its diagonal;
    // "b" comes after the end slot and is not clipped.
    Built b(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "clip"},
                {"name": "back", "bone": "root", "attachment": "a"},
                {"name": "front", "bone": "root", "attachment": "b"}],
      "skins": [{"name": "default", "attachments": {
          "clip": {"clip": {"type": "clipping", "end": "back", "vertices": [-8, -8, 8, 8, -8, 8]}},
          "back": {"a": {"width": 16, "height": 16}},
          "front": {"b": {"width": 16, "height": 16}}}}]})");
    ASSERT_NE(b.skeleton, nullptr) << (b.skeletal->m_pSkeletonJson->error ? b.skeletal->m_pSkeletonJson->error : "");
    b.texture = Page();
    b.entry.texture = int16_t(b.texture);
    b.skeletal->DrawSkeleton(b.skeleton, 0, 0, 0xFFFFFF, 1, 0);
    Graphics::Flush();
    const auto draws = device->Draws();
    // Both slots use the same page and the same states, so the clipped triangles and the whole
    // quad arrive in one draw.
    ASSERT_EQ(draws.size(), 1u);
    const DeviceCall* d = draws[0];
    // Clipping may cut a quad into a varying number of triangles, so only the presence of more
    // than the six vertices of "b" is required here, and whole triangles on the next check.
    ASSERT_GT(d->count, 6);
    const int clipped = d->count - 6;  // the unclipped "b" is the last quad
    EXPECT_EQ(clipped % 3, 0);
    // On screen (y down) the kept half lies where y <= -x.
    for (int i = 0; i < clipped; ++i) {
        float xy[2];
        std::memcpy(xy, d->vertices.data() + size_t(i) * 24, 8);
        // The clip keeps y >= x with y up. Flipping y turns this into y <= -x, and the small
        // tolerance allows for rounding at points that lie on the diagonal.
        EXPECT_LE(xy[1], -xy[0] + 1e-3f) << i;
    }
    // "b" still reaches into the cut-off half.
    bool beyond = false;
    for (int i = clipped; i < d->count; ++i) {
        float xy[2];
        std::memcpy(xy, d->vertices.data() + size_t(i) * 24, 8);
        // The corner of "b" at (8, 8) is well past the line, as 8 > -8 + 1. The margin of 1 keeps
        // a vertex that merely touches the diagonal from counting.
        beyond = beyond || xy[1] > -xy[0] + 1;
    }
    EXPECT_TRUE(beyond);
}

TEST_F(SkeletonDraw, APageWithoutTextureDrawsNothing) {
    Built b;  // the page entry names texture -1
    b.skeletal->DrawSkeleton(b.skeleton, 0, 0, 0xFFFFFF, 1, 0);
    Graphics::Flush();
    EXPECT_TRUE(device->Draws().empty());
}

TEST_F(SkeletonSpriteTest, TheSlotSearchListsTheFrontMostFirstAndEdgesMiss) {
    Built b;
    ASSERT_NE(b.skeleton, nullptr);
    struct Case {
        float x, y;
        std::vector<std::string> slots;
    };
    // "glow" reaches 4 units from the origin and "back" 8. At (0.5, 0.5) both are hit, and the
    // slot drawn last is listed first. At (4, 0) the point lies on the right edge of "glow", which
    // does not count, so only "back" remains.
    const Case cases[] = {
        {0.5f, 0.5f, {"glow", "back"}},
        {6, 6, {"back"}},
        {8, 0, {}},  // on the right edge of "back"
        {4, 0, {"back"}},
        {20, 0, {}},
    };
    for (const Case& c : cases) {
        CDS_List list;
        CSkeletonSprite::SlotsAtPoint(b.skeleton, c.x, c.y, &list);
        EXPECT_EQ(Strings(list), c.slots) << c.x << ", " << c.y;
    }
}

TEST_F(SkeletonSpriteTest, ListsAndSlotData) {
    Built b;
    ASSERT_TRUE(b.skeletal->HasData());
    CDS_List list;
    b.skeletal->GetSlotList(&list);
    // The skins go into the same list as the slots, so the expected result also shows that each
    // call appends and does not empty the list first.
    b.skeletal->GetSkinList(&list);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"back", "glow", "empty", "default", "other"}));
    CDS_List data;
    b.skeletal->GetSlotData(&data);
    ASSERT_EQ(data.Size(), 3);
    // A slot without an attachment in its setup still gets a map, with "(none)" as the text.
    const char* attachments[3] = {"a", "b", "(none)"};
    for (int i = 0; i < 3; ++i) {
        // The list holds map ids as numbers, one for each slot. The maps live in the global table,
        // so each is destroyed by its id once it has been checked.
        CDS_Map* map = GetDsMap(int(REAL_RValue(data.GetValue(i))));
        ASSERT_NE(map, nullptr);
        const RValue* v = map->Find("attachment");
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(RValueStringText(v), attachments[i]);
        DestroyDsMap(int(REAL_RValue(data.GetValue(i))));
    }
    // A name two skins share is listed once.
    EXPECT_EQ(b.skeletal->GetAttachmentsForSlot("glow"), (std::vector<std::string>{"b", "shared"}));
    // A slot name the skeleton does not have gives an empty result, not an error.
    EXPECT_TRUE(b.skeletal->GetAttachmentsForSlot("nobody").empty());
}

TEST_F(SkeletonSpriteTest, PageImagesAreDecodedAtTheirOwnSizeAndShortRawFilesAreRefused) {
    std::vector<uint8_t> raw = {0x52, 0x41, 0x57, 0x20};
    auto word = [&raw](uint32_t v) {
        // Lowest byte first, so 2 is stored as 02 00 00 00.
        for (int i = 0; i < 4; ++i) raw.push_back(uint8_t(v >> (8 * i)));
    };
    word(2);
    word(3);
    word(0);
    // The header takes 16 bytes: four of tag and three words, with the width in the first and the
    // height in the second. The pixels add 2 * 3 * 4 = 24 bytes, and resize fills only these,
    // leaving the header as written.
    raw.resize(16 + 2 * 3 * 4, 0xAB);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(DecodeSkeletonPageImage(raw.data(), uint32_t(raw.size()), &pixels, &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(pixels.size(), 24u);
    // With one byte gone, 39 remain where the header calls for 40, so the image is refused and not
    // decoded in part.
    raw.pop_back();
    EXPECT_FALSE(DecodeSkeletonPageImage(raw.data(), uint32_t(raw.size()), &pixels, &w, &h));
    // ASTC has no RGBA pixels to give.
    const uint8_t astc[16] = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0};
    EXPECT_FALSE(DecodeSkeletonPageImage(astc, 16, &pixels, &w, &h));
}

TEST(SkeletonBlendTable, FactorsByModeAndPremultiplied) {
    // Each row holds the source and destination factors for a plain page, then those for a
    // premultiplied one. Premultiplying changes only the source factor, and only in modes 0 and 1,
    // from 5 to 2. Mode 4 lies past Spine's four blend modes and gives 5, 6 either way.
    const int want[5][4] = {{5, 6, 2, 6}, {5, 2, 2, 2}, {9, 6, 9, 6}, {2, 4, 2, 4}, {5, 6, 5, 6}};
    for (int mode = 0; mode < 5; ++mode) {
        int s = 0, d = 0, ps = 0, pd = 0;
        ConvertSpineBlend(mode, false, &s, &d);
        ConvertSpineBlend(mode, true, &ps, &pd);
        EXPECT_EQ((std::vector<int>{s, d, ps, pd}), (std::vector<int>(want[mode], want[mode] + 4))) << mode;
    }
}

}  // namespace
