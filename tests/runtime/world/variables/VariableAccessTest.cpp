// Variable access by slot on instances, objects, structs, all, noone and global.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/VariableTargets.h"
#include "tests/support/core/MadeValues.h"

namespace {

using madevalues::Number;

ZVRValue Target(double d) {
    ZVRValue v;
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

ZVRValue StructTarget(ZVObjectBase* o) {
    ZVRValue v;
    v.kind = KIND_STRUCT;
    v.pObj = o;
    return v;
}

struct SetterCall {
    CInstance* self = nullptr;
    int index = 0;
    double value = 0;
    int count = 0;
} g_setter;

bool GetX(CInstance* self, int, RValue* r) {
    r->kind = KIND_NUMBER;
    r->val = static_cast<CInstance*>(self)->i_id + 0.5;
    return true;
}
bool SetX(CInstance* self, int index, RValue* v) {
    g_setter.self = self;
    g_setter.index = index;
    g_setter.value = v->val;
    ++g_setter.count;
    return true;
}
bool GetObjectIndex(CInstance* self, int, RValue* r) {
    r->kind = KIND_NUMBER;
    r->val = self->i_objectindex;
    return true;
}
bool GetRoom(CInstance*, int, RValue* r) {
    r->kind = KIND_NUMBER;
    r->val = 3;
    return true;
}

std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "<nothing raised>";
}

class Access : public testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        Error_Reset();
        // The test's own rows on an empty table (the runtime's rows are tested with their getters).
        Variable_BuiltIn_Clear();
        Variable_BuiltIn_Add("x", GetX, SetX);
        Variable_BuiltIn_Add("object_index", GetObjectIndex, nullptr);
        g_nStartGlobalVariables = builtin_numb;  // instance entries end here
        Variable_BuiltIn_Add("room", GetRoom, nullptr);
        Code_Variable_Init(0, 16, 0);
        hp = Code_Variable_Find_Set("hp", 0, 0);
        score = Code_Variable_Find_Set("score", 0, 0);
        Object_Add(new CObjectKT(0, "ob_parent"));
        Object_Add(new CObjectKT(1, "ob_child", Object_Data(0)));
        Object_Add(new CObjectKT(2, "ob_empty"));
        child = new CInstance(100001, 1);
        parent = new CInstance(100002, 0);
        room.AddInstance(child);
        room.AddInstance(parent);
        Run_Room = &room;
        g_pGlobal = &global;
        g_setter = SetterCall{};
        g_subFunctionsOption = true;  // names come from the registry, as in current data files
    }
    void TearDown() override {
        Run_Room = nullptr;
        g_pGlobal = nullptr;
        g_InstanceChangeArray = nullptr;
        g_InstanceChangeCount = 0;
        // Off their layers first: some tests overwrite the flags that say they are on one.
        CLayerManager::RemoveInstance(&room, child);
        CLayerManager::RemoveInstance(&room, parent);
        // The room owns the instances added to it: it frees them as it goes.
        m_room.reset();
        child = parent = nullptr;
        global.FreeVars();
        Object_Init();
        Code_Variable_Reset();
        Variable_BuiltIn_Clear();
        g_enableManagedObjects = 0;
        g_nManagedObjectGuard = 0;
        g_subFunctionsOption = false;
        Error_Reset();
    }

    int hp = -1, score = -1;
    CInstance* child = nullptr;
    CInstance* parent = nullptr;
    std::unique_ptr<CRoom> m_room = std::make_unique<CRoom>();
    CRoom& room = *m_room;
    ZVObjectBase global{0, KIND_UNSET};
};

}  // namespace

TEST_F(Access, ReadOfAMissingInstanceLeavesTheResult) {
    RValue result = Number(7);
    EXPECT_TRUE(ZVKTL_Variable_GetValue(100123, hp, ARRAY_INDEX_NONE, &result, false, false));
    EXPECT_EQ(result.kind, KIND_NUMBER);
    EXPECT_EQ(result.val, 7);
    RValue v = Number(1);
    EXPECT_FALSE(ZVKTL_Variable_SetValue(100123, hp, ARRAY_INDEX_NONE, &v));  // does nothing
    EXPECT_EQ(Raised([&] { Variable_SetValue(100123, hp, ARRAY_INDEX_NONE, &v); }),
              "Unable to find any instance for object index '100123'");
}

