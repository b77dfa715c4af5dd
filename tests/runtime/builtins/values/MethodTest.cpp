// The `method` built-in: unbound methods of built-ins and scripts kept per
// index, bound methods, rebinding a script's method, the method prototype, the
// index of a method, and calls of function indices through it.
#include <gtest/gtest.h>

#include <string>

#include "runtime/builtins/values/MethodFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/Script.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace MethodTestLocal {

// The two script stubs below record their runs here. SetUp zeroes the counters but not g_ranSelf,
// so a test may read g_ranSelf only after it has made First run.
int g_firstRuns = 0, g_secondRuns = 0;
CInstance* g_ranSelf = nullptr;

// First writes both the value and the kind, so the caller can tell a run of script 0 by the 1.0 it
// leaves in result.
ZVRValue& First(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ++g_firstRuns;
    g_ranSelf = self;
    result.val = 1.0;
    result.kind = KIND_NUMBER;
    return result;
}
ZVRValue& Second(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ++g_secondRuns;
    return result;
}

using madevalues::Number;
using madevalues::Undefined;
RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// method(target, f) into a fresh result.
RValue Method(const RValue& target, const RValue& f) {
    // F_Method runs with a null self and other, so the outcome rests on the two arguments alone.
    // The result starts as undefined, which is how a call that makes no method shows up in the
    // tests: they check for KIND_UNDEFINED afterwards.
    RValue args[2] = {target, f};
    RValue result = Undefined();
    F_Method(result, nullptr, nullptr, 2, args);
    return result;
}

