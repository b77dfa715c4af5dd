// Structs: literals, the default toString, `new` with its errors and shared
// statics, constructor names and the JSON encoding.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"
#include "tests/support/core/ScriptTableFixture.h"

namespace {

// The literal built-in through its table entry (an array of shallow
// copies) or through its entry for compiled calls (the caller's own values,
// reached by pointer); both must make the same struct.
enum class LiteralEntry { Copies, Pointers };

void MakeLiteral(RValue& result, std::vector<RValue>& args, LiteralEntry entry) {
    if (entry == LiteralEntry::Copies) {
        F_JSNewObject(result, nullptr, nullptr, int(args.size()), args.data());
        return;
    }
    // The caller's values live in its own ZVRValue locals; they stay the
    // caller's, so they are emptied without a release afterwards.
    std::vector<ZVRValue> locals(args.size());
    std::vector<ZVRValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        static_cast<RValue&>(locals[i]) = args[i];
        pointers.push_back(&locals[i]);
    }
    F_JSNewObjectByPointer(result, nullptr, nullptr, int(args.size()), pointers.data());
    for (ZVRValue& local : locals) static_cast<RValue&>(local) = Kind(KIND_UNDEFINED);
}

// A literal with counted names, looked up by text, or (site) with constant
// name records, as a compiled call site passes them.
ZVObjectBase* Literal(std::initializer_list<std::pair<const char*, RValue>> members, bool site = false,
                      LiteralEntry entry = LiteralEntry::Copies) {
    std::vector<RValue> args;
    for (const auto& m : members) {
        RValue name = Kind(KIND_UNDEFINED);
        if (site)
            ZVConstString(&name, m.first);
        else
            ZVCreateString(&name, m.first);
        args.push_back(name);
        args.push_back(m.second);
    }
    RValue result = Kind(KIND_UNDEFINED);
    MakeLiteral(result, args, entry);
    for (size_t i = 0; i < args.size(); i += 2) FREE_RValue(&args[i]);
    return result.pObj;
}

std::string ToString(ZVObjectBase* obj) {
    RValue out = Kind(KIND_UNDEFINED);
    F_KTL_Object_prototype_toString(out, reinterpret_cast<CInstance*>(obj), nullptr, 0, nullptr);
    std::string text = Text(out);
    FREE_RValue(&out);
    return text;
}

TEST(StructLiteral, ALaterMemberOfTheSameNameWins) {
    ZVObjectBase* s = Literal({{"a", Real(1)}, {"b", Real(2)}, {"a", Real(3)}});
    EXPECT_EQ(s->FindValue("a")->val, 3.0);
    EXPECT_EQ(s->FindValue("a")->flags, 7u);
    EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 2);
    EXPECT_EQ(std::string(s->m_className), "struct");
    EXPECT_EQ(s->m_pPrototype, g_ZVJSStandardBuiltInObjectPrototype);
    // An odd count or a name that is not a string is skipped, never read past.
    RValue odd[3] = {Str("x"), Real(1), Real(7)};
    RValue result = Kind(KIND_UNDEFINED);
    F_JSNewObject(result, nullptr, nullptr, 3, odd);
    EXPECT_EQ(result.pObj->m_zvvarsMap->m_numUsed, 1);
    FREE_RValue(&odd[0]);
}

// The compiled code's literal: constant name records, one set per call site.
ZVObjectBase* SiteLiteral(const RValue* names, double first) {
    RValue args[4] = {names[0], Real(first), names[1], Real(first + 1)};
    RValue result = Kind(KIND_UNDEFINED);
    F_JSNewObject(result, nullptr, nullptr, 4, args);
    return result.pObj;
}

