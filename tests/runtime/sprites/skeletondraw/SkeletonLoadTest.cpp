// Skeletal sprites from a pair of files: at once (sprite loading from a
// ".json" name) and in the background through the load manager, page images
// read from the atlas's own folder at their decoded size.
#include <string>

#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/graphics/textureload/TextureLoadTest.h"

namespace {
namespace SkeletonLoadTestLocal {

// Each test writes a JSON skeleton and its companions into the bundle, loads them by the JSON name
// and inspects the sprite that results. The JSON only names the attachment `box`; its place on the
// page comes from the atlas region of that name, so the region's texture coordinates reveal which
// page size the loader used. Two tests load straight into a local CSprite, while the other two
// queue a request, run frames until the request list empties, and then read the events.
const char kJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {"body": {"box": {"width": 8, "height": 8}}}}],
  "animations": [{"name": "idle"}]})";
// No size on the page: the decoded image gives it.
const char kAtlas[] = "page hero.png\nregion box\nxy 8 0\nsize 8 8\n";

class SkeletonLoadTest : public TextureLoadTest {
protected:
    void SetUp() override {
        TextureLoadTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked before
        // anything here is initialised.
        if (IsSkipped()) return;
        SkeletonSprite_Init();
        SpriteRuntime_Link();
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too; without a context there is nothing to reset.
        if (s_context) Sprite_Init();
        TextureLoadTest::TearDown();
    }
    void PutText(const std::string& name, const char* text) const {
        // The length comes from strlen, so the terminating zero does not end up in the file.
        PutBundle(name, Bytes(text, text + std::strlen(text)));
    }
    // Returns the first u of slot 0's attachment in the default skin, or -1, which no region
    // inside the page can give. The cast relies on the JSON giving `box` no type, which Spine
    // reads as a region.
    static float FirstRegionU(const CSkeletonSprite* s) {
        const spSlotData* slot = s->m_pSkeletonData->slots[0];
        const spSkin* skin = s->m_pSkeletonData->defaultSkin;
        const auto* a =
            reinterpret_cast<const spRegionAttachment*>(spSkin_getAttachment(skin, 0, slot->attachmentName));
        return a ? a->uvs[0] : -1;
    }
};

TEST_F(SkeletonLoadTest, AJsonFileWithItsAtlasLoadsAtOnceWithPagesAtTheirDecodedSize) {
    PutText("chars/hero.json", kJson);
    PutText("chars/hero.atlas", kAtlas);
    PutBundle("chars/hero.png", Png(16, 8, 0xFF));
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromFile("chars/hero.json", 1, false, false, false, true, 0, 0, true));
    ASSERT_EQ(sprite.m_type, SPRITE_KIND_SKELETON);
    const CSkeletonSprite* s = sprite.m_pSkeleton;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetNumAtlasTextures(), 1);
    EXPECT_EQ(s->m_pAtlas->pages->width, 16);
    EXPECT_EQ(s->m_pAtlas->pages->height, 8);
    const int t = s->GetAtlasTextureID(0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(GR_Texture_Get_NoLoad(t)->width, 16);
    // The region starts at x 8 on a page 16 wide: 8 / 16 = 0.5.
    EXPECT_FLOAT_EQ(FirstRegionU(s), 0.5f);
}

TEST_F(SkeletonLoadTest, APageOutsideTheAtlasFolderIsNotRead) {
    PutText("chars/hero.json", kJson);
    PutText("chars/hero.atlas", "page ../secret.png\nsize 16 8\nregion box\nxy 8 0\nsize 8 8\n");
    // The image does exist where the atlas's path leads, so the -1 below cannot be blamed on a
    // missing file. The sprite itself still loads.
    PutBundle("secret.png", Png(16, 8, 0xFF));
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromFile("chars/hero.json", 1, false, false, false, true, 0, 0, true));
    ASSERT_NE(sprite.m_pSkeleton, nullptr);
    EXPECT_EQ(sprite.m_pSkeleton->GetAtlasTextureID(0), -1);
}

TEST_F(SkeletonLoadTest, InTheBackgroundThePagesBecomeTexturesWhenTheSpriteIsSetUp) {
    PutText("hero.json", kJson);
    PutText("hero.atlas", kAtlas);
    PutBundle("hero.png", Png(16, 8, 0x80));
    const int index = Sprite_Add_Async("hero.json", 1, 0, 0, true);
    ASSERT_GE(index, 0);
    // The cap of 20 frames makes a request that never finishes fail the checks below instead of
    // hanging the run.
    for (int frame = 0; frame < 20 && g_pTexLoadMan->m_SpriteRequests.m_Count > 0; ++frame) Frame();
    ASSERT_EQ(s_events().size(), 1u);
    EXPECT_EQ(s_events()[0].status, 0);
    const CSprite* sprite = Sprite_Data(index);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->m_pSkeleton, nullptr);
    EXPECT_EQ(sprite->m_type, SPRITE_KIND_SKELETON);
    EXPECT_EQ(sprite->m_pSkeleton->m_pAtlas->rendererObject, nullptr);
    const int t = sprite->m_pSkeleton->GetAtlasTextureID(0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(GR_Texture_Get_NoLoad(t)->width, 16);
    EXPECT_FLOAT_EQ(FirstRegionU(sprite->m_pSkeleton), 0.5f);
}

TEST_F(SkeletonLoadTest, ABackgroundLoadWhoseAtlasExistsNowhereEndsInState13) {
    PutText("lonely.json", kJson);
    std::vector<int> states;
    const int index = Sprite_Add_Async("lonely.json", 1, 0, 0, true);
    ASSERT_GE(index, 0);
    for (int frame = 0; frame < 20 && g_pTexLoadMan->m_SpriteRequests.m_Count > 0; ++frame) {
        {
            // The inner block releases the lock before Frame runs. The state is sampled ahead of
            // each frame because a finished request leaves the list, and m_pFirst may then be
            // null.
            TextureLoadLock lock;
            if (SSpriteLoadRequest* r = g_pTexLoadMan->m_SpriteRequests.m_pFirst) states.push_back(r->m_State.load());
        }
        Frame();
    }
    EXPECT_EQ(g_pTexLoadMan->m_SpriteRequests.m_Count, 0);
    ASSERT_EQ(s_events().size(), 1u);
    EXPECT_EQ(s_events()[0].status, -4);  // a read that failed
    EXPECT_NE(std::find(states.begin(), states.end(), int(eSLS_ReadFailed)), states.end());
}

}  // namespace SkeletonLoadTestLocal
}  // namespace
