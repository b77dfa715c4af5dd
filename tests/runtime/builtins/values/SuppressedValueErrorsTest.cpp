// The value built-ins with errors suppressed (the debugger's evaluation): a
// raise only notes the error and returns, and each built-in must stop there,
// neither reading an argument it was not given nor going on with one it has
// just refused. The arguments end at an unreadable page (SuppressedCall.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/builtins/values/VariableFunctions.h"
#include "runtime/builtins/values/VectorFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/builtins/values/StructScopeFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"

namespace {
namespace SuppressedErrorsTestLocal {

void Ignore(RValue&, CInstance*, CInstance*, int, RValue*) {}

int IgnoringFunction() {
    static int id = -1;
    if (id < 0) {
        Function_Add("suppressed_errors_test_ignore", Ignore, 2, false);
        id = the_numb - 1;
    }
    return id;
}

int VariableCount(ZVObjectBase* obj) { return obj->m_zvvarsMap ? obj->m_zvvarsMap->m_numUsed : 0; }

class SuppressedValueBuiltins : public StructScopeTest {};

TEST_F(SuppressedValueBuiltins, AWrongCountOrARefusedArgumentEndsTheCall) {
    RValue noArray = Kind(KIND_ARRAY);  // an array value without its record
    RValue noStruct = Kind(KIND_STRUCT);
    struct Case {
        const char* what;
        BuiltinFn f;
        std::vector<RValue> args;
    };
    std::vector<Case> cases;
    cases.push_back({"instanceof()", F_Instanceof, {}});
    cases.push_back({"weak_ref_create()", F_WeakRefCreate, {}});
    cases.push_back({"weak_ref_alive()", F_WeakRefAlive, {}});
    cases.push_back({"weak_ref_any_alive()", F_WeakRefAnyAlive, {}});
    cases.push_back({"weak_ref_any_alive(3)", F_WeakRefAnyAlive, {Num(3)}});
    cases.push_back({"weak_ref_any_alive(no record)", F_WeakRefAnyAlive, {noArray}});
    cases.push_back({"string_ext()", F_StringExt, {}});
    cases.push_back({"string_ext(text)", F_StringExt, {Str("{0}")}});
    cases.push_back({"string_split_ext(text)", F_StringSplitExt, {Str("a,b")}});
    cases.push_back({"string_concat_ext()", F_StringConcatExt, {}});
    cases.push_back({"string_trim(text, [number])", F_StringTrim, {Str(" a "), builtincall::Array({Num(1)})}});
    cases.push_back({"struct_foreach(number, f)", F_StructForeach, {Num(3), Num(IgnoringFunction())}});
    cases.push_back({"variable_clone(struct without object)", F_VariableClone, {noStruct}});
    for (Case& c : cases) {
        bool raised = false;
        RValue r = builtincall::CallSuppressed(c.f, std::move(c.args), &raised);
        EXPECT_TRUE(raised) << c.what;
        FREE_RValue(&r);
    }
}

TEST_F(SuppressedValueBuiltins, ARefusedEditChangesNothing) {
    bool raised = false;
    // A position past the end is refused, not written past the text.
    RValue r = builtincall::CallSuppressed(F_StringSetByteAt,
                                           {Str("a text longer than a short one"), Num(4000), Num(65)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    FREE_RValue(&r);

    // No weak reference is made to nothing.
    r = builtincall::CallSuppressed(F_WeakRefCreate, {Num(123456)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    FREE_RValue(&r);

    // A text past the largest string is refused before it is built.
    r = builtincall::CallSuppressed(F_StringRepeat, {Str("ab"), Num(double(1 << 30))}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    FREE_RValue(&r);

    // Empty and internal names are refused by every setter by name.
    ZVObjectBase* s = JS_NewStandardObject();
    for (BuiltinFn f : {F_VariableInstanceSet, F_VariableStructSetPre})
        for (const char* name : {"", "@@hidden"}) {
            r = builtincall::CallSuppressed(f, {StructOf(s), Str(name), Num(1)}, &raised);
            EXPECT_TRUE(raised) << name;
            FREE_RValue(&r);
        }
    EXPECT_EQ(VariableCount(s), 0);

    // A static struct is not copied; it comes back as itself.
    ZVObjectBase* statics = JS_NewStandardObject();
    statics->m_flags |= ZVOBJ_STATIC;
    r = builtincall::CallSuppressed(F_VariableClone, {StructOf(statics)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_STRUCT));
    EXPECT_EQ(r.pObj, statics);

    // A static link that would close a loop is not made.
    ZVObjectBase* a = JS_NewStandardObject();
    ZVObjectBase* b = JS_NewStandardObject();
    ZVObjectBase* const before = a->m_pPrototype;
    r = builtincall::CallSuppressed(F_StaticSet, {StructOf(b), StructOf(a)}, &raised);
    EXPECT_FALSE(raised);
    r = builtincall::CallSuppressed(F_StaticSet, {StructOf(a), StructOf(b)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(a->m_pPrototype, before);
}

}  // namespace SuppressedErrorsTestLocal
}  // namespace
