// The global container, weak references and shared prototypes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

using Containers = CollectorTest;

// Calls the getter of the weak reference's property directly, with the reference cast to the self
// instance and the index as its one argument, an int64 value built by hand. The default
// ARRAY_INDEX_NONE makes it a plain read; an index such as 3 makes the getter throw, and the
// exception passes through to the caller.
RValue ReadRef(CWeakRef* ref, int64_t index = int64_t(ARRAY_INDEX_NONE)) {
    ZVRValue result;
    RValue idx;
    idx.v64 = index;
    idx.flags = 0;
    idx.kind = KIND_INT64;
    ZVRValue* args[1] = {static_cast<ZVRValue*>(&idx)};
    WeakRef_prop_GetRef(reinterpret_cast<CInstance*>(ref), nullptr, result, 1, args);
    RValue out = result;
    return out;
}

// No variable of the global object refers to the struct, so its registration alone has to carry it
// through a collection of each generation from 0 to 4.
TEST_F(Containers, GlobalObjectSurvivesUntilRemovedThenIsCollected) {
    ZVObjectBase* kept = NewStruct();
    AddGlobalObject(kept);
    for (int g = 0; g <= 4; ++g) {
        Collect(g);
        ASSERT_TRUE(Alive(kept)) << "generation " << g;
    }
    RemoveGlobalObject(kept);
    DoFullGC();
    EXPECT_FALSE(Alive(kept));
}

TEST_F(Containers, WeakRefYieldsItsTargetWhileReachableAndUndefinedAfter) {
    ZVObjectBase* target = NewStruct();
    StoreObj(global, 1, target);
    CWeakRef* ref = CreateWeakRef(target);
    // The reference itself is stored in a second variable so that it outlives the target and can
    // still be read after the target is freed.
    StoreObj(global, 2, ref);
    Collect(0);
    RValue v = ReadRef(ref);
    ASSERT_EQ(KIND_OF(&v), KIND_STRUCT);
    EXPECT_EQ(v.pObj, target);
    Clear(global, 1);
    DoFullGC();
    EXPECT_FALSE(Alive(target));
    ASSERT_TRUE(Alive(ref));
    EXPECT_EQ(ref->GetReference(), nullptr);
    v = ReadRef(ref);
    EXPECT_EQ(KIND_OF(&v), KIND_UNDEFINED);
}

// The two objects differ in what holds them: a variable holds the target, the target holds the
// reference. Clearing that one variable therefore has to free both in a single full collection.
TEST_F(Containers, WeakRefDoesNotKeepItsTargetButTheTargetKeepsTheWeakRef) {
    ZVObjectBase* target = NewStruct();
    StoreObj(global, 1, target);
    CWeakRef* ref = CreateWeakRef(target);  // held by nothing but its target
    DoFullGC();
    EXPECT_TRUE(Alive(ref));
    Clear(global, 1);
    DoFullGC();
    EXPECT_FALSE(Alive(target));
    EXPECT_FALSE(Alive(ref));
}

TEST_F(Containers, FreeingAWeakRefLeavesItsTargetsList) {
    ZVObjectBase* target = NewStruct();
    StoreObj(global, 1, target);
    CWeakRef* a = CreateWeakRef(target);
    CWeakRef* b = CreateWeakRef(target);
    StoreObj(global, 2, b);
    ASSERT_EQ(target->m_numWeakRefs, 2u);
    // Only the target reaches a; detach it from the target to let it die.
    target->DetachWeakReference(a);
    DoFullGC();
    EXPECT_FALSE(Alive(a));
    EXPECT_EQ(target->m_numWeakRefs, 1u);
    // The survivor is found at index 0, so removing one entry leaves no gap in the list.
    EXPECT_EQ(target->m_pWeakRefs[0], b);
}

