// The load manager stepped frame by frame, the workers running out between
// frames: request traces, placeholders, group loads and unloads, failures,
// aborts, the sprite loads' events, and the texture pixel generation each
// change of what a slot shows moves on.
#include <climits>
#include <cstring>

#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/textureload/TextureLoadTest.h"

namespace {

class TextureLoadManagerTest : public TextureLoadTest {
protected:
    // A game-data slot in no group, its file "texture_<list>.zvtex" in the bundle.
    int LooseSlot(int list) {
        const int id = GR_Texture_Create(nullptr, 0, false, false);
        RTexture* t = GR_Texture_Get_NoLoad(id);
        t->listIndex = list;
        t->width = t->height = 8;
        return id;
    }
    // Every queued texture request's id.
    static std::vector<int> Queued() {
        std::vector<int> ids;
        TextureLoadLock lock;
        for (STextureLoadRequest* r = g_pTexLoadMan->m_TextureRequests.m_pFirst; r; r = r->m_pNext)
            ids.push_back(r->m_RequestID);
        return ids;
    }
    // Runs frames while the one group request is queued (ten at the most);
    // the state it was in at the start of its last frame.
    int RunTheGroupRequest() {
        STextureGroupLoadRequest* group = g_pTexLoadMan->m_GroupRequests.m_pFirst;
        int last = -1;
        for (int frame = 0; frame < 10 && g_pTexLoadMan->m_GroupRequests.m_Count > 0; ++frame) {
            last = group->m_State;
            Frame();
        }
        return last;
    }
    static const std::vector<int> kPrefetchTrace;
    static const std::vector<int> kEncodedTrace;
};

const std::vector<int> TextureLoadManagerTest::kPrefetchTrace = {0, 1, 2, 3, 4, 6, 8, 10};
const std::vector<int> TextureLoadManagerTest::kEncodedTrace = {0, 1, 2, 5, 8, 10};

TEST_F(TextureLoadManagerTest, ADrawnSlotLoadsOnceWithPrefetchAndShowsTheFallbackMeanwhile) {
    // Quarters of red, green, blue and half-transparent white.
    Bytes rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t c = y < 4 ? (x < 4 ? 0xFF0000FFu : 0xFF00FF00u) : (x < 4 ? 0xFFFF0000u : 0x80FFFFFFu);
            std::memcpy(&rgba[size_t(y * 8 + x) * 4], &c, 4);
        }
    PutBundle("texture_5.zvtex", EncodePngRgba(8, 8, rgba));
    const int slot = LooseSlot(5);
    // The fallback: a loaded slot named by a registered page entry.
    const std::vector<uint32_t> px(4, 0xFF00FF00u);
    const int fallback = GR_Texture_Create_And_Fill(2, 2, px.data(), 16, 6, 0);
    uint8_t entry[22] = {};
    const int16_t fid = int16_t(fallback);
    std::memcpy(entry + kPageEntryTextureOffset, &fid, 2);
    TexturePageEntry_Register(entry);
    EmbeddedImage_Add("__zv_fallbacktexture", entry);
    SetupFallbackTexture();

