// The variable and struct built-ins: globals and per-instance built-ins,
// names checks, static links, removal, walks that change the struct, and
// deep copies (cycles, shared values, methods, statics, very deep data).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/builtins/values/VariableFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/builtins/values/StructScopeFixture.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"

namespace {

// Binds to a temporary, so the result of a call can be tested in place although `KIND_OF` needs an
// address.
uint32_t KindOf(const RValue& v) { return KIND_OF(&v); }

// `ARRAY_Grow` is given the last index wanted, not a length, so an empty list skips it instead of
// passing -1. The items are placed without taking a count: the same value listed twice gives two
// slots sharing one record.
RValue NewArrayOf(std::vector<RValue> items) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    if (!items.empty()) ARRAY_Grow(a, int32_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i) a->m_items[i] = items[i];
    RValue v = Undef();
    v.pRefArray = a;
    v.kind = KIND_ARRAY;
    return v;
}

// The helpers let a test write a built-in call as an expression. `Get`, `Set` and `ErrorOf` go
// through `Call`, so string arguments are given back in one place whether the built-in returns or
// raises. Arrays and structs passed in remain with the test.
class VariableBuiltins : public StructScopeTest {
protected:
    // Runs the built-in; the string arguments (the tests' temporaries) are
    // released after it, other arguments stay the caller's.
    RValue Call(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        // `self` is passed as both the self and the other instance. The result belongs to the
        // caller.
        RValue result = Undef();
        auto release = [&args] {
            for (RValue& a : args)
                if (KIND_OF(&a) == KIND_STRING) FREE_RValue(&a);
        };
        try {
            // A refused call throws out of the built-in, so the strings are released on that path
            // too before the exception goes on to `ErrorOf` or the test.
            f(result, self, self, int(args.size()), args.data());
        } catch (...) {
            release();
            throw;
        }
        release();
        return result;
    }
    // An empty text means that no error was raised. Other exception types pass through and fail
    // the test.
    std::string ErrorOf(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr) {
        try {
            RValue r = Call(f, std::move(args), self);
            FREE_RValue(&r);
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
    // A value that is neither a number nor a bool gives -999, which no test expects, so a wrong
    // kind fails the comparison instead of having its bits read as a number.
    double NumberOf(const RValue& v) { return KIND_OF(&v) == KIND_NUMBER || KIND_OF(&v) == KIND_BOOL ? v.val : -999; }
    // The name strings made here are released after the call.
    RValue Get(ZVObjectBase* s, const char* name) { return Call(F_VariableInstanceGet, {StructOf(s), Str(name)}); }
    // `Call` releases the name string, and a string given as `value` as well, so the struct must
    // hold its own count on what it stores.
    void Set(ZVObjectBase* s, const char* name, RValue value) {
        RValue r = Call(F_VariableInstanceSet, {StructOf(s), Str(name), value});
        FREE_RValue(&r);
    }
};

TEST_F(VariableBuiltins, PerInstanceBuiltinsAreNotGlobals) {
    ASSERT_GE(Variable_BuiltIn_Find("x"), 0);
    // Built-in variables below this index belong to instances. `x` must be one of them for the
    // rest of the test to mean anything.
    ASSERT_LT(Variable_BuiltIn_Find("x"), g_nStartGlobalVariables);
    EXPECT_EQ(KindOf(Call(F_VariableGlobalGet, {Str("x")})), KIND_UNDEFINED);
    // The write is dropped without an error; a raise would leave `Call` as an exception and fail
    // the test.
    Call(F_VariableGlobalSet, {Str("x"), Num(5)});
    EXPECT_EQ(KindOf(Call(F_VariableGlobalGet, {Str("x")})), KIND_UNDEFINED);
    // The struct has no variable map until something is stored, so a null map also rules out an
    // entry left behind by the reads.
    EXPECT_EQ(m_global->m_zvvarsMap, nullptr) << "nothing was stored on the global object";
    EXPECT_EQ(NumberOf(Call(F_VariableGlobalExists, {Str("x")})), 0);
}

TEST_F(VariableBuiltins, UserGlobalsRoundTripAndExistOnlyOnceSet) {
    EXPECT_EQ(NumberOf(Call(F_VariableGlobalExists, {Str("planner_total")})), 0);
    // Reading a global that was never set gives undefined and raises nothing.
    EXPECT_EQ(KindOf(Call(F_VariableGlobalGet, {Str("planner_total")})), KIND_UNDEFINED);
    Call(F_VariableGlobalSet, {Str("planner_total"), Num(42)});
    EXPECT_EQ(NumberOf(Call(F_VariableGlobalExists, {Str("planner_total")})), 1);
    EXPECT_EQ(NumberOf(Call(F_VariableGlobalGet, {Str("planner_total")})), 42);
}

TEST_F(VariableBuiltins, SettersRefuseEmptyAndInternalNames) {
    ZVObjectBase* s = JS_NewStandardObject();
    struct Case {
        BuiltinFn f;
        const char* name;
        const char* message;
    };
    // The wording for internal names is the same for all three setters, while the one for empty
    // names carries a prefix only from `F_VariableInstanceSet`.
    const char* internal = "illegal to use internal names (names that start with @@)";
    for (const Case& c :
         {Case{F_VariableInstanceSet, "", "variable_struct_set: illegal to use empty names"},
          Case{F_VariableInstanceSet, "@@x", internal}, Case{F_VariableStructSetPre, "", "illegal to use empty names"},
          Case{F_VariableStructSetPre, "@@x", internal}, Case{F_VariableStructSetPost, "@@x", internal}}) {
        EXPECT_EQ(ErrorOf(c.f, {StructOf(s), Str(c.name), Num(1)}), c.message) << c.name;
    }
    // After five refusals the map may be missing or present but empty; both mean that nothing was
    // stored.
    EXPECT_EQ(s->m_zvvarsMap ? s->m_zvvarsMap->m_numUsed : 0, 0);
}

TEST_F(VariableBuiltins, PostReturnsTheOldValueAndPreTheNew) {
    ZVObjectBase* s = JS_NewStandardObject();
    Set(s, "v", Num(3));
    // The value goes 3, 4, 9. The post form hands back the 3 it replaced, and the pre form hands
    // back the 9 it has just stored. Reading the variable after each call shows that both really
    // write.
    EXPECT_EQ(NumberOf(Call(F_VariableStructSetPost, {StructOf(s), Str("v"), Num(4)})), 3);
    EXPECT_EQ(NumberOf(Get(s, "v")), 4);
    EXPECT_EQ(NumberOf(Call(F_VariableStructSetPre, {StructOf(s), Str("v"), Num(9)})), 9);
    EXPECT_EQ(NumberOf(Get(s, "v")), 9);
}

TEST_F(VariableBuiltins, ExistenceFollowsTheStaticChainAndSkipsUnsetValues) {
    ZVObjectBase* base = JS_NewStandardObject();
    ZVObjectBase* s = JS_NewStandardObject();
    Set(base, "shared", Num(1));
    // `shared` is stored on `base` alone, so finding it through `s` proves that the lookup follows
    // the link.
    Call(F_StaticSet, {StructOf(s), StructOf(base)});
    EXPECT_EQ(NumberOf(Call(F_VariableInstanceExists, {StructOf(s), Str("shared")})), 1);
    EXPECT_EQ(NumberOf(Call(F_VariableInstanceExists, {StructOf(s), Str("missing")})), 0);
    // A negative hash names no variable and must give "does not exist" instead of being used as a
    // slot.
    EXPECT_EQ(NumberOf(Call(F_StructExistsFromHash, {StructOf(s), Num(-3)})), 0);
    EXPECT_EQ(Call(F_StaticGet, {StructOf(s)}).pObj, base);
}

TEST_F(VariableBuiltins, StaticSetRefusesLoopsAndKeepsTheLink) {
    ZVObjectBase* a = JS_NewStandardObject();
    ZVObjectBase* b = JS_NewStandardObject();
    ZVObjectBase* c = JS_NewStandardObject();
    Call(F_StaticSet, {StructOf(b), StructOf(a)});
    Call(F_StaticSet, {StructOf(c), StructOf(b)});
    // The links so far run c to b to a. Linking a to c would close the ring, so the check has to
    // follow the whole chain and not just the direct neighbour. A struct linked to itself is the
    // shortest such loop.
    EXPECT_EQ(ErrorOf(F_StaticSet, {StructOf(a), StructOf(c)}), "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(ErrorOf(F_StaticSet, {StructOf(a), StructOf(a)}), "static_set :: infinite loop detected, unable to set");
    EXPECT_NE(a->m_pPrototype, c);
}

TEST_F(VariableBuiltins, RemovingTwiceRemovesOnceAndNamesSkipTheStaticSlot) {
    ZVObjectBase* s = JS_NewStandardObject();
    Set(s, "a", Num(1));
    Set(s, "b", Num(2));
    ZVObjectBase* base = JS_NewStandardObject();
    RValue link = StructOf(base);
    PushContextStack(s);
    // The link is written straight into its slot, without going through a setter by name. `s` is
    // the current context during the copy and is popped right after, so the stack is left
    // balanced.
    COPY_RValue(s->InternalGetZVVar(g_staticSlotIndex), &link);
    PopContextStack(1);
    RValue names = Call(F_VariableInstanceGetNames, {StructOf(s)});
    ASSERT_EQ(KIND_OF(&names), KIND_ARRAY);
    std::vector<std::string> listed;
    for (int i = 0; i < names.pRefArray->m_length; ++i)
        listed.push_back(RValueStringText(&names.pRefArray->m_items[i]));
    // Sorted because the test is about which names are listed, not about their order. The static
    // slot holds a value at this point and must still be left out.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b"}));
    // The struct starts with three entries: a, b and the static link. The first call takes out a;
    // the second, and the name that was never stored, must change nothing. Lowering the count
    // twice would leave 1 instead of the 2 expected below.
    Call(F_VariableStructRemove, {StructOf(s), Str("a")});
    Call(F_VariableStructRemove, {StructOf(s), Str("a")});
    Call(F_VariableStructRemove, {StructOf(s), Str("never_named_anywhere")});
    EXPECT_EQ(KindOf(Get(s, "a")), KIND_UNDEFINED);
    EXPECT_EQ(NumberOf(Get(s, "b")), 2);
    EXPECT_EQ(s->m_zvvarsMap->m_numUsed, 2) << "b and the static link stay";
    EXPECT_EQ(NumberOf(Call(F_VariableInstanceNamesCount, {Num(-4)})), -1) << "no target";
}

TEST_F(VariableBuiltins, AHashMadeForANewNameReadsUndefinedUntilSet) {
    ZVObjectBase* s = JS_NewStandardObject();
    const double hash = NumberOf(Call(F_VariableGetHash, {Str("fresh_name")}));
    // Asking for the hash of an unknown name registers the name, so the answer is a usable slot
    // and not -1. It stores nothing in the struct.
    ASSERT_GE(hash, 0);
    EXPECT_EQ(KindOf(Call(F_StructGetFromHash, {StructOf(s), Num(hash)})), KIND_UNDEFINED);
    Call(F_StructSetFromHash, {StructOf(s), Num(hash), Num(8)});
    // Writing by hash and reading by name must meet in the same slot.
    EXPECT_EQ(NumberOf(Get(s, "fresh_name")), 8);
    // Internal names get no hash, so they cannot be reached by this way round the name checks.
    EXPECT_EQ(NumberOf(Call(F_VariableGetHash, {Str("@@Dispose@@")})), -1);
}

// ---- struct_foreach ----------------------------------------------------------------

std::vector<std::string> g_visited;
// The callback is given just a name and a value, so the walked struct reaches it through this
// pointer.
ZVObjectBase* g_walked = nullptr;
double g_seenValue = 0;

// Removes "b" and adds a dozen variables (growing the map) on its first call.
void ChangingCallback(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    g_visited.push_back(RValueStringText(&args[0]));
    // Only the first visit changes the struct; later visits are merely recorded, so the list shows
    // what the walk still offers after the change.
    if (g_visited.size() == 1) {
        g_seenValue = args[1].val;
        RValue unused = Undef();
        RValue remove[2] = {StructOf(g_walked), Str("b")};
        F_VariableStructRemove(unused, nullptr, nullptr, 2, remove);
        FREE_RValue(&remove[1]);
        // `args[0]` belongs to the walk and is not released here, unlike the name made above. The
        // callback thus removes the very entry being visited.
        RValue removeOwn[2] = {StructOf(g_walked), args[0]};
        F_VariableStructRemove(unused, nullptr, nullptr, 2, removeOwn);
        for (int i = 0; i < 12; ++i) {
            const std::string name = "added" + std::to_string(i);
            RValue set[3] = {StructOf(g_walked), Str(name.c_str()), Num(i)};
            F_VariableInstanceSet(unused, nullptr, nullptr, 3, set);
            FREE_RValue(&set[1]);
        }
        // The value handed over is a counted copy that outlives its variable.
        EXPECT_EQ(KIND_OF(&args[1]), KIND_NUMBER);
    }
}

TEST_F(VariableBuiltins, ForeachSurvivesACallbackThatRemovesAndAdds) {
    static int id = -1;
    // The id is kept across runs in one process, so the callback is added to the function table
    // once.
    if (id < 0) {
        Function_Add("variable_test_changing_callback", ChangingCallback, 2, false);
        id = the_numb - 1;
    }
    g_walked = JS_NewStandardObject();
    g_visited.clear();
    Set(g_walked, "a", Num(1));
    Set(g_walked, "b", Num(2));
    Set(g_walked, "c", Num(3));
    Call(F_StructForeach, {StructOf(g_walked), Num(id)});
    // The first visit removed b (when not visited yet) and itself; added ones are not visited.
    ASSERT_GE(g_visited.size(), 1u);
    for (const std::string& n : g_visited) EXPECT_EQ(n.rfind("added", 0), std::string::npos) << n;
    // Starting at `begin() + 1` needs a first visit, which the assertion above guarantees.
    EXPECT_EQ(std::count(g_visited.begin() + 1, g_visited.end(), "b"), 0) << "b was removed before its turn";
    EXPECT_EQ(std::count(g_visited.begin() + 1, g_visited.end(), g_visited[0]), 0);
    // If b comes first, both removals name b, so a and c still follow: three visits. If a comes
    // first, b and a are gone and only c follows: two visits. The order of the walk is left open.
    EXPECT_EQ(g_visited.size(), g_visited[0] == "b" ? 3u : 2u) << ::testing::PrintToString(g_visited);
    EXPECT_EQ(ErrorOf(F_StructForeach, {Num(3), Num(id)}), "struct_foreach :: argument 0 should be of type struct");
}

// ---- variable_clone --------------------------------------------------------------------

TEST_F(VariableBuiltins, ACycleClonesToACopyHoldingTheCopy) {
    ZVObjectBase* s = JS_NewStandardObject();
    // The struct now holds itself, so a clone that did not remember which copy stands for which
    // source would go round the loop until its depth ran out.
    Set(s, "me", StructOf(s));
    Set(s, "n", Num(7));
    RValue c = Call(F_VariableClone, {StructOf(s)});
    ASSERT_EQ(KIND_OF(&c), KIND_STRUCT);
    ASSERT_NE(c.pObj, s);
    // The inner reference must lead to the new struct. Pointing at `s` would tie the copy to its
    // source, and pointing at a third struct would mean that the cycle was unrolled.
    EXPECT_EQ(Get(c.pObj, "me").pObj, c.pObj);
    EXPECT_EQ(NumberOf(Get(c.pObj, "n")), 7);
    EXPECT_STREQ(c.pObj->m_className, s->m_className);
    EXPECT_EQ(c.pObj->m_pPrototype, s->m_pPrototype);
}

TEST_F(VariableBuiltins, SharedValuesStaySharedInTheCopyAndDepthZeroSharesInnerArrays) {
    RValue inner = NewArrayOf({Num(1)});
    // Both slots hold the same record, which is what the sharing checks below rely on.
    RValue outer = NewArrayOf({inner, inner});
    RValue copy = Call(F_VariableClone, {outer});
    ASSERT_EQ(KIND_OF(&copy), KIND_ARRAY);
    ASSERT_NE(copy.pRefArray, outer.pRefArray);
    EXPECT_NE(copy.pRefArray->m_items[0].pRefArray, inner.pRefArray);
    // The inner array is copied once and used for both slots. Two separate copies would hold equal
    // numbers but no longer change together.
    EXPECT_EQ(copy.pRefArray->m_items[0].pRefArray, copy.pRefArray->m_items[1].pRefArray);
    // At depth 0 only the outermost array is new; its slots still name the source's inner array.
    RValue shallow = Call(F_VariableClone, {outer, Num(0)});
    ASSERT_NE(shallow.pRefArray, outer.pRefArray);
    EXPECT_EQ(shallow.pRefArray->m_items[0].pRefArray, inner.pRefArray);
}

TEST_F(VariableBuiltins, AMethodBoundToTheClonedStructIsBoundToTheCopy) {
    ZVObjectBase* s = JS_NewStandardObject();
    RValue m = Undef();
    CScriptRef* method = ZVSetScriptRef(&m);
    method->m_className = "method";
    // One method is bound to the struct being cloned and the other to an unrelated struct. The
    // clone has to tell them apart by the bound self.
    method->m_boundSelf = StructOf(s);
    ZVObjectBase* other = JS_NewStandardObject();
    RValue m2 = Undef();
    CScriptRef* foreign = ZVSetScriptRef(&m2);
    foreign->m_boundSelf = StructOf(other);
    Set(s, "f", m);
    Set(s, "g", m2);
    RValue c = Call(F_VariableClone, {StructOf(s)});
    RValue f = Get(c.pObj, "f");
    ASSERT_EQ(KIND_OF(&f), KIND_STRUCT);
    ASSERT_NE(f.pObj, method);
    // The copied method acts on the copied struct. If it were still bound to `s`, calling it
    // through the copy would change the source.
    EXPECT_EQ(static_cast<CScriptRef*>(f.pObj)->m_boundSelf.pObj, c.pObj);
    EXPECT_EQ(method->m_boundSelf.pObj, s) << "the source's method is untouched";
    EXPECT_EQ(static_cast<CScriptRef*>(Get(c.pObj, "g").pObj)->m_boundSelf.pObj, other)
        << "a method bound elsewhere keeps its self";
}

// Takes two arguments and reads both without testing its count, as a
// built-in registered with a fixed count does.
uint32_t g_secondKind = 0;
void ReadsTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_secondKind = KIND_OF(&args[1]);
    result = Num(argc);
}

TEST_F(VariableBuiltins, TheCopyOfABuiltinsMethodStillTakesTheBuiltinsCount) {
    ZVObjectBase* s = JS_NewStandardObject();
    // The count of 2 is kept with the method. The clone must carry it over, since `ReadsTwo`
    // relies on the call to supply a second value.
    CScriptRef* method = JS_SetupFunction(ReadsTwo, 2, false);
    method->m_boundSelf = StructOf(s);
    RValue m = Undef();
    m.pObj = method;
    m.kind = KIND_STRUCT;
    Set(s, "f", m);
    RValue c = Call(F_VariableClone, {StructOf(s)});
    RValue f = Get(c.pObj, "f");
    ASSERT_EQ(KIND_OF(&f), KIND_STRUCT);
    ASSERT_NE(f.pObj, method);
    // The 99 lies right behind the one value passed. If the copy had lost its count, `ReadsTwo`
    // would read that number; with the count kept, it finds undefined there.
    RValue passed[2] = {Num(1), Num(99)};  // only the first is passed
    RValue result = Undef();
    g_secondKind = 0;
    EXPECT_EQ(Call_RValue(c.pObj, &result, &f, 1, passed), 0);
    // The missing argument is filled in, but the count the built-in sees is still the one passed.
    EXPECT_EQ(result.val, 1);
    EXPECT_EQ(g_secondKind, uint32_t(KIND_UNDEFINED));
}

TEST_F(VariableBuiltins, StaticsAndNullStructsAreRefused) {
    ZVObjectBase* statics = JS_NewStandardObject();
    // The flag alone marks the struct as static, and the clone is refused although the struct is
    // empty.
    statics->m_flags |= ZVOBJ_STATIC;
    EXPECT_EQ(ErrorOf(F_VariableClone, {StructOf(statics)}), "variable_clone(): Unable to clone a static structure");
    // The value has the struct kind but no object behind it, so the clone must test the pointer
    // before reading from it.
    EXPECT_EQ(ErrorOf(F_VariableClone, {StructOf(nullptr)}),
              "variable_clone(): Trying to clone variable of object type but object pointer is null");
    EXPECT_EQ(ErrorOf(F_VariableClone, {Kind(KIND_UNSET)}), "variable_clone :: argument is unset");
}

TEST_F(VariableBuiltins, AHugeDepthOnALongChainNeitherReservesNorRecursesWithoutBound) {
    // A chain of 100,000 structs, each holding the next.
    ZVObjectBase* head = JS_NewStandardObject();
    ZVObjectBase* at = head;
    const int length = 100000;
    for (int i = 1; i < length; ++i) {
        ZVObjectBase* next = JS_NewStandardObject();
        // Each struct holds the next, so the chain's length is also its nesting depth.
        Set(at, "next", StructOf(next));
        at = next;
    }
    // The depth asked for is far beyond the chain's length. Memory set aside per level would be
    // sized by 1e9, and a native call per level would nest 100,000 deep, so the clone can do
    // neither.
    RValue c = Call(F_VariableClone, {StructOf(head), Num(1e9)});
    int count = 0;
    // The last struct has no `next`, so reading it gives undefined and ends the walk. The count
    // then shows that the copy is as long as the source.
    for (ZVObjectBase* p = c.pObj; p; ++count) {
        ASSERT_NE(p, head);
        RValue n = Get(p, "next");
        p = KIND_OF(&n) == KIND_STRUCT ? n.pObj : nullptr;
    }
    EXPECT_EQ(count, length);
    // Depth 128 (the default) copies 129 levels and shares the rest.
    RValue d = Call(F_VariableClone, {StructOf(head)});
    ZVObjectBase* p = d.pObj;
    ZVObjectBase* q = head;
    // `p` walks the copy and `q` the source in step. Levels 0 to 128 differ, which makes 129
    // copied structs, and after the last step both stand on the same struct at level 129.
    for (int i = 0; i < 129; ++i) {
        ASSERT_NE(p, q) << i;
        p = Get(p, "next").pObj;
        q = Get(q, "next").pObj;
    }
    EXPECT_EQ(p, q) << "below the depth the source's structs are shared";
}

TEST_F(VariableBuiltins, InstanceCopyTakesDeepCopiesOfTheVariables) {
    ZVObjectBase* source = JS_NewStandardObject();
    ZVObjectBase* target = JS_NewStandardObject();
    RValue list = NewArrayOf({Num(1), Num(2)});
    Set(source, "list", list);
    // Copies the variables into an existing struct instead of making a new one; 128 is the depth
    // of the copy.
    InstanceCopyAllVariables(target, source, 128, nullptr);
    RValue copied = Get(target, "list");
    ASSERT_EQ(KIND_OF(&copied), KIND_ARRAY);
    EXPECT_NE(copied.pRefArray, list.pRefArray);
    EXPECT_EQ(copied.pRefArray->m_length, 2);
    // Instance copies (AssignVars) go through it once the family is linked.
    MiscFunctions_Link();
    ZVObjectBase* viaAssign = JS_NewStandardObject();
    // Going through `AssignVars` must give a deep copy as well: the array here is neither the
    // source's nor the one already made for `target`.
    viaAssign->AssignVars(source, false);
    RValue assigned = Get(viaAssign, "list");
    ASSERT_EQ(KIND_OF(&assigned), KIND_ARRAY);
    EXPECT_NE(assigned.pRefArray, list.pRefArray);
    EXPECT_NE(assigned.pRefArray, copied.pRefArray);
}

}  // namespace
