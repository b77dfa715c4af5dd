// Assets and audio groups through the flat interface: ids and free slots,
// names, placeholders, the other sound tables, queries, and groups.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Sound.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

class ZvalAssets : public audiotest::ZvalTest {
protected:
    // A sound-only asset (no data) of the kind in the group.
    int32_t Create(const char* name, int32_t group, int32_t kind = kAssetKindUncompressed, float duration = -1.0f) {
        // The sixth value is the asset's index within its group, here 0 for every asset made this
        // way. The last is the duration in seconds, and the default of -1 is what the interface
        // reads back as unknown.
        const ZVAL_Asset asset{name, nullptr, kind, 1.0f, group, 0, duration};
        uint32_t id = 0;
        // An ASSERT macro returns void from the function it stands in, so this value-returning
        // helper can use only EXPECT. If the call fails without writing, the caller gets 0, which
        // is also a valid id.
        EXPECT_EQ(ZVAL_AudioCreate(&asset, &id), ZVAL_RESULT_OK);
        return int32_t(id);
    }
    // The id call takes a bare pointer with no size, so the count has to be read first to make the
    // vector large enough.
    std::vector<int32_t> Ids() {
        int32_t count = 0;
        ZVAL_AudioGetCount(&count);
        std::vector<int32_t> ids(static_cast<size_t>(count));
        ZVAL_AudioGetIds(ids.data());
        return ids;
    }
};

TEST_F(ZvalAssets, IdsCountUpAndAFreedSlotIsTakenAgain) {
    const int32_t group = NewGroup("sfx");
    for (int32_t expected : {0, 1, 2, 3}) EXPECT_EQ(Create(("s" + std::to_string(expected)).c_str(), group), expected);
    EXPECT_EQ(ZVAL_AudioFree(3), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_AudioFree(3), ZVAL_RESULT_NO_SUCH_OBJECT) << "a free slot";
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));
    // Slot 3 was the one freed, so the new asset goes there instead of taking id 4.
    EXPECT_EQ(Create("again", group), 3);
    int32_t inGroup = 0;
    ZVAL_GroupGetNumAssets(group, &inGroup);
    // Four means the free also took the old asset 3 out of the group: 0, 1, 2 and the new 3
    // remain. A stale entry would make it five.
    EXPECT_EQ(inGroup, 4);

    // No group 777 was made. Creating the asset still succeeds, and the absent group matters only
    // when the asset is freed.
    const int32_t orphan = Create("orphan", 777);
    EXPECT_EQ(ZVAL_AudioFree(orphan), ZVAL_RESULT_FAILED) << "its group is gone";
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Audio asset's audio group could not be found\n");
    EXPECT_NE(Audio_GetSound(orphan), nullptr) << "and it stays";
}

TEST_F(ZvalAssets, TheFirstAssetOfANameKeepsItUntilEitherIsFreed) {
    const int32_t group = NewGroup("sfx");
    const int32_t first = Create("twin", group);
    const int32_t second = Create("twin", group);
    // 99 is no id in use here, so the check below proves that the lookup wrote the value.
    uint32_t id = 99;
    EXPECT_EQ(ZVAL_AudioGetIdFromName("twin", &id), ZVAL_RESULT_OK);
    EXPECT_EQ(id, uint32_t(first));
    // Freeing the second twin removes the shared name entry, although that entry led to the first.
    // The first asset lives on under its id but can no longer be found by name.
    EXPECT_EQ(ZVAL_AudioFree(second), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_AudioGetIdFromName("twin", &id), ZVAL_RESULT_OUT_OF_RANGE);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Name did not map to an existing audio asset\n");
    const char* name = nullptr;
    ZVAL_AudioGetName(first, &name);
    EXPECT_STREQ(name, "twin") << "the first keeps its own name";
}