    // Each change of what a slot shows moves the texture pixel generation:
    // the fallback lent, then the slot's own pixels arrived.
    const uint64_t beforeLent = Texture_PixelGeneration();
    RTexture* shown = GR_Texture_Get(slot);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->placeholder);
    const uint64_t lent = Texture_PixelGeneration();
    EXPECT_GT(lent, beforeLent);
    EXPECT_EQ(shown->pTexture, GR_Texture_Get_NoLoad(fallback)->pTexture);
    EXPECT_FALSE(GR_Texture_Exists(slot));  // the second look in the frame finds it queued
    ASSERT_EQ(Queued().size(), 1u);
    const int request = Queued()[0];

    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(TraceOf(request), kPrefetchTrace);
    EXPECT_GT(Texture_PixelGeneration(), lent);
    RTexture* t = GR_Texture_Get_NoLoad(slot);
    EXPECT_FALSE(t->placeholder);
    ASSERT_NE(t->pTexture, nullptr);
    EXPECT_NE(t->pTexture, GR_Texture_Get_NoLoad(fallback)->pTexture);
    EXPECT_NE(t->pTexture->flags & TEX_READY, 0u);  // uploaded as it arrived
    EXPECT_EQ(t->width, 8);
    // The device holds the file's pixels, uploaded from the worker's decode.
    ASSERT_GE(t->pTexture->texture, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(t->pTexture->texture));
    std::vector<uint8_t> back(rgba.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(back, std::vector<uint8_t>(rgba.begin(), rgba.end()));
    EXPECT_TRUE(WriteFramePNG("texload_page.png", back, 8, 8));
    EXPECT_EQ(TextureLoadManager::GetTextureLoadRequestInProgress(slot, false), -1);
    EXPECT_TRUE(GR_Texture_Exists(slot));
    TexturePageEntry_Unregister(entry);
}

TEST_F(TextureLoadManagerTest, AGroupLoadWithoutPrefetchLeavesThePagesEncodedUntilFirstDrawn) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(4, 4, 0x10));
    PutBundle("levels/levels_1.png", Png(4, 4, 0x20));
    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", false, true));
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 1);
    EXPECT_STREQ(TextureGroupInfo_StatusName(TextureGroupInfo_GetStatus(1)), "Loading");
    const std::vector<int> requests = Queued();
    ASSERT_EQ(requests.size(), 2u);
    for (int frame = 0; frame < 4; ++frame) Frame();
    for (int r : requests) EXPECT_EQ(TraceOf(r), kEncodedTrace) << r;
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 2);
    RTexture* page = GR_Texture_Get_NoLoad(m_slot[1]);
    ASSERT_NE(page->pTexture, nullptr);
    EXPECT_EQ(page->pTexture->flags & TEX_READY, 0u);
    EXPECT_EQ(page->pTexture->texture, -1);  // nothing on the device yet
    Graphics::PrefetchTexture(page->pTexture);
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 2);  // one page still waits
    Graphics::PrefetchTexture(GR_Texture_Get_NoLoad(m_slot[2])->pTexture);
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 3);
    EXPECT_STREQ(TextureGroupInfo_StatusName(3), "Fetched");
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0);
}

TEST_F(TextureLoadManagerTest, PagesDecodedTogetherAreUploadedOverSeveralFramesOnceTheFramesTimeIsUsed) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(4, 4, 0x10));
    PutBundle("levels/levels_1.png", Png(4, 4, 0x20));
    TextureLoadManager_SetUploadBudget(1);
    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", true, true));
    const std::vector<int> requests = Queued();
    ASSERT_EQ(requests.size(), 2u);
    Frame();  // read
    Frame();  // decoded on the workers
    for (int r : requests) EXPECT_EQ(TraceOf(r).back(), eTLS_Decoded);
    Frame();  // one upload, the other waits
    EXPECT_EQ(TraceOf(requests[0]).back(), eTLS_Done);
    EXPECT_EQ(TraceOf(requests[1]).back(), eTLS_Decoded);
    Frame();
    EXPECT_EQ(TraceOf(requests[1]).back(), eTLS_Done);
    Frame();
    Frame();
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 3);
}

TEST_F(TextureLoadManagerTest, RequestIdsGoBackToZeroInsteadOfBecomingNegative) {
    g_pTexLoadMan->m_NextTextureRequestId = INT_MAX;
    EXPECT_EQ(TextureLoadManager::NextTextureRequestId(), INT_MAX);
    EXPECT_EQ(TextureLoadManager::NextTextureRequestId(), 0);
    g_pTexLoadMan->m_NextGroupRequestId = INT_MAX;
    TextureLoadManager::NextGroupRequestId();
    EXPECT_EQ(TextureLoadManager::NextGroupRequestId(), 0);
}