TEST(StructLiteral, ACallSiteResolvesItsNamesOnceAndAgainAfterTheNamesChange) {
    static const char kFirst[] = "site_first";
    static const char kSecond[] = "site_second";
    RValue names[2] = {Kind(KIND_UNDEFINED), Kind(KIND_UNDEFINED)};
    ZVConstString(&names[0], kFirst);
    ZVConstString(&names[1], kSecond);
    for (int call = 0; call < 3; ++call) {
        ZVObjectBase* s = SiteLiteral(names, call * 10);
        ASSERT_NE(s->FindValue(kFirst), nullptr);
        EXPECT_EQ(s->FindValue(kFirst)->val, call * 10.0);
        EXPECT_EQ(s->FindValue(kSecond)->val, call * 10.0 + 1);
        EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 2);
    }
    // After the registry is made again the same names have other slots; the
    // site must not keep the old ones. Run apart, so the reset stays there.
    EXPECT_EXIT(
        {
            Code_Variable_Init(0, 4, 0);
            Code_Variable_FindAlloc_Slot_From_Name(nullptr, "taken_first");
            Code_Variable_FindAlloc_Slot_From_Name(nullptr, "taken_second");
            ZVObjectBase* s = SiteLiteral(names, 5);
            const RValue* first = s->FindValue(kFirst);
            // _Exit: the child only reports; the parent's structs it inherited are
            // the parent's to free (a leak check at the child's exit would count them).
            std::_Exit(first != nullptr && first->val == 5.0 && s->FindValue(kSecond) != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    FREE_RValue(&names[0]);
    FREE_RValue(&names[1]);
}

TEST(StructToString, EmptyMembersNestedAndRecursive) {
    EXPECT_EQ(ToString(Literal({})), "{  }");
    EXPECT_EQ(ToString(Literal({{"a", Real(1)}})), "{ a : 1 }");
    RValue text = Str("hi");
    EXPECT_EQ(ToString(Literal({{"s", text}})), "{ s : \"hi\" }");
    FREE_RValue(&text);
    ZVObjectBase* inner = Literal({{"b", Real(2)}});
    EXPECT_EQ(ToString(Literal({{"in", Struct(inner)}})), "{ in : { b : 2 } }");
    EXPECT_EQ(ToString(Literal({{"n", Kind(KIND_UNDEFINED)}})), "{ n : undefined }");
    ZVObjectBase* self = Literal({});
    self->Add("me", self, 7);
    EXPECT_EQ(ToString(self), "{ me : \"Warning: recursive struct found\" }");
    // The prototype's toString is not listed (it is not a native property).
    EXPECT_EQ(ToString(Literal({{"@@hidden@@", Real(1)}})), "{  }");
}

TEST(StructToString, ValuePrintersUseACallableToString) {
    ZVObjectBase* custom = Literal({{"a", Real(1)}});
    custom->Add("toString",
                JS_SetupFunction([](RValue& r, CInstance*, CInstance*, int, RValue*) { ZVCreateString(&r, "custom!"); },
                                 0, false),
                6);
    RValue out = Kind(KIND_UNDEFINED);
    ZVStructToText(custom, &out);
    EXPECT_EQ(Text(out), "custom!");
    ZVStructToText(Literal({{"b", Real(2)}}), &out);
    EXPECT_EQ(Text(out), "{ b : 2 }");
    FREE_RValue(&out);
}

TEST(StructToString, AToStringThatPrintsItsOwnStructGetsTheWarning) {
    ZVObjectBase* selfish = Literal({{"a", Real(1)}});
    selfish->Add("toString",
                 JS_SetupFunction(
                     [](RValue& r, CInstance* self, CInstance*, int, RValue*) {
                         RValue inner = Kind(KIND_UNDEFINED);
                         ZVStructToText(reinterpret_cast<ZVObjectBase*>(self), &inner);
                         ZVCreateString(&r, ("wrapped " + Text(inner)).c_str());
                         FREE_RValue(&inner);
                     },
                     0, false),
                 6);
    RValue out = Kind(KIND_UNDEFINED);
    ZVStructToText(selfish, &out);
    EXPECT_EQ(Text(out), "wrapped \"Warning: recursive struct found\"");
    // Once printed, the struct is no longer marked: it prints the same way again.
    ZVStructToText(selfish, &out);
    EXPECT_EQ(Text(out), "wrapped \"Warning: recursive struct found\"");
    FREE_RValue(&out);
}

ZVObjectBase* g_static = nullptr;

ZVRValue& Constructor(CInstance* self, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    ZVKTL_SetStaticObject(obj, g_static);
    if (argc > 0) obj->Add("v", *args[0], 7);
    return result;
}

CScriptRef* MakeConstructor(bool constructorFlag) {
    RValue v = Kind(KIND_UNDEFINED);
    CScriptRef* m = ZVSetScriptRef(&v);
    m->m_pCompiledFn = Constructor;
    if (constructorFlag) m->m_flags |= ZVOBJ_CONSTRUCTOR;
    m->m_pStatic = g_static;
    return m;
}

TEST(New, StructsOfOneConstructorShareTheStatic) {
    g_static = Code_CreateStatic();
    CScriptRef* ctor = MakeConstructor(true);
    RValue args[2] = {Struct(ctor), Real(11)};
    RValue a = Kind(KIND_UNDEFINED), b = Kind(KIND_UNDEFINED);
    F_JSNewKTLObject(a, nullptr, nullptr, 2, args);
    args[1] = Real(22);
    F_JSNewKTLObject(b, nullptr, nullptr, 2, args);
    ASSERT_EQ(KIND_OF(&a), KIND_STRUCT);
    EXPECT_EQ(a.pObj->FindValue("v")->val, 11.0);
    EXPECT_EQ(b.pObj->FindValue("v")->val, 22.0);
    EXPECT_EQ(a.pObj->m_pPrototype, g_static);
    EXPECT_EQ(a.pObj->m_pPrototype, b.pObj->m_pPrototype);
    EXPECT_EQ(g_ZVCConstructorCalledFromNew, 0);  // restored after each new
    // A static variable written through one is seen by the other.
    g_static->Add("count", 5.0, 7);
    const int count = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "count");
    EXPECT_EQ(b.pObj->InternalGetZVVarRef(count)->val, 5.0);
    EXPECT_EQ(a.pObj->InternalGetZVVarRef(count), b.pObj->InternalGetZVVarRef(count));
}

TEST(New, ErrorsOfNewAndOfADirectConstructorCall) {
    g_static = Code_CreateStatic();
    CScriptRef* plain = MakeConstructor(false);
    RValue args[1] = {Struct(plain)};
    RValue r = Kind(KIND_UNDEFINED);
    EXPECT_EQ(ErrorOf([&] { F_JSNewKTLObject(r, nullptr, nullptr, 1, args); }),
              "target function for 'new' must be a constructor");
    args[0] = Struct(JS_NewStandardObject());
    EXPECT_EQ(ErrorOf([&] { F_JSNewKTLObject(r, nullptr, nullptr, 1, args); }),
              "Trying to construct something that isn't a function");
    ZVObjectBase* target = JS_NewStandardObject();
    ZVRValue result;
    EXPECT_EQ(ErrorOf([&] { Constructor(reinterpret_cast<CInstance*>(target), nullptr, result, 0, nullptr); }),
              "calling a constructor directly - constructors should only be called using new\n");
    EXPECT_EQ(g_ZVCConstructorCalledFromNew, 0);
    // With errors held back the report returns, and the struct still gets
    // its static.
    ZVObjectBase* held = JS_NewStandardObject();
    const uint8_t suppressed = g_fSuppressErrors;
    g_fSuppressErrors = 1;
    Constructor(reinterpret_cast<CInstance*>(held), nullptr, result, 0, nullptr);
    g_fSuppressErrors = suppressed;
    EXPECT_EQ(held->m_pPrototype, g_static);
    EXPECT_EQ(g_ZVCConstructorCalledFromNew, 0);
    // An inheritance call lets the parent constructor set its static.
    ZVKTL_PrepareInheritanceCall();
    EXPECT_EQ(ErrorOf([&] { Constructor(reinterpret_cast<CInstance*>(target), nullptr, result, 0, nullptr); }), "");
    EXPECT_EQ(target->m_pPrototype, g_static);
    // new on a native function needs a construct hook.
    RValue native[1] = {Struct(JS_SetupFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, false))};
    EXPECT_EQ(ErrorOf([&] { F_JSNew(r, nullptr, nullptr, 1, native); }),
              "Trying to construct something that does not have a constructor");
    RValue number[1] = {Real(3)};
    EXPECT_EQ(ErrorOf([&] { F_JSNew(r, nullptr, nullptr, 1, number); }),
              "Trying to construct something which isn't an object");
    native[0] = Struct(JS_SetupFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, true));
    F_JSNew(r, nullptr, nullptr, 1, native);
    EXPECT_EQ(KIND_OF(&r), KIND_STRUCT);
}

