// The animation state: draw-order, attachment, colour and event timelines,
// crossfades on one track and layering over two, backward steps, and the
// listener.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/runtime/sprites/skeleton/SkeletonFixture.h"

namespace {

// One call of the listener. Names and text are copied into strings, because the entry and the
// event belong to the runtime and may be released after the call returns.
struct Heard {
    spEventType type;
    std::string animation;
    int intValue;
    float time;
    std::string text;
};

// The listener is a plain function with no data pointer of its own, so it finds the current
// fixture's list here. This serves one Listening at a time; a second one alive beside it would
// take over the records.
std::vector<Heard>* g_heard = nullptr;

void Listen(spAnimationState*, spEventType type, spTrackEntry* entry, spEvent* event) {
    if (!g_heard) return;
    // Calls without an event, such as a completion, are stored with value 0, time -1 and empty
    // text; -1 keeps them apart from an event keyed at time 0.
    g_heard->push_back({type, entry->animation->name, event ? event->intValue : 0, event ? event->time : -1,
                        event && event->stringValue ? event->stringValue : ""});
}

struct Listening : SkeletonFixture {
    std::vector<Heard> heard;
    Listening() {
        g_heard = &heard;
        state->listener = Listen;
    }
    // Runs before heard and the base fixture are destroyed, so a call made during their teardown
    // finds null in Listen and does not write to a dead vector.
    ~Listening() { g_heard = nullptr; }
    std::vector<Heard> Events() const {
        std::vector<Heard> events;
        for (const Heard& h : heard)
            if (h.type == SP_ANIMATION_EVENT) events.push_back(h);
        return events;
    }
    // Reads the names through the drawOrder pointers, which is where a draw-order key shows.
    std::vector<std::string> DrawOrder() const {
        std::vector<std::string> names;
        for (int i = 0; i < skeleton->slotsCount; ++i) names.push_back(skeleton->drawOrder[i]->data->name);
        return names;
    }
};

TEST(SkeletonTimelines, DrawOrderSwitchesAtItsKeys) {
    struct Case {
        float time;
        std::vector<std::string> order;
    } cases[] = {
        {0.25f, {"back", "hit", "front", "fx"}},
        {0.5f, {"fx", "front", "hit", "back"}},
        {0.8f, {"fx", "front", "hit", "back"}},
        {0.95f, {"back", "hit", "front", "fx"}},  // a key without order restores the setup order
    };
    for (const Case& c : cases) {
        // A new fixture for each time, so no case inherits the order left by the one before.
        Listening f;
        f.PoseAt("shuffle", c.time);
        EXPECT_EQ(f.DrawOrder(), c.order) << c.time;
    }
}

TEST(SkeletonTimelines, AttachmentAndColourKeys) {
    Listening f;
    f.PoseAt("shuffle", 0.25f);
    EXPECT_NE(f.Slot("front")->attachment, nullptr);
    EXPECT_FLOAT_EQ(f.Slot("front")->color.r, 0.75f);
    EXPECT_FLOAT_EQ(f.Slot("front")->color.a, 0.75f);
    spAnimationState_update(f.state, 0.25f);
    f.Apply();
    EXPECT_EQ(f.Slot("front")->attachment, nullptr);
    // Another animation that keys neither leaves them; the setup pose restores them.
    spSkeleton_setSlotsToSetupPose(f.skeleton);
    EXPECT_STREQ(f.Slot("front")->attachment->name, "arm");
    EXPECT_FLOAT_EQ(f.Slot("front")->color.r, 1);
}

TEST(SkeletonTimelines, EventsFireOnceInOrderAndAgainEachLoop) {
    Listening f;
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "shuffle", 1), nullptr);
    f.Apply();  // time 0: the key at 0 fires on the first application
    // Passes the key at 0.25 and stops short of the one at 0.75, so with the key at 0 two events
    // are expected.
    spAnimationState_update(f.state, 0.5f);
    f.Apply();
    f.Apply();  // nothing new: no time passed
    std::vector<Heard> events = f.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].intValue, 1);
    EXPECT_EQ(events[0].text, "left");
    EXPECT_EQ(events[1].intValue, 2);
    EXPECT_FLOAT_EQ(events[1].time, 0.25f);
    // Over the loop's end: 0.75, then 0 and 0.25 of the next loop, and a completion.
    spAnimationState_update(f.state, 0.8f);
    f.Apply();
    events = f.Events();
    // The track has run 1.3 in all, past the key at 0.25 of the second loop, so three events join
    // the first two.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].text, "right");
    EXPECT_FLOAT_EQ(events[3].time, 0);
    EXPECT_FLOAT_EQ(events[4].time, 0.25f);
    int completions = 0;
    for (const Heard& h : f.heard) completions += h.type == SP_ANIMATION_COMPLETE;
    EXPECT_EQ(completions, 1);
}

