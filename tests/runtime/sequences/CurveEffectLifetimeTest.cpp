// Curves and effects under the collector: a curve in the table keeps its
// channels and their points, an effect instance keeps its host, and both go
// once nothing holds them; a sequence's face outlives its sequence safely.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/effects/Effects.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "tests/support/CollectedWorldTest.h"

namespace {

class CurveEffectLifetime : public CollectedWorldTest {
protected:
    void TearDown() override {
        FINALIZE_AnimCurves();
        CollectedWorldTest::TearDown();
    }
};

// A new curve of the table with one channel rising from 0 at 0 to 4 at 1.
struct Ramp {
    CAnimCurve* curve;
    CAnimCurveChannel* channel;
    CCurvePoint* first;
    CCurvePoint* last;
};
Ramp MakeRamp() {
    Ramp r{g_AnimCurveManager.GetNewCurve(), new CAnimCurveChannel(), new CCurvePoint(), new CCurvePoint()};
    r.last->posx = 1;
    r.last->value = 4;
    r.last->SignalChange();
    r.channel->SetPoint(0, r.first);
    r.channel->SetPoint(1, r.last);
    r.curve->SetChannel(0, r.channel);
    return r;
}

TEST_F(CurveEffectLifetime, ACurveInTheTableKeepsItsChannelsAndPoints) {
    const auto [curve, channel, first, last] = MakeRamp();
    Collect();
    ASSERT_TRUE(Alive(curve));
    ASSERT_TRUE(Alive(channel));
    ASSERT_TRUE(Alive(first));
    ASSERT_TRUE(Alive(last));
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 2);

    const int32_t id = curve->id;
    g_AnimCurveManager.FreeCurve(curve);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(id), nullptr);
    Collect();
    EXPECT_FALSE(Alive(curve));
    EXPECT_FALSE(Alive(channel));
    EXPECT_FALSE(Alive(last));
}

TEST_F(CurveEffectLifetime, ACurveWithoutACollectorSlotIsFreedWithItsPartsWhenTheTableLetsItGo) {
    // Made as off the main thread: no slot of the collector's table is taken.
    g_isMainThread = 0;
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    auto* channel = new CAnimCurveChannel();
    auto* point = new CCurvePoint();
    channel->SetPoint(0, point);
    curve->SetChannel(0, channel);
    SetMainThread();
    ASSERT_LT(curve->m_slot, 0);
    ASSERT_LT(channel->m_slot, 0);
    // A weak reference, itself collectable, sees its target freed.
    CWeakRef* weak = CreateWeakRef(curve);
    AddGlobalObject(weak);

    g_AnimCurveManager.FreeCurve(curve);
    EXPECT_EQ(weak->GetReference(), nullptr) << "the curve was never freed";
    EXPECT_EQ(g_AnimCurveManager.LiveCount(), 0);
    // The channel and point go with it: the checked build's leak check sees them.
    RemoveGlobalObject(weak);
}

TEST_F(CurveEffectLifetime, AnEffectKeepsItsHost) {
    auto* host = new CFilterHost(0, nullptr);
    auto* fx = new EffectInstance(host, nullptr);
    AddGlobalObject(fx);
    Collect();
    ASSERT_TRUE(Alive(fx));
    EXPECT_TRUE(Alive(host));
    RemoveGlobalObject(fx);
    Collect();
    EXPECT_FALSE(Alive(fx));
    EXPECT_FALSE(Alive(host));
}

// The ways a parameter gets a new array on its host: a script value copied
// in, whose own reference then goes, and a list of raw values.
void StoreCopiedArray(EffectInstance* fx) {
    RValue array{};
    RefDynamicArrayOfRValue* a = resultset::SetNewArray(array, 4);
    for (int32_t i = 0; i < 4; ++i) {
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = i;
    }
    ASSERT_TRUE(fx->SetParamVar("colour", &array));
    FREE_RValue(&array);
}
void StoreRawValues(EffectInstance* fx) {
    EffectValues values;
    values.Reset(FX_PARAM_FLOAT, 4);
    values.f = {1, 0, 0, 1};
    fx->SetParam("colour", FX_PARAM_FLOAT, 4, values);
}

