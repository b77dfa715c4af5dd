// Skeleton instances on a real skeleton: frames mapped onto track times
// (forwards, backwards and jumps), the Animation Update and Animation Event
// events of instances, custom attachments, slots and collisions.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/sprites/skeleton/Skeleton.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SkeletonInstance.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// One page with a single region of 10 by 10, named as the attachment of the "body" slot, so the
// skeleton can be read without an image file.
const char kAtlas[] = "page p.png\nsize 64 64\nregion box\nxy 0 0\nsize 10 10\n";
// "walk" (1 s, an event at 0.1 s) and "wave" and "still" (1 s each); a
// bounding box 10 x 10 on the root, and one region slot.
const char kJson[] = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"},
            {"name": "hit", "bone": "root", "attachment": "hit"}],
  "skins": [{"name": "default", "attachments": {
      "body": {"box": {"width": 10, "height": 10}},
      "hit": {"hit": {"type": "boundingbox", "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}}}}],
  "events": [{"name": "step", "int": 1, "float": 0.25, "string": "plain"}],
  "animations": [
    {"name": "walk", "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
     "events": [{"time": 0.1, "name": "step", "int": 7, "float": 0.5, "string": "left"}]},
    {"name": "wave", "bones": {"arm": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 10}]}}},
    {"name": "still", "bones": {"arm": {"scale": [{"time": 0, "x": 1}, {"time": 1, "x": 2}]}}}]})";

// Keeps the loaded skeleton data with the atlas and reader it came from. States point into this
// data, so it has to outlive them.
struct Data {
    Data() {
        // The length leaves out the terminating zero of the string.
        atlas = spAtlas_create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
        json = spSkeletonJson_create(atlas);
        // Gives null if the text cannot be read, with the reason in json->error; SetUp reports it.
        data = spSkeletonJson_readSkeletonData(json, kJson);
    }
    ~Data() {
        // Disposing reads through the pointer, so a failed load must skip it. The atlas goes last
        // because region attachments refer to its regions.
        if (data) spSkeletonData_dispose(data);
        spSkeletonJson_dispose(json);
        spAtlas_dispose(atlas);
    }
    spAtlas* atlas;
    spSkeletonJson* json;
    spSkeletonData* data;
};

// What an Animation Event handler saw in event_data.
struct SeenEvent {
    // The map's id is noted while the handler runs, as event_data is set back to -1 afterwards.
    int map;
    std::string name, text;
    double track, integer, number;
};

class SkeletonStateTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // At 30 frames a second each one-second animation has 30 frames, the basis of all frame
        // numbers in these tests.
        g_GameTimer.SetFrameRate(30);
        // A failed ASSERT here also keeps the test body from running on missing data.
        ASSERT_NE(data.data, nullptr) << (data.json->error ? data.json->error : "");
        // A setting shared by the whole spine runtime. It makes y grow downwards, and so has to be
        // in place before a skeleton is posed.
        spBone_setYDown(1);
        // The cast picks the constructor that takes a sprite, since a plain null would fit the
        // copying one as well. With no sprite, the data is handed over in the next step.
        state = std::make_unique<CSkeletonState>(static_cast<CSkeletonSprite*>(nullptr));
        state->SetupSkeletonData(data.data);
        SkeletonInstance_SetEventDataSlot(&eventData);
    }
    // The globals are cleared because they point at this fixture's members or at an instance of
    // its room, and Run_Room is emptied before the room is deleted. Tests without a room delete a
    // null pointer, which does nothing.
    void TearDown() override {
        state.reset();
        g_pSkeletonDrawInstance = nullptr;
        SkeletonInstance_SetEventDataSlot(nullptr);
        Run_Room = nullptr;
        delete room;
        g_GameTimer.SetFrameRate(0);
        WorldTest::TearDown();
    }
    // Meant for one call per test: a second call would replace `room`, and TearDown deletes just
    // the last one. Both animation events get code, so that their runs are recorded.
    CInstance* Dancer() {
        Load({Obj("Dancer", -1, {{7, OTHER_ANIMATION_UPDATE, kCodeRecord}, {7, OTHER_ANIMATION_EVENT, kCodeRecord}})});
        room = new CRoom();
        Run_Room = room;
        return room->AddInstance(0.0f, 0.0f, 0);
    }
    // The raw time of the track, which can exceed the animation's length; the track must exist.
    float Time(int track) const { return state->m_pAnimationState->tracks[track]->trackTime; }
    // True when the pose was applied, false when nothing had changed since the last call.
    bool Pose(float frame, float xscale = 1, CInstance* inst = nullptr) {
        return state->SetAnimationTransform(frame, xscale, 1, 0, inst, static_cast<const CSprite*>(nullptr));
    }
    // Type 7 is the event type under which Dancer registers both animation events; the number
    // tells them apart.
    int Runs(int number) const {
        int n = 0;
        for (const RunRecord& r : g_runs) n += r.type == 7 && r.number == number;
        return n;
    }

    // Declared before `state`, so it is destroyed after it.
    Data data;
    std::unique_ptr<CSkeletonState> state;
    int eventData = -1;
    CRoom* room = nullptr;
};