TEST(SkeletonTimelines, SteppingBackRaisesNoEvents) {
    Listening f;
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "shuffle", 0), nullptr);
    spAnimationState_update(f.state, 0.8f);
    f.Apply();
    const size_t before = f.Events().size();
    spTrackEntry* entry = spAnimationState_getCurrent(f.state, 0);
    // Moves the track back from 0.8 to 0.1 by hand. The zero step after it adds no time, so the
    // next application sees the jump alone.
    entry->trackTime = 0.1f;
    spAnimationState_update(f.state, 0);
    f.Apply();
    EXPECT_EQ(f.Events().size(), before);
    EXPECT_EQ(f.DrawOrder()[0], "back");
    // Forward again from the earlier time raises the key at 0.25 once more.
    spAnimationState_update(f.state, 0.2f);
    f.Apply();
    ASSERT_EQ(f.Events().size(), before + 1);
    EXPECT_EQ(f.Events().back().intValue, 2);
}

TEST(SkeletonTimelines, HugeOrBrokenStepsStayBounded) {
    Listening f;
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "shuffle", 1), nullptr);
    f.Apply();
    // A step over ~1e30 loops raises the events of the last few loops only.
    spAnimationState_update(f.state, 1e30f);
    f.Apply();
    // The 1 is the key at 0 from the first application; the 9 leaves room for three loops of
    // shuffle's three event keys.
    EXPECT_LE(f.Events().size(), 1u + 9u);
    spAnimationState_update(f.state, std::numeric_limits<float>::infinity());
    f.Apply();
    spAnimationState_update(f.state, std::numeric_limits<float>::quiet_NaN());
    f.Apply();
    // No particular pose is expected after infinite and NaN steps, just that the calls return and
    // four slot names can still be read through drawOrder.
    EXPECT_EQ(f.DrawOrder().size(), 4u);
}

TEST(SkeletonMixing, CrossfadeOnOneTrack) {
    Listening f;
    spAnimationStateData_setMixByName(f.stateData, "left", "right", 0.4f);
    spAnimationStateData_setMixByName(f.stateData, "left", "nosuch", 1);  // unknown names change nothing
    EXPECT_EQ(f.stateData->mixesCount, 1);
    f.PoseAt("left", 0.1f);
    EXPECT_NEAR(f.Bone("upper")->rotation, 60, 1e-3f);
    spTrackEntry* right = spAnimationState_setAnimationByName(f.state, 0, "right", 1);
    ASSERT_NE(right, nullptr);
    // While the mix runs, the new entry holds the one it replaces in mixingFrom; the link is gone
    // once the mix is over.
    ASSERT_NE(right->mixingFrom, nullptr);
    EXPECT_FLOAT_EQ(right->mixDuration, 0.4f);
    // A quarter of the way: -30 + (30 - -30) / 4; the lower bone, keyed only
    // by "right", comes in from its setup x 20 by a quarter of 4.
    spAnimationState_update(f.state, 0.1f);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 90 - 15, 1e-3f);
    EXPECT_NEAR(f.Bone("lower")->x, 21, 1e-3f);
    // 0.1 and 0.3 make up the whole 0.4 of the mix, so "right" now counts in full: upper 90 + 30,
    // lower 20 + 4.
    spAnimationState_update(f.state, 0.3f);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 120, 1e-3f);
    EXPECT_NEAR(f.Bone("lower")->x, 24, 1e-3f);
    EXPECT_EQ(right->mixingFrom, nullptr);
    bool leftEnded = false;
    for (const Heard& h : f.heard) leftEnded |= h.type == SP_ANIMATION_END && h.animation == "left";
    EXPECT_TRUE(leftEnded);
}

TEST(SkeletonMixing, WithoutMixTheNewAnimationTakesOverAtOnce) {
    Listening f;
    f.PoseAt("left", 0.1f);
    spTrackEntry* right = spAnimationState_setAnimationByName(f.state, 0, "right", 1);
    // No mix time is set for this pair, so there is nothing to fade from, and one application
    // without a step jumps from 60 to 120.
    EXPECT_EQ(right->mixingFrom, nullptr);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 120, 1e-3f);
}

TEST(SkeletonMixing, FadingToEmptyReturnsToSetup) {
    Listening f;
    f.PoseAt("right", 0.1f);
    // The last argument is the fade time in seconds. After 0.5 half of "right" remains: upper 90 +
    // 30 / 2 = 105, lower 20 + 4 / 2 = 22.
    spAnimationState_setEmptyAnimation(f.state, 0, 1);
    spAnimationState_update(f.state, 0.5f);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 105, 1e-3f);
    EXPECT_NEAR(f.Bone("lower")->x, 22, 1e-3f);
    spAnimationState_update(f.state, 0.6f);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 90, 1e-3f);
}