TEST_F(Access, ReadOnlyInstanceBuiltInRaises) {
    RValue v = Number(4);
    EXPECT_EQ(Raised([&] { Variable_SetValue_Direct(child, 1, ARRAY_INDEX_NONE, &v); }),
              "unable to set built in variable object_index\n");
    g_fSuppressErrors = 1;
    EXPECT_FALSE(Variable_SetValue_Direct(child, 1, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(child->InternalReadZVVar(1), nullptr);  // nothing stored
}

TEST_F(Access, WritableBuiltInGoesThroughItsSetter) {
    RValue v = Number(12.5);
    EXPECT_TRUE(Variable_SetValue(100001, 0, 3, &v));
    EXPECT_EQ(g_setter.count, 1);
    EXPECT_EQ(g_setter.self, child);
    EXPECT_EQ(g_setter.index, 3);
    EXPECT_EQ(g_setter.value, 12.5);
    RValue r{};
    EXPECT_TRUE(ZVKTL_Variable_GetValue(100002, 0, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 100002.5);
    // The unchecked write stores into the instance's own cell instead.
    EXPECT_TRUE(ZVKTL_Variable_SetValue(100001, 0, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_setter.count, 1);
    ASSERT_NE(child->InternalReadZVVar(0), nullptr);
    EXPECT_EQ(child->InternalReadZVVar(0)->val, 12.5);
}

TEST_F(Access, BuiltInIdsOnAStructAreOrdinaryMembers) {
    ZVObjectBase s(0, KIND_UNSET);
    RValue v = Number(9);
    EXPECT_TRUE(Variable_SetValue_Direct(&s, 1, ARRAY_INDEX_NONE, &v));
    RValue r{};
    EXPECT_TRUE(Variable_GetValue_Direct(&s, 1, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 9);
    EXPECT_EQ(g_setter.count, 0);
    s.FreeVars();
}

TEST_F(Access, ObjectIndexTargetsIncludeDescendants) {
    RValue v = Number(5);
    EXPECT_TRUE(Variable_SetValue(0, hp, ARRAY_INDEX_NONE, &v));  // ob_parent: both instances
    EXPECT_EQ(child->InternalReadZVVar(hp)->val, 5);
    EXPECT_EQ(parent->InternalReadZVVar(hp)->val, 5);
    RValue w = Number(6);
    EXPECT_TRUE(Variable_SetValue(1, hp, ARRAY_INDEX_NONE, &w));  // ob_child only
    EXPECT_EQ(child->InternalReadZVVar(hp)->val, 6);
    EXPECT_EQ(parent->InternalReadZVVar(hp)->val, 5);
    RValue r{};
    EXPECT_TRUE(ZVKTL_Variable_GetValue(0, hp, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 6);  // the first instance of the object's list
    EXPECT_EQ(Raised([&] { Variable_SetValue(2, hp, ARRAY_INDEX_NONE, &v); }),
              "Unable to find any instance for object index '2' name 'ob_empty'");
    EXPECT_EQ(Raised([&] { Variable_SetValue(77, hp, ARRAY_INDEX_NONE, &v); }),
              "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(2, hp, ARRAY_INDEX_NONE, &r, false, false); }),
              "Unable to find any instance for object index '2' name 'ob_empty'");
}

TEST_F(Access, SpecialTargets) {
    RValue v = Number(2);
    EXPECT_TRUE(ZVKTL_Variable_SetValue(-3, score, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(child->InternalReadZVVar(score)->val, 2);
    EXPECT_EQ(parent->InternalReadZVVar(score)->val, 2);
    RValue r = Number(0);
    EXPECT_TRUE(ZVKTL_Variable_GetValue(-4, score, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.kind, KIND_UNDEFINED);
    RValue g = Number(11);
    ZVKTL_Variable_SetValue(StructTarget(&global), score, ARRAY_INDEX_NONE, &g);
    EXPECT_TRUE(ZVKTL_Variable_GetValue(Target(-5), score, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 11);
    EXPECT_FALSE(ZVKTL_Variable_SetValue(-5, score, ARRAY_INDEX_NONE, &v));  // other negative targets: nothing
    Run_Room = nullptr;
    EXPECT_FALSE(ZVKTL_Variable_GetValue(-3, score, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_FALSE(Variable_SetValue(-3, score, ARRAY_INDEX_NONE, &v));
}

// A number that names no target (NaN, or beyond the 32-bit range) is read as
// the most negative integer, like every number made an integer, and the read
// is reported; the write does nothing.
TEST_F(Access, ANumberTargetOutsideTheIntegersIsReported) {
    for (const double d : {std::nan(""), 3e9, -1e300}) {
        RValue r = Number(7);
        EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(Target(d), hp, ARRAY_INDEX_NONE, &r, false, false); }),
                  "Variable Get -2147483648 (" + std::to_string(hp) + ", -2147483648)")
            << d;
        EXPECT_EQ(r.val, 7) << d;
        RValue v = Number(1);
        EXPECT_FALSE(ZVKTL_Variable_SetValue(Target(d), hp, ARRAY_INDEX_NONE, &v)) << d;
    }
}

// A failed read through self (-1) names self by the id of the instance the
// interpreted code runs on, when there is one.
TEST_F(Access, AFailedReadOfSelfNamesTheInterpretedCodesInstance) {
    RValue r = Number(0);
    EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(-1, hp, ARRAY_INDEX_NONE, &r, false, false); }),
              "Variable Get -1 (" + std::to_string(hp) + ", -2147483648)");
    VMExec exec;
    exec.pSelf = child;
    VMExec* const saved = g_pCurrentExec;
    g_pCurrentExec = &exec;
    const std::string message = Raised([&] { ZVKTL_Variable_GetValue(-1, hp, ARRAY_INDEX_NONE, &r, false, false); });
    g_pCurrentExec = saved;
    EXPECT_EQ(message, "Variable Get 100001 (" + std::to_string(hp) + ", -2147483648)");
}

TEST_F(Access, AllWithAnEmptyRoomRaises) {
    CRoom empty;
    Run_Room = &empty;
    RValue v = Number(1);
    EXPECT_EQ(Raised([&] { Variable_SetValue(-3, hp, ARRAY_INDEX_NONE, &v); }),
              "Unable to find any instance for object index '-3'");
}

TEST_F(Access, DeactivatedInstancesAreAddressableOnlyById) {
    const uint32_t flags = child->m_InstFlags;
    RValue v = Number(8);
    ZVKTL_Variable_SetValue(100001, hp, ARRAY_INDEX_NONE, &v);
    child->m_InstFlags |= INSTANCE_DEACTIVATED;
    RValue r{};
    EXPECT_TRUE(ZVKTL_Variable_GetValue(100001, hp, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 8);
    EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(1, hp, ARRAY_INDEX_NONE, &r, false, false); }),
              "Unable to find any instance for object index '1' name 'ob_child'");
    child->m_InstFlags = INSTANCE_MARKED;
    r = Number(-1);
    EXPECT_TRUE(ZVKTL_Variable_GetValue(100001, hp, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, -1);  // marked for removal: as if gone
    EXPECT_FALSE(Variable_GetValue(100001, hp, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(g_fInstanceNotFound, 1);
    // Its flags again say which layer it is on, so that it can leave it.
    child->m_InstFlags = flags;
}

TEST_F(Access, UnsetVariableOfAnInstanceIsReportedByTarget) {
    RValue r{};
    EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(100001, score, ARRAY_INDEX_NONE, &r, false, false); }),
              "Variable Get 100001 (" + std::to_string(score) + ", -2147483648)");
}

TEST_F(Access, StructMembersAndPrototypes) {
    ZVObjectBase proto(0, KIND_UNSET);
    ZVObjectBase s(0, KIND_UNSET);
    s.m_pPrototype = &proto;
    RValue v = Number(3);
    Variable_SetValue_Direct(&proto, hp, ARRAY_INDEX_NONE, &v);
    RValue r{};
    EXPECT_TRUE(ZVKTL_Variable_GetValue(StructTarget(&s), hp, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 3);  // read from the prototype
    RValue w = Number(4);
    ZVKTL_Variable_SetValue(StructTarget(&s), hp, ARRAY_INDEX_NONE, &w);
    EXPECT_EQ(proto.InternalReadZVVar(hp)->val, 3);  // created in the struct itself
    EXPECT_EQ(s.InternalReadZVVar(hp)->val, 4);

    char expected[128];
    std::snprintf(expected, sizeof expected, "Unable to get variable score from object %p\n", static_cast<void*>(&s));
    EXPECT_EQ(Raised([&] { ZVKTL_Variable_GetValue(StructTarget(&s), score, ARRAY_INDEX_NONE, &r, false, false); }),
              expected);
    // With prepare array the missing member becomes an empty array.
    RValue elem{};
    elem.kind = KIND_UNDEFINED;
    EXPECT_TRUE(Variable_GetValue_Direct(&s, score, ARRAY_INDEX_NONE, &elem, true, false));
    RValue* cell = s.InternalReadZVVar(score);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(KIND_OF(cell), KIND_ARRAY);
    EXPECT_EQ(cell->pRefArray->m_length, 0);
    FREE_RValue(&elem);
    GCArrayThing* holder = cell->pRefArray->m_holder;
    s.FreeVars();
    proto.FreeVars();
    delete holder;  // arrays belong to the collector, which this test does not run
}

// A read that finds nothing leaves its result unset (undefined for noone),
// and gives back what the result held: a string there is released, not
// left counted with no holder. The test keeps a reference of its own to
// watch the count.
TEST_F(Access, AReadThatFindsNothingReleasesTheResultsString) {
    ZVObjectBase s(0, KIND_UNSET);
    RValue v = Number(1);
    Variable_SetValue_Direct(&s, hp, ARRAY_INDEX_NONE, &v);  // a member, but not `score`
    const ZVRValue target = StructTarget(&s);
    struct Case {
        const char* name;
        std::function<void(RValue*)> read;
        uint32_t left;
    };
    const Case cases[] = {
        {"struct member, inline form",
         [&](RValue* r) { ZVKTL_Variable_GetValue(target, score, ARRAY_INDEX_NONE, r, false, false); }, KIND_UNSET},
        {"struct member, out-of-line routine",
         [&](RValue* r) { ZVKTL_Variable_GetValue_Slow(target, score, ARRAY_INDEX_NONE, r, false, false); },
         KIND_UNSET},
        {"struct member, one-object read",
         [&](RValue* r) { EXPECT_FALSE(Variable_GetValue_Direct(&s, score, ARRAY_INDEX_NONE, r, false, false)); },
         KIND_UNSET},
        {"unset instance variable",
         [&](RValue* r) { ZVKTL_Variable_GetValue(100001, score, ARRAY_INDEX_NONE, r, false, false); }, KIND_UNSET},
        {"noone", [&](RValue* r) { ZVKTL_Variable_GetValue(-4, score, ARRAY_INDEX_NONE, r, false, false); },
         KIND_UNDEFINED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue r{};
        ZVCreateString(&r, "held by the result");
        RefString* text = r.pRefString;
        text->inc();
        try {
            c.read(&r);
        } catch (const ZVKTLException&) {
            // Missing struct members and instance variables are reported.
        }
        EXPECT_EQ(KIND_OF(&r), c.left);
        EXPECT_EQ(text->m_refCount, 1);
        text->dec();
    }
    s.FreeVars();
}

TEST_F(Access, ChangeArrayWinsForFindInstanceButNotForReads) {
    CInstance changing(100050, 1);
    CInstance* change[] = {&changing};
    g_InstanceChangeArray = change;
    g_InstanceChangeCount = 1;
    // Reorder so the object's own list has child first, and the change array
    // holds another instance of the same object.
    EXPECT_EQ(ZVKTL_FindInstance(1), &changing);
    EXPECT_EQ(ZVKTL_FindInstance(100002), parent);
    RValue v = Number(1);
    ZVKTL_Variable_SetValue(100001, hp, ARRAY_INDEX_NONE, &v);
    RValue r{};
    ZVKTL_Variable_GetValue(1, hp, ARRAY_INDEX_NONE, &r, false, false);
    EXPECT_EQ(r.val, 1);  // the first of the object's own list (child)
    EXPECT_EQ(Raised([&] { ZVKTL_FindInstance(2); }),
              "Unable to find any instance for object index '2' name 'ob_empty'");
    g_InstanceChangeArray = nullptr;
    g_InstanceChangeCount = 0;
}

TEST_F(Access, GlobalScriptSelfReadsTheObjectsOwnMembers) {
    RValue v = Number(21);
    Variable_SetValue_Direct(&global, hp, ARRAY_INDEX_NONE, &v);
    auto* self = reinterpret_cast<CInstance*>(&global);  // compiled global scripts run with the global object
    RValue r{};
    EXPECT_TRUE(ZVKTL_ErrCheck_Variable_GetValue(Target(-1), hp, ARRAY_INDEX_NONE, &r, self, self));
    EXPECT_EQ(r.val, 21);
    // An instance self is read through its id.
    RValue w = Number(5);
    Variable_SetValue_Direct(parent, hp, ARRAY_INDEX_NONE, &w);
    EXPECT_TRUE(ZVKTL_ErrCheck_Variable_GetValue(Target(-2), hp, ARRAY_INDEX_NONE, &r, self, parent));
    EXPECT_EQ(r.val, 5);
    EXPECT_EQ(Raised([&] { ZVKTL_ErrCheck_Variable_GetValue(Target(-1), hp, ARRAY_INDEX_NONE, &r, nullptr, parent); }),
              "Variable Get -1 (" + std::to_string(hp) + ", -2147483648)");
}

TEST_F(Access, ManagedObjectGuard) {
    Object_Data(1)->m_Managed = true;
    g_enableManagedObjects = 1;
    g_nManagedObjectGuard = 1;
    g_managedObjectGuardError = "In rollback step.";
    RValue v = Number(1);
    EXPECT_EQ(Raised([&] { Variable_SetValue_Direct(child, hp, ARRAY_INDEX_NONE, &v); }),
              "Writing to variable 'hp' in managed object 'ob_child' which is read-only. In rollback step.");
    g_nManagedObjectGuard = 0;
    RValue ref{};
    ref.kind = KIND_REF;
    ref.v64 = 100002;
    EXPECT_EQ(Raised([&] { Variable_SetValue_Direct(child, hp, ARRAY_INDEX_NONE, &ref); }),
              "Writing reference to unmanaged object 'ob_parent' to variable 'hp' in managed object 'ob_child'.");
    parent->m_InstFlags |= INSTANCE_MANAGED;
    EXPECT_TRUE(Variable_SetValue_Direct(child, hp, ARRAY_INDEX_NONE, &ref));
    g_managedObjectGuardError = "No error";
}

TEST_F(Access, BuiltInsByIdDirectly) {
    RValue r = Number(0);
    EXPECT_TRUE(Variable_GetBuiltIn_Direct(child, 2, ARRAY_INDEX_NONE, &r));
    EXPECT_EQ(r.val, 3);
    EXPECT_FALSE(Variable_GetBuiltIn_Direct(child, 400, ARRAY_INDEX_NONE, &r));  // no such entry
    EXPECT_EQ(r.kind, KIND_UNSET);
    EXPECT_FALSE(Variable_GetBuiltIn_Direct(child, 100000, ARRAY_INDEX_NONE, &r));
    RValue v = Number(1);
    EXPECT_FALSE(Variable_SetBuiltIn_Direct(child, 1, ARRAY_INDEX_NONE, &v));  // no setter: writes nothing
    EXPECT_TRUE(Variable_SetBuiltIn_Direct(child, 0, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_setter.count, 1);
}

TEST_F(Access, ObjectNamesForMessages) {
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -1, hp), "ob_child");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -2, hp), "ob_parent");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, 100002, hp), "ob_parent");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, 1, hp), "ob_child");
    ZVObjectBase s(0, KIND_UNSET);
    s.m_className = "ktl_Script_sc_make";
    EXPECT_STREQ(Variable_GetObjectName(reinterpret_cast<CInstance*>(&s), nullptr, -1, hp), "sc_make");
    s.m_className = "___struct___42";
    EXPECT_STREQ(Variable_GetObjectName(reinterpret_cast<CInstance*>(&s), nullptr, -1, hp), "struct");
    s.m_kind = OBJECT_KIND_SCRIPTREF;
    EXPECT_STREQ(Variable_GetObjectName(reinterpret_cast<CInstance*>(&s), nullptr, -1, hp), "function");
    g_fInstanceNotFound = 0;
    EXPECT_STREQ(Variable_GetObjectName(child, parent, 100777, hp), "<unknown_object>");
    EXPECT_EQ(g_fInstanceNotFound, 1);
    // Scope codes: a built-in global id names the global object, an instance built-in self.
    global.m_className = "Global";
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -6, 2), "Global");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -6, 0), "ob_child");
    // A named slot names the global object exactly when the declared-global
    // table has it (a name among the application's globals alone does not).
    Variable_Global_Init();
    Code_Variable_AddGlobalName("hp");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -8, hp), "ob_child");
    Variable_Global_Declare(hp);
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -8, hp), "Global");
    EXPECT_STREQ(Variable_GetObjectName(child, parent, -6, score), "ob_child");
    Variable_Global_Init();
    global.m_className = nullptr;
}