TEST_F(TextureLoadManagerTest, AMissingPageFailsTheSlotAndTheGroup) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(4, 4, 0x10));  // levels_1.png is missing
    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", true, true));
    ASSERT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
    const int last = RunTheGroupRequest();
    EXPECT_EQ(last, eTGLS_Failed);
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[2])->loadError, -1);
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[1])->loadError, 0);
    EXPECT_TRUE(TextureGroupInfo_GetFromIndex(1)->failed);
    // Synchronously the same load answers false at once.
    EXPECT_FALSE(TextureLoadManager::LoadGroup("levels", true, false));
    EXPECT_TRUE(Queued().empty());
}

// A page whose header reads but whose image the device cannot decode: the
// slot fails and its group shows it, so that a prefetching load of the group
// ends (failed) instead of waiting for a fetch that never comes.
TEST_F(TextureLoadManagerTest, APageTheDeviceCannotDecodeFailsItsGroupsPrefetch) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(4, 4, 0x10));
    Bytes damaged = Png(8, 8, 1);
    damaged.resize(damaged.size() - 20);  // header intact, image data cut
    PutBundle("levels/levels_1.png", damaged);
    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", false, true));
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 2);
    RTexture* page = GR_Texture_Get_NoLoad(m_slot[2]);
    ASSERT_NE(page->pTexture, nullptr);
    EXPECT_EQ(page->width, 8) << "kept encoded, sized from its header";
    // Its first use finds the image cannot be decoded.
    Graphics::PrefetchTexture(page->pTexture);
    EXPECT_EQ(page->pTexture->flags & TEX_READY, 0u);
    EXPECT_EQ(page->loadError, -1);
    EXPECT_TRUE(TextureGroupInfo_GetFromIndex(1)->failed);

    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", true, true));
    ASSERT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
    const int last = RunTheGroupRequest();
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0) << "the prefetch still waits";
    EXPECT_EQ(last, eTGLS_Failed);
    // Loaded, never fetched, and no load left queued for it.
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 2);
    // The good page was fetched all the same.
    EXPECT_NE(GR_Texture_Get_NoLoad(m_slot[1])->pTexture->flags & TEX_READY, 0u);
}

// A group that can never be whole (its list names a texture that is no slot)
// ends its load once none of its pages is on its way, in both modes.
TEST_F(TextureLoadManagerTest, AGroupThatCanNeverBeLoadedEndsItsLoadFailed) {
    MakeGameDataSlots();
    MakeFile([](gamedata::GameDataWriter& w) {
        gamedata::WriteTgin(
            w, {{"ui", "", ".png", 0, {0}, {}, {}, {}}, {"broken", "levels", ".png", 1, {1, 99}, {}, {}, {}}});
    });
    TextureGroupInfo_Load(Chunk("TGIN"));
    PutBundle("levels/broken_0.png", Png(4, 4, 0x10));
    ASSERT_TRUE(TextureLoadManager::LoadGroup("broken", true, true));
    ASSERT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
    const int last = RunTheGroupRequest();
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0) << "the load still waits";
    EXPECT_EQ(last, eTGLS_Failed);
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 0);
    EXPECT_NE(GR_Texture_Get_NoLoad(m_slot[1])->pTexture, nullptr) << "the page that exists loaded";
    EXPECT_FALSE(TextureLoadManager::LoadGroup("broken", true, false));
}

TEST_F(TextureLoadManagerTest, ASynchronousGroupLoadFetchesEveryPage) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(4, 4, 0x10));
    PutBundle("levels/levels_1.png", Png(2, 2, 0x20));
    const uint64_t beforeLoad = Texture_PixelGeneration();
    EXPECT_TRUE(TextureLoadManager::LoadGroup(1, true, false));
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 3);
    const uint64_t loaded = Texture_PixelGeneration();
    EXPECT_GT(loaded, beforeLoad) << "pages loaded";
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[2])->width, 2);
    // Loaded and fetched: nothing more to do.
    EXPECT_TRUE(TextureLoadManager::LoadGroup(1, true, true));
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0);
    // Unloading frees the pages; the slots stay in use.
    EXPECT_TRUE(TextureLoadManager::UnloadGroup("LEVELS"));
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[1])->pTexture, nullptr);
    EXPECT_GT(Texture_PixelGeneration(), loaded) << "pages unloaded";
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 0);
}

