// The texture group table from its chunk, the embedded images, run-time
// group ids, the group state and the overlay's list.
#include <climits>
#include <cstring>

#include "tests/runtime/graphics/textureload/TextureLoadTest.h"

namespace {

using TextureGroups = TextureLoadTest;

TEST_F(TextureGroups, ListedGroupsAreFoundByNameWithTheirPagesRenumberedAndStamped) {
    LoadStandardGroups();
    int id = -1;
    // The search ignores case: "UI" finds "ui" and "Levels" finds "levels". The index comes back
    // through the second argument, which may be null when the caller doesn't need it.
    STextureGroupInfo* ui = TextureGroupInfo_Find("UI", &id);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_STREQ(ui->pName, "ui");
    EXPECT_EQ(ui->type, eTextureGroup_Default);
    EXPECT_TRUE(ui->loaded);  // a Default group starts loaded

    STextureGroupInfo* levels = TextureGroupInfo_Find("Levels", &id);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(levels->loaded);
    EXPECT_STREQ(levels->pDirectory, "levels");
    EXPECT_STREQ(levels->pExtension, ".png");
    // The data file's texture indices became slot ids.
    EXPECT_EQ(levels->textureIDs, (std::vector<int32_t>{m_slot[1], m_slot[2]}));
    EXPECT_EQ(levels->spriteIDs, (std::vector<int32_t>{7}));
    EXPECT_EQ(TextureGroupInfo_FindTex(m_slot[2]), levels);
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[2])->groupIndex, 1);
    // The internal mark is copied from the group to its pages: slot 2 belongs to group 1 and has
    // 0, while slot 3 belongs to group 2, an internal one, and has 1.
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[2])->internalGroup, 0);
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[3])->groupIndex, 2);
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[3])->internalGroup, 1);
    EXPECT_EQ(TextureGroupInfo_Find("nothing", nullptr), nullptr);

    // Renumbering twice (the texture list read after the groups) changes nothing.
    TextureGroupInfo_RemapIndices();
    EXPECT_EQ(levels->textureIDs, (std::vector<int32_t>{m_slot[1], m_slot[2]}));

    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 2);  // on the device, not uploaded
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 0);
    // An index outside the table gets -1, which keeps it apart from 0, the status of a group that
    // exists but isn't loaded.
    EXPECT_EQ(TextureGroupInfo_GetStatus(9), -1);
}

TEST_F(TextureGroups, ALaterChunkVersionIsIgnored) {
    LoadStandardGroups(2);
    EXPECT_EQ(TextureGroupInfo_Find("ui", nullptr), nullptr);
    EXPECT_EQ(g_NumTextureGroupInfo, 0);
    // An unknown version is reported by returning false and leaves the table empty. Damaged
    // offsets and counts throw DataFileError instead.
    EXPECT_FALSE(TextureGroupInfo_Load(Chunk("TGIN")));
}

TEST_F(TextureGroups, TheFallbackImageIsTheEmbeddedOneNamedSo) {
    LoadStandardGroups();
    ASSERT_TRUE(EmbeddedImages_Load(Chunk("EMBI")));
    EXPECT_EQ(g_NumEmbeddedImages, 2);
    const SEmbeddedImage* image = EmbeddedImage_Find("my_fallbacktexture", false);
    ASSERT_NE(image, nullptr);
    // This has to come after EmbeddedImages_Load, because it picks the fallback from the images
    // registered by then.
    SetupFallbackTexture();
    EXPECT_EQ(g_pFallbackTexture, image->pPageEntry);
    // With true, part of a name is enough, so "fallback" matches inside "my_fallbacktexture". With
    // false the whole name must match.
    EXPECT_EQ(EmbeddedImage_Find("fallback", true), image);
    EXPECT_EQ(EmbeddedImage_Find("fallback", false), nullptr);
    int16_t width = 0;
    // The width is the 16-bit value at byte 4 of the page entry. Copying it out avoids reading
    // through a pointer that may not be aligned.
    std::memcpy(&width, static_cast<const uint8_t*>(image->pPageEntry) + 4, 2);
    EXPECT_EQ(width, 4);
}

TEST_F(TextureGroups, AnEmbeddedImageChunkOfAnotherVersionIsIgnored) {
    MakeFile([](gamedata::GameDataWriter& w) { gamedata::WriteEmbi(w, {{"my_fallbacktexture", {}}}, 2); });
    EXPECT_FALSE(EmbeddedImages_Load(Chunk("EMBI")));
    EXPECT_EQ(EmbeddedImage_Find("my_fallbacktexture", false), nullptr);
    // With no image registered there is nothing to pick, and the fallback pointer stays null
    // instead of keeping an earlier entry.
    SetupFallbackTexture();
    EXPECT_EQ(g_pFallbackTexture, nullptr);
}

