// Callbacks and the collector: a method callback and the argument copy stay
// alive while their source exists and are collected once it is gone; calls
// of method values with and without a bound self.
#include <gtest/gtest.h>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "tests/runtime/run/timesources/TimeSourceFixture.h"
#include "tests/support/CollectedWorldTest.h"

using namespace tstest;

namespace {

// True while `obj` still holds slot `slot` (never reads the object itself).
bool Alive(const ZVObjectBase* obj, int32_t slot) { return g_slotObjects.Get(slot) == obj; }

// A single-threaded collector with a global object of generation 4 holding
// the global container, as the binding makes them.
class CallbackLifetimeTest : public TimeSourceTest {
protected:
    // The base set-up runs first, so the time-source roots exist before the collected global is
    // made. Both threading flags are cleared ahead of that as well, because the tests collect by
    // calling DoFullGC directly and check the result on the next line.
    void SetUp() override {
        TimeSourceTest::SetUp();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
        global = MakeCollectedGlobal();
    }
    // The order matters: the time sources go first so that they no longer hold callbacks, then the
    // global roots are cleared, and only then does a full collection run, with nothing left to
    // hold the tests' objects. The base tear-down finalizes the time sources a second time, so
    // that call has to tolerate being repeated.
    void TearDown() override {
        FINALIZE_Time_Main();
        g_pGlobal = nullptr;
        g_pGCObjectContainer = nullptr;
        DoFullGC();
        g_fGarbageCollection = false;
        TimeSourceTest::TearDown();
    }
    ZVObjectBase* global = nullptr;
};

TEST_F(CallbackLifetimeTest, MethodAndArgumentsLiveAsLongAsTheirSource) {
    RValue method = Method();
    ZVObjectBase* m = method.pObj;
    // The slot is read while the object certainly exists. After a collection `m` may dangle, so it
    // is only compared as an address and never followed.
    const int32_t mSlot = m->m_slot;
    RValue args = Array({1, 2});
    const int32_t id = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, method, &args, -1, 1);
    // Releasing the test's own array leaves the source's copy as the only place the callback can
    // get 1 and 2 from.
    FREE_RValue(&args);
    DoFullGC();
    DoFullGC();
    ASSERT_TRUE(Alive(m, mSlot));
    // The argument copy survived the collections too: the callback reads it.
    TimeSource_Start(id);
    TimeSourceTest::Frames(1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, (std::vector<double>{1, 2}));

    TimeSource_Destroy(id);
    DoFullGC();
    DoFullGC();
    // `method` is still in scope here, so this also shows that a local RValue does not root its
    // object: the source alone kept it alive.
    EXPECT_FALSE(Alive(m, mSlot));
}

TEST_F(CallbackLifetimeTest, ReconfiguringReleasesTheOldMethod) {
    RValue first = Method();
    ZVObjectBase* m = first.pObj;
    const int32_t mSlot = m->m_slot;
    const int32_t id = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, first, nullptr, -1, 1);
    RValue second = Method();
    // The id stays the same and only the settings change, so the source now holds `second` and
    // nothing holds `first`, although both locals still name their objects.
    TimeSource_Reconfigure(id, 1, eTimeSourceUnits_Frames, second, nullptr, -1, 1);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(m, mSlot));
    EXPECT_TRUE(Alive(second.pObj, second.pObj->m_slot));
}

ZVObjectBase* g_seenSelf = nullptr;
// Stores the self it was called with and returns 7, so a test can check both which self arrived
// and that the result came back.
void SeeSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_seenSelf = reinterpret_cast<ZVObjectBase*>(self);
    result.val = 7;
    result.kind = KIND_NUMBER;
}

TEST_F(CallbackLifetimeTest, MethodCallsUseTheBoundSelf) {
    ZVRValue callee;
    CScriptRef* ref = JS_SetupFunction(SeeSelf, 0, false);
    callee.pObj = ref;
    callee.kind = KIND_STRUCT;
    ZVRValue result;
    // With no bound self the caller's own self, here the global object, is passed through.
    ZVKTL_CallMethod(reinterpret_cast<CInstance*>(global), nullptr, result, 0, callee, nullptr);
    EXPECT_EQ(g_seenSelf, global);
    EXPECT_EQ(REAL_RValue(&result), 7);

    ZVObjectBase* bound = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    ref->m_boundSelf.pObj = bound;
    ref->m_boundSelf.kind = KIND_STRUCT;
    // The caller still passes the global object, but the self bound to the method takes
    // precedence.
    ZVKTL_CallMethod(reinterpret_cast<CInstance*>(global), nullptr, result, 0, callee, nullptr);
    EXPECT_EQ(g_seenSelf, bound);
    SET_UNDEFINED(&ref->m_boundSelf);
    callee.kind = KIND_UNDEFINED;  // the collector owns the method
}

TEST_F(CallbackLifetimeTest, CallingSomethingNotCallableRaises) {
    ZVRValue result;
    // A numeric callee is taken as a script index, and the message prints it as the integer -4.
    ZVRValue badIndex(-4.0);
    try {
        ZVKTL_CallMethod(nullptr, nullptr, result, 0, badIndex, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "attempting to call invalid function with script index -4");
    }
    ZVRValue undefinedCallee;
    try {
        ZVKTL_CallMethod(nullptr, nullptr, result, 0, undefinedCallee, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "argument is not a method, unable to call");
    }
}

}  // namespace
