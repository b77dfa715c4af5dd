// Animation curves and sequences from scripts: channel sampling and
// evaluation over the curve kinds, the curve and sequence tables with their
// game-data entries, new tracks and keyframes, and instance overrides.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/DataFileView.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceLoad.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/builtins/layers/ChunkBytes.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

using namespace assetcall;

RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// The fields are written directly, so SignalChange has to follow them: a channel that already
// holds samples learns from the point's new stamp that they are out of date.
CCurvePoint* Point(float x, float v) {
    auto* p = new CCurvePoint();
    p->posx = x;
    p->value = v;
    p->SignalChange();
    return p;
}

// Builds a channel in memory without a curve around it. Points go in from index 0 upwards, so each
// SetPoint either fills the next place or, for an empty list, isn't called. The channel then holds
// the points, and destroying it can destroy them too, so a point should not be shared between two
// channels.
CAnimCurveChannel* Channel(int32_t type, int32_t iterations, const std::vector<CCurvePoint*>& points,
                           const char* name = nullptr) {
    auto* c = new CAnimCurveChannel();
    c->type = type;
    c->iterations = iterations;
    c->SetName(name);
    for (size_t i = 0; i < points.size(); ++i) c->SetPoint(int32_t(i), points[i]);
    return c;
}

using Bytes = ChunkBytes;

class CurveBuiltins : public ResourceBuiltins {
protected:
    // The curve and sequence tables are global, so they are emptied after each test. Without this,
    // slot numbers such as id 0 for the first created curve would depend on which tests ran
    // before.
    void TearDown() override {
        FINALIZE_AnimCurves();
        FINALIZE_Sequence_Main();
        ResourceBuiltins::TearDown();
    }
    // Goes through the script built-in rather than the channel's own method, so the argument
    // reading and the clamping of the position are part of what gets tested.
    double Evaluate(CAnimCurveChannel* c, double pos) {
        return Number("animcurve_channel_evaluate", {StructValue(c), Num(pos)});
    }
};

// Two slots, the first empty; the second a curve "crv" with a linear channel
// "x" from (0, 0) to (1, 10) and an empty channel "y". The file starts with
// a word so no offset is 0.
void LoadCurveChunk() {
    Bytes f;
    f.Word(0);
    const uint32_t nameCrv = f.Text("crv"), nameX = f.Text("x"), nameY = f.Text("y");
    // Word gives back the offset it wrote at, which is kept here as the start of the chunk. The
    // names lie before that start, so they are reachable just through offsets counted from the
    // beginning of the file.
    const uint32_t chunk = f.Word(0);
    f.Word(2);
    // An offset of 0 marks slot 0 as empty, which is why the leading word of the file matters: no
    // real item can then sit at offset 0.
    f.Word(0);
    const uint32_t slot1 = f.Word(0);
    // The offset of slot 1 was written as 0 and is patched now that the position of the curve is
    // known. It has to happen right before the curve's first word, while the buffer's size is
    // still that position.
    f.Put(slot1, uint32_t(f.b.size()));
    f.Word(nameCrv);
    f.Word(0);
    f.Word(2);
    // After the name come the type, the iteration count and the number of points; the points
    // follow directly, so the 2 here must match the twelve floats of the next line, six for each
    // point.
    f.Word(nameX), f.Word(0), f.Word(16), f.Word(2);
    for (float v : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 10.f, 0.f, 0.f, 0.f, 0.f}) f.Float(v);
    f.Word(nameY), f.Word(0), f.Word(16), f.Word(0);
    // The loader gets the chunk, its size and the base of the file, since the offsets stored in
    // the chunk count from the base and not from the chunk.
    AnimCurve_Load(f.b.data() + chunk, uint32_t(f.b.size() - chunk), f.b.data());
}

TEST_F(CurveBuiltins, LinearChannelsInterpolateAndExtendTheirEndSegments) {
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {Point(0, 0), Point(1, 10)});
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(Evaluate(c, -3), 0);  // positions are clamped to 0..1
    EXPECT_DOUBLE_EQ(Evaluate(c, 7), 10);
    // The slope is 6 / 0.6 = 10 per unit. Extended to the left, position 0 gives 0 - 0.2 * 10 =
    // -2; to the right, position 1 gives 6 + 0.2 * 10 = 8. Values outside the range of the points
    // are therefore expected and must not be clamped.
    CAnimCurveChannel* inner = Channel(ANIMCURVE_LINEAR, 16, {Point(0.2f, 0), Point(0.8f, 6)});
    EXPECT_NEAR(Evaluate(inner, 0), -2, 1e-5);
    EXPECT_NEAR(Evaluate(inner, 1), 8, 1e-5);
}

