// The type tests (whole kind word or its low 24 bits), `is_nan` and
// `is_infinity`, and the built-ins that take a method apart and call it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/values/MethodFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/world/Instance.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {

using builtincall::Array;
using builtincall::Bool;
using builtincall::Call;
using builtincall::ErrorOf;
using builtincall::Int32;

// The arguments the recording built-in received, as texts.
std::vector<std::string> g_received;

// Each call starts the list afresh, so `g_received` holds the arguments of the last call alone.
// The result is the argument count, which lets a caller check that the built-in's result was
// passed back. Texts are stored, not values, so nothing here depends on how long the arguments
// live.
void Recorder(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_received.clear();
    for (int i = 0; i < argc; ++i) g_received.push_back(Text(args[i]));
    result = Num(argc);
}

ZVRValue& ScriptBody(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// The recording built-in outlives a single test: a later fixture finds it by name and takes over
// its index, and the first one adds it. Values made by a test are handed to `Keep`, and they are
// given back before the assets are torn down.
class TypeAndMethod : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        if (!Code_Function_Find("type_method_recorder", &recorder_)) {
            Function_Add("type_method_recorder", Recorder, -1, false);
            // The entry just added is the last in the function table, hence the count less one.
            recorder_ = the_numb - 1;
        }
        // The tests address these scripts by index: 100000 and 100002 stand for scripts that
        // exist, 100077 for one that does not.
        LoadAssets({}, {}, {},
                   {{"ktl_Script_a", 0, ScriptBody}, {"ktl_Script_b", 0, ScriptBody}, {"ktl_Script_c", 0, ScriptBody}});
        g_received.clear();
    }
    void TearDown() override {
        for (RValue& s : strings_) FREE_RValue(&s);
        sweeper_.Sweep();
        AssetTest::TearDown();
    }
    // An undefined target gives an unbound method, a struct binds the method to that struct, and a
    // number binds it to the instance with that id. `f` is a function or script index.
    RValue Method(const RValue& target, const RValue& f) {
        RValue args[2] = {target, f};
        RValue result = Undef();
        F_Method(result, nullptr, nullptr, 2, args);
        return result;
    }
    // Returns the same value without taking a further count, so a row table can hold it directly.
    // The fixture gives the string back in `TearDown`, and a test must not free it itself.
    RValue Keep(RValue v) {
        if (KIND_OF(&v) == KIND_STRING) strings_.push_back(v);
        sweeper_.Track(v);
        return v;
    }
    std::vector<RValue> strings_;
    // Checks the kind of the answer as well: a type test has to return a bool, not a number that
    // happens to be 0 or 1.
    bool Test(BuiltinFn f, const RValue& v) {
        RValue arg = v;
        RValue r = Undef();
        f(r, nullptr, nullptr, 1, &arg);
        EXPECT_EQ(r.kind, uint32_t(KIND_BOOL));
        return r.val != 0;
    }
    int recorder_ = -1;
    ArraySweeper sweeper_;
};

