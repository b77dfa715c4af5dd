// Keyframe stores: insertion in key order with equal keys refused, doubling
// growth, dirtiness pulled up from keys through keyframes to the store, and
// the range lookups that playback and evaluation use.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "runtime/sequences/SequenceBase.h"
#include "runtime/sequences/SequenceTracks.h"

namespace {

// Checks a keyframe store from three sides: how it orders and owns what is added, how change
// stamps rise into it, and which keyframes a moving head touches. Spans describe keyframes without
// channels, which Fill puts into a store for the lookup tables. The ownership and stamp tests use
// a single graphic key instead, whose pointer the test keeps so that it can signal, compare or
// free it. Lookup results are indices into the sorted store, not key positions.
struct Span {
    float key, length;
    bool stretch = false;
};

// Spans may come in any order, as the store sorts them, but two with the same key fail the
// assertion. That failure returns from Fill alone, and the calling test goes on.
void Fill(CKeyFrameStoreBase& store, std::initializer_list<Span> spans) {
    for (const Span& s : spans) {
        Keyframe::Channels none;
        ASSERT_TRUE(store.AddKeyframeCommon(s.key, s.length, s.stretch, false, none));
    }
}

// Reads by index, so the result shows the store's own order and not the order of insertion.
std::vector<float> Keys(const CKeyFrameStoreBase& store) {
    std::vector<float> keys;
    for (int32_t i = 0; i < store.Count(); ++i) keys.push_back(store.At(i)->m_key);
    return keys;
}

// Hands the key out twice, in the channels and through the pointer. The caller owns it until a
// store accepts the channels.
Keyframe::Channels OneGraphicKey(CGraphicTrackKey** key) {
    Keyframe::Channels channels;
    *key = new CGraphicTrackKey();
    channels.push_back({0, *key, 1});
    return channels;
}

TEST(KeyframeStore, InsertsInKeyOrderAndRefusesAnEqualKey) {
    CKeyFrameStoreBase store;
    // Only the keyframe at 9 is added as disabled. It goes in third and ends at index 3, so the
    // checks below show that the flag moves with its keyframe.
    for (float key : {7.0f, 2.0f, 9.0f, 4.0f}) {
        Keyframe::Channels none;
        EXPECT_TRUE(store.AddKeyframeCommon(key, 1, false, key == 9, none));
    }
    EXPECT_EQ(Keys(store), (std::vector<float>{2, 4, 7, 9}));
    EXPECT_TRUE(store.At(3)->m_disabled);
    EXPECT_FALSE(store.At(0)->m_disabled);

    CGraphicTrackKey* key = nullptr;
    Keyframe::Channels mine = OneGraphicKey(&key);
    // The refused length of 3 differs from the stored 1, which lets the length check below catch
    // an overwrite of the keyframe already at 4.
    EXPECT_FALSE(store.AddKeyframeCommon(4, 3, false, false, mine));
    EXPECT_EQ(store.getKeyframeCount(), 4);
    ASSERT_EQ(mine.size(), 1u);  // still the caller's
    EXPECT_EQ(mine[0].key, key);
    EXPECT_EQ(store.At(1)->m_length, 1);
    // The store never took this key, so the test has to free it.
    delete key;

    // Taken over on success.
    Keyframe::Channels taken = OneGraphicKey(&key);
    // The keys are now 2, 4, 5, 7 and 9, which puts the new one at index 2.
    ASSERT_TRUE(store.AddKeyframeCommon(5, 1, false, false, taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(store.At(2)->FirstKey(), key);

    // A made keyframe at a key already there stays the caller's.
    auto* k = new Keyframe();
    k->m_key = 7;
    EXPECT_EQ(store.Add(k), nullptr);
    delete k;
}

TEST(KeyframeStore, ANewKeyframeIsEmptyAtZero) {
    Keyframe k;
    EXPECT_EQ(k.m_key, 0);
    EXPECT_EQ(k.m_length, 0);
    EXPECT_FALSE(k.m_stretch);
    EXPECT_FALSE(k.m_disabled);
    EXPECT_TRUE(k.m_channels.empty());
}

TEST(KeyframeStore, CapacityDoubles) {
    CKeyFrameStoreBase store;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 5; ++i) {
        Keyframe::Channels none;
        store.AddKeyframeCommon(float(i), 1, false, false, none);
        // Read after each insertion: the third outgrows 2 and gets 4, the fourth still fits, and
        // the fifth outgrows 4 and gets 8.
        capacities.push_back(store.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
}

TEST(ChangeStamps, ANewObjectIsCleanAgainstItsOwnStampUntilSignalled) {
    CKeyFrameStoreBase store;
    const int32_t own = store.changeIndex;
    EXPECT_FALSE(store.IsDirty(own));
    store.SignalChange();
    EXPECT_TRUE(store.IsDirty(own));
}

// A store whose keyframe walk can be counted.
class CountingStore : public CKeyFrameStoreBase {
public:
    // Counts the walk, then lets the base do it. Without the base call the keys' stamps would not
    // reach the store, and IsDirty would miss their changes.
    void UpdateDirtiness() override {
        ++walks;
        CKeyFrameStoreBase::UpdateDirtiness();
    }
    int walks = 0;
};

TEST(ChangeStamps, AStoreTakesItsKeysChangesAndWalksOncePerCounterValue) {
    CountingStore store;
    CGraphicTrackKey* key = nullptr;
    Keyframe::Channels channels = OneGraphicKey(&key);
    ASSERT_TRUE(store.AddKeyframeCommon(0, 10, false, false, channels));
    // Taken after the insertion, so whatever stamp that leaves belongs to the baseline and only
    // the later signal counts as a change.
    const int32_t seen = store.changeIndex;
    EXPECT_FALSE(store.IsDirty(seen));

    key->SignalChange();
    // The clean check above may have walked already, so counting starts afresh here.
    store.walks = 0;
    EXPECT_TRUE(store.IsDirty(seen));
    // The store takes over the key's stamp itself and does not draw a new one.
    EXPECT_EQ(store.changeIndex, key->changeIndex);
    EXPECT_TRUE(store.IsDirty(seen));
    EXPECT_EQ(store.walks, 1);  // no new signal: no second walk
}

// Lookups ----------------------------------------------------------------------

struct RangeCase {
    const char* what;
    // A view that owns nothing: the spans live as long as the local table of cases initialised
    // with them, so a case must not be kept beyond that table.
    std::initializer_list<Span> spans;
    float from, to, direction;
    bool inclusiveEnds;
    float length;
    bool touched;
    int32_t first, last;
};

TEST(KeyframeLookup, RangeBoundaries) {
    // A step counts the position it leaves and not the one it reaches, in both directions: 12 to
    // 13 touches a keyframe at 12, 11 to 12 does not. Inclusive ends add the reached position only
    // where it is the sequence's own end, 0 backwards or the length forwards. So 3 to 1 misses a
    // keyframe ending at 1, while 3 to 0 touches one at 0. Indices come in playing order, hence 2
    // to 0 when going backwards.
    const RangeCase cases[] = {
        {"zero length at 12, forwards from it", {{12, 0}}, 12, 13, 1, false, 100, true, 0, 0},
        {"zero length at 12, forwards onto it", {{12, 0}}, 11, 12, 1, false, 100, false, -9, -9},
        {"zero length at 12, backwards from it", {{12, 0}}, 12, 11, -1, false, 100, true, 0, 0},
        {"zero length at 12, backwards onto it", {{12, 0}}, 13, 12, -1, false, 100, false, -9, -9},
        {"an end at the interval's start", {{3, 2}}, 5, 6, 1, false, 100, true, 0, 0},
        {"backwards across three", {{2, 0}, {3, 0}, {4, 0}}, 5, 1, -1, false, 100, true, 2, 0},
        {"an interval in a gap", {{0, 2}, {10, 2}}, 4, 8, 1, false, 100, false, -9, -9},
        {"the sequence's end without inclusive ends", {{10, 0}}, 9, 10, 1, false, 10, false, -9, -9},
        {"the sequence's end with inclusive ends", {{10, 0}}, 9, 10, 1, true, 10, true, 0, 0},
        {"an end at 0 backwards, inclusive", {{0, 1}}, 3, 1, -1, true, 10, false, -9, -9},
        {"an end at 0 backwards onto 0, inclusive", {{0, 0}}, 3, 0, -1, true, 10, true, 0, 0},
        {"an empty store", {}, 0, 10, 1, true, 10, false, -9, -9},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CKeyFrameStoreBase store;
        Fill(store, c.spans);
        // The lookup leaves both outputs alone when nothing is touched, so rows without a hit
        // expect this -9 back.
        int32_t first = -9, last = -9;
        EXPECT_EQ(store.GetKeyframeIndexRange(c.from, c.to, first, last, c.direction, c.inclusiveEnds, c.length),
                  c.touched);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

struct RangesCase {
    const char* what;
    int32_t mode;
    float scale, from, to, direction;
    bool inclusiveEnds, wrapped, touched;
    // The first pair is the stretch before the head turned, the second the stretch after it; -1
    // marks a stretch that touches nothing.
    int32_t first0, last0, first1, last1;
};

TEST(KeyframeLookup, StepsSplitWhereTheHeadWrappedOrReflected) {
    // Keys at 0, 2, 5, 8 and 10 of length 0, in a sequence of length 10.
    CKeyFrameStoreBase store;
    Fill(store, {{0, 0}, {2, 0}, {5, 0}, {8, 0}, {10, 0}});
    // Looping from 8 to 2 splits into 8 to 10, which meets index 3, and 0 to 2, which meets index
    // 0. In the short ping-pong step the head moves 0.5, less than the scale of 1, and is taken as
    // reflected: 3 down to 0 meets the key at 2, then 0 up to 3.5 meets those at 0 and 2. The full
    // step moves 2, so 4 to 6 is one stretch.
    const RangesCase cases[] = {
        {"one-shot", 0, 0, 1, 6, 1, false, false, true, 1, 2, -1, -1},
        {"loop forwards past the end", 1, 0, 8, 2, 1, false, false, true, 3, 3, 0, 0},
        {"loop past the end, inclusive", 1, 0, 8, 2, 1, true, false, true, 3, 4, 0, 0},
        {"loop from exactly the end, inclusive", 1, 0, 10, 2, 1, true, true, true, -1, -1, 0, 0},
        {"loop backwards past 0", 1, 0, 3, 7, -1, false, false, true, 1, 1, 4, 3},
        {"loop forwards, no wrap", 1, 0, 3, 7, 1, false, false, true, 2, 2, -1, -1},
        // Going down to 0 a keyframe ending at 0 does not count; going up from 0 it does.
        {"ping-pong reflected at 0", 2, 0, 3, 1, 1, false, false, true, 1, 1, 0, 0},
        {"ping-pong short step", 2, 1, 3, 3.5f, 1, false, false, true, 1, 1, 0, 1},
        {"ping-pong full step", 2, 1, 4, 6, 1, false, false, true, 2, 2, -1, -1},
        {"ping-pong reflected at the end", 2, 0, 7, 9, -1, false, false, true, 3, 3, 4, 4},
        {"an unknown mode", 3, 0, 0, 10, 1, true, false, false, -1, -1, -1, -1},
    };
    for (const RangesCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike the single range lookup, this one writes -1 for an empty stretch, so no row
        // expects -9 to survive.
        int32_t firsts[2] = {-9, -9}, lasts[2] = {-9, -9};
        EXPECT_EQ(store.GetKeyframeIndexRanges(c.mode, c.scale, 10, c.from, c.to, c.direction, firsts, lasts,
                                               c.inclusiveEnds, c.wrapped),
                  c.touched);
        EXPECT_EQ(firsts[0], c.first0);
        EXPECT_EQ(lasts[0], c.last0);
        EXPECT_EQ(firsts[1], c.first1);
        EXPECT_EQ(lasts[1], c.last1);
    }
}

TEST(KeyframeLookup, TheKeyframeAtAHead) {
    struct Case {
        float head, length;
        int32_t index;
    };
    CKeyFrameStoreBase store;
    Fill(store, {{0, 5}, {10, 5}});
    // A keyframe covers its start but not its end, except where that end is also the sequence's.
    // The one from 10 to 15 therefore holds head 15 at length 15 and not at length 20.
    for (const Case& c : {Case{2, 20, 0}, Case{7, 20, -1}, Case{15, 15, 1}, Case{15, 20, -1}, Case{-1, 20, -1}}) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(store.GetKeyframeIndexAtFrame(c.head, c.length), c.index);
    }
    CKeyFrameStoreBase stretched;
    // A stretched keyframe runs to the next key whatever its length, so the one at 10 covers 15.
    // The first is not stretched and ends at 5, leaving 7 in a gap.
    Fill(stretched, {{0, 5}, {10, 1, true}, {20, 10, true}});
    EXPECT_EQ(stretched.GetKeyframeIndexAtFrame(15, 100), 1);
    EXPECT_EQ(stretched.GetKeyframeIndexAtFrame(7, 100), -1);
    EXPECT_EQ(stretched.GetKeyframeIndexAtFrame(1e30f, 100), 2);  // a stretched last never ends
    EXPECT_EQ(CKeyFrameStoreBase().GetKeyframeIndexAtFrame(0, 10), -1);
}

}  // namespace