TEST_F(SkeletonStateTest, OneFrameBackMovesEveryTrackBackAndLoopingTracksWrap) {
    ASSERT_TRUE(Pose(0));
    // A jump (half the length or more) leaves no direction, so the next
    // smaller frame is a step back rather than a wrap past the end.
    ASSERT_TRUE(Pose(20));
    EXPECT_NEAR(Time(0), 20.0f / 30, 1e-5);
    // Two tracks start now, at time 0: one looping, one not.
    EXPECT_FALSE(state->SelectAnimationExt("wave", 1, true, nullptr));
    EXPECT_FALSE(state->SelectAnimationExt("still", 2, false, nullptr));
    // One frame back from time 0 would be -1/30. The looping track wraps to 29/30, the other one
    // stops at 0.
    ASSERT_TRUE(Pose(19));
    EXPECT_NEAR(Time(0), 19.0f / 30, 1e-5);
    EXPECT_NEAR(Time(1), 1.0f - 1.0f / 30, 1e-5);  // from the end of its animation
    EXPECT_FLOAT_EQ(Time(2), 0.0f);                // stays at the start
    EXPECT_EQ(state->m_direction, -1);
    EXPECT_FLOAT_EQ(state->m_frame, 19);
    // The arm's rotation is the walk's at 19 frames, not re-applied from 20.
    spBone* arm = spSkeleton_findBone(state->m_pSpineSkeleton, "arm");
    // 90 degrees over 30 frames gives 57 at frame 19.
    EXPECT_NEAR(arm->rotation, 90.0f * 19 / 30, 1e-3);
}

TEST_F(SkeletonStateTest, AJumpOfHalfTheLengthPlaysForwardWithoutADirection) {
    ASSERT_TRUE(Pose(0));
    ASSERT_TRUE(Pose(5));
    // The step from 5 to 20 is exactly half the length, and that already counts as a jump: the
    // forward direction from the step before is lost.
    ASSERT_TRUE(Pose(20));  // 15 frames of 30
    EXPECT_EQ(state->m_direction, 0);
    EXPECT_NEAR(Time(0), 20.0f / 30, 1e-5);
    ASSERT_TRUE(Pose(21));
    EXPECT_EQ(state->m_direction, 1);
    // After a forward step, a frame below the last one is a wrap past the end.
    ASSERT_TRUE(Pose(2));
    // From 21 past the end to 2 is 30 - 21 + 2 = 11 frames, so the track time runs on to 32/30
    // instead of falling back to 2/30.
    EXPECT_NEAR(Time(0), (21.0f + 11.0f) / 30, 1e-5);
    EXPECT_FLOAT_EQ(state->m_frame, 2);
}