// Four sounds exist here but three ids are listed: the placeholder is left out, while the buffer
// sound is listed after the assets.
TEST_F(ZvalAssets, PlaceholdersAndOtherSoundsAreFoundButNotNamedOrListed) {
    const int32_t plain = Create("plain", 0, kAssetKindUncompressed, 2.5f);
    const int32_t placeholder = Create("", 0, kAssetKindPlaceholder);
    const int32_t streamed = Create("music", 0, kAssetKindStreamed);
    // Entered directly in the table, past the interface, so the sound has no name. It sits at
    // index 0, which makes its id kSoundIdSpan + 0.
    g_BufferSounds.push_back(std::make_unique<cAudio_Sound>());
    const int32_t bufferSound = kSoundIdSpan;
    EXPECT_EQ(Ids(), (std::vector<int32_t>{plain, streamed, bufferSound}));

    bool exists = false;
    ZVAL_AudioExists(placeholder, &exists);
    EXPECT_TRUE(exists);
    // 9 is neither of the two types expected below (1 for streamed, 0 for the placeholder), so a
    // call that wrote nothing would show.
    uint32_t type = 9;
    EXPECT_EQ(ZVAL_AudioGetType(streamed, &type), ZVAL_RESULT_OK);
    EXPECT_EQ(type, 1u);
    ZVAL_AudioGetType(placeholder, &type);
    EXPECT_EQ(type, 0u);
    // Starts non-null to prove that the call writes a null name and still reports success.
    const char* name = "unset";
    EXPECT_EQ(ZVAL_AudioGetName(bufferSound, &name), ZVAL_RESULT_OK);
    EXPECT_EQ(name, nullptr);
    float seconds = 0;
    ZVAL_AudioGetDuration(placeholder, &seconds);
    EXPECT_EQ(seconds, -1.0f) << "an unknown duration";
    ZVAL_AudioGetDuration(plain, &seconds);
    EXPECT_EQ(seconds, 2.5f);
    // An id above BASE_SOUND_INDEX is looked up as a voice handle, so the failure is about a voice
    // and not about an object.
    EXPECT_EQ(ZVAL_AudioGetDuration(BASE_SOUND_INDEX + 123456, &seconds), ZVAL_RESULT_NO_SUCH_VOICE);
    uint32_t group = 5;
    // Ids from 2 * kSoundIdSpan belong to play queues, and this test made none. The out value
    // keeps its 5.
    EXPECT_EQ(ZVAL_AudioGetGroupId(2 * kSoundIdSpan, &group), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(group, 5u);
}

TEST_F(ZvalAssets, AudioDataReachesTheAssetOfItsGroupAndIndex) {
    const int32_t group = NewGroup("music");
    // The asset has index 4 in its group. Data sent for index 5 must therefore find no asset, and
    // only the pair of group and 4 matches.
    const ZVAL_Asset asset{"song", nullptr, kAssetKindUncompressed, 1.0f, group, 4, 1.0f};
    uint32_t id = 0;
    ZVAL_AudioCreate(&asset, &id);
    const uint8_t data[8] = {};
    EXPECT_EQ(ZVAL_WADLoadAssetAudioData(group, 5, data), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(Audio_GetSound(int32_t(id))->audioData, nullptr) << "nothing changes";
    EXPECT_EQ(ZVAL_WADLoadAssetAudioData(group, 4, data), ZVAL_RESULT_OK);
    // Compares addresses: the asset points at the caller's bytes and holds no copy, so the caller
    // has to keep them alive while they are in use.
    EXPECT_EQ(Audio_GetSound(int32_t(id))->audioData, data);
}

TEST_F(ZvalAssets, GroupsThroughTheInterface) {
    const int32_t early = Create("early", 0);
    // Set by hand, because Create has to name some group. The new group must then count one asset,
    // "before", and not pick up this one.
    Audio_GetSound(early)->groupId = -1;  // not yet in any group
    const int32_t id = NewGroup("music");
    const ZVAL_Asset before{"before", nullptr, kAssetKindUncompressed, 1.0f, id, 0, -1.0f};
    uint32_t asset = 0;
    ZVAL_AudioCreate(&before, &asset);
    int32_t assets = 0;
    EXPECT_EQ(ZVAL_GroupGetNumAssets(id, &assets), ZVAL_RESULT_OK);
    EXPECT_EQ(assets, 1);
    int32_t ids[1] = {-1};
    ZVAL_GroupGetAssetIds(id, ids);
    EXPECT_EQ(ids[0], int32_t(asset));

    // Starts as the opposite of the expected state, so a call that left it alone would fail the
    // next check.
    zval_agrp_state_t state = ZVAL_AGRP_LOADED;
    EXPECT_EQ(ZVAL_GroupGetLoadState(id, &state), ZVAL_RESULT_OK);
    EXPECT_EQ(state, ZVAL_AGRP_UNLOADED);
    EXPECT_EQ(ZVAL_GroupGetLoadState(id + 1000, &state), ZVAL_RESULT_NO_SUCH_OBJECT);
    // The group was never loaded, so there is nothing to unload and the call is refused.
    EXPECT_EQ(ZVAL_GroupUnload(id), ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Failed to unload audio group\n");
    const char* name = nullptr;
    ZVAL_GroupGetName(id + 1000, &name);
    EXPECT_STREQ(name, "<undefined>");
    // A negative gain is accepted and held at 0, which is what the read below returns.
    EXPECT_EQ(ZVAL_GroupSetGain(id, 0, -2.0f), ZVAL_RESULT_OK);
    float gain = 1;
    ZVAL_GroupGetGain(id, &gain);
    EXPECT_EQ(gain, 0.0f);

    int32_t popped = 42;
    EXPECT_EQ(ZVAL_GroupPopLoadQueue(&popped), ZVAL_RESULT_EMPTY);
    EXPECT_EQ(popped, 42) << "the out value is left alone";
    // The address of a local serves as a recognisable non-null value: an empty queue must leave
    // the pointer as it was.
    void* image = &popped;
    EXPECT_EQ(ZVAL_GroupPopUnloadQueue(&image), ZVAL_RESULT_EMPTY);
    EXPECT_EQ(image, &popped);
    EXPECT_EQ(ZVAL_GroupDestroy(id), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_GroupDestroy(id), ZVAL_RESULT_NO_SUCH_OBJECT);
}

}  // namespace
