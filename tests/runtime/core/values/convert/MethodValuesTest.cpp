// Method arguments of built-ins and the compiled code's struct and method
// values: function indices turned into methods, compiled functions bound to
// self with their script's static struct, and plain structs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/values/MethodFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/startup/Script.h"
#include "tests/runtime/core/values/FullNursery.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ErrorOf.h"
#include "tests/support/core/ScriptTableFixture.h"

namespace {
namespace MethodValuesTestLocal {

std::vector<int> g_probeCalls;

void Probe(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    g_probeCalls.push_back(argc);
    result.val = 42.0;
    result.flags = 0;
    result.kind = KIND_NUMBER;
}

// The id of a built-in registered once for this program.
int ProbeId() {
    int id = -1;
    if (!Code_Function_Find("convert_probe", &id)) {
        Function_Add("convert_probe", Probe, -1, false);
        Code_Function_Find("convert_probe", &id);
    }
    return id;
}

CInstance* g_ranSelf = nullptr;
ZVRValue& ScriptBody(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    g_ranSelf = self;
    return result;
}
ZVRValue& OtherBody(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

RValue Struct(ZVObjectBase* obj) { return Kind(KIND_STRUCT, reinterpret_cast<int64_t>(obj)); }

CScriptRef* MethodOf(const RValue* v) {
    if (!v || KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(v->pObj);
}

class MethodArguments : public ::testing::Test {
protected:
    void SetUp() override {
        g_probeCalls.clear();
        g_pFunction = &foo_;
    }
    void TearDown() override { g_pFunction = nullptr; }
    RFunction foo_{"foo", nullptr, -1};
};

TEST_F(MethodArguments, AFunctionIndexOfAnyNumericKindBecomesAnUnboundMethodOfThatFunction) {
    const int id = ProbeId();
    TestScriptTable scripts({{"sc_zero", 0, ScriptBody}, {"sc_one", 1, ScriptBody}});
    struct Case {
        RValue arg;
        int index;
    };
    const std::vector<Case> cases = {
        {Num(id), id},
        {Kind(KIND_INT32, id), id},
        {Kind(KIND_INT64, id), id},
        {Kind(KIND_REF, (int64_t(0x01000005) << 32) | 100001), 100001},
    };
    for (const Case& c : cases) {
        RValue args[2] = {Num(0), c.arg};
        RValue* m = ZVGetMethod(args, 1, nullptr, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m, &args[1]) << "a new value, the argument untouched";
        ASSERT_NE(MethodOf(m), nullptr);
        EXPECT_EQ(MethodGetIndex(m), c.index);
        EXPECT_NE(KIND_OF(&MethodOf(m)->m_boundSelf), uint32_t(KIND_STRUCT));
        EXPECT_EQ(KIND_OF(&args[1]), KIND_OF(&c.arg));
    }
    // The method made from the built-in's index calls the built-in.
    RValue args[1] = {Num(id)};
    RValue* m = ZVGetMethod(args, 0, nullptr, nullptr);
    ZVRValue result;
    ZVKTL_CallMethod(nullptr, nullptr, result, 0, *static_cast<ZVRValue*>(m), nullptr);
    EXPECT_EQ(g_probeCalls.size(), 1u);
    EXPECT_EQ(result.val, 42.0);
}

// A function index whose method value finds no room in the string arena
// gives no method (the failure is reported) rather than a write through null.
TEST_F(MethodArguments, AFunctionIndexWithoutRoomInTheArenaGivesNoMethod) {
    RValue args[1] = {Num(ProbeId())};
    const FullNursery full;
    EXPECT_EQ(WhileRefusedAbove<kOneMegabyte>([&] { return ZVGetMethod(args, 0, nullptr, nullptr); }), nullptr);
}

TEST_F(MethodArguments, AMethodValueIsReturnedAsItIs) {
    RValue args[1] = {Undef()};
    CScriptRef* made = ZVSetScriptRef(&args[0]);
    made->m_pNativeFn = Probe;
    EXPECT_EQ(ZVGetMethod(args, 0, nullptr, nullptr), &args[0]);
}

TEST_F(MethodArguments, AnythingNotCallableIsReportedCountingFromZero) {
    const int id = ProbeId();
    ZVObjectBase* plain = JS_NewStandardObject();
    const std::vector<RValue> notCallable = {Undef(),           Num(-1),
                                             Num(the_numb + 5), Num(100000 + 77),
                                             Struct(plain),     Kind(KIND_REF, (int64_t(0x01000001) << 32) | id)};
    for (const RValue& v : notCallable) {
        RValue args[2] = {Num(0), v};
        RValue* got = &args[0];
        EXPECT_EQ(ErrorOf([&] { got = ZVGetMethod(args, 1, nullptr, nullptr); }),
                  "foo :: argument 1 is neither a method or a function")
            << KindName(&v);
    }
    RValue text[1] = {Str("convert_probe")};
    EXPECT_EQ(ErrorOf([&] { ZVGetMethod(text, 0, nullptr, nullptr); }),
              "foo :: argument 0 is neither a method or a function");
    FREE_RValue(&text[0]);
    // While errors are suppressed the converter gives null.
    g_fSuppressErrors = 1;
    RValue args[1] = {Undef()};
    EXPECT_EQ(ZVGetMethod(args, 0, nullptr, nullptr), nullptr);
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
}

// ---- values of the compiled code --------------------------------------------------------

class CompiledValues : public ::testing::Test {};

TEST_F(CompiledValues, AScriptFunctionsMethodIsBoundAndSharesTheScriptsStaticStruct) {
    TestScriptTable scripts({{"ktl_Script_plain", 0, OtherBody}, {"ktl_Script_Maker", 0x80000001u, ScriptBody}});
    ZVObjectBase* self = JS_NewStandardObject();
    RValue a = Undef(), b = Undef();
    CScriptRef* m = ZVSetScriptRef(&a, ScriptBody, reinterpret_cast<CInstance*>(self));
    ASSERT_EQ(MethodOf(&a), m);
    EXPECT_EQ(m->m_pCompiledFn, ScriptBody);
    ASSERT_EQ(KIND_OF(&m->m_boundSelf), uint32_t(KIND_STRUCT));
    EXPECT_EQ(m->m_boundSelf.pObj, self);
    EXPECT_TRUE(m->m_flags & ZVOBJ_CONSTRUCTOR) << "bit 31 of the script's code index";
    CScript* maker = Script_Data(1);
    ASSERT_NE(m->m_pStatic, nullptr);
    EXPECT_EQ(m->m_pStatic, maker->m_pStatic);
    EXPECT_STREQ(m->m_pStatic->m_className, "ktl_Script_Maker");

    // A second method of the same function shares the static struct; without
    // self it is unbound.
    CScriptRef* again = ZVSetScriptRef(&b, ScriptBody, nullptr);
    EXPECT_EQ(again->m_pStatic, m->m_pStatic);
    EXPECT_NE(KIND_OF(&again->m_boundSelf), uint32_t(KIND_STRUCT));

    // Calling the bound method runs the function with the bound self.
    g_ranSelf = nullptr;
    ZVRValue result;
    ZVKTL_CallMethod(nullptr, nullptr, result, 0, *static_cast<ZVRValue*>(&a), nullptr);
    EXPECT_EQ(g_ranSelf, reinterpret_cast<CInstance*>(self));

    // A script without the constructor bit gives no constructor flag.
    RValue c = Undef();
    CScriptRef* plain = ZVSetScriptRef(&c, OtherBody, nullptr);
    EXPECT_FALSE(plain->m_flags & ZVOBJ_CONSTRUCTOR);
    EXPECT_EQ(plain->m_pStatic, Script_Data(0)->m_pStatic);
    EXPECT_NE(plain->m_pStatic, m->m_pStatic);
}

CInstance* g_seenSelf = nullptr;
CInstance* g_seenOther = nullptr;
ZVRValue& SeeSelfAndOther(CInstance* self, CInstance* other, ZVRValue& result, int, ZVRValue**) {
    g_seenSelf = self;
    g_seenOther = other;
    return result;
}

// A bound method runs on its bound struct; other is then the caller's self
// under the strict rule and the caller's other without it. An unbound method
// keeps both of the caller's.
TEST_F(CompiledValues, ABoundMethodRunsOnItsStructWithOtherByTheStrictRule) {
    ZVObjectBase* bound = JS_NewStandardObject();
    ZVObjectBase* callerSelf = JS_NewStandardObject();
    ZVObjectBase* callerOther = JS_NewStandardObject();
    RValue boundMethod = Undef(), unboundMethod = Undef();
    ZVSetScriptRef(&boundMethod, SeeSelfAndOther, reinterpret_cast<CInstance*>(bound));
    ZVSetScriptRef(&unboundMethod, SeeSelfAndOther, nullptr);
    const uint8_t savedStrict = g_strictMethodOther;
    const struct {
        const char* what;
        const RValue* callee;
        uint8_t strict;
        ZVObjectBase* self;
        ZVObjectBase* other;
    } cases[] = {
        {"bound, strict", &boundMethod, 1, bound, callerSelf},
        {"bound, not strict", &boundMethod, 0, bound, callerOther},
        {"unbound, strict", &unboundMethod, 1, callerSelf, callerOther},
        {"unbound, not strict", &unboundMethod, 0, callerSelf, callerOther},
    };
    for (const auto& c : cases) {
        g_strictMethodOther = c.strict;
        g_seenSelf = g_seenOther = nullptr;
        ZVRValue result;
        ZVKTL_CallMethod(reinterpret_cast<CInstance*>(callerSelf), reinterpret_cast<CInstance*>(callerOther), result, 0,
                         *static_cast<const ZVRValue*>(c.callee), nullptr);
        EXPECT_EQ(g_seenSelf, reinterpret_cast<CInstance*>(c.self)) << c.what;
        EXPECT_EQ(g_seenOther, reinterpret_cast<CInstance*>(c.other)) << c.what;
    }
    g_strictMethodOther = savedStrict;
}

TEST_F(CompiledValues, AFunctionOfNoScriptGetsNoStaticStruct) {
    TestScriptTable scripts({{"ktl_Script_plain", 0, OtherBody}});
    RValue a = Undef();
    CScriptRef* m = ZVSetScriptRef(&a, ScriptBody, nullptr);
    EXPECT_EQ(m->m_pCompiledFn, ScriptBody);
    EXPECT_EQ(m->m_pStatic, nullptr);
    EXPECT_FALSE(m->m_flags & ZVOBJ_CONSTRUCTOR);
}

TEST_F(CompiledValues, BindingSelfRecordsTheStoreWithTheCollector) {
    // self is an old object (generation 0 before the collector runs); the
    // method is made in generation 3: the store must make self a root of its
    // generation, or a collection of generation 0 would free it.
    ZVObjectBase* self = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    self->m_generation = 0;
    const bool savedCollection = g_fGarbageCollection;
    const int32_t savedGen = g_NewObjGCgen;
    g_fGarbageCollection = true;
    g_NewObjGCgen = 3;
    RValue a = Undef();
    CScriptRef* m = ZVSetScriptRef(&a, OtherBody, reinterpret_cast<CInstance*>(self));
    const bool root = g_GCGens[0].IsRoot(self);
    const bool flagged = (self->m_flags & GC_FLAG_ROOT) != 0;
    g_GCGens[0].RemoveRoot(self);
    for (int g = 0; g < GC_NUM_GENERATIONS; ++g) g_GCGens[g].RemoveRoot(m);
    self->m_flags &= ~uint32_t(GC_FLAG_ROOT);
    g_fGarbageCollection = savedCollection;
    g_NewObjGCgen = savedGen;
    EXPECT_EQ(m->m_generation, 3);
    EXPECT_TRUE(root);
    EXPECT_TRUE(flagged);
}

TEST_F(CompiledValues, ANewInstanceValueIsAnEmptyStructWithoutPrototype) {
    RValue v = Str("old text");
    RefString* old = v.pRefString;
    old->inc();
    ZVSetInstance(&v);
    EXPECT_EQ(old->m_refCount, 1) << "the value's string was released";
    old->dec();
    ASSERT_EQ(KIND_OF(&v), uint32_t(KIND_STRUCT));
    ZVObjectBase* obj = v.pObj;
    EXPECT_EQ(obj->m_kind, OBJECT_KIND_STRUCT);
    EXPECT_EQ(obj->m_pPrototype, nullptr);
    EXPECT_EQ(obj->m_getOwnPropertyHook, nullptr);
    EXPECT_TRUE(obj->m_zvvarsMap == nullptr || obj->m_zvvarsMap->m_numUsed == 0);

    // A member's attributes (its flags) stay as they were under each of the
    // ways of making a struct or method value in it.
    const struct {
        const char* maker;
        void (*make)(RValue*);
    } makers[] = {
        {"ZVSetInstance", [](RValue* cell) { ZVSetInstance(cell); }},
        {"ZVSetScriptRef", [](RValue* cell) { ZVSetScriptRef(cell); }},
        {"ZVSetScriptRef of a function", [](RValue* cell) { ZVSetScriptRef(cell, OtherBody, nullptr); }},
    };
    for (const auto& m : makers) {
        RValue cell = Str("member");
        cell.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
        m.make(&cell);
        EXPECT_EQ(KIND_OF(&cell), uint32_t(KIND_STRUCT)) << m.maker;
        EXPECT_EQ(cell.flags, RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE) << m.maker;
    }

    // The standard constructor adds the prototype, class and hooks to it.
    RValue s = Undef();
    JS_StandardBuiltInObjectConstructor(s, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(s.pObj->m_pPrototype, g_ZVJSStandardBuiltInObjectPrototype);
    EXPECT_STREQ(s.pObj->m_className, "struct");
    EXPECT_TRUE(s.pObj->IsExtensible());
    EXPECT_NE(s.pObj->m_getOwnPropertyHook, nullptr);
}

}  // namespace MethodValuesTestLocal
}  // namespace
