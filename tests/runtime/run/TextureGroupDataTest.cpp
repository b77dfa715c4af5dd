// Texture groups and embedded images read in the full pass: groups listed
// before the texture list get the slot ids once it is read, the fallback is
// chosen at the end of the pass, and a damaged group chunk stops the load.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/GameData.h"
#include "tests/runtime/run/RunFixture.h"
#include "tests/support/DataFileChunk.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/StartupChunks.h"
#include "tools/gamedata/TextureGroupChunks.h"

using namespace gamedata;

namespace {

class TextureGroupData : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        GR_Texture_Init();
        TextureGroupInfo_Clear();
        EmbeddedImage_Clear();
    }
    void TearDown() override {
        TextureGroupInfo_Clear();
        EmbeddedImage_Clear();
        GR_Texture_End();
        RunTest::TearDown();
    }
    static std::vector<uint8_t> File(uint32_t damageRecordOffset) {
        GameDataWriter w;
        Gen8Header h;
        h.version = 17;
        h.gameName = "Groups";
        h.windowWidth = 640;
        h.windowHeight = 480;
        WriteGen8(w, h);
        // The groups come before the texture list, as the files lay them out.
        WriteTgin(w, {{"ui", "", ".png", 0, {1}, {}, {}, {}}, {"levels", "levels", ".png", 1, {0, 2}, {}, {}, {}}});
        TexturePageEntry entry;
        WriteEmbi(w, {{"__zv_fallbacktexture", entry}});
        WriteTxtr(w, {TextureRecord{}, TextureRecord{}, TextureRecord{}});
        w.stringChunk();
        std::vector<uint8_t> file = w.finish();
        // The first group's record offset: after the chunk's header, its version and count.
        if (damageRecordOffset) std::memcpy(&file[FindChunk(file, "TGIN").first + 8], &damageRecordOffset, 4);
        return file;
    }
};

TEST_F(TextureGroupData, GroupsListedBeforeTheTexturesNameTheirSlots) {
    GR_Texture_Create(nullptr, 0, false, false);  // slot 0 is taken: list index i is slot i + 1
    ASSERT_TRUE(LoadBoth(File(0)));
    int id = -1;
    const STextureGroupInfo* levels = TextureGroupInfo_Find("LEVELS", &id);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(levels->textureIDs, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(GR_Texture_Get_NoLoad(3)->groupIndex, 1);
    EXPECT_EQ(GR_Texture_Get_NoLoad(2)->groupIndex, 0);
    const SEmbeddedImage* image = EmbeddedImage_Find("fallbacktexture", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(g_pFallbackTexture, image->pPageEntry);
}

TEST_F(TextureGroupData, AGroupRecordOutsideTheFileStopsTheLoad) {
    EXPECT_FALSE(LoadBoth(File(0x7FFFFF00u)));
    EXPECT_NE(Output().find("chunk TGIN: texture group record"), std::string::npos) << Output();
}

// The draw step advances the load manager once a frame, before anything else.
TEST_F(TextureGroupData, TheDrawStepAdvancesTheLoadManager) {
    static std::vector<int> events;
    events.clear();
    TextureLoadManager_SetEventSink([](int map, int number) {
        events.push_back(number);
        DestroyDsMap(map);
    });
    auto* r = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), 3, 1, 0, 0, false, "s.png");
    TextureLoadManager::ProcessSpriteLoadRequest(r, true);
    r->m_State.store(eSLS_ReadFailed);  // as the sprite module's read callback leaves it
    DoAStep_Draw();
    EXPECT_EQ(events, std::vector<int>{60});
    DoAStep_Draw();
    EXPECT_EQ(g_pTexLoadMan->m_SpriteRequests.m_Count, 0);
    TextureLoadManager_SetEventSink(nullptr);
    TextureLoadManager_Reset();
}

}  // namespace