TEST_F(Access, ScopeChainWrites) {
    ZVObjectBase inner(0, KIND_UNSET);
    inner.m_pPrev = &global;
    g_pScopeHead = &inner;
    RValue v = Number(1);
    Variable_SetValue_Direct(&global, hp, ARRAY_INDEX_NONE, &v);  // the outer scope has hp
    inner.InternalGetZVVar(score);                                // inner has a map, but no hp
    RValue w = Number(2);
    Variable_Scope_SetVar(hp, ARRAY_INDEX_NONE, &w);
    EXPECT_EQ(global.InternalReadZVVar(hp)->val, 2);
    EXPECT_EQ(inner.InternalReadZVVar(hp), nullptr);
    Variable_Scope_SetVar(score, ARRAY_INDEX_NONE, &w);  // set nowhere: the head receives it
    EXPECT_EQ(inner.InternalReadZVVar(score)->val, 2);
    EXPECT_EQ(inner.InternalReadZVVar(score)->flags, 7u);
    EXPECT_TRUE(Variable_Scope_DeleteVar(score, ARRAY_INDEX_NONE));
    EXPECT_EQ(inner.InternalReadZVVar(score)->kind, KIND_UNSET);
    global.InternalReadZVVar(hp)->flags = RVALUE_FLAG_WRITABLE;  // not configurable
    EXPECT_FALSE(Variable_Scope_DeleteVar(hp, ARRAY_INDEX_NONE));
    EXPECT_TRUE(Variable_Scope_DeleteVar(12345, ARRAY_INDEX_NONE));  // nobody has it
    g_pScopeHead = nullptr;
    inner.FreeVars();
}