TEST_F(CurveBuiltins, SmoothChannelsSampleBetweenTheirPointsAndScaleValuesBack) {
    CAnimCurveChannel* c = Channel(ANIMCURVE_SMOOTH, 16, {Point(0, 0), Point(0.5f, 40), Point(1, 100)});
    int32_t n = 0;
    const CachedPoint* cached = c->GetCachedPoints(&n);
    // Three points make two segments of 16 samples, and the last point closes the list: 2 * 16 + 1
    // = 33. The second segment therefore starts at sample 16 and the end point is sample 32.
    ASSERT_EQ(n, 33);
    EXPECT_FLOAT_EQ(cached[0].x, 0);
    EXPECT_FLOAT_EQ(cached[0].value, 0);
    EXPECT_FLOAT_EQ(cached[16].x, 0.5f);  // each segment starts on its control point
    EXPECT_NEAR(cached[16].value, 40, 1e-3);
    EXPECT_FLOAT_EQ(cached[32].x, 1);
    EXPECT_FLOAT_EQ(cached[32].value, 100);
    // Positions may repeat but not go backwards, or a position could fall between two samples in
    // more than one place.
    for (int i = 1; i < n; ++i) EXPECT_GE(cached[i].x, cached[i - 1].x) << i;

    // Two points: a straight line (the doubled end points lie on it too),
    // worked on divided by the range 100 and scaled back.
    CAnimCurveChannel* two = Channel(ANIMCURVE_SMOOTH, 16, {Point(0, 0), Point(1, 100)});
    EXPECT_NEAR(Evaluate(two, 0.5), 50, 1e-3);
    EXPECT_NEAR(Evaluate(two, 0.1), 10, 1e-3);
}

TEST_F(CurveBuiltins, BezierChannelsFollowTheirHandles) {
    CAnimCurveChannel* line = Channel(ANIMCURVE_BEZIER, 4, {Point(0, 0), Point(1, 10)});
    int32_t n = 0;
    line->GetCachedPoints(&n);
    // A Bezier segment takes two steps per iteration, plus the closing point: 4 * 2 + 1 = 9. With
    // the handles left at zero, position and value grow in step, so the curve is the straight line
    // value = 10 * x and 0.3 gives 3.
    EXPECT_EQ(n, 9);
    EXPECT_NEAR(Evaluate(line, 0.3), 3, 1e-4);

    // The control values are 0, 4, 4, 0, so the middle of the curve is 3/8 * 4 + 3/8 * 4 = 3.
    CCurvePoint* p = Point(0, 0);
    p->outHandleY = 4;
    CCurvePoint* q = Point(1, 0);
    q->inHandleY = 4;
    CAnimCurveChannel* arch = Channel(ANIMCURVE_BEZIER, 1, {p, q});
    // Two steps: (0, 0), the middle of the arch (0.5, 3), (1, 0).
    EXPECT_NEAR(Evaluate(arch, 0.5), 3, 1e-5);
    // Halfway between the samples (0, 0) and (0.5, 3) the value is 1.5. The evaluation
    // interpolates linearly between samples; it doesn't solve the Bezier at that position.
    EXPECT_NEAR(Evaluate(arch, 0.25), 1.5, 1e-5);
}

// An iteration count past any useful sampling, given as a script would, still
// gives the curve: the count the channel holds is kept, the samples taken
// between two points stop at a bound.
TEST_F(CurveBuiltins, AHugeIterationCountStillSamplesTheCurve) {
    // A Bezier channel doubles its count, and both numbers leave the 32-bit range when doubled:
    // 1073741825 * 2 = 2147483650, while the largest int32_t is 2147483647. The bound must
    // therefore be applied before the count is used for arithmetic or for allocating samples.
    for (const double iterations : {1073741825.0, 2147483647.0}) {
        SCOPED_TRACE(iterations);
        CAnimCurveChannel* line = Channel(ANIMCURVE_BEZIER, 4, {Point(0, 0), Point(1, 10)});
        ZVRValue value{};
        value.val = iterations;
        value.kind = KIND_NUMBER;
        ZVRValue index{};
        // ARRAY_INDEX_NONE says that the property is written as a whole and not at an index. The
        // property setters in these tests take the value first and the index second.
        index.v64 = int64_t(ARRAY_INDEX_NONE);
        ZVRValue* args[] = {&value, &index};
        ZVRValue result{};
        AnimCurveChannel_prop_SetIterations(reinterpret_cast<CInstance*>(line), nullptr, result, 2, args);
        // Both counts fit in an int32_t, so the conversion is exact and a script reads back what
        // it wrote, although fewer samples are taken.
        EXPECT_EQ(line->iterations, int32_t(iterations));
        EXPECT_NEAR(Evaluate(line, 0.3), 3, 1e-4);
        int32_t n = 0;
        line->GetCachedPoints(&n);
        // 1 << 20 is 1048576, a loose ceiling: the test proves that a bound exists without fixing
        // its exact value.
        EXPECT_LT(n, 1 << 20);
    }
}

