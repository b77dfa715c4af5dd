// The sprite chunk in the data file's full pass: its frames name the page
// entries the texture chunk renumbered, a damaged record stops the load, and
// every load starts from an empty sprite table.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/graphics/Texture.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/run/RunFixture.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/SpriteChunk.h"
#include "tools/gamedata/StartupChunks.h"

using namespace gamedata;

namespace {

class SpriteChunk : public RunTest {
protected:
    void TearDown() override {
        Sprite_Init();
        RunTest::TearDown();
    }
    // A file with one texture, two page entries on it and the given sprites.
    static std::vector<uint8_t> File(const std::vector<SpriteRecord>& sprites) {
        GameDataWriter w;
        Gen8Header h;
        h.version = 17;
        h.gameName = "Sprites";
        WriteGen8(w, h);
        std::vector<Label> entries;
        WriteTpag(w, {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}, {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}}, &entries);
        TextureRecord t;
        t.width = t.height = 32;
        WriteTxtr(w, {t});
        if (!sprites.empty()) WriteSprt(w, sprites, entries);
        w.stringChunk();
        return w.finish();
    }
    static SpriteRecord Logo() {
        SpriteRecord r;
        r.name = "spr_logo";
        r.width = r.height = 16;
        r.right = r.bottom = 15;
        r.frames = {1, 0};
        return r;
    }
};

TEST_F(SpriteChunk, FramesNameTheRenumberedPageEntries) {
    GR_Texture_Create(nullptr, 0, false, false);  // an existing texture shifts the ids
    ASSERT_TRUE(LoadBoth(File({Logo()})));
    ASSERT_EQ(Sprite_Find("spr_logo"), 0);
    const CSprite* s = Sprite_Data(0);
    ASSERT_EQ(s->m_numFrames, 2);
    EXPECT_EQ(s->m_ppTPE[0]->texture, g_ZVTextures[0]);
    EXPECT_EQ(s->m_ppTPE[0]->x, 16);
    EXPECT_TRUE(TexturePageEntry_IsKnown(s->m_ppTPE[1]));
    EXPECT_EQ(TexturePageEntry_TextureId(s->GetTexture(-1)), g_ZVTextures[0]);
}

TEST_F(SpriteChunk, ADamagedRecordStopsTheLoadAndEveryLoadStartsAfresh) {
    ASSERT_TRUE(LoadBoth(File({Logo()})));
    ASSERT_EQ(Sprite_Number(), 1);
    std::vector<uint8_t> damaged = File({Logo()});
    for (const ChunkInfo& c : WalkChunks(damaged).chunks)
        if (c.tag == "SPRT") {
            const uint32_t record = ReadU32(&damaged[c.offset + 4]);
            const uint32_t wild = 0x7FFFFFF0u;
            std::memcpy(&damaged[record + 88], &wild, 4);  // the first frame's page entry
        }
    EXPECT_FALSE(LoadBoth(damaged));
    EXPECT_NE(Output().find("Error loading the game data file: chunk SPRT: sprite frame page entry"), std::string::npos)
        << Output();
    ASSERT_TRUE(LoadBoth(File({})));
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Sprite_Find("spr_logo"), -1);
}

}  // namespace