TEST_F(CurveEffectLifetime, AnOldHostKeepsANewParameterArrayThroughAYoungCollection) {
    EffectInfo info;
    EffectParameterInfo colour;
    colour.name = "colour";
    colour.type = FX_PARAM_FLOAT;
    colour.elements = 4;
    info.parameters.push_back(colour);
    const struct {
        const char* how;
        void (*store)(EffectInstance*);
    } cases[] = {{"copied from a script value", StoreCopiedArray}, {"made from raw values", StoreRawValues}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ZVObjectBase* host = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        auto* fx = new EffectInstance(host, &info);
        AddGlobalObject(fx);
        for (int32_t k = 0; k < 3; ++k) Collect();  // the host grows old
        ASSERT_GT(host->m_generation, 0);

        c.store(fx);
        const RValue* cell = fx->GetVar("colour");
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(KIND_OF(cell), KIND_ARRAY);
        const ZVObjectBase* holder = cell->pRefArray->m_holder;
        DoGenerationalGC(0);
        DoGenerationalGC(0);
        EXPECT_TRUE(Alive(holder)) << "the host's array was freed while the host holds it";
        RemoveGlobalObject(fx);
        Collect();
    }
}

}  // namespace

namespace {

TEST_F(CurveEffectLifetime, TheFaceOfADestroyedSequenceNamesNoOtherSequence) {
    CSequence* first = g_SequenceManager.GetNewSequence();
    const int32_t id = first->m_id;
    CSequenceObject* face = g_SequenceManager.GetSequenceObject(id);
    global->Add("held", static_cast<ZVObjectBase*>(face), 0);  // a script still holds it
    g_SequenceManager.FreeSequence(first);
    CSequence* second = g_SequenceManager.GetNewSequence();
    ASSERT_EQ(second->m_id, id);  // the slot is taken again
    Collect();
    ASSERT_TRUE(Alive(face));
    EXPECT_EQ(g_SequenceManager.GetSequenceFromID(face->m_sequenceID), nullptr);
    EXPECT_NE(g_SequenceManager.GetSequenceObject(id), face);
    global->Add("held", 0.0, 0);
    FINALIZE_Sequence_Main();
}

}  // namespace

TEST_F(CurveEffectLifetime, ARealKeyframeTakesItsDirtinessFromItsValueAndTheCurveItNames) {
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CKeyFrameStoreBase store;
    auto* key = new CRealTrackKey();
    key->m_curveId = curve->id;
    Keyframe::Channels channels;
    channels.push_back({0, key, 1});
    ASSERT_TRUE(store.AddKeyframeCommon(0, 10, false, false, channels));
    int32_t seen = store.changeIndex;
    EXPECT_FALSE(store.IsDirty(seen));

    // A value stored by a script must reach the track's cached points.
    key->SignalChange();
    EXPECT_TRUE(store.IsDirty(seen));
    EXPECT_EQ(store.changeIndex, key->changeIndex);
    seen = store.changeIndex;
    curve->SignalChange();
    EXPECT_TRUE(store.IsDirty(seen));
    EXPECT_EQ(store.changeIndex, curve->changeIndex);

    // So does a change to an embedded curve.
    auto* embedded = new CAnimCurve();
    key->HoldEmbeddedCurve(embedded, false);
    store.IsDirty(seen);
    seen = store.changeIndex;
    EXPECT_FALSE(store.IsDirty(seen));
    embedded->SignalChange();
    EXPECT_TRUE(store.IsDirty(seen));
}

TEST_F(CurveEffectLifetime, AKeyKeepsTheCurveItEmbedsWhileAnyKeyHoldsIt) {
    // A curve out of the table (a destroyed one) given to keys as their curve.
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    g_AnimCurveManager.FreeCurve(curve);
    ASSERT_EQ(curve->id, -1);
    RValue value{};
    value.pObj = curve;
    value.kind = KIND_STRUCT;
    auto first = std::make_unique<CRealTrackKey>();
    auto second = std::make_unique<CColorTrackKey>();
    first->SetCurve(&value);
    second->SetCurve(&value);
    ASSERT_EQ(first->Curve(), curve);
    Collect();
    ASSERT_TRUE(Alive(curve));  // held by the keys alone
    first.reset();
    Collect();
    ASSERT_TRUE(Alive(curve));  // the other key still holds it
    EXPECT_EQ(second->Curve(), curve);
    second->ClearCurve();
    Collect();
    EXPECT_FALSE(Alive(curve));
}

TEST_F(CurveEffectLifetime, ACurveAskingAboutItsChannelsLeavesAMovedPointToBeRebuilt) {
    const auto [curve, channel, first, last] = MakeRamp();
    ASSERT_FLOAT_EQ(channel->Evaluate(0.5f), 2);

    last->value = 8;
    last->SignalChange();
    curve->IsDirty(curve->changeIndex);  // the curve's check walks the channel first
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 4);
}