TEST_F(TypeAndMethod, KindTestsReadTheWholeWordOrItsLow24Bits) {
    ZVObjectBase* plain = JS_NewStandardObject();
    const RValue method = Method(Undef(), Num(recorder_));
    CInstance* inst = new CInstance(100005, -1);
    const RValue instance = Struct(inst);
    RValue flagged = Num(1);  // a number whose kind word carries a high bit
    // Bit 24 lies just above the low 24 bits. A test on the whole word, such as `is_real`, no
    // longer sees a number, while `is_numeric` masks the bit away and still does.
    flagged.kind |= 0x01000000;
    const RValue text = Keep(Str("12"));
    const RValue array = Keep(Array({}));
    struct Row {
        const char* what;
        BuiltinFn f;
        RValue v;
        bool expected;
    };
    // An instance travels in a struct value too, yet `is_struct` says false for it and true for a
    // method. `is_callable` accepts a plain number only if a built-in or script stands behind it:
    // 100002 passes and 100077 does not.
    const Row rows[] = {
        {"is_real(int32)", F_IsReal, Int32(5), false},
        {"is_numeric(int32)", F_IsNumeric, Int32(5), true},
        {"is_numeric(handle)", F_IsNumeric, Kind(KIND_REF, (int64_t(0x2000001) << 32) | 3), true},
        {"is_numeric(string)", F_IsNumeric, text, false},
        {"is_real(bool)", F_IsReal, Bool(true), false},
        {"is_bool(bool)", F_IsBool, Bool(true), true},
        {"is_real(flagged number)", F_IsReal, flagged, false},
        {"is_numeric(flagged number)", F_IsNumeric, flagged, true},
        {"is_string", F_IsString, text, true},
        {"is_array", F_IsArray, array, true},
        {"is_undefined", F_IsUndefined, Undef(), true},
        {"is_int32", F_IsInt32, Int32(1), true},
        {"is_int64", F_IsInt64, Kind(KIND_INT64, 7), true},
        {"is_ptr", F_IsPtr, Kind(KIND_PTR, 8), true},
        {"is_handle(ref)", F_IsHandle, Kind(KIND_REF, 1), true},
        {"is_handle(number)", F_IsHandle, Num(1), false},
        {"is_struct(method)", F_IsStruct, method, true},
        {"is_struct(instance)", F_IsStruct, instance, false},
        {"is_struct(struct)", F_IsStruct, Struct(plain), true},
        {"is_method(method)", F_IsMethod, method, true},
        {"is_method(struct)", F_IsMethod, Struct(plain), false},
        {"is_callable(built-in index)", F_IsCallable, Num(recorder_), true},
        {"is_callable(existing script)", F_IsCallable, Num(100002), true},
        {"is_callable(missing script)", F_IsCallable, Num(100077), false},
        {"is_callable(struct)", F_IsCallable, Struct(plain), false},
    };
    for (const Row& r : rows) EXPECT_EQ(Test(r.f, r.v), r.expected) << r.what;
    // The rows hold the bare pointer, so the instance must live until the loop is done.
    delete inst;
}

TEST_F(TypeAndMethod, NanAndInfinityNeverRaise) {
    ZVObjectBase* plain = JS_NewStandardObject();
    struct Row {
        const char* what;
        RValue v;
        bool nan;
        bool inf;
    };
    // Strings are judged by the number they read as. "12" is an ordinary number, "abc" and the
    // empty string give none and count as NaN, and "1e999" exceeds the range of a double and
    // becomes infinity. Undefined, arrays and structs count as NaN instead of raising an error.
    const Row rows[] = {
        {"undefined", Undef(), true, false},
        {"[]", Keep(Array({})), true, false},
        {"struct", Struct(plain), true, false},
        {"\"12\"", Keep(Str("12")), false, false},
        {"\"abc\"", Keep(Str("abc")), true, false},
        {"\"\"", Keep(Str("")), true, false},
        {"\"1e999\"", Keep(Str("1e999")), false, true},
        {"\"-1e999\"", Keep(Str("-1e999")), false, true},
        {"pointer", Kind(KIND_PTR, 1234), false, false},
        {"NaN", Num(std::nan("")), true, false},
        {"-inf", Num(-INFINITY), false, true},
        {"int32", Int32(3), false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Test(F_IsNaN, r.v), r.nan) << "is_nan " << r.what;
        EXPECT_EQ(Test(F_IsInf, r.v), r.inf) << "is_infinity " << r.what;
    }
    RValue pointer = Kind(KIND_PTR, 1234);
    // A pointer reads as 0, not as its address 1234, which fits its row above: neither NaN nor
    // infinite.
    EXPECT_EQ(ZVGetRealNoErr(&pointer, 0), 0.0);
}

TEST_F(TypeAndMethod, MethodGetIndexGivesAScriptReference) {
    const RValue first = Method(Undef(), Num(100002));
    EXPECT_EQ(Method(Undef(), Num(100002)).pObj, first.pObj) << "an unbound script method is made once";
    RValue arg = first;
    RValue r = Call(F_MethodGetIndex, {arg});
    EXPECT_EQ(r.kind, uint32_t(KIND_REF));
    // The tag fills the upper 32 bits and the index the lower 32. 100002 is 0x186A2, so the whole
    // value is 0x01000005000186A2.
    EXPECT_EQ(uint64_t(r.v64), (uint64_t(0x1000005) << 32) | 100002u);
    // A built-in's method gives the built-in's index under the same tag.
    r = Call(F_MethodGetIndex, {Method(Undef(), Num(recorder_))});
    EXPECT_EQ(uint64_t(r.v64), (uint64_t(0x1000005) << 32) | uint32_t(recorder_));
    // Only methods have an index.
    EXPECT_EQ(Call(F_MethodGetIndex, {Num(100002)}).kind, uint32_t(KIND_UNDEFINED));
    // A method can be made for a script that does not exist, but it yields undefined instead of a
    // reference to nothing.
    EXPECT_EQ(Call(F_MethodGetIndex, {Method(Undef(), Num(100077))}).kind, uint32_t(KIND_UNDEFINED));
}