TEST_F(Containers, AWeakRefToWhatASweepSpreadOverStepsWillFreeReadsAsCleared) {
    // A target held through a collection, then dropped with many others: a
    // step owes work for each object made since the one before, so garbage
    // made just before the collection would all be swept in its first step.
    ZVObjectBase* holder = NewStruct();
    StoreObj(global, 1, holder);
    ZVObjectBase* doomed = NewStruct();
    // The target hangs off the holder together with 3000 fillers, so clearing the holder's one
    // variable later kills 3002 structs at once, enough to spread the sweep over steps.
    StoreObj(holder, 1, doomed);
    for (int i = 0; i < 3000; ++i) StoreObj(holder, 2 + i, NewStruct());
    ZVObjectBase* kept = NewStruct();
    StoreObj(global, 2, kept);
    CWeakRef* toDoomed = CreateWeakRef(doomed);
    CWeakRef* toKept = CreateWeakRef(kept);
    StoreObj(global, 3, toDoomed);
    StoreObj(global, 4, toKept);
    Collect(1);
    Clear(global, 1);

    g_GC_opt_targetframeexectime = 20;
    g_GenToCollect = 1;
    int steps = 0;
    int readsWhileDue = 0;
    do {
        DoGenerationalGC(-1);
        // In a do-while loop, continue jumps to the condition, so a skipped pass still counts as a
        // step and still ends the loop once the collector is idle. The reads below happen just
        // while the sweep runs and the target's memory is not yet freed.
        if (g_GCstate != kGCStateSweeping || !Alive(doomed)) continue;
        // A script runs between the steps: what it reads must not be kept
        // past the step that frees it.
        ++readsWhileDue;
        RValue v = ReadRef(toDoomed);
        EXPECT_EQ(KIND_OF(&v), KIND_UNDEFINED) << "step " << steps;
        EXPECT_EQ(toDoomed->LiveReference(), nullptr) << "weak_ref_alive answers from this";
        // The reference to the kept struct is the control: in the same step it must still yield
        // its target, so undefined is not simply the answer to each read made during a sweep.
        v = ReadRef(toKept);
        ASSERT_EQ(KIND_OF(&v), KIND_STRUCT);
        EXPECT_EQ(v.pObj, kept);
        EXPECT_EQ(toKept->LiveReference(), kept);
    } while (g_GCstate != kGCStateIdle && ++steps < 100000);
    // Without this check the test could pass with the expectations inside the loop never reached.
    ASSERT_GT(readsWhileDue, 1) << "the sweep must span steps with the target not yet freed";
    EXPECT_FALSE(Alive(doomed));
    EXPECT_EQ(toDoomed->GetReference(), nullptr);
    EXPECT_TRUE(Alive(kept));
}

// These two globals carry the reference into the dispose method and what it read back out, since a
// plain function pointer can capture nothing from the test.
CWeakRef* g_readInDispose = nullptr;
ZVObjectBase* g_readFromDispose = nullptr;

void DisposeReadingAWeakRef(RValue&, CInstance*, CInstance*, int, RValue*) {
    RValue v = ReadRef(g_readInDispose);
    // Null stands for a read that gave no struct. The test also resets the variable to null, so a
    // dispose method that never ran fails the comparison with the peer as well.
    g_readFromDispose = KIND_OF(&v) == KIND_STRUCT ? v.pObj : nullptr;
}

TEST_F(Containers, ADisposeMethodSeesTheDeadItsCollectionThenKeeps) {
    // Any dispose call abandons its collection: what the method reads stays.
    ZVObjectBase* disposed = NewStruct();
    auto* method = new CScriptRef();
    method->m_pNativeFn = &DisposeReadingAWeakRef;
    Store(disposed, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "@@Dispose@@"), StructValue(method));
    ZVObjectBase* peer = NewStruct();
    // The peer is as unreachable as the struct being disposed; the weak reference is stored in the
    // global object but does not keep its target.
    g_readInDispose = CreateWeakRef(peer);
    StoreObj(global, 1, g_readInDispose);
    g_readFromDispose = nullptr;
    Collect(0);
    EXPECT_EQ(g_readFromDispose, peer);
    EXPECT_TRUE(Alive(peer));
    EXPECT_EQ(g_readInDispose->LiveReference(), peer);
}

TEST_F(Containers, ReadingRefWithAnIndexIsAnError) {
    CWeakRef* ref = CreateWeakRef(nullptr);
    StoreObj(global, 2, ref);
    // The first call proves that the read throws; the second one catches the exception to look at
    // its text, and would pass silently if nothing were thrown.
    EXPECT_THROW(ReadRef(ref, 3), ZVKTLException);
    try {
        ReadRef(ref, 3);
    } catch (const ZVKTLException& e) {
        EXPECT_NE(std::string(e.what()).find("trying to index a property which is not an array"), std::string::npos);
    }
}

// The slot shared by objects of one class: the constructor fills it when it is null and reuses
// what it finds otherwise. It outlives a single test, so the test clears it before use.
ZVObjectBase* g_testPrototype = nullptr;