// With no points there is nothing to give but 0. A single point makes a linear channel constant,
// here 7 at each position, while a smooth channel with one point has no segment to sample and
// gives 0.
TEST_F(CurveBuiltins, ChannelsWithTooFewPointsGiveAValueWithoutReadingPastTheirSamples) {
    EXPECT_DOUBLE_EQ(Evaluate(Channel(ANIMCURVE_LINEAR, 16, {}), 0.5), 0);
    EXPECT_DOUBLE_EQ(Evaluate(Channel(ANIMCURVE_LINEAR, 16, {Point(0.3f, 7)}), 0.9), 7);
    EXPECT_DOUBLE_EQ(Evaluate(Channel(ANIMCURVE_SMOOTH, 16, {Point(0.3f, 7)}), 0.9), 0);
}

TEST_F(CurveBuiltins, AChangedPointOrTypeRebuildsTheSamples) {
    CCurvePoint* end = Point(1, 10);
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {Point(0, 0), end});
    // This first evaluation fills the cache. Without it the later one would build its samples
    // fresh and the test would pass even if changes went unnoticed.
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.5), 5);
    end->value = 20;
    end->SignalChange();
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.5), 10);

    // Through the property: the type empties the cache.
    ZVRValue value{};
    value.val = ANIMCURVE_BEZIER;
    value.kind = KIND_NUMBER;
    ZVRValue index{};
    index.v64 = int64_t(ARRAY_INDEX_NONE);
    ZVRValue* args[] = {&value, &index};
    ZVRValue result{};
    AnimCurveChannel_prop_SetType(reinterpret_cast<CInstance*>(c), nullptr, result, 2, args);
    EXPECT_EQ(c->type, ANIMCURVE_BEZIER);
    // Checked before the next read, because GetCachedPoints fills the cache again. The rebuilt
    // list follows the Bezier rule for one segment: 16 * 2 + 1 = 33.
    EXPECT_TRUE(c->cachedPoints.empty());
    int32_t n = 0;
    c->GetCachedPoints(&n);
    EXPECT_EQ(n, 33);
}

TEST_F(CurveBuiltins, PointsAreStoredAtAnExistingIndexOrTheNextOne) {
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {Point(0, 0)});
    // Stores one value at one index through the setter and returns the message of the error it
    // raises, or an empty string when the store is accepted.
    auto store = [&](ZVObjectBase* obj, int64_t at) {
        ZVRValue value{};
        value.pObj = obj;
        value.kind = KIND_STRUCT;
        ZVRValue index{};
        index.v64 = at;
        ZVRValue* args[] = {&value, &index};
        ZVRValue result{};
        try {
            AnimCurveChannel_prop_SetPoints(reinterpret_cast<CInstance*>(c), nullptr, result, 2, args);
        } catch (const ZVKTLException& e) {
            return std::string(e.message());
        }
        return std::string();
    };
    // The channel has one point, so index 1 is the place just after the existing entries and the
    // point is appended. The line now runs from 0 to 4, which gives 2 in the middle.
    EXPECT_EQ(store(Point(1, 4), 1), "");
    EXPECT_EQ(c->points.size(), 2u);
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.5), 2);
    const std::string bad =
        "Array index 3 passed to points property is invalid\nYou can only overwrite an existing entry or add a new one "
        "just following the existing entries";
    // With two points the accepted indexes are 0, 1 and 2, so 3 would leave a gap. The next case
    // uses the valid index 0, so its refusal can come from nothing but the wrong object type;
    // neither attempt alters the list.
    EXPECT_EQ(store(Point(1, 4), 3), bad);
    EXPECT_EQ(store(new CAnimCurveChannel(), 0), "Parameter passed to points property is not a point");
    EXPECT_EQ(c->points.size(), 2u);
}