TEST_F(TypeAndMethod, MethodGetSelfTellsUnboundStructAndInstance) {
    EXPECT_EQ(Call(F_MethodGetObject, {Method(Undef(), Num(recorder_))}).kind, uint32_t(KIND_UNDEFINED));
    ZVObjectBase* s = JS_NewStandardObject();
    RValue r = Call(F_MethodGetObject, {Method(Struct(s), Num(100000))});
    EXPECT_EQ(r.kind, uint32_t(KIND_STRUCT));
    EXPECT_EQ(r.pObj, s);
    CInstance* inst = new CInstance(100006, -1);
    // The instance is named by its id and comes back as a reference, not as a pointer: the id
    // 100006 sits in the low 32 bits below the instance tag. It has to exist during the call, so
    // it is deleted only at the end.
    r = Call(F_MethodGetObject, {Method(Num(100006), Num(100000))});
    EXPECT_EQ(r.kind, uint32_t(KIND_REF));
    EXPECT_EQ(uint64_t(r.v64), (uint64_t(0x4000001) << 32) | 100006u);
    EXPECT_EQ(Call(F_MethodGetObject, {Struct(s)}).kind, uint32_t(KIND_UNDEFINED));
    delete inst;
}

TEST_F(TypeAndMethod, MethodCallPicksItsArgumentsFromTheArray) {
    const RValue m = Method(Undef(), Num(recorder_));
    const RValue abc = Keep(Array({Str("a"), Str("b"), Str("c")}));
    struct Row {
        std::vector<RValue> extra;  // offset and count
        std::vector<std::string> expected;
    };
    // The offset counts from the end when negative and is clamped to the array; a negative count
    // walks backwards. So {2, -2} starts at "c" and gives c, b; {-10, 2} is clamped to 0 and gives
    // a, b; {5, -1} is clamped to the last item and gives c. A count of 0 still makes the call,
    // with no arguments.
    const Row rows[] = {
        {{}, {"a", "b", "c"}},  {{Num(2), Num(-2)}, {"c", "b"}},  {{Num(-1)}, {"c"}},
        {{Num(1)}, {"b", "c"}}, {{Num(-10), Num(2)}, {"a", "b"}}, {{Num(5), Num(-1)}, {"c"}},
        {{Num(1), Num(0)}, {}},
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = {m, abc};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        // The marker separates a call without arguments, which empties the list, from no call at
        // all, which would leave the marker in place.
        g_received = {"not called"};
        // The arguments are the test's own; the handler reads them without release.
        RValue result = Undef();
        F_MethodCall(result, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(g_received, r.expected) << r.extra.size();
        EXPECT_EQ(result.val, double(r.expected.size()));
    }
    const RValue empty = Keep(Array({}));
    // An empty array has no last item to clamp to, so walking backwards from offset 0 must pass
    // nothing and still call the method.
    RValue args[4] = {m, empty, Num(0), Num(-1)};
    RValue result = Undef();
    g_received = {"not called"};
    F_MethodCall(result, nullptr, nullptr, 4, args);
    EXPECT_TRUE(g_received.empty());
    // One argument: a call without arguments; a function index is callable too.
    g_received = {"not called"};
    RValue index = Num(recorder_);
    F_MethodCall(result, nullptr, nullptr, 1, &index);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(TypeAndMethod, MethodCallErrors) {
    EXPECT_EQ(ErrorOf(F_MethodCall, {}), "method_call : wrong number of arguments");
    // The message counts arguments from 0, so the refused "argument 1" is the second value, the
    // number 5.
    EXPECT_EQ(ErrorOf(F_MethodCall, {Method(Undef(), Num(recorder_)), Num(5)}),
              "method_call : argument 1 must be an array");
}

}  // namespace