TEST_F(Containers, ObjectsOfOneClassShareOnePrototypeCreatedOnce) {
    g_testPrototype = nullptr;
    ZVObjectBase* a = NewStruct();
    ZVObjectBase* b = NewStruct();
    StoreObj(global, 1, a);
    StoreObj(global, 2, b);
    JS_SharedPrototypeObjectConstructor(a, &g_testPrototype, "Thing", "ThingPrototype", nullptr, 0);
    ZVObjectBase* proto = g_testPrototype;
    ASSERT_NE(proto, nullptr);
    JS_SharedPrototypeObjectConstructor(b, &g_testPrototype, "Thing", "ThingPrototype", nullptr, 0);
    EXPECT_EQ(g_testPrototype, proto);
    EXPECT_EQ(a->m_pPrototype, proto);
    EXPECT_EQ(b->m_pPrototype, proto);
    EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(proto->m_className, "ThingPrototype");
    EXPECT_STREQ(a->m_className, "Thing");
    Clear(global, 1);
    Clear(global, 2);
    DoFullGC();
    EXPECT_TRUE(Alive(proto)) << "the global container keeps shared prototypes";
}

std::string SharedText(ZVObjectBase* obj) {
    RValue out;
    SET_UNDEFINED(&out);
    F_Shared_prototype_toString(out, reinterpret_cast<CInstance*>(obj), nullptr, 0, nullptr);
    std::string text = KIND_OF(&out) == KIND_STRING ? RValueStringText(&out) : "<not a string>";
    // The text has been copied into a std::string by now, so the value can be released.
    FREE_RValue(&out);
    return text;
}

TEST_F(Containers, SharedPrototypeTextListsSelfThenEachPrototypeAndQuotesARecursion) {
    // Member names come from the registry, as in current data files.
    const bool savedSubFunctions = g_subFunctionsOption;
    // The option is global and is put back at the end. Just EXPECT checks stand in between, so a
    // failed one does not skip the restore.
    g_subFunctionsOption = true;
    ZVObjectBase* self = NewStruct();
    StoreObj(global, 1, self);
    self->m_pPrototype = nullptr;
    self->Add("me", self, 0);
    EXPECT_EQ(SharedText(self), "{ me : \"Warning: recursive struct found\" }");

    ZVObjectBase* obj = NewStruct();
    ZVObjectBase* proto = NewStruct();
    ZVObjectBase* top = NewStruct();
    StoreObj(global, 2, obj);
    StoreObj(global, 3, proto);
    StoreObj(global, 4, top);
    proto->m_pPrototype = top;
    top->m_pPrototype = nullptr;
    obj->m_pPrototype = proto;
    obj->Add("b", 1.0, 0);
    proto->Add("a", 2.0, 0);
    RValue undefined;
    SET_UNDEFINED(&undefined);
    obj->Add("u", undefined, 0);
    RValue unset = undefined;
    unset.kind = KIND_UNSET;
    proto->Add("gone", unset, 0);
    // Unset members are skipped; undefined ones print; every step up the chain
    // writes its separator, also to a prototype without members.
    const std::string text = SharedText(obj);
    // The order of members within one object is left open, hence two accepted texts. After "a : 2"
    // comes the separator ", " for the empty top prototype, then the closing " }", which gives the
    // two spaces.
    EXPECT_TRUE(text == "{ b : 1, u : undefined, a : 2,  }" || text == "{ u : undefined, b : 1, a : 2,  }") << text;
    g_subFunctionsOption = savedSubFunctions;
}

}  // namespace

namespace {

TEST_F(Containers, FindReferencedVariableCountsVariablesAndArrayElements) {
    ZVObjectBase* target = NewStruct();
    StoreObj(global, 1, target);
    ZVObjectBase* other = NewStruct();
    StoreObj(other, 2, target);
    RValue arr = NewArrayValue();
    StoreElement(&arr, 4, StructValue(target));
    Store(other, 3, arr);
    RValue v = StructValue(target);
    // The three are variable 1 of the global object, variable 2 of the other struct, and element 4
    // of the array in its variable 3. The local value passed in is not counted, and the other
    // struct is searched although nothing refers to it.
    EXPECT_EQ(FindReferencedVariable(&v), 3);
    RValue number;
    number.val = 1;
    number.flags = 0;
    number.kind = KIND_NUMBER;
    EXPECT_EQ(FindReferencedVariable(&number), 0) << "only strings, arrays, structs and references are looked for";
}

}  // namespace