// The kind is tested before pObj is read, and pObj before it is followed. The null test matters
// because an index without a script yields a value of KIND_STRUCT with no object, as 100077 does
// below. The cast relies on m_kind having named the object a script reference.
CScriptRef* AsMethod(const RValue& v) {
    if (KIND_OF(&v) != KIND_STRUCT || !v.pObj || v.pObj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(v.pObj);
}

// Dereferences m unchecked, so callers must hold a real method. A method counts as bound when its
// m_boundSelf holds a struct.
bool Bound(const CScriptRef* m) { return KIND_OF(&m->m_boundSelf) == KIND_STRUCT; }

// Returns the message of a thrown ZVKTLException, or an empty text when nothing was thrown, so
// comparing with an expected message also fails if the error is missing. Other exception types
// pass through to the test framework.
std::string ErrorOf(const RValue& target, const RValue& f) {
    try {
        Method(target, f);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

class MethodBuiltin : public AssetTest {
protected:
    // The base fixture is set up before the probe built-in and the scripts are added. The scripts
    // take their indices from the order of the list: First is script 0 and is reached as 100000,
    // Second is script 1 and is reached as 100001. Only the second has a nonzero number in its
    // entry, and the tests expect only its method to carry ZVOBJ_CONSTRUCTOR.
    void SetUp() override {
        AssetTest::SetUp();
        g_firstRuns = g_secondRuns = 0;
        builtin_ = Builtin("method_probe_fn");
        LoadAssets({}, {}, {}, {{"ktl_Script_first", 0, First}, {"ktl_Script_Maker", 0x80000001u, Second}});
    }
    int builtin_ = -1;
};

TEST_F(MethodBuiltin, AnUnboundBuiltinMethodIsMadeOnceAndKeptAlive) {
    const RValue a = Method(Undefined(), Number(builtin_));
    CScriptRef* m = AsMethod(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_pNativeFn, the_functions[builtin_].f_routine);
    EXPECT_FALSE(Bound(m));
    // The index makes a round trip: the number given to `method` can be read back from the object
    // it made.
    EXPECT_EQ(MethodGetIndex(&a), builtin_);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(m)) << "a global object: the collector must not free it";
    EXPECT_EQ(AsMethod(Method(Undefined(), Number(builtin_))), m);
}

// Two calls with the same struct and the same function must give two different objects, unlike the
// unbound case, where the second call returns the first object. The container does not hold bound
// methods, so being made does not by itself keep one alive there.
TEST_F(MethodBuiltin, ABoundMethodIsNewEachTimeAndNotKept) {
    ZVObjectBase* s = JS_NewStandardObject();
    const RValue a = Method(Struct(s), Number(builtin_));
    const RValue b = Method(Struct(s), Number(builtin_));
    CScriptRef* m = AsMethod(a);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(Bound(m));
    EXPECT_EQ(m->m_boundSelf.pObj, s);
    EXPECT_NE(AsMethod(b), m);
    EXPECT_FALSE(g_pGCObjectContainer->Contains(m));
    EXPECT_EQ(MethodGetIndex(&a), builtin_);
}

TEST_F(MethodBuiltin, AScriptMethodCarriesTheScriptsFunctionStaticNameAndFlag) {
    // 100001 is 100000 plus script number 1, the entry loaded with Second, which is why
    // Script_Data(1) is the script to compare with.
    const RValue a = Method(Undefined(), Number(100001));
    CScriptRef* m = AsMethod(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_pCompiledFn, Second);
    EXPECT_STREQ(m->m_className, "method");
    EXPECT_STREQ(m->m_pName, "ktl_Script_Maker");
    EXPECT_EQ(m->m_pPrototype, GetMethodPrototype());
    EXPECT_TRUE(m->m_flags & ZVOBJ_CONSTRUCTOR);
    CScript* script = Script_Data(1);
    ASSERT_NE(m->m_pStatic, nullptr);
    // The method and its script must share one static struct, not hold equal copies. Its class
    // name is the script's name, while the method's own class name is "method".
    EXPECT_EQ(m->m_pStatic, script->m_pStatic);
    EXPECT_STREQ(m->m_pStatic->m_className, "ktl_Script_Maker");
    // The static struct is a struct of its own that lives for the whole run.
    EXPECT_EQ(m->m_pStatic->m_pPrototype, g_ZVJSStandardBuiltInObjectPrototype);
    EXPECT_TRUE(m->m_pStatic->IsExtensible());
    EXPECT_TRUE(g_pGCObjectContainer->Contains(m->m_pStatic));
    EXPECT_EQ(MethodGetIndex(&a), 100001);
    EXPECT_EQ(AsMethod(Method(Undefined(), Number(100001))), m);
    // Script 0 was loaded with 0 in its entry, so its method must lack the flag. This shows that
    // the flag comes from the script and is not set on all methods.
    EXPECT_FALSE(AsMethod(Method(Undefined(), Number(100000)))->m_flags & ZVOBJ_CONSTRUCTOR);
}

TEST_F(MethodBuiltin, RebindingAScriptMethodMakesANewBoundMethodOfTheSameScript) {
    ZVObjectBase* s = JS_NewStandardObject();
    const RValue unbound = Method(Undefined(), Number(100000));
    // Here the second argument is a method value instead of an index. The script is taken from
    // that method, so the new object has the same compiled function and the same static struct,
    // and only the bound self differs.
    const RValue bound = Method(Struct(s), unbound);
    CScriptRef* m = AsMethod(bound);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, AsMethod(unbound));
    ASSERT_TRUE(Bound(m));
    EXPECT_EQ(m->m_boundSelf.pObj, s);
    EXPECT_EQ(m->m_pCompiledFn, First);
    EXPECT_EQ(m->m_pStatic, AsMethod(unbound)->m_pStatic);
    EXPECT_FALSE(Bound(AsMethod(unbound))) << "the cached method is not rebound";

    // A built-in's method has no script: it comes back unchanged, still unbound.
    const RValue native = Method(Undefined(), Number(builtin_));
    // The struct target is ignored for a built-in's method value: the same object comes back. To
    // bind a built-in, its index has to be passed, as the bound-method test above does.
    const RValue again = Method(Struct(s), native);
    EXPECT_EQ(AsMethod(again), AsMethod(native));
    EXPECT_FALSE(Bound(AsMethod(again)));
    // A struct that is no method gives nothing.
    const RValue nothing = Method(Undefined(), Struct(s));
    EXPECT_EQ(KIND_OF(&nothing), uint32_t(KIND_UNDEFINED));
}

// Extension function 3 ("planner_sync") of a loaded package.
int FakeExtensionArguments(int id) { return id == 3 ? 2 : -100; }
const char* FakeExtensionName(int id) { return id == 3 ? "planner_sync" : nullptr; }

TEST_F(MethodBuiltin, AnExtensionFunctionsMethodCarriesItsIndexAndName) {
    ExtensionFunctionLookups lookups;
    lookups.getArguments = FakeExtensionArguments;
    lookups.getName = FakeExtensionName;
    // The lookups are set globally, so they must be in place before the first `method` call on
    // 500003, which is 500000 plus id 3. The empty set at the end of the test takes them out again
    // for the tests that follow.
    Function_SetExtensionLookups(lookups);
    const RValue a = Method(Undefined(), Number(500003));
    CScriptRef* m = AsMethod(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_extensionIndex, 3);
    ASSERT_NE(m->m_pName, nullptr);
    EXPECT_STREQ(m->m_pName, "planner_sync");
    EXPECT_EQ(AsMethod(Method(Undefined(), Number(500003))), m) << "kept per index as unbound methods are";
    ZVObjectBase* s = JS_NewStandardObject();
    CScriptRef* bound = AsMethod(Method(Struct(s), Number(500003)));
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, m);
    EXPECT_EQ(bound->m_boundSelf.pObj, s);
    Function_SetExtensionLookups({});
}