// new on a script's index takes the global named after the script as the
// constructor: one holding something else is refused and keeps its value.
TEST(New, AGlobalNamedAfterTheScriptIsTheConstructorWhateverItHolds) {
    TestScriptTable scripts({{"ktl_Script_Maker", 3, nullptr}});
    ZVObjectBase global(4, KIND_UNSET);
    ZVObjectBase* const saved = g_pGlobal;
    g_pGlobal = &global;
    global.Add("Maker", 3.0, 7);
    RValue args[1] = {Real(100000)};
    RValue r = Kind(KIND_UNDEFINED);
    EXPECT_EQ(ErrorOf([&] { F_JSNewKTLObject(r, nullptr, nullptr, 1, args); }),
              "Trying to construct something that isn't a function");
    ASSERT_NE(global.FindValue("Maker"), nullptr);
    EXPECT_EQ(KIND_OF(global.FindValue("Maker")), uint32_t(KIND_NUMBER));
    EXPECT_EQ(global.FindValue("Maker")->val, 3.0);
    g_pGlobal = saved;
}

TEST(Statics, ConstructorNameIsSetOnce) {
    ZVObjectBase* s = JS_NewStandardObject();
    ZVKTL_SetObjectConstructorName(s, "First");
    ZVKTL_SetObjectConstructorName(s, "Second");
    EXPECT_EQ(std::string(s->m_className), "First");
    ZVKTL_SetObjectConstructorName(nullptr, "x");  // nothing happens
    ZVObjectBase* child = JS_NewStandardObject();
    ZVObjectBase* parentStatic = Code_CreateStatic();
    ZVObjectBase* childStatic = Code_CreateStatic();
    ZVKTL_CopyStatic(child, childStatic, parentStatic);
    EXPECT_EQ(ZVKTL_GetStaticObject(child), childStatic);
    EXPECT_EQ(childStatic->m_pPrototype, parentStatic);
    EXPECT_EQ(ZVKTL_GetStaticObject(5), nullptr);  // a built-in index has no static
    EXPECT_EQ(ErrorOf([&] { ZVKTL_GetID(s); }), "unable to get ID of a non-instance");
}

// The interpreter's "@@SetStatic@@" gives the running code entry a static
// struct and stores it with the code's script too: the function then has one
// static, the one its methods and ZVKTL_GetStaticObject find.
TEST(Statics, TheRunningCodesStaticIsAlsoItsScripts) {
    TestScriptTable scripts({{"ktl_Script_maker", 3, nullptr}, {"ktl_Script_other", 4, nullptr}});
    CScript* script = Script_Data(0);
    ASSERT_NE(script, nullptr);
    script->m_pCode = new CCode(3, false);
    VMExec exec;
    exec.pCCode = script->m_pCode;
    VMExec* const saved = g_pCurrentExec;
    g_pCurrentExec = &exec;
    ZVObjectBase* self = JS_NewStandardObject();
    RValue unused = Kind(KIND_UNDEFINED);
    F_SetStatic(unused, reinterpret_cast<CInstance*>(self), nullptr, 0, nullptr);
    ZVObjectBase* made = script->m_pCode->m_pStatic;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(self->m_pPrototype, made);
    EXPECT_EQ(script->m_pStatic, made);
    EXPECT_EQ(ZVKTL_GetStaticObject(100000), made);
    // A script that already has a static lends it to its code entry.
    CScript* other = Script_Data(1);
    other->m_pCode = new CCode(4, false);
    other->m_pStatic = Code_CreateStatic();
    exec.pCCode = other->m_pCode;
    F_SetStatic(unused, reinterpret_cast<CInstance*>(self), nullptr, 0, nullptr);
    EXPECT_EQ(other->m_pCode->m_pStatic, other->m_pStatic);
    EXPECT_EQ(self->m_pPrototype, other->m_pStatic);
    g_pCurrentExec = saved;
}