TEST_F(SkeletonStateTest, TheSameFrameDrawnTwiceRaisesItsAnimationEventOnce) {
    CInstance* inst = Dancer();
    std::vector<SeenEvent> seen;
    g_onRecord = [&](CInstance*, CInstance*) {
        // Dancer has code for Animation Update too, and those runs must not be counted as events
        // of the animation.
        if (Current_Event_Number != OTHER_ANIMATION_EVENT) return;
        SeenEvent e{eventData, "", "", -1, -1, -1};
        if (CDS_Map* m = GetDsMap(eventData)) {
            e.name = RValueStringText(m->Find("name"));
            e.text = RValueStringText(m->Find("string"));
            e.track = REAL_RValue(m->Find("track"));
            e.integer = REAL_RValue(m->Find("integer"));
            e.number = REAL_RValue(m->Find("float"));
        }
        seen.push_back(e);
    };
    ASSERT_TRUE(Pose(0));
    // Pose is called without an instance here, so the Animation Event goes to the one being drawn.
    g_pSkeletonDrawInstance = inst;
    const int maps = DsMap_Count();
    ASSERT_TRUE(Pose(5));     // passes the key at frame 3
    // The new scale makes the pose be applied again, but no time passes between the two calls, so
    // the key at frame 3 is not passed twice.
    ASSERT_TRUE(Pose(5, 2));  // a second draw of frame 5, at another scale
    g_pSkeletonDrawInstance = nullptr;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GE(seen[0].map, 0);
    EXPECT_EQ(seen[0].name, "step");
    // "left", 7 and 0.5 come from the key in "walk". The event's own defaults, "plain", 1 and
    // 0.25, would show that the key was ignored.
    EXPECT_EQ(seen[0].text, "left");
    EXPECT_EQ(seen[0].track, 0);
    EXPECT_EQ(seen[0].integer, 7);
    EXPECT_DOUBLE_EQ(seen[0].number, 0.5);
    EXPECT_EQ(eventData, -1);
    EXPECT_EQ(DsMap_Count(), maps);  // the map went with the event
}

TEST_F(SkeletonStateTest, AnimationUpdateRunsForEveryPosingOfAnInstanceEvenWhenThePoseStands) {
    CInstance* inst = Dancer();
    EXPECT_TRUE(Pose(0, 1, inst));
    // The return value tells whether the pose was applied, not whether the event ran: Animation
    // Update runs here as well.
    EXPECT_FALSE(Pose(0, 1, inst));  // nothing changed: not re-applied
    EXPECT_EQ(Runs(OTHER_ANIMATION_UPDATE), 2);
    EXPECT_FALSE(Pose(0));  // without an instance no event
    EXPECT_EQ(Runs(OTHER_ANIMATION_UPDATE), 2);
}

TEST_F(SkeletonStateTest, ACustomAttachmentNameIsTakenOnceUnlessReplaced) {
    const spColor white = {1, 1, 1, 1};
    ASSERT_TRUE(state->CreateAttachment("hat", "spr_hat", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false));
    std::string raised;
    // Raising the error may change this global, so it is put back for the tests that follow.
    const uint8_t oldAbort = aborterror;
    try {
        EXPECT_FALSE(state->CreateAttachment("hat", "spr_hat", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false));
    } catch (const ZVKTLException& e) {
        // The message is caught here alone. If the call merely returned false, `raised` would stay
        // empty and the search for the text would fail.
        raised = e.message();
    }
    aborterror = oldAbort;
    EXPECT_NE(raised.find("Custom attachment with name 'hat' already exists"), std::string::npos) << raised;
    EXPECT_EQ(state->m_numAttachments, 1);
    // Shown on a slot, then replaced: the slot shows the new one.
    state->SetAttachment("body", "hat", true);
    EXPECT_STREQ(state->GetAttachment("body"), "hat");
    // Kept to show that replacing puts a new attachment in the same place of the list, whose
    // length stays 1.
    spAttachment* first = state->m_ppAttachments[0];
    ASSERT_TRUE(state->CreateAttachment("hat", "spr_hat", -1, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, true));
    EXPECT_EQ(state->m_numAttachments, 1);
    EXPECT_NE(state->m_ppAttachments[0], first);
    // The slot must follow to the new attachment, or it would go on pointing at the one that was
    // replaced.
    EXPECT_EQ(spSkeleton_findSlot(state->m_pSpineSkeleton, "body")->attachment, state->m_ppAttachments[0]);
    // Destroying an attachment also empties the slot showing it; a second try finds no such name
    // and returns false.
    EXPECT_TRUE(state->DestroyAttachment("hat"));
    EXPECT_STREQ(state->GetAttachment("body"), "");
    EXPECT_FALSE(state->DestroyAttachment("hat"));
}