TEST_F(MethodBuiltin, IndicesThatNameNothing) {
    // No script 77: a method value without an object, which nothing can call.
    const RValue none = Method(Undefined(), Number(100077));
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_STRUCT));
    EXPECT_EQ(none.pObj, nullptr);
    EXPECT_FALSE(RValue_IsCallable(&none));
    EXPECT_EQ(MethodGetIndex(&none), -1);
    // An index with the asset bit set gives no result at all.
    const RValue tagged = Method(Undefined(), Number(0x1000000 + 100000));
    EXPECT_EQ(KIND_OF(&tagged), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(MethodGetIndex(&none), -1);
    // A plain number is not a method value, so its index is -1 even though the number itself is a
    // valid function index.
    const RValue number = Number(builtin_);
    EXPECT_EQ(MethodGetIndex(&number), -1);
}

TEST_F(MethodBuiltin, ATargetThatIsNoInstanceIsAnError) {
    // The target is looked up before any method is returned: an id without an instance raises an
    // error that names the id, instead of falling back to an unbound method.
    EXPECT_EQ(ErrorOf(Number(100123), Number(builtin_)), "Unable to find instance for id 100123");
    // -16 finds nothing yet asks for an unbound method.
    CScriptRef* m = AsMethod(Method(Number(-16), Number(builtin_)));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(Bound(m));
}

TEST_F(MethodBuiltin, ACachedMethodFollowsAReloadedScriptTable) {
    CScriptRef* before = AsMethod(Method(Undefined(), Number(100000)));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->m_pCompiledFn, First);
    // The old table is destroyed before the new one is built. Plain assignment would construct the
    // new table first and run the old one's destructor after it.
    m_scripts.reset();
    m_scripts = std::make_unique<TestScriptTable>(std::vector<TestScript>{{"ktl_Script_other", 0, Second}});
    // Index 100000 now names a different script, so the cached method has to lead to Second. The
    // test does not require the same object as before, so `before` must not be relied on after the
    // reload.
    CScriptRef* after = AsMethod(Method(Undefined(), Number(100000)));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_pCompiledFn, Second);
    EXPECT_EQ(after->m_pScript, nullptr);
}

TEST_F(MethodBuiltin, TheMethodPrototypeIsSharedAndNamesItsMethods) {
    ZVObjectBase* proto = GetMethodPrototype();
    EXPECT_EQ(proto, GetMethodPrototype());
    EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(proto->m_className, "[[Method]]");
    EXPECT_EQ(proto->m_pPrototype, nullptr);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(proto));
    RValue* toString = proto->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->flags, 6u);
    CScriptRef* fn = AsMethod(*toString);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->m_pNativeFn, F_KTL_Method_toString);
    // Every new method object takes the prototype.
    RValue v = Undefined();
    // ZVSetScriptRef is called directly here, without `method`, to show that the prototype is
    // attached where the object is made and not by the built-in.
    EXPECT_EQ(ZVSetScriptRef(&v)->m_pPrototype, proto);
}

TEST_F(MethodBuiltin, CallingAFunctionIndexRunsTheScriptWithTheCallersSelf) {
    ZVObjectBase* self = JS_NewStandardObject();
    // The callee is the bare number 100000, not a method object. ZVKTL_CallMethod has to turn it
    // into script 0's method and run First, which notes self, counts the run and writes 1.0 to
    // result.
    ZVRValue callee;
    callee.val = 100000;
    callee.kind = KIND_NUMBER;
    ZVRValue result;
    // The struct is passed as a CInstance pointer purely for its identity: First stores the
    // pointer and does not look inside it.
    ZVKTL_CallMethod(reinterpret_cast<CInstance*>(self), nullptr, result, 0, callee, nullptr);
    EXPECT_EQ(g_firstRuns, 1);
    EXPECT_EQ(g_ranSelf, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(result.val, 1.0);
    // The method made for the call is the one `method` keeps for the index.
    EXPECT_EQ(AsMethod(Method(Undefined(), Number(100000)))->m_pCompiledFn, First);
}

}  // namespace MethodTestLocal
}  // namespace