TEST_F(TextureLoadManagerTest, DefaultGroupsAreNeitherLoadedNorUnloadedAndAQueuedLoadIsNotRepeated) {
    LoadStandardGroups();
    EXPECT_TRUE(TextureLoadManager::LoadGroup("ui", true, true));
    EXPECT_EQ(Output(),
              "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - \"ui\" "
              "is of type Default\n");
    Output().clear();
    EXPECT_FALSE(TextureLoadManager::UnloadGroup("ui"));
    EXPECT_EQ(Output(), "TextureLoadManager::UnloadGroup(): Texture group ui is in WAD and can't be unloaded\n");
    Output().clear();
    EXPECT_FALSE(TextureLoadManager::LoadGroup("nothing", true, true));
    EXPECT_EQ(Output(), "TextureLoadManager::LoadGroup(): Texture group nothing not found\n");
    EXPECT_FALSE(TextureLoadManager::UnloadGroup(42));

    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", true, true));
    const size_t textures = Queued().size();
    EXPECT_FALSE(TextureLoadManager::LoadGroup("levels", true, true));
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
    EXPECT_EQ(Queued().size(), textures);
    // Drawing a page of the group queues nothing more either.
    EXPECT_FALSE(GR_Texture_Exists(m_slot[1]));
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
}

TEST_F(TextureLoadManagerTest, WithAutomaticLoadingOffOnlyInternalGroupsLoad) {
    LoadStandardGroups();
    g_TextureAutoLoad = false;
    EXPECT_FALSE(GR_Texture_Exists(m_slot[1]));
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0);
    EXPECT_FALSE(GR_Texture_Exists(m_slot[3]));
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 1);
    EXPECT_EQ(TextureLoadManager::GetTextureGroupLoadRequestInProgress(2, true),
              g_pTexLoadMan->m_GroupRequests.m_pFirst->m_RequestID);
    g_TextureAutoLoad = true;
}

TEST_F(TextureLoadManagerTest, AbortingAGroupWhileItsPagesDecodeFreesTheirPixels) {
    LoadStandardGroups();
    PutBundle("levels/levels_0.png", Png(64, 64, 0x10));
    PutBundle("levels/levels_1.png", Png(64, 64, 0x20));
    ASSERT_TRUE(TextureLoadManager::LoadGroup("levels", true, true));
    const std::vector<int> requests = Queued();
    Frame();                        // reading
    TextureLoadManager::Process();  // decoding starts
    TextureLoadManager::AbortTextureGroupLoadRequests(1, true);
    WaitForWorkers();
    for (int frame = 0; frame < 3; ++frame) Frame();
    for (int r : requests) EXPECT_EQ(TraceOf(r), (std::vector<int>{0, 1, 2, 3, 4, 6, 9, 10})) << r;
    ASSERT_EQ(s_decodedPixels().size(), 2u);
    for (void* p : s_decodedPixels()) EXPECT_FALSE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(GR_Texture_Get_NoLoad(m_slot[1])->pTexture, nullptr);
    EXPECT_EQ(g_pTexLoadMan->m_GroupRequests.m_Count, 0);
}

TEST_F(TextureLoadManagerTest, CallbacksForARemovedRequestFreeWhatTheyWereHanded) {
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
    TextureLoadRequestAsyncFunc(bytes, 16, 12345);
    EXPECT_FALSE(MemoryManager::IsAllocated(bytes));
    void* pixels = MemoryManager::Alloc(64, __FILE__, __LINE__, true);
    TextureDecompressAsyncFunc(pixels, 4, 4, 12345);
    EXPECT_FALSE(MemoryManager::IsAllocated(pixels));
}

