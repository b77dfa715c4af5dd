// Cost of struct members through the property model (get and put), of a
// method call through Call_RValue (with the arguments the routine takes, and
// with fewer, which hands it a copy padded with undefined) and of making a
// struct literal (recycled through the free list, as the collector would
// give it back).
#include <benchmark/benchmark.h>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/String.h"
#include "runtime/run/startup/Startup.h"

namespace {

void EnsureRegistry() {
    static bool ready = false;
    if (ready) return;
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    ready = true;
}

ZVObjectBase* MakeStruct() {
    EnsureRegistry();
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("x", 1.0, 7);
    s->Add("y", 2.0, 7);
    s->Add("name", "point", 7);
    return s;
}

void BM_MemberGet(benchmark::State& state) {
    ZVObjectBase* s = MakeStruct();
    for (auto _ : state) {
        RValue out;
        F_JS_Object_Get(s, &out, "y");
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_MemberGet);

void BM_MemberGetThroughPrototype(benchmark::State& state) {
    ZVObjectBase* proto = MakeStruct();
    ZVObjectBase* s = JS_NewStandardObject();
    s->m_pPrototype = proto;
    for (auto _ : state) {
        RValue out;
        F_JS_Object_Get(s, &out, "y");
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_MemberGetThroughPrototype);

void BM_MemberPut(benchmark::State& state) {
    ZVObjectBase* s = MakeStruct();
    RValue v;
    v.val = 0;
    v.flags = 0;
    v.kind = KIND_NUMBER;
    for (auto _ : state) {
        v.val += 1;
        JS_Object_Put(s, &v, "x", false);
    }
    benchmark::DoNotOptimize(s->FindValue("x")->val);
}
BENCHMARK(BM_MemberPut);

void AddOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.val = argc > 0 ? args[0].val + 1 : 0;
    result.kind = KIND_NUMBER;
}

// One argument handed to a routine registered with `declared` of them.
void MethodCalls(benchmark::State& state, int declared) {
    EnsureRegistry();
    ZVObjectBase* self = JS_NewStandardObject();
    RValue callee;
    callee.pObj = JS_SetupFunction(AddOne, declared, false);
    callee.flags = 0;
    callee.kind = KIND_STRUCT;
    RValue arg;
    arg.val = 1;
    arg.flags = 0;
    arg.kind = KIND_NUMBER;
    for (auto _ : state) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        Call_RValue(self, &result, &callee, 1, &arg);
        benchmark::DoNotOptimize(result.val);
    }
}

void BM_MethodCallThroughCallRValue(benchmark::State& state) { MethodCalls(state, 1); }
BENCHMARK(BM_MethodCallThroughCallRValue);

// A routine that takes three arguments called with one: the other two are
// undefined in a padded copy.
void BM_MethodCallWithFewerArguments(benchmark::State& state) { MethodCalls(state, 3); }
BENCHMARK(BM_MethodCallWithFewerArguments);

void BM_StructLiteral(benchmark::State& state) {
    EnsureRegistry();
    RValue args[6];
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        args[2 * i].kind = KIND_UNDEFINED;
        ZVCreateString(&args[2 * i], names[i]);
        args[2 * i + 1].val = i;
        args[2 * i + 1].flags = 0;
        args[2 * i + 1].kind = KIND_NUMBER;
    }
    for (auto _ : state) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        F_JSNewObject(result, nullptr, nullptr, 6, args);
        benchmark::DoNotOptimize(result.pObj);
        ZVObjectBase::Free(result.pObj, true);
    }
    for (int i = 0; i < 3; ++i) FREE_RValue(&args[2 * i]);
}
BENCHMARK(BM_StructLiteral);

}  // namespace
