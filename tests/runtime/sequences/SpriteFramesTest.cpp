// A sprite's own frame sequence through the hooks the sequence module
// installs: a sprite element of a room layer follows its key frames, loops by
// the sequence's mode and queues the frame messages it passes, and an
// instance reads the key frames of its sprite.
#include <gtest/gtest.h>

#include "runtime/core/support/TimingSource.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

class SpriteFrames : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_hooks = GetLayerRuntimeHooks();
        Sprite_Init();
        Sequences_Link();
        ResetSpriteMessageEvents();
    }
    void TearDown() override {
        ResetSpriteMessageEvents();
        Sprite_Init();
        SetLayerRuntimeHooks(m_hooks);
        g_SpriteCollision.sequenceKeyframe = nullptr;
        WorldTest::TearDown();
    }
    // A sprite playing one unit a step whose frames track shows image 5 over
    // [0, 2) and image 7 over [2, 3), nothing over [3, 4), with a frame
    // message at 1.5; the sequence loops at 4.
    int FramesSprite() {
        auto* sprite = new CSprite();
        sprite->m_numFrames = 8;
        sprite->m_playbackSpeed = 1;
        sprite->m_playbackSpeedType = 1;
        auto* sequence = new CSequence();
        sequence->m_length = 4;
        sequence->m_loopmode = 1;
        auto* track = new CSequenceSpriteFramesTrack();
        for (auto [at, length, image] : {std::tuple{0.0f, 2.0f, 5}, std::tuple{2.0f, 1.0f, 7}}) {
            auto* key = new CSpriteFramesTrackKey();
            key->m_imageIndex = image;
            Keyframe::Channels channels{{0, key, 1}};
            track->Keys()->AddKeyframeCommon(at, length, false, false, channels);
        }
        sequence->m_pTracks = track;
        auto* message = static_cast<CMessageEventKey*>(SequenceNewKey(SEQ_KEYS_MESSAGE_EVENT));
        message->m_channel = 0;
        message->m_events = {"step"};
        auto* k = new Keyframe();
        k->m_key = 1.5f;
        k->m_length = 0.25f;
        k->AddKey(0, message);
        Sequence_MessageEvents(sequence)->Add(k);
        sprite->m_pSequence = sequence;
        return Sprite_Add(sprite, "spr_frames");
    }
    LayerRuntimeHooks m_hooks;
};

TEST_F(SpriteFrames, ASpriteElementShowsTheKeyFrameAtItsHeadAndQueuesTheMessagesItPasses) {
    const int sprite = FramesSprite();
    CRoom room;
    Run_Room = &room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, false, "la_art");
    auto* e = CLayerManager::GetNewSpriteElement();
    e->m_id = CLayerManager::m_CurrentElementID++;
    e->m_spriteIndex = sprite;
    e->m_imageSpeed = 1;
    CLayerManager::AddElementToLayer(&room, layer, e, false);
    struct Step {
        float head, image;
        int messages;
    };
    // The head 4 loops back to 0.
    for (const Step& s : {Step{1, 5, 0}, Step{2, 7, 1}, Step{3, -1, 1}, Step{0, 5, 1}}) {
        room.UpdateLayers();
        EXPECT_EQ(e->m_sequencePos, s.head);
        EXPECT_EQ(e->m_imageIndex, s.image) << "at " << s.head;
        EXPECT_EQ(SpriteMessageEventCount(), s.messages) << "at " << s.head;
    }
    Run_Room = nullptr;
}

TEST_F(SpriteFrames, AnInstanceReadsTheKeyFramesOfItsSpritesSequence) {
    const int sprite = FramesSprite();
    float start = -1, length = -1;
    int count = 0;
    ASSERT_NE(g_SpriteCollision.sequenceKeyframe, nullptr);
    ASSERT_TRUE(g_SpriteCollision.sequenceKeyframe(sprite, 1, &start, &length, &count));
    EXPECT_EQ(start, 2.0f);
    EXPECT_EQ(length, 1.0f);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(g_SpriteCollision.sequenceKeyframe(sprite, 2, &start, &length, &count));
    EXPECT_FALSE(g_SpriteCollision.sequenceKeyframe(Sprite_AddEmpty("spr_plain"), 0, &start, &length, &count));
    // An instance's image index picks the position in its sprite's sequence.
    CInstance inst(0, 0, 100001, -1, true);
    inst.i_sequencepos = 3;
    inst.i_imageindex = 9;
    inst.SetSpriteIndex(sprite);
    EXPECT_EQ(inst.i_sequencepos, 0.0f);  // the first key frame's start
    inst.SetImageIndexExt(3.5f);          // key frame 1 (3.5 wraps to 1.5), half way
    EXPECT_EQ(inst.i_sequencepos, 2.5f);
    EXPECT_EQ(inst.i_imageindex, 3.5f);
}

}  // namespace