TEST_F(SkeletonStateTest, SlotColoursAndUnknownSlots) {
    state->SetSlotColour("body", 0x204080);
    state->SetSlotAlpha("body", 0.5f);
    // The top byte is 0xFF although the slot's alpha is 0.5: colour and alpha are read apart.
    EXPECT_EQ(state->GetSlotColour("body"), 0xFF204080u);
    EXPECT_FLOAT_EQ(state->GetSlotAlpha("body"), 0.5f);
    // An unknown slot reads as opaque white instead of failing.
    EXPECT_EQ(state->GetSlotColour("nobody"), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(state->GetSlotAlpha("nobody"), 1.0f);
    state->SetSlotColour("nobody", 0);  // changes nothing, and does not fail
}

// The polygon reaches 5 to each side of the root, so at (100, 100) it covers 95 to 105, and at
// scale 2 it covers 90 to 110. That is why x 106 misses while 108 hits when scaled.
TEST_F(SkeletonStateTest, CollisionsUseTheBoundingPolygonAtThePlace) {
    struct Case {
        const char* what;
        bool hit;
        std::function<bool()> test;
    };
    // The lambdas copy this plain pointer, as a unique_ptr cannot be copied into them.
    CSkeletonState* s = state.get();
    const Case cases[] = {
        {"point inside", true, [s] { return s->PointCollision(0, 100, 100, 1, 1, 0, 103, 97); }},
        {"point outside", false, [s] { return s->PointCollision(0, 100, 100, 1, 1, 0, 106, 100); }},
        {"scaled point", true, [s] { return s->PointCollision(0, 100, 100, 2, 2, 0, 108, 100); }},
        {"line across", true, [s] { return s->LineCollision(0, 100, 100, 1, 1, 0, 90, 100, 110, 100); }},
        {"line beside", false, [s] { return s->LineCollision(0, 100, 100, 1, 1, 0, 90, 110, 110, 110); }},
        {"rectangle over an edge", true,
         [s] { return s->RectangleCollision(0, 100, 100, 1, 1, 0, 103, 90, 110, 110); }},
        {"ellipse around the middle", true,
         [s] { return s->EllipseCollision(0, 100, 100, 1, 1, 0, 97, 97, 103, 103); }},
        {"ellipse beside", false, [s] { return s->EllipseCollision(0, 100, 100, 1, 1, 0, 120, 97, 130, 103); }},
        {"rotated ellipse", true, [s] { return s->EllipseCollision(0, 100, 100, 1, 1, 45, 97, 97, 103, 103); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(), c.hit) << c.what;
}

TEST_F(SkeletonStateTest, ASpriteMeetsTheSkeletonOnlyInsideItsPolygon) {
    // A one-frame sprite without mask bits is solid wherever it is tested.
    auto* solid = new CSprite();
    solid->m_numFrames = 1;
    const int sprite = Sprite_Add(solid, "spr_solid");
    // Turned by 45 degrees the square polygon is a diamond: its box's
    // corners lie outside it.
    const SBBox corner{104, 92, 108, 96}, middle{99, 99, 101, 101};
    // The turned square reaches 5 * sqrt(2), about 7.07, along each axis, and a point is inside
    // while |dx| + |dy| stays below that. The nearest corner of this box, (104, 96), gives 4 + 4 =
    // 8 and is outside, though the box around the diamond does cover it.
    EXPECT_FALSE(state->SpriteCollision(0, 100, 100, 1, 1, 45, sprite, &corner, 0, 104, 92, 1, 1, 0));
    EXPECT_TRUE(state->SpriteCollision(0, 100, 100, 1, 1, 45, sprite, &middle, 0, 99, 99, 1, 1, 0));
    Sprite_Delete(sprite);
}

TEST_F(SkeletonStateTest, SkeletonsCollideOnlyWhereTheirEdgesCross) {
    CSkeletonState other(static_cast<CSkeletonSprite*>(nullptr));
    other.SetupSkeletonData(data.data);
    // The squares span 95 to 105 and 103 to 113, so their edges cross. At 111 the second one
    // starts at 106, a gap of 1.
    EXPECT_TRUE(state->SkeletonCollision(0, 100, 100, 1, 1, 0, &other, 0, 108, 100, 1, 1, 0));
    EXPECT_FALSE(state->SkeletonCollision(0, 100, 100, 1, 1, 0, &other, 0, 111, 100, 1, 1, 0));
    // Wholly inside with no edge crossing: no collision.
    EXPECT_FALSE(state->SkeletonCollision(0, 100, 100, 1, 1, 0, &other, 0, 100, 100, 0.5f, 0.5f, 0));
}

TEST_F(SkeletonStateTest, ACopyPlaysWhatItsSourcePlaysWithItsMixes) {
    state->SetAnimationMix("walk", "wave", 0.25f);
    EXPECT_FALSE(state->SelectAnimationExt("still", 1, true, nullptr));
    ASSERT_TRUE(Pose(7));
    CSkeletonState copy(state.get());
    // No test step chose "walk": SetupSkeletonData had already started it on track 0, and the copy
    // takes it over with the track added here.
    EXPECT_STREQ(copy.GetAnimation(0), "walk");
    EXPECT_STREQ(copy.GetAnimation(1), "still");
    const spAnimation* walk = spSkeletonData_findAnimation(data.data, "walk");
    const spAnimation* wave = spSkeletonData_findAnimation(data.data, "wave");
    // The mix is read from the copy's own state data, in the direction it was set, from "walk" to
    // "wave".
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy.m_pStateData, walk, wave), 0.25f);
    EXPECT_FLOAT_EQ(copy.m_frame, 7);
    EXPECT_EQ(copy.m_direction, 0);
    EXPECT_FALSE(copy.m_dirty);
}

TEST_F(SkeletonStateTest, FramesAndDurations) {
    EXPECT_EQ(state->GetFrames("walk"), 30);
    EXPECT_FLOAT_EQ(state->GetDuration("wave"), 1.0f);
    EXPECT_FLOAT_EQ(state->GetDuration("nothing"), 0.0f);
    const std::vector<float> frames = state->GetAnimationEventFrames("walk", "step");
    ASSERT_EQ(frames.size(), 1u);
    // The key at 0.1 s falls on frame 0.1 * 30 = 3.
    EXPECT_NEAR(frames[0], 3.0f, 1e-4);
    EXPECT_TRUE(state->GetAnimationEventFrames("walk", "jump").empty());
    // Frame 12 of 30 is 0.4 s, and converting back must give 12 again, up to rounding.
    state->SetImageIndex(0, 12);
    EXPECT_NEAR(state->ImageIndex(0), 12.0f, 1e-4);
    EXPECT_TRUE(state->m_dirty);
    // Nothing plays on track 5, which gives 0 rather than a failure.
    EXPECT_FLOAT_EQ(state->ImageIndex(5), 0.0f);
}

}  // namespace

