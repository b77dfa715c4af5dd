// Methods stored as camera and layer scripts and effects stay alive through
// collections while their owner lives, and are collected once it is gone.
#include <gtest/gtest.h>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "tests/support/CollectedWorldTest.h"

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

RValue NewMethod() {
    RValue v{};
    v.pObj = JS_SetupFunction(Nothing, -1, false);
    v.kind = KIND_STRUCT;
    return v;
}

// A single-threaded collector whose roots are a global object holding the
// container of the runtime's own objects; objects left by earlier tests (made
// while collection was off) go first, and the global root goes at the end, so
// that the last collection frees everything made here.
using ScriptLifetime = CollectedWorldTest;

TEST_F(ScriptLifetime, CameraScriptMethodLivesAsLongAsTheCamera) {
    CCameraManager cm;
    CCamera* camera = cm.CreateCamera();
    RValue method = NewMethod();
    ZVObjectBase* m = method.pObj;
    camera->SetUpdateScript(&method);
    ASSERT_NE(camera->m_pProxy, nullptr);
    Collect();
    ASSERT_TRUE(Alive(m));
    EXPECT_EQ(camera->GetUpdateScript()->pObj, m);

    // A clone gets its own proxy for the same method.
    CCamera* clone = cm.CloneCamera(camera->GetID());
    ASSERT_NE(clone->m_pProxy, nullptr);
    EXPECT_NE(clone->m_pProxy, camera->m_pProxy);
    cm.DestroyCamera(camera->GetID());
    Collect();
    ASSERT_TRUE(Alive(m));

    cm.DestroyCamera(clone->GetID());
    Collect();
    EXPECT_FALSE(Alive(m));
}

TEST_F(ScriptLifetime, TheInstanceCameraScriptsRunWithLivesWhileTheRoomRuns) {
    g_CM.StartRoom();
    const ZVObjectBase* instance = g_CM.m_pScriptInstance;
    ASSERT_NE(instance, nullptr);
    Collect();
    EXPECT_TRUE(Alive(instance)) << "camera scripts still run with it";
    EXPECT_EQ(g_CM.m_pScriptInstance, instance);
    g_CM.EndRoom();
    Collect();
    EXPECT_FALSE(Alive(instance));
}

TEST_F(ScriptLifetime, LayerScriptAndEffectLiveAsLongAsTheLayer) {
    auto* room = new CRoom();
    CLayer* layer = CLayerManager::AddLayer(room, 0, false, "fx");
    RValue method = NewMethod();
    RValue effect{};
    effect.pObj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    effect.kind = KIND_STRUCT;
    ZVObjectBase* m = method.pObj;
    ZVObjectBase* e = effect.pObj;
    layer->SetEndScript(&method);
    layer->SetEffect(&effect);
    ASSERT_NE(layer->m_pProxy, nullptr);
    Collect();
    ASSERT_TRUE(Alive(m));
    ASSERT_TRUE(Alive(e));

    delete room;
    Collect();
    EXPECT_FALSE(Alive(m));
    EXPECT_FALSE(Alive(e));
}

}  // namespace