// A point made before the channel last changed carries an older stamp than
// the channel; stored by index it still replaces what the curve gives, and
// the channel's own stamp moves so whatever samples the curve sees it too.
TEST_F(CurveBuiltins, AnOlderPointStoredByIndexIsSampled) {
    // The three points are made before the channel, and the channel is then signalled once more,
    // so `high` is certain to carry an older stamp than the channel. Changing this order would
    // remove the case being tested.
    CCurvePoint* start = Point(0, 0);
    CCurvePoint* low = Point(1, 10);
    CCurvePoint* high = Point(1, 20);
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {start, low});
    c->SignalChange();
    // Fills the cache with the line to 10. If the store below did not invalidate it, the
    // evaluation after it would still give 5 and not 10.
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.5), 5);
    const int32_t stampBefore = c->changeIndex;

    ZVRValue value{};
    value.pObj = high;
    value.kind = KIND_STRUCT;
    ZVRValue index{};
    index.v64 = 1;
    ZVRValue* args[] = {&value, &index};
    ZVRValue result{};
    AnimCurveChannel_prop_SetPoints(reinterpret_cast<CInstance*>(c), nullptr, result, 2, args);

    ASSERT_EQ(c->points.size(), 2u);
    EXPECT_EQ(c->points[1], high);
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.5), 10);
    EXPECT_GT(c->changeIndex, stampBefore);
}

// Whether the object still holds its slot of the object table (a destroyed
// one has let it go).
bool Alive(const ZVObjectBase* obj) {
    // Compares addresses without reading through `obj`, so it may be asked about an object that
    // has been destroyed. Ask before making new objects, since a new one could be given the same
    // address.
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (g_slotObjects.IsUsed(i) && g_slotObjects.Get(i) == obj) return true;
    return false;
}

// Sets a list property whole to the objects given; the error raised ("" none).
std::string SetWhole(ZVRValue& (*setter)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**), ZVObjectBase* owner,
                     const std::vector<ZVObjectBase*>& entries) {
    ZVRValue value{};
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // The array is marked with the current owner before SET_RValue fills it entry by entry.
    a->m_owner = g_CurrentArrayOwner;
    value.kind = KIND_ARRAY;
    value.pRefArray = a;
    for (size_t i = 0; i < entries.size(); ++i) {
        RValue e = StructValue(entries[i]);
        SET_RValue(&value, &e, nullptr, int32_t(i));
    }
    ZVRValue index{};
    index.v64 = int64_t(ARRAY_INDEX_NONE);
    ZVRValue* args[] = {&value, &index};
    ZVRValue result{};
    std::string error;
    try {
        setter(reinterpret_cast<CInstance*>(owner), nullptr, result, 2, args);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    // Runs after the try block, so the array is released whether the setter accepted it or raised
    // an error. The message has been copied into `error` by then.
    FREE_RValue(&value);
    return error;
}

TEST_F(CurveBuiltins, WithoutTheCollectorAWholeListDestroysTheEntriesItNoLongerHolds) {
    // The checks below rely on entries being destroyed at once. With the collector running, their
    // end would be left to it, so the test stops here if that setting is on.
    ASSERT_FALSE(g_fGarbageCollection);
    CCurvePoint* dropped = Point(0, 0);
    CCurvePoint* kept = Point(1, 4);
    CCurvePoint* added = Point(0.5f, 3);
    // `dropped` is in the list twice on purpose: the setter must destroy it once, not once per
    // entry. `kept` is in both the old and the new list and must survive the change.
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {dropped, kept, dropped});
    EXPECT_EQ(SetWhole(AnimCurveChannel_prop_SetPoints, c, {added, kept}), "");
    EXPECT_FALSE(Alive(dropped));
    EXPECT_TRUE(Alive(kept));
    EXPECT_TRUE(Alive(added));
    // The points are now (0.5, 3) and (1, 4), so 0.75 lies halfway between them and gives 3.5.
    EXPECT_DOUBLE_EQ(Evaluate(c, 0.75), 3.5);
    // A refused list changes nothing and destroys nothing.
    EXPECT_EQ(SetWhole(AnimCurveChannel_prop_SetPoints, c, {kept, c}),
              "Entry 1 in array passed to points property is not a point");
    // The refused list began with a valid point and failed at entry 1. That `added` still lives
    // shows that the entries are checked before the old list is touched.
    EXPECT_TRUE(Alive(added));
    EXPECT_EQ(c->points.size(), 2u);

    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CCurvePoint* lone = Point(0, 1);
    CAnimCurveChannel* old = Channel(ANIMCURVE_LINEAR, 16, {lone});
    curve->SetChannel(0, old);
    curve->SetChannel(1, c);
    // `c` moves from index 1 to index 0. It is in the old list as well as in the new one, so it
    // must be kept together with its points, while `old` goes.
    EXPECT_EQ(SetWhole(AnimCurve_prop_SetChannels, curve, {c}), "");
    EXPECT_FALSE(Alive(old));
    EXPECT_FALSE(Alive(lone));  // the channel took its points with it
    EXPECT_TRUE(Alive(c));
    EXPECT_TRUE(Alive(kept));
}

