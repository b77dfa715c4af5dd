// Cost of a native call through the definition table (0, 4 and 16 number
// arguments) against calling the same function directly, and of an extension
// call from compiled code against a built-in call.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <vector>

#include "bench/support/Values.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/native/NativeCalls.h"

namespace {

using kt::bench::Number;

// Defines the three test functions through the definition table and keeps their ids in the order
// of 0, 4 and 16 arguments, which the callers index by position. The separate handle in own is for
// looking up the same functions by name, so that the direct calls bypass the table.
struct Library {
    std::vector<int> ids;
    void* own = nullptr;
    Library() {
        Platform_SetBundleFolder(KESTOVA_NATIVEBENCH_DIR);
        own = ::dlopen(KESTOVA_NATIVEBENCH_DIR "libnativebench.so", RTLD_NOW);
        std::vector<int> kinds(16, 0);
        ids = {DLL_Define("libnativebench.so", "nb_zero", 0, 0, kinds.data(), 0),
               DLL_Define("libnativebench.so", "nb_four", 0, 4, kinds.data(), 0),
               DLL_Define("libnativebench.so", "nb_sixteen", 0, 16, kinds.data(), 0)};
    }
};

// The library is loaded on first use and then shared, so any benchmark can run alone or first.
Library& Lib() {
    static Library library;
    return library;
}

void DllCall(benchmark::State& state) {
    const int count = int(state.range(0));
    // Maps 0 to index 0, 4 to index 1 and anything else to index 2. The registered counts must
    // therefore stay 0, 4 and 16: a count of 8 would pick the sixteen-argument function with only
    // eight values.
    const int id = Lib().ids[count == 0 ? 0 : count == 4 ? 1 : 2];
    std::vector<RValue> args;
    for (int i = 0; i < count; ++i) args.push_back(Number(i));
    RValue result = Number(0);
    for (auto _ : state) {
        DLL_Call(nullptr, nullptr, id, count, args.data(), &result);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(DllCall)->Arg(0)->Arg(4)->Arg(16);

void DirectCall(benchmark::State& state) {
    const int count = int(state.range(0));
    void* f = ::dlsym(Lib().own, count == 0 ? "nb_zero" : count == 4 ? "nb_four" : "nb_sixteen");
    double x = 1;
    for (auto _ : state) {
        double r;
        // The branch is inside the timed loop, but count is fixed for the whole run, so it is
        // predicted well. Each cast has to spell out exactly as many doubles as the function
        // takes, since a call through a mismatched type is undefined.
        if (count == 0)
            r = reinterpret_cast<double (*)()>(f)();
        else if (count == 4)
            r = reinterpret_cast<double (*)(double, double, double, double)>(f)(x, x, x, x);
        else
            r = reinterpret_cast<double (*)(double, double, double, double, double, double, double, double, double,
                                            double, double, double, double, double, double, double)>(f)(
                x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(DirectCall)->Arg(0)->Arg(4)->Arg(16);

// The extension road: index -> definition -> native call.
void CallDefinition(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result) {
    DLL_Call(self, other, Lib().ids[size_t(index)], argc, args, result);
}

void ExtensionCall(benchmark::State& state) {
    // Loads the library before the loop, so that its cost does not fall into the first timed call.
    Lib();
    Extension_SetFunctionCaller(CallDefinition);
    ZVRValue a[4];
    ZVRValue* argv[4];
    for (int i = 0; i < 4; ++i) {
        a[i].val = i;
        a[i].kind = KIND_NUMBER;
        argv[i] = &a[i];
    }
    ZVRValue result;
    for (auto _ : state) {
        // Index 1 is the four-argument function in Library::ids, which matches the 4 values in
        // argv.
        ZVKTL_CallExtensionFunction(nullptr, nullptr, result, 4, FUNCTION_ID_EXTENSION_BASE + 1, argv);
        benchmark::DoNotOptimize(result.val);
    }
    Extension_SetFunctionCaller(nullptr);
}
BENCHMARK(ExtensionCall);

// Plays the built-in's part with the same four values as the extension call: 0 + 1 + 2 + 3 gives
// 6.
void Sum4(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double s = 0;
    for (int i = 0; i < argc; ++i) s += args[i].val;
    result.val = s;
    result.kind = KIND_NUMBER;
}

void BuiltinCall(benchmark::State& state) {
    RValue args[4] = {Number(0), Number(1), Number(2), Number(3)};
    RValue result = Number(0);
    // The volatile pointer is read again for every call, so the compiler can neither inline Sum4
    // nor work out its sum ahead of time.
    BuiltinFn volatile fn = Sum4;
    for (auto _ : state) {
        fn(result, nullptr, nullptr, 4, args);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BuiltinCall);

}  // namespace