namespace {

TEST_F(SkeletonStateTest, ARunTimeSkinIsHeldWhileAStateShowsIt) {
    // "missing" names no skin of the data. It is passed over, so the new skin has just the entries
    // of the default one.
    const char* names[2] = {"default", "missing"};
    CSkeletonSkin* skin = state->CreateSkinFromSkins("combo", names, 2);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->m_kind, OBJECT_KIND_SKELETONSKIN);
    EXPECT_TRUE(skin->m_ownsSkin);
    EXPECT_EQ(skin->m_pSkin->entriesCount, data.data->defaultSkin->entriesCount);
    // Creating a skin holds no reference. Each state that shows it adds one, so the count goes to
    // 1 on selecting, to 2 with the copy and back to 1 when the copy ends.
    EXPECT_EQ(skin->m_globalRefcount, 0);
    state->SelectSkin(skin);
    EXPECT_STREQ(state->GetSkin(), "combo");
    EXPECT_STREQ(state->GetAttachment("body"), "box");
    EXPECT_EQ(skin->m_globalRefcount, 1);
    {
        CSkeletonState copy(state.get());
        EXPECT_EQ(copy.m_pSkin, skin);
        EXPECT_EQ(skin->m_globalRefcount, 2);
    }
    EXPECT_EQ(skin->m_globalRefcount, 1);
    state->SelectSkin("default");
    // m_pSkin is for run-time skins alone. Choosing one of the data's own skins by name clears it
    // and gives the reference back.
    EXPECT_EQ(state->m_pSkin, nullptr);
    // The skin can still be read at count 0, so letting go of the last reference does not free it
    // at once.
    EXPECT_EQ(skin->m_globalRefcount, 0);
    EXPECT_STREQ(state->GetSkin(), "default");
}

}  // namespace
