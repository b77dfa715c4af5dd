// The instance record: defaults, the id table, object changes and activation.
#include <string>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

using Instances = WorldTest;

TEST_F(Instances, NewInstanceDefaults) {
    gamedata::ObjectRecord o = Obj("Thing");
    o.depth = 12;
    o.mask = 3;
    o.sprite = 2;
    o.solid = true;
    Load({o});
    CInstance inst(5.0f, 6.0f, 100009, 0, true);
    for (int t : inst.i_timer) EXPECT_EQ(t, -1);
    EXPECT_EQ(inst.i_gravitydir, 270.0f);
    EXPECT_EQ(inst.i_imageblend, 0xFFFFFFu);
    EXPECT_EQ(inst.i_imagealpha, 1.0f);
    EXPECT_EQ(inst.i_imagescalex, 1.0f);
    EXPECT_EQ(inst.i_imagespeed, 1.0f);
    EXPECT_EQ(inst.i_depth, 12.0f);
    EXPECT_EQ(inst.i_maskindex, 3);
    EXPECT_EQ(inst.i_spriteindex, 2);
    EXPECT_EQ(inst.i_xstart, 5.0f);
    EXPECT_EQ(inst.i_yprevious, 6.0f);
    EXPECT_EQ(inst.i_mouseover, 2);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_DRAWN_BY_SEQUENCE);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_SOLID);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(inst.m_InstFlags & INSTANCE_PLAIN_DRAW);
    EXPECT_EQ(inst.m_kind, OBJECT_KIND_INSTANCE);
    ASSERT_NE(inst.m_pPrototype, nullptr);
    EXPECT_STREQ(inst.m_pPrototype->m_className, "[[Instance]]");
    CInstance none(0, 0, 100010, -1, true);
    EXPECT_EQ(none.i_objectindex, 0);
    EXPECT_EQ(none.m_pObject, nullptr);
}

TEST_F(Instances, IdTableFindsTheFirstEnteredAndForgetsFreedInstances) {
    CInstance* a = new CInstance(100001, -1);
    CInstance* b = new CInstance(100001, -1);
    CInstance* far = new CInstance(100001 + 512, -1);  // same bucket
    EXPECT_EQ(CInstance::Find(100001), a);
    EXPECT_EQ(CInstance::Find(100001 + 512), far);
    EXPECT_EQ(CInstance::Find(-5), nullptr);
    delete a;
    EXPECT_EQ(CInstance::Find(100001), b);
    b->SetID(100050, true);
    EXPECT_EQ(CInstance::Find(100001), nullptr);
    EXPECT_EQ(CInstance::Find(100050), b);
    const int count = CInstance::ms_ID2Instance.Count();
    delete b;
    delete far;
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), count - 2);
}

TEST_F(Instances, ObjectChangeKeepsTheFirstOldObjectUntilRelinked) {
    Load({Obj("A"), Obj("B"), Obj("C")});
    CInstance* inst = new CInstance(100001, 0);
    inst->ChangeObjectIndex(1);
    inst->ChangeObjectIndex(2);
    EXPECT_EQ(inst->i_oldobject, Object_Data(0));
    EXPECT_EQ(g_InstanceChangeCount, 1);
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 1);  // still listed under A
    inst->RelinkObjectTypes();
    EXPECT_EQ(Object_Data(0)->m_OwnInstances.m_Count, 0);
    EXPECT_EQ(Object_Data(2)->m_OwnInstances.m_Count, 1);
    delete inst;  // also leaves the pending list
    EXPECT_EQ(g_InstanceChangeCount, 0);
}

TEST_F(Instances, DeactivationGoesThroughThePendingSetOnce) {
    CInstance* inst = new CInstance(100001, -1);
    inst->Deactivate();
    inst->Deactivate();
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 1);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_DEACTIVATED);
    inst->m_InstFlags |= INSTANCE_IN_DEACTIVATED_LIST;
    g_InstanceActivateDeactiveCount = 0;
    inst->Deactivate();  // already in the deactivated list
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 0);
    inst->Activate();
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 1);
    EXPECT_FALSE(inst->m_InstFlags & INSTANCE_DEACTIVATED);
    delete inst;
    EXPECT_EQ(g_InstanceActivateDeactiveCount, 0);
}

}  // namespace

namespace {

TEST_F(Instances, DumpWritesFieldsThenSetVariables) {
    CInstance inst(2.5f, 0.0f, 100004, -1, true);
    inst.i_timer[11] = 7;
    RValue* v = inst.InternalGetZVVar(3);
    v->kind = KIND_NUMBER;
    v->val = 5;
    inst.InternalGetZVVar(4);  // made but never set: not shown
    TErrStreamConsole console;
    inst.Dump(&console);
    const std::string text = console.GetText();
    EXPECT_EQ(text.rfind("i_id                   = 100004\n", 0), 0u);
    EXPECT_NE(text.find("i_x                    = 2.500000\n"), std::string::npos);
    EXPECT_NE(text.find("i_timer[11]           = 7\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), " = 5\n");
    EXPECT_EQ(text.find(" = \n"), std::string::npos);
}

}  // namespace