TEST_F(TextureLoadManagerTest, ABadIdEndsAtOnceAndUndecodableBytesFailTheSlot) {
    // An id that is no slot.
    const int bad = TextureLoadManager::NextTextureRequestId();
    TextureLoadManager::ProcessTextureLoadRequest(new STextureLoadRequest(bad, 999, true), true);
    Frame();
    EXPECT_EQ(TraceOf(bad), (std::vector<int>{0, 11, 10}));
    // Bytes no reader knows are kept encoded; a damaged PNG fails on its worker.
    Bytes damaged = Png(8, 8, 1);
    damaged.resize(damaged.size() - 20);
    PutBundle("texture_3.zvtex", damaged);
    const int slot = LooseSlot(3);
    EXPECT_FALSE(GR_Texture_Exists(slot));
    const int request = Queued()[0];
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(TraceOf(request), (std::vector<int>{0, 1, 2, 3, 4, 13, 10}));
    EXPECT_EQ(GR_Texture_Get_NoLoad(slot)->loadError, -1);
}

// The sprite module's requests: the manager ends them with event 60.
TEST_F(TextureLoadManagerTest, SpriteLoadsEndWithEvent60AndTheirStatus) {
    struct Case {
        int state;  // where the sprite module left it
        bool cancelled;
        double status;
    };
    const Case cases[] = {{eSLS_ReadFailed, false, -4},
                          {eSLS_Ready, true, -2},
                          {eSLS_DecodeFailed, false, -5},
                          {eSLS_Ready, false, -3} /* the sprite is gone */};
    TextureLoadSpriteFunctions sprites;
    sprites.exists = [](int) { return false; };
    TextureLoadManager_SetSpriteFunctions(sprites);
    for (const Case& c : cases) {
        s_events().clear();
        auto* r = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), 4, 1, 0, 0, true, "pic.png");
        TextureLoadManager::ProcessSpriteLoadRequest(r, true);
        EXPECT_EQ(r->m_State.load(), eSLS_WaitingForFiles);
        r->m_State.store(c.state);
        if (c.cancelled) TextureLoadManager::CancelSpriteLoadRequests(4);
        for (int frame = 0; frame < 3; ++frame) Frame();
        EXPECT_EQ(g_pTexLoadMan->m_SpriteRequests.m_Count, 0);
        ASSERT_EQ(s_events().size(), 1u) << c.state;
        EXPECT_EQ(s_events()[0].number, 60);
        EXPECT_EQ(s_events()[0].status, c.status);
        EXPECT_EQ(s_events()[0].filename, "pic.png");
        EXPECT_EQ(s_events()[0].id, 4);
        EXPECT_EQ(s_events()[0].httpStatus, 200);
    }
    // An aborted one ends without an event.
    s_events().clear();
    auto* r = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), 5, 1, 0, 0, true, "x.png");
    TextureLoadManager::ProcessSpriteLoadRequest(r, true);
    r->m_State.store(eSLS_Ready);
    TextureLoadManager::AbortSpriteLoadRequests(5);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_TRUE(s_events().empty());
    EXPECT_EQ(g_pTexLoadMan->m_SpriteRequests.m_Count, 0);
}

TEST_F(TextureLoadManagerTest, ASpriteThatTakesItsRequestReportsSuccess) {
    TextureLoadSpriteFunctions sprites;
    sprites.exists = [](int s) { return s == 4; };
    sprites.setupFromRequest = [](int, SSpriteLoadRequest* r) {
        // The sprite takes the bytes over.
        r->m_pFileData.store(nullptr);
        return true;
    };
    TextureLoadManager_SetSpriteFunctions(sprites);
    auto* r = new SSpriteLoadRequest(TextureLoadManager::NextSpriteRequestId(), 4, -3, 0, 0, true, "ok.png");
    EXPECT_EQ(r->m_NumFrames, 0);
    TextureLoadManager::ProcessSpriteLoadRequest(r, true);
    r->m_State.store(eSLS_Ready);
    for (int frame = 0; frame < 3; ++frame) Frame();
    ASSERT_EQ(s_events().size(), 1u);
    EXPECT_EQ(s_events()[0].status, 0);
}

}  // namespace