// A curve can be given as its struct or as its id, and a channel by index or name. The failures
// differ: an index out of range raises an error, but an unknown name quietly gives -1.
TEST_F(CurveBuiltins, ChannelsAreFoundByIndexOrName) {
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    curve->SetChannel(0, Channel(ANIMCURVE_LINEAR, 16, {}, "x"));
    curve->SetChannel(1, Channel(ANIMCURVE_LINEAR, 16, {}, "y"));
    EXPECT_EQ(ErrorOf("animcurve_get_channel", {StructValue(curve), Num(5)}),
              "animcurve_get_channel() - specified channel index out of range");
    RValue byName = Call("animcurve_get_channel", {StructValue(curve), Str("y")});
    ASSERT_EQ(KIND_OF(&byName), KIND_STRUCT);
    EXPECT_EQ(byName.pObj, curve->channels[1]);
    EXPECT_DOUBLE_EQ(Number("animcurve_get_channel", {Num(curve->id), Str("z")}), -1);
    EXPECT_DOUBLE_EQ(Number("animcurve_get_channel_index", {Num(curve->id), Str("y")}), 1);
    EXPECT_EQ(ErrorOf("animcurve_get_channel", {StructValue(curve->channels[0]), Num(0)}),
              "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    // Index 2 is now inside the list but holds null, which has its own message, distinct from the
    // one for an index out of range.
    curve->SetChannel(2, nullptr);
    EXPECT_EQ(ErrorOf("animcurve_get_channel", {StructValue(curve), Num(2)}),
              "animcurve_get_channel() - specified channel is invalid");
    EXPECT_EQ(ErrorOf("animcurve_get", {}), "animcurve_get() - requires a curve ID");
    EXPECT_EQ(ErrorOf("animcurve_get", {StructValue(curve->channels[0])}),
              "animcurve_get() - specified curve not valid");
}

TEST_F(CurveBuiltins, GameDataCurvesStayAndScriptCurvesGo) {
    LoadCurveChunk();
    EXPECT_FALSE(AnimCurve_Exists(0));
    ASSERT_TRUE(AnimCurve_Exists(1));
    std::vector<int32_t> ids;
    AnimCurve_List(ids);
    // The empty slot 0 is skipped, so ids in the list need not start at 0 or be consecutive.
    EXPECT_EQ(ids, std::vector<int32_t>{1});
    EXPECT_EQ(AnimCurve_Find("crv"), 1);
    CAnimCurve* loaded = g_AnimCurveManager.GetCurveFromID(1);
    ASSERT_EQ(loaded->channels.size(), 2u);
    EXPECT_TRUE(loaded->channels[1]->points.empty());
    EXPECT_DOUBLE_EQ(Evaluate(loaded->channels[0], 0.3), 3);
    EXPECT_EQ(ErrorOf("animcurve_destroy", {Ref(0x100000a, 1)}),
              "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_TRUE(AnimCurve_Exists(1));

    // A new curve takes the empty slot; destroyed, its struct no longer counts.
    RValue made = Call("animcurve_create", {});
    ASSERT_EQ(KIND_OF(&made), KIND_STRUCT);
    auto* curve = static_cast<CAnimCurve*>(made.pObj);
    // The lowest free slot is reused, so the new curve gets id 0 although the loaded curve already
    // has id 1.
    EXPECT_EQ(curve->id, 0);
    EXPECT_DOUBLE_EQ(Number("animcurve_exists", {StructValue(curve)}), 1);
    EXPECT_DOUBLE_EQ(Number("animcurve_exists", {Num(0)}), 1);
    EXPECT_DOUBLE_EQ(Number("animcurve_destroy", {Num(0)}), -1);
    EXPECT_DOUBLE_EQ(Number("animcurve_exists", {Num(0)}), 0);
    // A negative id is answered with 0 and raises no error.
    EXPECT_DOUBLE_EQ(Number("animcurve_exists", {Num(-1)}), 0);
}

TEST_F(CurveBuiltins, ADamagedCurveChunkIsRefusedAndLeavesTheTable) {
    // Put into slot 0 before loading, so the last check can tell a table left alone from one that
    // was cleared or half filled.
    g_AnimCurveManager.GetNewCurve();
    Bytes f;
    f.Word(0);
    const uint32_t chunk = f.Word(0);
    f.Word(1);
    // The offset of the curve that follows this word: the size before writing is 12, the word
    // itself takes 4, so the curve starts at 16. Its channel count of 5 points past the end of the
    // buffer, at 28.
    f.Word(uint32_t(f.b.size() + 4));
    f.Word(0), f.Word(0), f.Word(5);  // five channels, none there
    EXPECT_THROW(AnimCurve_Load(f.b.data() + chunk, uint32_t(f.b.size() - chunk), f.b.data()), DataFileError);
    EXPECT_TRUE(AnimCurve_Exists(0));
}

// ---- sequences ----------------------------------------------------------------------

class SequenceBuiltins : public CurveBuiltins {
protected:
    // A "SEQN" chunk of one sequence "seq_a" in slot 0.
    void LoadSequenceChunk() {
        Bytes f;
        f.Word(0);
        const uint32_t name = f.Text("seq_a");
        const uint32_t chunk = f.Word(0);
        f.Word(1);
        // As in the curve chunk, adding 4 skips the slot word itself, so the offset points at the
        // name word written next.
        f.Word(uint32_t(f.b.size() + 4));
        f.Word(name);
        // The nine header words after the name, then empty message, track,
        // event-function and moment lists.
        for (int i = 0; i < 13; ++i) f.Word(0);
        Sequence_Load(f.b.data() + chunk, uint32_t(f.b.size() - chunk), f.b.data());
    }
    // A run-time sequence with an instance track whose keyframe makes `object`.
    CSequence* SequenceMaking(int32_t object, CSequenceBaseTrack** trackOut = nullptr, Keyframe** keyOut = nullptr,
                              CInstanceTrackKey** keyDataOut = nullptr) {
        CSequence* s = g_SequenceManager.GetNewSequence();
        // The instance track is nested inside a group track, so code that collects objects or
        // paths has to go down into child tracks to find it.
        auto* group = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
        CSequenceBaseTrack* track = group->AddChild(new CSequenceBaseTrack(SEQ_TRACK_INSTANCE));
        auto* k = new Keyframe();
        auto* key = new CInstanceTrackKey();
        key->m_objectIndex = object;
        // The key data is stored under channel 0 of the keyframe. The keyframe, and through it the
        // object index, is reached by way of the track's key list.
        k->AddKey(0, key);
        track->Keys()->Add(k);
        // The out parameters are optional; a test asks for the parts it has to compare by address.
        if (trackOut) *trackOut = track;
        if (keyOut) *keyOut = k;
        if (keyDataOut) *keyDataOut = key;
        return s;
    }
};

TEST_F(SequenceBuiltins, GameDataSequencesCannotBeDestroyed) {
    LoadSequenceChunk();
    CSequence* s = g_SequenceManager.GetSequenceFromName("seq_a");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ErrorOf("sequence_destroy", {Str("seq_a")}),
              "sequence_destroy() - can't delete a sequence created in the IDE");
    // The refusal must come before anything is released: the name still leads to the same
    // sequence.
    EXPECT_EQ(g_SequenceManager.GetSequenceFromName("seq_a"), s);
    RValue got = Call("sequence_get", {Str("seq_a")});
    ASSERT_EQ(KIND_OF(&got), KIND_STRUCT);
    // Scripts get the object that GetSequenceObject returns for the id, so that is what the result
    // is compared with, not the CSequence pointer.
    EXPECT_EQ(got.pObj, g_SequenceManager.GetSequenceObject(s->m_id));
}

TEST_F(SequenceBuiltins, ScriptSequencesAreMadeAndDestroyed) {
    RValue made = Call("sequence_create", {});
    ASSERT_EQ(KIND_OF(&made), KIND_STRUCT);
    ZVObjectBase* obj = made.pObj;
    EXPECT_DOUBLE_EQ(Number("sequence_exists", {StructValue(obj)}), 1);
    EXPECT_DOUBLE_EQ(Number("sequence_destroy", {StructValue(obj)}), -1);
    // The table was empty, so the destroyed sequence had id 0; its slot now counts as free. A
    // negative id gives 0 as well, without an error.
    EXPECT_DOUBLE_EQ(Number("sequence_exists", {Num(0)}), 0);
    EXPECT_DOUBLE_EQ(Number("sequence_exists", {Num(-1)}), 0);
    EXPECT_EQ(ErrorOf("sequence_destroy", {Str("nothing")}), "sequence_destroy() - specified sequence not valid");
    EXPECT_EQ(ErrorOf("sequence_get", {}), "sequence_get() - requires a sequence ID");
}

TEST_F(SequenceBuiltins, TracksAndKeyframesExistForTheirTypesOnly) {
    struct Case {
        const char* builtin;
        int type;
        const char* want;  // class, or the error
    };
    // The same number can be valid for one built-in and refused by another: 15 is no track type,
    // yet as keyframe data it makes a CMessageEventKey.
    const Case cases[] = {
        {"sequence_track_new", 1, "CSequenceGraphicTrack"},
        {"sequence_track_new", 14, "CSequenceInstanceTrack"},
        {"sequence_track_new", 19, "CSequenceAudioEffectTrack"},
        {"sequence_track_new", 12, "Unsupported track type"},
        {"sequence_track_new", 15, "Unsupported track type"},
        {"sequence_keyframe_new", 16, "Keyframe<CMomentEventKey>"},
        {"sequence_keyframe_new", 8, "Unsupported keyframe type"},
        {"sequence_keyframedata_new", 15, "CMessageEventKey"},
        {"sequence_keyframedata_new", 11, "Unsupported keyframe type"},
    };
    for (const Case& c : cases) {
        // `want` is matched on both paths: against the class name if an object comes back, against
        // the message if the call throws. A call that takes the wrong path fails too, since the
        // two texts differ.
        try {
            RValue r = Call(c.builtin, {Num(c.type)});
            ASSERT_EQ(KIND_OF(&r), KIND_STRUCT) << c.builtin << " " << c.type;
            EXPECT_STREQ(r.pObj->m_className, c.want) << c.builtin << " " << c.type;
        } catch (const ZVKTLException& e) {
            EXPECT_EQ(std::string(e.message()), c.want) << c.builtin << " " << c.type;
        }
    }
    EXPECT_EQ(ErrorOf("sequence_track_new", {}), "sequencetrack_new() - requires a type parameter");
}

TEST_F(SequenceBuiltins, TheObjectsOfInstanceTracksAreListed) {
    LoadAssets({"o_a", "o_b", "o_c"}, {}, {}, {});
    CSequence* s = SequenceMaking(2);
    RValue r = Call("sequence_get_objects", {StructValue(g_SequenceManager.GetSequenceObject(s->m_id))});
    ASSERT_EQ(KIND_OF(&r), KIND_ARRAY);
    ASSERT_EQ(r.pRefArray->m_length, 1);
    // The entries are references carrying the object tag, not plain numbers, with the object's
    // index in the other part.
    EXPECT_EQ(TagOf(r.pRefArray->m_items[0]), 0x1000000u);
    EXPECT_EQ(IndexOf(r.pRefArray->m_items[0]), 2);
    FREE_RValue(&r);
}

TEST_F(SequenceBuiltins, AnOverrideDrivesTheGivenInstanceWhereTheTrackWouldMakeOne) {
    LoadAssets({"o_a", "o_b", "o_c"}, {}, {}, {});
    CSequenceBaseTrack* track = nullptr;
    Keyframe* k = nullptr;
    CInstanceTrackKey* key = nullptr;
    CSequence* s = SequenceMaking(2, &track, &k, &key);
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    inst->m_sequence = s->m_id;
    // The built-in uses the shared sequence stack while it walks the tracks, so the count has to
    // be back at this value after each call, including one that fails.
    const int32_t before = g_SeqStack.count;
    // The object may come as a reference, as here, or as a number, as in the next call. The result
    // is -1 even though no track matched.
    EXPECT_DOUBLE_EQ(Number("sequence_instance_override_object", {StructValue(inst), Ref(0x1000000, 1), Num(100123)}),
                     -1);
    EXPECT_TRUE(inst->m_instanceInfoMap.empty());  // no track makes o_b
    Number("sequence_instance_override_object", {StructValue(inst), Num(2), Num(100123)});
    ASSERT_EQ(inst->m_instanceInfoMap.size(), 1u);
    const auto& [path, info] = *inst->m_instanceInfoMap.begin();
    EXPECT_EQ(info.drivenInstance, 100123);
    // The key is the path from the sequence down to the key data: sequence, group track, instance
    // track, keyframe, key. The order counts, and the entries are compared by address.
    const std::vector<const void*> want = {s, s->m_pTracks, track, k, key};
    EXPECT_EQ(path.items, want);
    EXPECT_EQ(g_SeqStack.count, before);
    // An error raised while reading the object leaves the stack as it was.
    EXPECT_NE(ErrorOf("sequence_instance_override_object", {StructValue(inst), Num(99), Num(1)}), "");
    EXPECT_EQ(g_SeqStack.count, before);
    EXPECT_EQ(ErrorOf("sequence_instance_override_object", {Num(0), Num(2), Num(1)}),
              "sequence_instance_override_object() - specified sequence instance is not valid");
}

// Writes a property through its setter, whole (no index).
void Write(ZVRValue& (*setter)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**), ZVObjectBase* obj, RValue v) {
    ZVRValue value{};
    // Assigns just the RValue part of the ZVRValue, so a plain script value can be handed to a
    // setter that takes the derived type.
    static_cast<RValue&>(value) = v;
    ZVRValue index{};
    index.v64 = int64_t(ARRAY_INDEX_NONE);
    ZVRValue* args[] = {&value, &index};
    ZVRValue result{};
    setter(reinterpret_cast<CInstance*>(obj), nullptr, result, 2, args);
    FREE_RValue(&value);
}

