// Sequence instances under the collector: an element's instance lives while
// the element holds it, and keeps the instances its tracks drive alive.
#include <gtest/gtest.h>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

bool Alive(const ZVObjectBase* obj) {
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (g_slotObjects.IsUsed(i) && g_slotObjects.Get(i) == obj) return true;
    return false;
}

class SequenceLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        // Prototypes an earlier test's runtime made went with it.
        SequenceScript_ForgetPrototypes();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
        g_fGarbageCollection = true;
        g_NewObjGCgen = 4;
        global = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        g_pGlobal = global;
        g_GCGens[4].AddContainerRoot(global);
        g_pGCObjectContainer = new GCObjectContainer();
        RValue c{};
        c.pObj = g_pGCObjectContainer;
        c.kind = KIND_STRUCT;
        PushContextStack(global);
        COPY_RValue(global->InternalGetZVVar(99999), &c);
        PopContextStack(1);
        g_NewObjGCgen = 0;
        Collect();
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        g_pGlobal = nullptr;
        g_pGCObjectContainer = nullptr;
        g_GCGens[4].RemoveRoot(global);
        Collect();
        g_fGarbageCollection = false;
    }
    static void Collect() {
        DoFullGC();
        DoFullGC();
    }
    ZVObjectBase* global = nullptr;
};

TEST_F(SequenceLifetime, TheElementsInstanceLivesUntilTheElementGoes) {
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, false, "seq");
    auto* e = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, layer, e, false);
    CLayerManager::BuildElementRuntimeData(&room, layer, e);
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    ASSERT_NE(inst, nullptr);
    Collect();
    ASSERT_TRUE(Alive(inst));
    EXPECT_EQ(g_SequenceManager.GetInstanceFromID(e->m_instanceIndex), inst);

    CLayerManager::RemoveElement(&room, layer, e, false, false);
    EXPECT_TRUE(room.m_seqInstances.empty());
    Collect();
    EXPECT_FALSE(Alive(inst));
}

TEST_F(SequenceLifetime, AnInstanceKeepsTheInstancesItsTracksDriveAlive) {
    CSequenceInstance* seq = g_SequenceManager.GetNewInstance();
    CInstance* driven = CInstance::Alloc(0, 0, 424242, g_DummyObjectIndex, false);
    CInstance::ms_ID2Instance.Insert(424242, driven);  // as a room would
    CSeqStackSnapshot path;
    path.items = {seq, driven};  // any path names the record
    seq->m_instanceInfoMap[path].drivenInstance = driven->i_id;
    ASSERT_TRUE(Alive(driven));
    ASSERT_EQ(CInstance::ms_ID2Instance.Find(424242), driven);
    Collect();
    ASSERT_TRUE(Alive(driven));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(424242), driven);

    seq->m_instanceInfoMap.clear();
    Collect();
    EXPECT_FALSE(Alive(driven));
}

}  // namespace
