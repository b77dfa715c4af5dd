// The collector tests' fixture.
#include "tests/runtime/core/gc/GCFixture.h"

#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/core/MadeValues.h"
#include "tests/support/core/ScriptCallState.h"

namespace gctest {

int64_t g_now = 0;
int64_t g_tick = 1;

int64_t FakeClock() {
    g_now += g_tick;
    return g_now;
}

void ResetCollector() {
    EndGCThread();
    g_fGarbageCollection = false;
    // Hand back whatever a batch still holds, then delete every object.
    WaitForGCThread();
    ResetObjectGCList();
    if (g_GCContext.m_numArrays > 0) {
        g_ObjectsToGCSize = 0;
        KickOffGCThread();
        WaitForGCThread();
    }
    // Array values are dropped unreleased first: deleting the objects in slot
    // order would otherwise release arrays whose records are already gone.
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) {
        ZVObjectBase* o = g_slotObjects.m_pObjects[s];
        if (!o) continue;
        if (StructVarsMap* map = o->m_zvvarsMap)
            for (int32_t e = 0; e < map->m_curSize; ++e)
                if (map->m_elements[e].hash != 0 && KIND_OF(map->m_elements[e].v) == KIND_ARRAY)
                    SET_UNDEFINED(map->m_elements[e].v);
        if (o->m_kind == OBJECT_KIND_ARRAY)
            if (RefDynamicArrayOfRValue* a = static_cast<GCArrayThing*>(o)->m_pArray)
                for (int32_t e = 0; e < a->m_length; ++e)
                    if (KIND_OF(&a->m_items[e]) == KIND_ARRAY) SET_UNDEFINED(&a->m_items[e]);
    }
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) {
        ZVObjectBase* o = g_slotObjects.m_pObjects[s];
        if (!o) continue;
        MemoryManager::Free(o->m_pWeakRefs);
        o->m_pWeakRefs = nullptr;
        o->m_numWeakRefs = 0;
        delete o;
    }
    ZVObjectBase::FreeAll();
    // The shared prototypes were objects of the table just emptied.
    Structs_Reset();
    g_slotObjects.Init(128);
    for (auto& g : g_GCGens) g.Reset();
    for (int i = 0; i < GC_NUM_GENERATIONS; ++i) g_GCGens[i].m_index = i;
    g_numGCRefs = 0;
    g_consideringGCRef = 0;
    g_GCstate = 0;
    g_GenToCollect = 0;
    g_GenToCollectHint = -1;
    g_GCframe = 0;
    g_MaxGen = 5;
    g_NewObjGCgen = 0;
    g_fForceSingleGC = false;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
    g_GClastnumslotobjects = -1;
    g_GCminrefstotest = 0;
    g_GC_opt_targetframeexectime = 100;
    g_GCClock = &FakeClock;
    g_now = 0;
    g_tick = 1;
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    g_disposeSlotID = -1;
    PopContextStack(1 << 30);
    // Steps only where a test takes them; the pressure tests turn pressure on.
    g_GCPressureObjects = 0;
    GC_ResetPressure();
}

ZVObjectBase* NewStruct() { return ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT); }

RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

RValue NewArrayValue() {
    RValue v;
    v.pRefArray = ARRAY_RefAlloc();
    v.flags = 0;
    v.kind = KIND_ARRAY;
    return v;
}

RValue Undefined() { return madevalues::Undefined(); }

RValue Number(double d) { return madevalues::Number(d); }

void Store(ZVObjectBase* container, int id, const RValue& value) {
    PushContextStack(container);
    COPY_RValue(container->InternalGetZVVar(id), &value);
    PopContextStack(1);
}

void StoreObj(ZVObjectBase* container, int id, ZVObjectBase* value) { Store(container, id, StructValue(value)); }

void Clear(ZVObjectBase* container, int id) { Store(container, id, Undefined()); }

void StoreElement(RValue* array, int index, const RValue& value) {
    RValue copy = value;
    SET_RValue_Array(array, &copy, nullptr, index);
}

bool Alive(const ZVObjectBase* obj) {
    // Looked up by address: a freed array holder or container is deleted, so
    // the object itself must not be read.
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s)
        if (g_slotObjects.m_pObjects[s] == obj) return true;
    return false;
}

void Collect(int g) {
    g_fDoGC = true;
    DoGenerationalGC(g);
    if (g_UseMultithreadedGC) {
        WaitForGCThread();
        ResetObjectGCList();
    }
}

void CollectGenerationOne() {
    g_GenToCollect = 1;
    g_GC_opt_targetframeexectime = 1000000;
    do DoGenerationalGC(-1);
    while (g_GCstate != 0);
    if (g_UseMultithreadedGC) {
        WaitForGCThread();
        ResetObjectGCList();
    }
}

std::vector<int64_t> CollectInSteps() {
    std::vector<int64_t> steps;
    g_GenToCollect = 0;
    do {
        DoGenerationalGC(-1);
        steps.push_back(g_GC_prevframeexectime);
    } while (g_GCstate != kGCStateIdle && steps.size() < 100000);
    return steps;
}

void CollectorTest::SetUp() {
    SetMainThread();
    g_fNoErrorWindow = true;
    ResetCollector();
    g_fGarbageCollection = true;
    g_fDoGC = true;
    // Every step a test asks for runs; putting off resting collections has its own tests.
    g_GCPutOffRestingCollections = false;
    g_NewObjGCgen = 4;
    global = NewStruct();
    g_pGlobal = global;
    g_GCGens[4].AddContainerRoot(global);
    g_pGCObjectContainer = new GCObjectContainer();
    StoreObj(global, 99999, g_pGCObjectContainer);
    g_NewObjGCgen = 0;
}

void CollectorTest::TearDown() {
    ResetCollector();
    g_GCPutOffRestingCollections = true;
}

// The tests run as code of a loaded game: a main thread and a name registry.
class GCEnvironment : public ::testing::Environment {
public:
    void SetUp() override { StartScriptCallState(); }
    void TearDown() override {
        ResetCollector();
        Code_Variable_Reset();
        Error_Reset();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GCEnvironment);

}  // namespace gctest