TEST(EncodeObject, OwnMembersWinAndMethodsAreLeftOut) {
    ZVObjectBase* proto = Literal({{"shared", Real(1)}, {"name", Real(9)}});
    RValue text = Str("own");
    ZVObjectBase* s = Literal({{"name", text}, {"n", Real(2.5)}});
    FREE_RValue(&text);
    s->m_pPrototype = proto;
    s->Add("method", JS_SetupFunction([](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, false), 7);
    json_object* json = EncodeObject(s);
    json_object* name = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "name", &name));
    EXPECT_STREQ(json_object_get_string(name), "own");
    json_object* shared = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "shared", &shared));
    EXPECT_EQ(json_object_get_double(shared), 1.0);
    EXPECT_FALSE(json_object_object_get_ex(json, "method", nullptr));
    json_object_put(json);
    json_object* empty = EncodeObject(nullptr);
    EXPECT_EQ(json_object_object_length(empty), 0);
    json_object_put(empty);
}

// The ids of a struct's members in the order its map holds them: the order
// every listing of the members follows.
std::vector<int> MemberOrder(const ZVObjectBase* obj) {
    std::vector<int> order;
    const StructVarsMap* map = obj->m_zvvarsMap;
    for (int32_t i = 0; map && i < map->m_curSize; ++i)
        if (map->m_elements[i].hash != 0) order.push_back(map->m_elements[i].k);
    return order;
}

// The member order of a struct whose members `ids` were added in turn: the
// order of a map built by inserting them one by one.
std::vector<int> InsertOrder(const std::vector<int>& ids) {
    StructVarsMap reference;
    for (size_t i = 0; i < ids.size(); ++i)
        if (!reference.Find(ids[i])) reference.Insert(ids[i], reinterpret_cast<RValue*>(uintptr_t(16 * (i + 1))));
    std::vector<int> order;
    for (int32_t i = 0; i < reference.m_curSize; ++i)
        if (reference.m_elements[i].hash != 0) order.push_back(reference.m_elements[i].k);
    return order;
}

// A call site's names are known by their records alone. When a unit lets
// its constant records go and new ones take their place (the allocator
// hands the same addresses back), the new names must be the members: a
// site must never fill a literal by the names of records that are gone.
TEST(StructLiteral, ASiteWhoseRecordsAreReplacedTakesTheNewNames) {
    const std::vector<std::pair<const char*, const char*>> rounds = {
        {"gone_a", "gone_b"}, {"next_a", "next_b"}, {"gone_b", "gone_a"}, {"last_a", "last_b"}};
    for (LiteralEntry entry : {LiteralEntry::Copies, LiteralEntry::Pointers}) {
        for (const auto& [first, second] : rounds) {
            RValue names[2] = {Kind(KIND_UNDEFINED), Kind(KIND_UNDEFINED)};
            ZVConstString(&names[0], first);
            ZVConstString(&names[1], second);
            for (int use = 0; use < 2; ++use) {
                std::vector<RValue> args = {names[0], Real(1 + use), names[1], Real(2 + use)};
                RValue result = Kind(KIND_UNDEFINED);
                MakeLiteral(result, args, entry);
                ZVObjectBase* s = result.pObj;
                ASSERT_NE(s->FindValue(first), nullptr) << first;
                EXPECT_EQ(s->FindValue(first)->val, 1.0 + use) << first;
                ASSERT_NE(s->FindValue(second), nullptr) << second;
                EXPECT_EQ(s->FindValue(second)->val, 2.0 + use) << second;
                EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 2) << first;
                const int32_t firstId = Code_Variable_Find_Slot_From_Name(s, first);
                const int32_t secondId = Code_Variable_Find_Slot_From_Name(s, second);
                EXPECT_EQ(MemberOrder(s), InsertOrder({firstId, secondId})) << first;
                ZVObjectBase::Free(s, true);
            }
            FREE_RValue(&names[0]);
            FREE_RValue(&names[1]);
        }
    }
}

