// Test support for what the collector keeps and frees outside the core: a
// global struct made a root of the oldest generation, holding the object
// container the runtime's objects join; collections on the main thread, run
// to the end; and whether an object is still in the slot table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/MainThread.h"

// Collection on, and a global struct of the oldest generation made a root of
// it, holding the object container the runtime's objects join, as the
// runtime sets them up; objects made after it are of the youngest
// generation. Returns the global.
inline ZVObjectBase* MakeCollectedGlobal() {
    g_fGarbageCollection = true;
    g_NewObjGCgen = 4;
    ZVObjectBase* global = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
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
    return global;
}

// Takes the global MakeCollectedGlobal made off the roots and collects
// everything made since, then turns collection off.
inline void DropCollectedGlobal(ZVObjectBase* global) {
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    g_GCGens[4].RemoveRoot(global);
    DoFullGC();
    DoFullGC();
    g_fGarbageCollection = false;
}

class CollectedWorldTest : public ::testing::Test {
protected:
    // Each test's container keeps what the test made, and goes with it: the
    // shared struct prototypes are made again in every test.
    void SetUp() override {
        Structs_Reset();
        SetMainThread();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
        global = MakeCollectedGlobal();
        Collect();
    }
    // After the test's own tables are put back.
    void TearDown() override {
        DropCollectedGlobal(global);
        Structs_Reset();  // the prototypes went with the collection
    }
    static void Collect() {
        DoFullGC();
        DoFullGC();
    }
    // True while the object is in the slot table (it is never dereferenced).
    static bool Alive(const ZVObjectBase* obj) {
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (g_slotObjects.IsUsed(i) && g_slotObjects.Get(i) == obj) return true;
        return false;
    }

    ZVObjectBase* global = nullptr;
};