double Read(ZVRValue& (*getter)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**), ZVObjectBase* obj) {
    ZVRValue index{};
    index.v64 = int64_t(ARRAY_INDEX_NONE);
    // A getter takes the index as its one argument, where a setter has the value in front of it.
    ZVRValue* args[] = {&index};
    ZVRValue result{};
    getter(reinterpret_cast<CInstance*>(obj), nullptr, result, 1, args);
    // The number is taken out before the result is released.
    const double d = REAL_RValue(&result);
    FREE_RValue(&result);
    return d;
}

TEST_F(SequenceBuiltins, AMadeSequenceIsNamedAndSetThroughItsProperties) {
    RValue made = Call("sequence_create", {});
    ASSERT_EQ(KIND_OF(&made), KIND_STRUCT);
    ZVObjectBase* obj = made.pObj;
    EXPECT_STREQ(obj->m_className, "Sequence");
    Write(Sequence_prop_SetName, obj, Str("seq_made"));
    RValue found = Call("sequence_get", {Str("seq_made")});
    // The name lookup must see the new name at once and lead to the very object that was created,
    // not to a copy.
    EXPECT_EQ(found.pObj, obj);

    // A valid mode is written first, so the refused -1 can be seen to leave 2 in place rather than
    // fall back to a default.
    Write(Sequence_prop_SetLoopmode, obj, Num(2));
    Write(Sequence_prop_SetLoopmode, obj, Num(-1));
    EXPECT_DOUBLE_EQ(Read(Sequence_prop_GetLoopmode, obj), 2);
    EXPECT_NE(
        builtincall::Console().find("Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"),
        std::string::npos);
    Write(Sequence_prop_SetPlaybackSpeedType, obj, Num(3));
    EXPECT_DOUBLE_EQ(Read(Sequence_prop_GetPlaybackSpeedType, obj), 0);
    Write(Sequence_prop_SetLength, obj, Num(-5));
    EXPECT_DOUBLE_EQ(Read(Sequence_prop_GetLength, obj), 0);
    Write(Sequence_prop_SetLength, obj, Num(120));
    Write(Sequence_prop_SetVolume, obj, Num(0.5));
    // The values are read from the sequence itself as well, which shows that the setters reached
    // its fields and that the two properties did not disturb each other.
    const CSequence* s = g_SequenceManager.GetSequenceFromName("seq_made");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->m_length, 120);
    EXPECT_FLOAT_EQ(s->m_volume, 0.5f);
}

}  // namespace