// One site's records in other shapes: the same first name with more, fewer
// or other names after it, and a name that is not a string in its place.
TEST(StructLiteral, TheSameFirstRecordInOtherShapesMakesEachShape) {
    RValue a = Kind(KIND_UNDEFINED), b = Kind(KIND_UNDEFINED), c = Kind(KIND_UNDEFINED);
    ZVConstString(&a, "shape_a");
    ZVConstString(&b, "shape_b");
    ZVConstString(&c, "shape_c");
    struct Case {
        std::vector<RValue> args;
        std::vector<const char*> members;
    };
    const std::vector<Case> cases = {
        {{a, Real(1), b, Real(2), c, Real(3)}, {"shape_a", "shape_b", "shape_c"}},
        {{a, Real(1), b, Real(2)}, {"shape_a", "shape_b"}},
        {{a, Real(1), c, Real(3), b, Real(2)}, {"shape_a", "shape_c", "shape_b"}},
        {{a, Real(1), b, Real(2), c}, {"shape_a", "shape_b"}},
        {{a, Real(1), Real(7), Real(2), c, Real(3)}, {"shape_a", "shape_c"}},
        {{a, Real(1), b, Real(2), c, Real(3)}, {"shape_a", "shape_b", "shape_c"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (LiteralEntry entry : {LiteralEntry::Copies, LiteralEntry::Pointers}) {
            std::vector<RValue> args = cases[i].args;
            RValue result = Kind(KIND_UNDEFINED);
            MakeLiteral(result, args, entry);
            ZVObjectBase* s = result.pObj;
            std::vector<int> expected;
            for (const char* name : cases[i].members) {
                const RValue* cell = s->FindValue(name);
                ASSERT_NE(cell, nullptr) << "case " << i << ", " << name;
                EXPECT_EQ(cell->val, double(name[6] - 'a' + 1)) << "case " << i << ", " << name;
                expected.push_back(Code_Variable_Find_Slot_From_Name(s, name));
            }
            EXPECT_EQ(MemberOrder(s), InsertOrder(expected)) << "case " << i;
            ZVObjectBase::Free(s, true);
        }
    }
    FREE_RValue(&a);
    FREE_RValue(&b);
    FREE_RValue(&c);
}

// For every count of members a plan holds, a literal that differs from the
// one made before it in one name alone, at any place, or in the kind of one
// name's value (a number where the name was), takes its own names.
TEST(StructLiteral, ALiteralDifferingInOneNameAtAnyPlaceTakesItsOwnNames) {
    // Constant records point at their text, which must outlive them.
    static std::deque<std::string> texts;
    for (int count = 1; count <= 8; ++count) {
        std::vector<RValue> names;
        for (int k = 0; k < count; ++k) {
            RValue r = Kind(KIND_UNDEFINED);
            ZVConstString(&r, texts.emplace_back("plan" + std::to_string(count) + "_" + std::to_string(k)).c_str());
            names.push_back(r);
        }
        RValue other = Kind(KIND_UNDEFINED);
        ZVConstString(&other, texts.emplace_back("plan" + std::to_string(count) + "_other").c_str());
        for (int place = -1; place < count; ++place) {
            for (bool asNumber : {false, true}) {
                if (place < 0 && asNumber) continue;
                for (LiteralEntry entry : {LiteralEntry::Copies, LiteralEntry::Pointers}) {
                    // The site's own literal first (its plan is made or kept),
                    // then the one that differs at `place`.
                    for (int pass = 0; pass < 2; ++pass) {
                        std::vector<RValue> args;
                        for (int k = 0; k < count; ++k) {
                            RValue name = names[size_t(k)];
                            if (pass == 1 && k == place) name = asNumber ? Real(k) : other;
                            args.push_back(name);
                            args.push_back(Real(10 * count + k));
                        }
                        RValue result = Kind(KIND_UNDEFINED);
                        MakeLiteral(result, args, entry);
                        ZVObjectBase* obj = result.pObj;
                        const bool differs = pass == 1 && place >= 0;
                        const std::string what = std::to_string(count) + " members, place " + std::to_string(place) +
                                                 (asNumber ? ", a number" : "") + ", pass " + std::to_string(pass);
                        EXPECT_EQ(obj->m_zvvarsMap.Count(), differs && asNumber ? count - 1 : count) << what;
                        for (int k = 0; k < count; ++k) {
                            const char* text = names[size_t(k)].pRefString->m_thing;
                            const RValue* cell = obj->FindValue(text);
                            if (differs && k == place) {
                                EXPECT_EQ(cell, nullptr) << what << ": " << text;
                                continue;
                            }
                            ASSERT_NE(cell, nullptr) << what << ": " << text;
                            EXPECT_EQ(cell->val, double(10 * count + k)) << what << ": " << text;
                        }
                        if (differs && !asNumber) {
                            const RValue* cell = obj->FindValue(other.pRefString->m_thing);
                            ASSERT_NE(cell, nullptr) << what;
                            EXPECT_EQ(cell->val, double(10 * count + place)) << what;
                        }
                        ZVObjectBase::Free(obj, true);
                    }
                }
            }
        }
        for (RValue& r : names) FREE_RValue(&r);
        FREE_RValue(&other);
    }
}

// Literals of up to sixteen members, with repeated names, made through the
// built-in: every member reads back its last value, and the members are
// listed in the order a map built entry by entry through Insert lists them.
// Each case runs with counted names (looked up every time) and with a call
// site's constant name records, whose literal is made again on the same
// struct once the collector's release has emptied it (a recycled map takes
// its members without probing).
TEST(StructLiteral, MembersPastTheFirstCellsReadBackAndListInInsertOrder) {
    const std::vector<std::vector<const char*>> cases = {
        {"x", "y", "name"},
        {"q1", "q2", "q3", "q4", "q5"},
        {"m1", "m2", "m3", "m4", "m5", "m6"},
        {"r1", "r2", "r1", "r3", "r2", "r4", "r5", "r1"},
        {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "pa", "pb", "pc", "pd", "pe", "pf"},
    };
    for (const auto& [site, entry] :
         {std::pair{false, LiteralEntry::Copies}, std::pair{true, LiteralEntry::Copies},
          std::pair{false, LiteralEntry::Pointers}, std::pair{true, LiteralEntry::Pointers}}) {
        for (const std::vector<const char*>& names : cases) {
            std::vector<RValue> records;
            for (const char* name : names) {
                RValue r = Kind(KIND_UNDEFINED);
                if (site)
                    ZVConstString(&r, name);
                else
                    ZVCreateString(&r, name);
                records.push_back(r);
            }
            ZVObjectBase* previous = nullptr;
            for (int use = 0; use < (site ? 3 : 1); ++use) {
                std::vector<RValue> args;
                for (size_t i = 0; i < names.size(); ++i) {
                    args.push_back(records[i]);
                    args.push_back(Real(double(i) + 100.0 * use));
                }
                RValue result = Kind(KIND_UNDEFINED);
                MakeLiteral(result, args, entry);
                ZVObjectBase* s = result.pObj;
                if (previous) {
                    EXPECT_EQ(s, previous) << "the released struct is made again";
                }
                const std::string label = std::to_string(names.size()) + " names, use " + std::to_string(use) +
                                          (site ? ", call site" : ", counted names") +
                                          (entry == LiteralEntry::Pointers ? ", by pointer" : ", copies");
                StructVarsMap reference;
                for (size_t i = 0; i < names.size(); ++i) {
                    const int id = Code_Variable_FindAlloc_Slot_From_Name(s, names[i]);
                    if (!reference.Find(id)) reference.Insert(id, reinterpret_cast<RValue*>(uintptr_t(16 * (i + 1))));
                    size_t last = i;
                    for (size_t j = i; j < names.size(); ++j)
                        if (std::string(names[j]) == names[i]) last = j;
                    ASSERT_NE(s->FindValue(names[i]), nullptr) << names[i] << ", " << label;
                    EXPECT_EQ(s->FindValue(names[i])->val, double(last) + 100.0 * use) << names[i] << ", " << label;
                    EXPECT_EQ(s->FindValue(names[i])->flags, 7u) << names[i] << ", " << label;
                }
                EXPECT_EQ(s->m_zvvarsMap->m_numUsed, reference.m_numUsed) << label;
                std::vector<int> expected;
                for (int32_t i = 0; i < reference.m_curSize; ++i)
                    if (reference.m_elements[i].hash != 0) expected.push_back(reference.m_elements[i].k);
                EXPECT_EQ(MemberOrder(s), expected) << label;
                // Every member has a cell of its own.
                for (int32_t i = 0; i < s->m_zvvarsMap->m_curSize; ++i)
                    for (int32_t j = i + 1; j < s->m_zvvarsMap->m_curSize; ++j)
                        if (s->m_zvvarsMap->m_elements[i].hash != 0 && s->m_zvvarsMap->m_elements[j].hash != 0) {
                            EXPECT_NE(s->m_zvvarsMap->m_elements[i].v, s->m_zvvarsMap->m_elements[j].v) << label;
                        }
                // Released as the collector does, and parked for the next literal.
                if (site) ZVObjectBase::Free(s, true);
                previous = s;
            }
            for (RValue& r : records) FREE_RValue(&r);
        }
    }
}

// Members added and removed after the literal, across the map's growth:
// those left keep their values and their strings, removed ones read as
// absent and come back as new members.
class StructLiteralSites : public ::testing::TestWithParam<bool> {};

TEST_P(StructLiteralSites, MembersAddedAndRemovedAfterCreationKeepTheRest) {
    RValue text = Str("kept text");
    ZVObjectBase* s = Literal({{"a", Real(1)}, {"b", text}, {"c", Real(3)}}, GetParam());
    RefString* record = text.pRefString;
    ASSERT_EQ(record->m_refCount, 2);
    const char* added[] = {"d", "e", "f", "g", "h", "i", "j"};
    for (int i = 0; i < 7; ++i) s->Add(added[i], double(10 + i), 7);
    ASSERT_GT(s->m_zvvarsMap->m_curSize, 8);
    for (const char* gone : {"a", "e", "h"})
        EXPECT_TRUE(s->m_zvvarsMap->Remove(Code_Variable_Find_Slot_From_Name(s, gone))) << gone;
    EXPECT_FALSE(s->m_zvvarsMap->Remove(Code_Variable_Find_Slot_From_Name(s, "a")));
    EXPECT_EQ(s->FindValue("a"), nullptr);
    EXPECT_EQ(s->FindValue("e"), nullptr);
    EXPECT_EQ(Text(*s->FindValue("b")), "kept text");
    EXPECT_EQ(s->FindValue("c")->val, 3.0);
    for (int i : {0, 2, 3, 5, 6}) EXPECT_EQ(s->FindValue(added[i])->val, double(10 + i)) << added[i];
    EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 7);
    // A removed string member gives its reference back.
    EXPECT_TRUE(s->m_zvvarsMap->Remove(Code_Variable_Find_Slot_From_Name(s, "b")));
    EXPECT_EQ(record->m_refCount, 1);
    RValue* again = s->FindOrAllocValue("a");
    EXPECT_EQ(KIND_OF(again), uint32_t(KIND_UNSET));
    s->Add("a", 42.0, 7);
    EXPECT_EQ(s->FindValue("a")->val, 42.0);
    FREE_RValue(&text);
}

INSTANTIATE_TEST_SUITE_P(CountedNamesOrCallSite, StructLiteralSites, ::testing::Bool());

ZVRValue& ReadHalf(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    result = ZVRValue(0.5);
    return result;
}

// Reading a member by slot gives what the general copy of its cell gives,
// kind, payload and flags, for every kind a member holds; a native
// property runs its getter and a missing member reads as unset.
TEST(MemberRead, EveryKindReadsAsTheGeneralCopyOfItsCell) {
    RValue text = Str("t");
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RValue arrayValue = Kind(KIND_ARRAY);
    arrayValue.pRefArray = array;
    ZVObjectBase* inner = Literal({{"q", Real(1)}});
    const std::vector<std::pair<const char*, RValue>> members = {
        {"real", Real(-2.25)},
        {"int32", Kind(KIND_INT32, 7)},
        {"int64", Kind(KIND_INT64, int64_t(1) << 40)},
        {"boolean", Kind(KIND_BOOL, 0x3FF0000000000000)},
        {"text", text},
        {"undefined", Kind(KIND_UNDEFINED)},
        {"null", Kind(KIND_NULL)},
        {"pointer", Kind(KIND_PTR, 0x1234)},
        {"array", arrayValue},
        {"inner", Struct(inner)},
    };
    RValue args[20];
    for (size_t i = 0; i < members.size(); ++i) {
        args[2 * i] = Str(members[i].first);
        args[2 * i + 1] = members[i].second;
    }
    RValue made = Kind(KIND_UNDEFINED);
    F_JSNewObject(made, nullptr, nullptr, int(2 * members.size()), args);
    for (size_t i = 0; i < members.size(); ++i) FREE_RValue(&args[2 * i]);
    ZVObjectBase* s = made.pObj;
    s->SetProperty("half", false, reinterpret_cast<void*>(&ReadHalf), nullptr, 0);
    for (const auto& [name, value] : members) {
        const int slot = Code_Variable_Find_Slot_From_Name(s, name);
        RValue general = Kind(KIND_UNDEFINED);
        ASSERT_TRUE(GET_RValue(&general, s->InternalReadZVVar(slot), s, ARRAY_INDEX_NONE, false, false));
        RValue read = Kind(KIND_UNDEFINED);
        ASSERT_TRUE(Variable_GetValue_Direct(s, slot, ARRAY_INDEX_NONE, &read, false, false)) << name;
        EXPECT_EQ(read.kind, general.kind) << name;
        EXPECT_EQ(read.v64, general.v64) << name;
        EXPECT_EQ(read.flags, general.flags) << name;
        FREE_RValue(&general);
        FREE_RValue(&read);
    }
    // Both reads of the string took a reference and gave it back.
    EXPECT_EQ(text.pRefString->m_refCount, 2);
    RValue half = Kind(KIND_UNDEFINED);
    ASSERT_TRUE(Variable_GetValue_Direct(s, Code_Variable_Find_Slot_From_Name(s, "half"), ARRAY_INDEX_NONE, &half,
                                         false, false));
    EXPECT_EQ(KIND_OF(&half), uint32_t(KIND_NUMBER));
    EXPECT_EQ(half.val, 0.5);
    RValue missing = Kind(KIND_NUMBER);
    EXPECT_FALSE(Variable_GetValue_Direct(s, Code_Variable_FindAlloc_Slot_From_Name(s, "never_set"), ARRAY_INDEX_NONE,
                                          &missing, false, false));
    EXPECT_EQ(KIND_OF(&missing), uint32_t(KIND_UNSET));
    FREE_RValue(&text);
    FREE_RValue(&arrayValue);
}

// One value of every kind a member holds, and a number with flags set: the
// given string, an array when one is given, and a struct holding `inner`.
std::vector<RValue> MemberValuesOfEveryKind(const RValue& text, ZVObjectBase* inner, const RValue* array = nullptr) {
    RValue withFlags = Real(4.5);
    withFlags.flags = 3;
    std::vector<RValue> values = {
        Real(-2.25),
        Kind(KIND_INT32, 7),
        Kind(KIND_INT64, int64_t(1) << 40),
        Kind(KIND_BOOL, 0x3FF0000000000000),
        text,
        Kind(KIND_UNDEFINED),
        Kind(KIND_NULL),
        Kind(KIND_PTR, 0x1234),
    };
    if (array) values.push_back(*array);
    values.push_back(Struct(inner));
    values.push_back(withFlags);
    return values;
}

// A call site's literal stores each member straight into the entry planned
// for it; what it stores must be what the literal of looked-up names stores
// (kind, payload, flags) for every kind a member holds, through either entry
// of the built-in, and a string or an array it holds is counted once more,
// like any other copy of it.
TEST(StructLiteral, ACallSiteStoresEveryKindAsLookedUpNamesDo) {
    RValue text = Str("site text");
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RValue arrayValue = Kind(KIND_ARRAY);
    arrayValue.pRefArray = array;
    ZVObjectBase* inner = Literal({{"q", Real(1)}});
    const std::vector<RValue> values = MemberValuesOfEveryKind(text, inner, &arrayValue);
    for (size_t n = 0; n < 2 * values.size(); ++n) {
        const size_t i = n % values.size();
        const LiteralEntry entry = n < values.size() ? LiteralEntry::Copies : LiteralEntry::Pointers;
        ZVObjectBase* general = Literal({{"planned_a", Real(1)}, {"planned_b", values[i]}});
        const int32_t refs = text.pRefString->m_refCount;
        const int32_t sharing = array->m_sharingCount;
        ZVObjectBase* site = Literal({{"planned_a", Real(1)}, {"planned_b", values[i]}}, true, entry);
        const int slot = Code_Variable_Find_Slot_From_Name(site, "planned_b");
        const RValue* a = site->InternalReadZVVar(slot);
        const RValue* b = general->InternalReadZVVar(slot);
        ASSERT_NE(a, nullptr) << n;
        EXPECT_EQ(a->kind, b->kind) << n;
        EXPECT_EQ(a->v64, b->v64) << n;
        EXPECT_EQ(a->flags, b->flags) << n;
        EXPECT_EQ(text.pRefString->m_refCount, refs + (KIND_OF(&values[i]) == KIND_STRING ? 1 : 0)) << n;
        EXPECT_EQ(array->m_sharingCount, sharing + (KIND_OF(&values[i]) == KIND_ARRAY ? 1 : 0)) << n;
        site->FreeVars();
        general->FreeVars();
    }
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    FREE_RValue(&text);
    FREE_RValue(&arrayValue);
}

// Writing a member by slot leaves what the general store into its cell
// leaves, kind, payload and flags, for every pair of old and new kinds; a
// string given up or taken is counted as the general store counts it.
TEST(MemberWrite, EveryPairOfKindsEndsAsTheGeneralStore) {
    RValue text = Str("w");
    ZVObjectBase* inner = Literal({{"q", Real(1)}});
    const std::vector<RValue> values = MemberValuesOfEveryKind(text, inner);
    for (size_t from = 0; from < values.size(); ++from) {
        for (size_t to = 0; to < values.size(); ++to) {
            ZVObjectBase* bySlot = Literal({{"m", values[from]}});
            ZVObjectBase* general = Literal({{"m", values[from]}});
            const int slot = Code_Variable_Find_Slot_From_Name(bySlot, "m");
            RValue value = values[to];
            ASSERT_TRUE(Variable_SetValue_Direct(bySlot, slot, ARRAY_INDEX_NONE, &value));
            SET_RValue(general->InternalReadZVVar(slot), &value, general, ARRAY_INDEX_NONE);
            const RValue* a = bySlot->InternalReadZVVar(slot);
            const RValue* b = general->InternalReadZVVar(slot);
            EXPECT_EQ(a->kind, b->kind) << from << " -> " << to;
            EXPECT_EQ(a->v64, b->v64) << from << " -> " << to;
            EXPECT_EQ(a->flags, b->flags) << from << " -> " << to;
            // Both structs let their members go: every reference taken is given back.
            bySlot->FreeVars();
            general->FreeVars();
        }
    }
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    FREE_RValue(&text);
}

// A compiled literal whose destination is also one of its member values
// (`a = {x: a, y: 2}`): the member takes the destination's value from before
// the literal, whatever it held, undefined included. The literal's entry for
// compiled calls makes its object in the result before it reads the
// members, so such a call must not reach that entry with the result as an
// argument.
TEST(StructLiteral, AMemberValueThatIsTheDestinationReadsItsOldValue) {
    int id = -1;
    if (!Code_Function_Find("@@NewObject@@", &id)) InitJavaScriptFunctions();
    ASSERT_TRUE(Code_Function_Find("@@NewObject@@", &id));
    ZVRValue nameX;
    ZVRValue nameY;
    ZVConstString(&nameX, "own_x");
    ZVConstString(&nameY, "own_y");
    ZVRValue two(2.0);
    ZVRValue text;
    ZVCreateString(&text, "before");
    const RefString* record = text.pRefString;
    const RValue olds[] = {Kind(KIND_UNDEFINED), Real(5), text};
    // Timed or not, and as the first member's value or the last's.
    for (const bool profiling : {false, true}) {
        g_bProfile = profiling;
        for (const bool last : {false, true}) {
            for (const RValue& old : olds) {
                ZVRValue a;
                a = old;
                ZVRValue* args[4] = {&nameY, &two, &nameX, &a};
                if (!last) {
                    args[0] = &nameX;
                    args[1] = &a;
                    args[2] = &nameY;
                    args[3] = &two;
                }
                ZVKTL_CallLegacyFunction(nullptr, nullptr, a, 4, id, args);
                ASSERT_EQ(KIND_OF(&a), uint32_t(KIND_STRUCT)) << KindName(&old);
                const RValue* x = a.pObj->FindValue("own_x");
                ASSERT_NE(x, nullptr) << KindName(&old);
                EXPECT_EQ(KIND_OF(x), KIND_OF(&old)) << KindName(&old);
                EXPECT_EQ(x->v64, old.v64) << KindName(&old);
                EXPECT_EQ(a.pObj->FindValue("own_y")->val, 2.0) << KindName(&old);
                // `text` and the member hold the string; the destination gave its share back.
                EXPECT_EQ(record->m_refCount, KIND_OF(&old) == KIND_STRING ? 2 : 1) << KindName(&old);
                a.pObj->FreeVars();
            }
        }
    }
    g_bProfile = false;
    EXPECT_EQ(record->m_refCount, 1);
    // A struct the result held stays the member's value, and the result
    // holds a new struct.
    ZVRValue inner;
    ZVRValue* innerArgs[2] = {&nameY, &two};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, inner, 2, id, innerArgs);
    ZVObjectBase* held = inner.pObj;
    ZVRValue* outerArgs[2] = {&nameX, &inner};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, inner, 2, id, outerArgs);
    ASSERT_EQ(KIND_OF(&inner), uint32_t(KIND_STRUCT));
    EXPECT_NE(inner.pObj, held);
    const RValue* x = inner.pObj->FindValue("own_x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(KIND_OF(x), uint32_t(KIND_STRUCT));
    EXPECT_EQ(x->pObj, held);
    inner.pObj->FreeVars();
    held->FreeVars();
}