struct AccessorWrite {
    ZVObjectBase* self = nullptr;
    double value = 0;
    int count = 0;
} g_accessorWrite;

namespace {

void RecordAccessorWrite(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    g_accessorWrite.self = reinterpret_cast<ZVObjectBase*>(self);
    g_accessorWrite.value = argc > 0 ? args[0].val : -1;
    ++g_accessorWrite.count;
}

}  // namespace

namespace {

void NoAccessorRead(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A scope variable holding an accessor pair is written through the pair's
// setter, on the scope object that holds it; the variable keeps its pair,
// also when the pair has no setter (the write is then dropped).
TEST_F(Access, ScopeChainWriteToAnAccessorRunsItsSetter) {
    ZVObjectBase inner(0, KIND_UNSET);
    inner.m_pPrev = &global;
    inner.InternalGetZVVar(score);
    g_pScopeHead = &inner;
    for (const bool withSetter : {true, false}) {
        ZVObjectBase* pair = JS_SetupProperty(NoAccessorRead, RecordAccessorWrite);
        if (!withSetter) {
            RValue* setter = pair->InternalGetZVVar(JS_ACCESSOR_SETTER_ID);
            setter->kind = KIND_UNSET;
            setter->pObj = nullptr;
        }
        RValue* cell = global.InternalGetZVVar(hp);
        cell->kind = KIND_STRUCT;
        cell->pObj = pair;
        cell->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE;
        g_accessorWrite = {};
        RValue w = Number(9);
        Variable_Scope_SetVar(hp, ARRAY_INDEX_NONE, &w);
        EXPECT_EQ(g_accessorWrite.count, withSetter ? 1 : 0);
        if (withSetter) {
            EXPECT_EQ(g_accessorWrite.self, &global);
            EXPECT_EQ(g_accessorWrite.value, 9.0);
        }
        const RValue* after = global.InternalReadZVVar(hp);
        EXPECT_EQ(after->kind, KIND_STRUCT) << withSetter;
        EXPECT_EQ(after->pObj, pair) << withSetter;
        EXPECT_EQ(inner.InternalReadZVVar(hp), nullptr) << withSetter;
    }
    g_pScopeHead = nullptr;
    inner.FreeVars();
}

}  // namespace

TEST_F(Access, RunningFunctionsStaticsStandInForAMissingPrototype) {
    CCode block(0, false);
    ZVObjectBase* statics = block.GetStatic();
    RValue v = Number(17);
    Variable_SetValue_Direct(statics, score, ARRAY_INDEX_NONE, &v);
    ZVObjectBase s(0, KIND_UNSET);
    RValue r{};
    EXPECT_FALSE(Variable_GetValue_Direct(&s, score, ARRAY_INDEX_NONE, &r, false, false));
    VMExec exec;
    exec.pCCode = &block;
    g_pCurrentExec = &exec;
    EXPECT_TRUE(Variable_GetValue_Direct(&s, score, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.val, 17);
    g_pCurrentExec = nullptr;
    statics->FreeVars();
    delete statics;
}

// Reads and writes through a struct value take an inline path for plain own
// members; every case must end as the general path on one object leaves it:
// the same result (kind, payload, flags), the same member afterwards, the
// same string references.
TEST_F(Access, StructValueReadsAndWritesMatchTheGeneralPath) {
    ZVObjectBase inner(0, KIND_UNSET);
    RValue text{};
    ZVCreateString(&text, "member text");
    RValue int32{};
    int32.kind = KIND_INT32;
    int32.v32 = -7;
    RValue int64{};
    int64.kind = KIND_INT64;
    int64.v64 = int64_t(1) << 40;
    RValue boolean = Number(1);
    boolean.kind = KIND_BOOL;
    RValue undefined{};
    undefined.kind = KIND_UNDEFINED;
    RValue nested{};
    nested.kind = KIND_STRUCT;
    nested.pObj = &inner;
    RValue flagged = Number(2.5);
    flagged.flags = 7;
    const RValue members[] = {Number(3), flagged, int32, int64, boolean, undefined, text, nested};
    const RValue writes[] = {Number(-1), int32, undefined, text};

    auto same = [](const RValue& a, const RValue& b) {
        if (KIND_OF(&a) != KIND_OF(&b) || a.flags != b.flags) return false;
        if (KIND_OF(&a) == KIND_STRING) return std::string(RValueStringText(&a)) == RValueStringText(&b);
        return a.v64 == b.v64;
    };
    // The member either sits in the entry its id hashes to, or one step on,
    // pushed there by a member added first whose id hashes to the same entry
    // (ids eight apart share an entry of a small map).
    const int neighbour = hp + 8;
    // Each access goes through the inline form and, called directly, the
    // out-of-line routines that every other target reaches.
    using Get = bool (*)(const ZVRValue&, int, int, RValue*, bool, bool);
    using Set = bool (*)(const ZVRValue&, int, int, RValue*);
    const std::pair<Get, Set> forms[] = {
        {[](const ZVRValue& t, int slot, int index, RValue* r, bool prepare, bool part) {
             return ZVKTL_Variable_GetValue(t, slot, index, r, prepare, part);
         },
         [](const ZVRValue& t, int slot, int index, RValue* v) { return ZVKTL_Variable_SetValue(t, slot, index, v); }},
        {&ZVKTL_Variable_GetValue_Slow, &ZVKTL_Variable_SetValue_Slow},
    };
    for (const auto& [get, set] : forms)
        for (const bool displaced : {false, true})
            for (const RValue& member : members) {
                // Read: one object through the struct value, its twin directly.
                ZVObjectBase viaValue(0, KIND_UNSET);
                ZVObjectBase direct(0, KIND_UNSET);
                if (displaced) {
                    *viaValue.InternalGetZVVar(neighbour) = Number(99);
                    *direct.InternalGetZVVar(neighbour) = Number(99);
                }
                COPY_RValue(viaValue.InternalGetZVVar(hp), &member);
                viaValue.InternalReadZVVar(hp)->flags = member.flags;
                COPY_RValue(direct.InternalGetZVVar(hp), &member);
                direct.InternalReadZVVar(hp)->flags = member.flags;
                ASSERT_EQ(viaValue.m_zvvarsMap->FindAtHome(hp) == nullptr, displaced);
                // Into a result holding a string (given back by the read) and
                // one holding a number (a read of a plain member copies bits;
                // a string member must still be shared).
                for (const bool oldText : {true, false}) {
                    RValue r1 = Number(-3);
                    RValue r2 = Number(-3);
                    if (oldText) {
                        ZVCreateString(&r1, "old result");
                        ZVCreateString(&r2, "old result");
                    }
                    // The failure flags of an earlier read are cleared by this one.
                    g_fInstanceNotFound = 1;
                    g_fIndexOutOfRange = 1;
                    EXPECT_TRUE(get(StructTarget(&viaValue), hp, ARRAY_INDEX_NONE, &r1, false, false));
                    EXPECT_EQ(g_fInstanceNotFound, 0) << "read of kind " << KIND_OF(&member);
                    EXPECT_EQ(g_fIndexOutOfRange, 0) << "read of kind " << KIND_OF(&member);
                    EXPECT_TRUE(Variable_GetValue_Direct(&direct, hp, ARRAY_INDEX_NONE, &r2, false, false));
                    EXPECT_TRUE(same(r1, r2)) << "read of kind " << KIND_OF(&member) << ", old text " << oldText;
                    FREE_RValue(&r1);
                    FREE_RValue(&r2);
                }
                // Write each value over the member.
                for (const RValue& write : writes) {
                    RValue w = write;
                    EXPECT_TRUE(set(StructTarget(&viaValue), hp, ARRAY_INDEX_NONE, &w));
                    EXPECT_TRUE(Variable_SetValue_Direct(&direct, hp, ARRAY_INDEX_NONE, &w));
                    EXPECT_TRUE(same(*viaValue.InternalReadZVVar(hp), *direct.InternalReadZVVar(hp)))
                        << "write of kind " << KIND_OF(&write) << " over kind " << KIND_OF(&member);
                }
                // A member the struct lacks is still an error through the value.
                RValue r{};
                EXPECT_NE(
                    Raised([&, get = get] { get(StructTarget(&viaValue), score, ARRAY_INDEX_NONE, &r, false, false); }),
                    "<nothing raised>");
                if (displaced) {
                    EXPECT_EQ(viaValue.InternalReadZVVar(neighbour)->val, 99);
                }
                viaValue.FreeVars();
                direct.FreeVars();
            }
    // Only the test's own reference to the text is left.
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    FREE_RValue(&text);
    // An instance reached through a struct value still reads its built-ins
    // through their getters and writes them through their setters.
    for (const auto& [get, set] : forms) {
        g_setter = SetterCall{};
        RValue r{};
        EXPECT_TRUE(get(StructTarget(child), 0, ARRAY_INDEX_NONE, &r, false, false));
        EXPECT_EQ(r.val, 100001.5);
        RValue v = Number(8);
        EXPECT_TRUE(set(StructTarget(child), 0, ARRAY_INDEX_NONE, &v));
        EXPECT_EQ(g_setter.count, 1);
        EXPECT_EQ(g_setter.value, 8);
    }
}

namespace {

// A struct made from one parked with six members: its room still holds the
// six ids (and their old numbers) past its count of 0.
ZVObjectBase* ParkedAfterSix(const int (&ids)[ObjectVars::kInline]) {
    ZVObjectBase* s = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    for (int i = 0; i < ObjectVars::kInline; ++i) {
        RValue v = Number(100 + i);
        Variable_SetValue_Direct(s, ids[i], ARRAY_INDEX_NONE, &v);
    }
    ZVObjectBase::Free(s, true);
    return ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
}

// A native property's getter and setter: what it reads is none of its cell.
ZVRValue& PropertyGet(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    result = ZVRValue(41.5);
    return result;
}
ZVRValue& PropertySet(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

}  // namespace

// The out-of-line routines on members kept inline in a struct's own room,
// against the general read and write of a twin: every count of members from
// none to a full room, over a room whose ids past the count are those of
// earlier members (a parked struct's), each member at each place, each kind of
// value, into results that hold nothing, a number or a string.
TEST_F(Access, OutOfLineRoutinesOnInlineMembersMatchTheGeneralPath) {
    int ids[ObjectVars::kInline];
    for (int i = 0; i < ObjectVars::kInline; ++i)
        ids[i] = Code_Variable_Find_Set(("m" + std::to_string(i)).c_str(), 0, 0);
    ZVObjectBase inner(0, KIND_UNSET);
    auto* weak = new CWeakRef();
    RValue text{};
    ZVCreateString(&text, "member text");
    RValue oldResult{};
    ZVCreateString(&oldResult, "old result");
    // An array read whole is claimed by the current owner, with copy-on-write.
    RValue array{};
    array.kind = KIND_ARRAY;
    array.pRefArray = ARRAY_RefAlloc();
    int owner = 0;
    g_fCopyOnWriteEnabled = 1;
    g_CurrentArrayOwner = &owner;
    const int32_t arrayShares = array.pRefArray->m_sharingCount;
    RValue property{};
    RValue_AssignProperty(&property, &inner, PropertyGet, PropertySet);
    // The value of each kind at member `place`: numbers differ from place to
    // place, so that a read of the wrong cell shows.
    struct Values {
        RValue text, array, property;
        ZVObjectBase* inner;
        ZVObjectBase* weak;
    };
    const Values values{text, array, property, &inner, weak};
    struct Case {
        const char* name;
        RValue (*make)(int place, const Values& values);
    };
    const Case cases[] = {
        {"number", [](int p, const Values&) { return Number(p + 0.25); }},
        {"flagged int32",
         [](int p, const Values&) {
             RValue v{};
             v.kind = KIND_INT32;
             v.v32 = -7 - p;
             v.flags = 5;
             return v;
         }},
        {"undefined", [](int, const Values&) { return madevalues::Undefined(); }},
        {"string", [](int, const Values& v) { return v.text; }},
        {"struct", [](int, const Values& v) { return madevalues::StructOf(v.inner); }},
        {"weak reference", [](int, const Values& v) { return madevalues::StructOf(v.weak); }},
        {"array", [](int, const Values& v) { return v.array; }},
        {"native property", [](int, const Values& v) { return v.property; }},
    };
    auto same = [](const RValue& a, const RValue& b) {
        if (a.kind != b.kind || a.flags != b.flags) return false;
        if (KIND_OF(&a) == KIND_STRING) return std::string(RValueStringText(&a)) == RValueStringText(&b);
        return a.v64 == b.v64;
    };
    const RValue writes[] = {Number(-1), text, madevalues::Undefined()};
    for (int count = 0; count <= ObjectVars::kInline; ++count)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << count << " members of kind " << c.name);
            ZVObjectBase* s = ParkedAfterSix(ids);
            ZVObjectBase* twin = ParkedAfterSix(ids);
            ASSERT_TRUE(s->m_zvvarsMap.IsInline());
            ASSERT_EQ(s->m_zvvarsMap.InlineCountWithNoMap(), 0);
            ASSERT_EQ(s->m_zvvarsMap.InlineId(ObjectVars::kInline - 1), ids[ObjectVars::kInline - 1]);
            for (ZVObjectBase* o : {s, twin})
                for (int p = 0; p < count; ++p) {
                    RValue v = c.make(p, values);
                    Variable_SetValue_Direct(o, ids[p], ARRAY_INDEX_NONE, &v);
                }
            ASSERT_TRUE(s->m_zvvarsMap.IsInline());
            ASSERT_EQ(s->m_zvvarsMap.InlineCountWithNoMap(), count);
            for (int j = 0; j < ObjectVars::kInline; ++j)
                for (const int held : {0, 1, 2}) {
                    // A read that raises leaves its result unset, as the
                    // general read does, without giving back what it held.
                    if (j >= count && held == 2) continue;
                    const int32_t refs = oldResult.pRefString->m_refCount;
                    RValue r1 = held == 0 ? madevalues::Undefined() : Number(-3);
                    RValue r2 = r1;
                    if (held == 2) {
                        COPY_RValue(&r1, &oldResult);
                        COPY_RValue(&r2, &oldResult);
                    }
                    if (j < count) {
                        array.pRefArray->m_owner = nullptr;
                        EXPECT_TRUE(
                            ZVKTL_Variable_GetValue_Slow(StructTarget(s), ids[j], ARRAY_INDEX_NONE, &r1, false, false));
                        if (KIND_OF(&r1) == KIND_ARRAY) {
                            EXPECT_EQ(array.pRefArray->m_owner, &owner) << "member " << j;
                        }
                        EXPECT_TRUE(Variable_GetValue_Direct(s, ids[j], ARRAY_INDEX_NONE, &r2, false, false));
                        EXPECT_TRUE(same(r1, r2)) << "member " << j << ", result " << held;
                    } else {
                        // An id left in the room past the count names no member.
                        EXPECT_NE(Raised([&] {
                                      ZVKTL_Variable_GetValue_Slow(StructTarget(s), ids[j], ARRAY_INDEX_NONE, &r1,
                                                                   false, false);
                                  }),
                                  "<nothing raised>")
                            << "member " << j;
                    }
                    FREE_RValue(&r1);
                    FREE_RValue(&r2);
                    EXPECT_EQ(oldResult.pRefString->m_refCount, refs) << "member " << j << ", result " << held;
                }
            // Writes over each member, and past the count (a member added).
            for (int j = 0; j < ObjectVars::kInline; ++j)
                for (const RValue& write : writes) {
                    RValue w = write;
                    const uint64_t seal = ArrayStampSeal();
                    EXPECT_TRUE(ZVKTL_Variable_SetValue_Slow(StructTarget(s), ids[j], ARRAY_INDEX_NONE, &w));
                    EXPECT_FALSE(VarsUnchangedSince(s->m_zvvarsMap, seal)) << "member " << j;
                    EXPECT_TRUE(Variable_SetValue_Direct(twin, ids[j], ARRAY_INDEX_NONE, &w));
                    ASSERT_EQ(s->m_zvvarsMap.Count(), twin->m_zvvarsMap.Count());
                    for (int k = 0; k < ObjectVars::kInline; ++k) {
                        const RValue* a = s->m_zvvarsMap.Peek(ids[k]);
                        const RValue* b = twin->m_zvvarsMap.Peek(ids[k]);
                        ASSERT_EQ(a == nullptr, b == nullptr) << "member " << k << " after a write of " << j;
                        if (a) {
                            EXPECT_TRUE(same(*a, *b)) << "member " << k << " after a write of " << j;
                        }
                    }
                }
            ZVObjectBase::Free(s, true);
            ZVObjectBase::Free(twin, true);
        }
    // Only the test's own references to the strings are left.
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    EXPECT_EQ(oldResult.pRefString->m_refCount, 1);
    EXPECT_EQ(array.pRefArray->m_sharingCount, arrayShares);
    FREE_RValue(&text);
    FREE_RValue(&oldResult);
    delete weak;
    ZVObjectBase::Free(property.pObj, false);
    // Arrays belong to the collector, which this test does not run.
    delete array.pRefArray->m_holder;
    g_CurrentArrayOwner = nullptr;
    g_fCopyOnWriteEnabled = 0;
}