// Offsets and counts come from the file: each must lie inside it.
TEST_F(TextureGroups, OffsetsAndCountsOutsideTheFileAreRefused) {
    struct Case {
        const char* what;
        size_t word;  // word of the chunk to overwrite (from the chunk's start)
        uint32_t value;
    };
    // Words: version, count, record offset; the first record follows.
    const Case cases[] = {
        {"group count", 1, 0x10000000u},
        {"record offset", 2, 0xFFFFFFF0u},
        {"name offset", 3, 0xFFFFFFF0u},
        {"textures list offset", 7, 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        // The file is built anew for each case, so only one word is damaged at a time and an
        // exception can be traced to that word.
        MakeFile([](gamedata::GameDataWriter& w) { gamedata::WriteTgin(w, {{"g", "", ".png", 1, {0}, {}, {}, {}}}); });
        ChunkView chunk = Chunk("TGIN");
        // Words are four bytes wide, so word 7, the textures list offset, starts at byte 28 of the
        // chunk.
        std::memcpy(chunk.data() + c.word * 4, &c.value, 4);
        EXPECT_THROW(TextureGroupInfo_Load(chunk), DataFileError) << c.what;
    }
    // A list whose count runs past the end of the file.
    MakeFile([](gamedata::GameDataWriter& w) { gamedata::WriteTgin(w, {{"g", "", ".png", 1, {0}, {}, {}, {}}}); });
    ChunkView chunk = Chunk("TGIN");
    uint32_t list = 0;
    std::memcpy(&list, chunk.data() + 7 * 4, 4);
    // Times four this count is 2^32, which becomes 0 in 32-bit arithmetic, so a size check that
    // multiplies in 32 bits would let it through.
    const uint32_t huge = 0x40000000u;
    // List offsets count from the start of the file, not of the chunk, and the word they lead to
    // is the list's count.
    std::memcpy(m_file.data() + list, &huge, 4);
    EXPECT_THROW(TextureGroupInfo_Load(chunk), DataFileError);

    // Embedded images: a page entry far away, and more images than the chunk holds.
    const std::pair<size_t, uint32_t> damage[] = {{3, 0xFFFFFF00u}, {1, huge}};
    for (const auto& [word, value] : damage) {
        MakeFile([](gamedata::GameDataWriter& w) { gamedata::WriteEmbi(w, {{"a", {}}}); });
        ChunkView embi = Chunk("EMBI");
        std::memcpy(embi.data() + word * 4, &value, 4);
        EXPECT_THROW(EmbeddedImages_Load(embi), DataFileError) << word;
    }
}

TEST_F(TextureGroups, TheNewestRunTimeGroupsIdIsReusedAndListedGroupsAreNotDeleted) {
    LoadStandardGroups();
    int a = -1, b = -1, c = -1;
    TextureGroupInfo_Create(&a)->type = eTextureGroup_RunTime;
    TextureGroupInfo_Create(&b)->type = eTextureGroup_RunTime;
    // The three listed groups hold ids 0 to 2, so run-time groups start at 3.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_TRUE(TextureGroupInfo_Delete(b));
    EXPECT_EQ(TextureGroupInfo_GetFromIndex(b), nullptr);
    TextureGroupInfo_Create(&c)->type = eTextureGroup_RunTime;
    EXPECT_EQ(c, b);
    // Growing past the table's end keeps the ids in order.
    int d = -1;
    for (int i = 0; i < 6; ++i) TextureGroupInfo_Create(&d);
    // Ids 0 to 4 are taken before the loop, so its six groups get 5 to 10.
    EXPECT_EQ(d, 10);
    EXPECT_EQ(g_CapacityTextureGroupInfo, 13);

    EXPECT_FALSE(TextureGroupInfo_Delete(0));  // listed in the data file
    EXPECT_NE(TextureGroupInfo_GetFromIndex(0), nullptr);
    EXPECT_FALSE(TextureGroupInfo_Delete(99));
}

TEST_F(TextureGroups, ADeletedRunTimeGroupFreesItsPagesAndGivesBackItsSprites) {
    LoadStandardGroups();
    // The hooks below capture nothing, so what they record must be static. Statics outlive the
    // test body, hence the clearing before use.
    static std::vector<int> reset, removed;
    reset.clear();
    removed.clear();
    TextureGroupAssetFunctions assets;
    // This count divides the group's sprites: 2 is below 5 and is reset to its game data, while 9
    // lies beyond it and is deleted.
    assets.gameDataSpriteCount = [] { return 5; };
    assets.resetSprite = [](int i) { reset.push_back(i); };
    assets.deleteSprite = [](int i) { removed.push_back(i); };
    TextureGroupInfo_SetAssetFunctions(assets);
    int id = -1;
    STextureGroupInfo* g = TextureGroupInfo_Create(&id);
    g->type = eTextureGroup_RunTime;
    const std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(2, 2, px.data(), 16, 6, 0);
    GR_Texture_Get_NoLoad(page)->listIndex = -2;
    GR_Texture_Get_NoLoad(page)->groupIndex = id;
    g->textureIDs = {page};
    // The counts are fields of their own beside the vectors, so both are set together here.
    g->textureCount = 1;
    g->spriteIDs = {2, 9};
    g->spriteCount = 2;
    EXPECT_TRUE(TextureGroupInfo_Delete(id));
    EXPECT_EQ(reset, std::vector<int>{2});
    EXPECT_EQ(removed, std::vector<int>{9});
    // The page's slot stays in use without its texture.
    ASSERT_NE(GR_Texture_Get_NoLoad(page), nullptr);
    EXPECT_EQ(GR_Texture_Get_NoLoad(page)->pTexture, nullptr);
    // Empty hooks replace these, so that later deletions don't write to this test's vectors.
    TextureGroupInfo_SetAssetFunctions({});
}

TEST_F(TextureGroups, AFailedFirstPageStopsTheWalkWithTheGroupNotLoaded) {
    LoadStandardGroups();
    // Slot 1 is the first entry in the group's texture list, so the walk meets the error before it
    // looks at slot 2.
    GR_Texture_Get_NoLoad(m_slot[1])->loadError = -1;
    TextureGroupInfo_RefreshTextureState(1);
    const STextureGroupInfo* levels = TextureGroupInfo_GetFromIndex(1);
    EXPECT_TRUE(levels->failed);
    EXPECT_FALSE(levels->loaded);
    EXPECT_FALSE(levels->fetched);
}

struct OverlayLine {
    float x, y;
    std::string text;
};
// The drawing hook has no captures and reaches its record through this function. The list is
// shared, so a test clears it before drawing.
std::vector<OverlayLine>& Lines() {
    static std::vector<OverlayLine> lines;
    return lines;
}

TEST_F(TextureGroups, TheOverlayLeavesInternalGroupsOutButPlacesItsColumnAfterTheirNames) {
    LoadStandardGroups();
    Lines().clear();
    TextureGroupOverlay overlay;
    overlay.drawText = [](float x, float y, const char* text, uint32_t) { Lines().push_back({x, y, text}); };
    // A fixed width per character makes the column positions computable: "levels" is 180 wide,
    // less than the internal group's name.
    overlay.textWidth = [](const char* text) { return int(std::strlen(text)) * 30; };  // "__ZV__sys": 270
    overlay.fontHeight = [] { return 12; };
    TextureGroupInfo_SetOverlay(overlay);
    TextureGroupInfo_DrawDebugDisplay();
    // The title, two column headings, and a name and a status for each of the two groups shown
    // make seven.
    ASSERT_EQ(Lines().size(), 7u);
    EXPECT_EQ(Lines()[0].text, "Texture Group Info");
    EXPECT_EQ(Lines()[1].text, "Name:");
    EXPECT_FLOAT_EQ(Lines()[1].y, 124);
    EXPECT_EQ(Lines()[2].text, "Status:");
    // The widest name counts even though its row is left out. Measuring only the visible names
    // would give 10 + 180 + 20 = 210.
    EXPECT_FLOAT_EQ(Lines()[2].x, 10 + 270 + 20);
    EXPECT_EQ(Lines()[3].text, "ui");
    EXPECT_EQ(Lines()[4].text, "Loaded");
    EXPECT_FLOAT_EQ(Lines()[4].x, 300);
    EXPECT_EQ(Lines()[5].text, "levels");
    // Rows follow the headings one font height apart: 124, then 136 for "ui" and 148 for "levels",
    // so the hidden group leaves no gap between them.
    EXPECT_FLOAT_EQ(Lines()[5].y, 148);
    EXPECT_EQ(Lines()[6].text, "Unloaded");
}

}  // namespace