// Values that end skip the out-of-line release for every kind whose drop
// gives nothing back (ZVDropGivesBack), a struct's among them; that holds
// only while the release itself leaves such a value, and its object, as
// they were. A string's drop still gives its count back.
TEST(StructLiteral, DroppingAStructValueGivesNothingBack) {
    int id = -1;
    if (!Code_Function_Find("@@NewObject@@", &id)) InitJavaScriptFunctions();
    ASSERT_TRUE(Code_Function_Find("@@NewObject@@", &id));
    ZVRValue nameX;
    ZVConstString(&nameX, "own_x");
    ZVRValue two(2.0);
    ZVRValue o;
    ZVRValue* args[2] = {&nameX, &two};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, o, 2, id, args);
    ASSERT_EQ(KIND_OF(&o), uint32_t(KIND_STRUCT));
    ZVObjectBase* obj = o.pObj;
    const uint32_t objectFlags = obj->m_flags;
    for (uint32_t kind = 0; kind < 32; ++kind) {
        if (ZVDropGivesBack(kind)) continue;
        RValue v{};
        v.pObj = obj;
        v.flags = 7;
        v.kind = kind;
        RValue dropped = v;
        FREE_RValue__Pre(&dropped);
        EXPECT_EQ(dropped.v64, v.v64) << kind;
        EXPECT_EQ(dropped.flags, v.flags) << kind;
        EXPECT_EQ(dropped.kind, v.kind) << kind;
    }
    EXPECT_EQ(obj->m_flags, objectFlags);
    EXPECT_EQ(obj->FindValue("own_x")->val, 2.0);
    EXPECT_TRUE(ZVDropGivesBack(KIND_STRING));
    EXPECT_TRUE(ZVDropGivesBack(KIND_ARRAY));
    ZVRValue text;
    ZVCreateString(&text, "kept");
    {
        ZVRValue copy = text;
        EXPECT_EQ(text.pRefString->m_refCount, 2);
    }
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    obj->FreeVars();
}

}  // namespace