TEST(SkeletonMixing, SecondTrackBlendsOverTheFirst) {
    Listening f;
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "swing", 1), nullptr);
    spTrackEntry* over = spAnimationState_setAnimationByName(f.state, 1, "left", 1);
    ASSERT_NE(over, nullptr);
    over->alpha = 0.5f;
    spAnimationState_update(f.state, 0.5f);
    f.Apply();
    // swing puts upper at 135, left at 60: half way is 97.5. Root (keyed only
    // by swing) is untouched by the second track.
    EXPECT_NEAR(f.Bone("upper")->rotation, 97.5f, 1e-3f);
    EXPECT_NEAR(f.Bone("root")->x, 2.5f, 1e-3f);
    spAnimationState_clearTrack(f.state, 1);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 135, 1e-3f);
}

TEST(SkeletonMixing, PoseDependsOnlyOnTrackTimes) {
    // Posing twice, or after another pose, gives the same result.
    Listening f;
    f.PoseAt("swing", 0.5f);
    const float first = f.Bone("upper")->rotation;
    f.Apply();
    EXPECT_FLOAT_EQ(f.Bone("upper")->rotation, first);
    spTrackEntry* entry = spAnimationState_getCurrent(f.state, 0);
    // Jumps to another pose and back without an update. If an application built on the bone values
    // left by the one before, the rotation at 0.5 would come out different.
    entry->trackTime = 1;
    f.Apply();
    entry->trackTime = 0.5f;
    f.Apply();
    EXPECT_FLOAT_EQ(f.Bone("upper")->rotation, first);
}

TEST(SkeletonMixing, QueuedEntryStartsAfterItsDelay) {
    Listening f;
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "left", 0), nullptr);
    spTrackEntry* next =
        spAnimationState_addAnimation(f.state, 0, spSkeletonData_findAnimation(f.data, "right"), 0, 0.5f);
    ASSERT_NE(next, nullptr);
    spAnimationState_update(f.state, 0.4f);
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 60, 1e-3f);
    // 0.4 and 0.2 make 0.6, which is 0.1 past the delay of 0.5. The queued entry starts with that
    // remainder rather than at 0.
    spAnimationState_update(f.state, 0.2f);
    f.Apply();
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 0), next);
    EXPECT_NEAR(next->trackTime, 0.1f, 1e-5f);
    EXPECT_NEAR(f.Bone("upper")->rotation, 120, 1e-3f);
}

// A listener that replaces the animation while an event is delivered must
// not pull the state from under the delivery.
spAnimation* g_replacement = nullptr;
void ReplaceOnEvent(spAnimationState* state, spEventType type, spTrackEntry*, spEvent*) {
    if (type == SP_ANIMATION_EVENT && g_replacement) {
        spAnimation* animation = g_replacement;
        // Cleared before the calls below, so the swap happens once even if they raise events that
        // come back here.
        g_replacement = nullptr;
        spAnimationState_setAnimation(state, 0, animation, 1);
        // Clearing and setting again within one delivery also drops the entry created a line
        // earlier, besides the one whose event is being delivered.
        spAnimationState_clearTrack(state, 0);
        spAnimationState_setAnimation(state, 0, animation, 1);
    }
}

TEST(SkeletonMixing, ListenerMayChangeTracks) {
    SkeletonFixture f;
    f.state->listener = ReplaceOnEvent;
    g_replacement = spSkeletonData_findAnimation(f.data, "left");
    ASSERT_NE(spAnimationState_setAnimationByName(f.state, 0, "shuffle", 0), nullptr);
    // The step passes shuffle's event keys at 0 and 0.25; the first event heard makes the swap.
    spAnimationState_update(f.state, 0.3f);
    f.Apply();
    ASSERT_NE(spAnimationState_getCurrent(f.state, 0), nullptr);
    EXPECT_STREQ(spAnimationState_getCurrent(f.state, 0)->animation->name, "left");
    f.Apply();
    EXPECT_NEAR(f.Bone("upper")->rotation, 60, 1e-3f);
}

TEST(SkeletonMixing, OutOfRangeTracksAreRefused) {
    SkeletonFixture f;
    spAnimation* left = spSkeletonData_findAnimation(f.data, "left");
    EXPECT_EQ(spAnimationState_setAnimation(f.state, -1, left, 1), nullptr);
    EXPECT_EQ(spAnimationState_setAnimation(f.state, 1 << 30, left, 1), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(f.state, 7), nullptr);
    // Returns nothing to check; the test passes if the call on a track that does not exist comes
    // back.
    spAnimationState_clearTrack(f.state, 99);
}

TEST(SkeletonEvents, RecordIsZeroFilledAndOwnsItsText) {
    spEventData data{};
    spEvent* event = spEvent_create(&data, 1.5f);
    EXPECT_EQ(event->data, &data);
    EXPECT_FLOAT_EQ(event->time, 1.5f);
    EXPECT_EQ(event->intValue, 0);
    EXPECT_EQ(event->stringValue, nullptr);
    // The event frees its text when it is disposed, so the text must come from the runtime's
    // allocator; a literal here would break the dispose. The event data is on the stack and is not
    // the event's to free.
    event->stringValue = static_cast<char*>(_spMalloc(4, __FILE__, __LINE__));
    spEvent_dispose(event);
}

}  // namespace
