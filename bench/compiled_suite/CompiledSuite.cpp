// Five workloads written the way the compiled application's scripts are:
// every local, argument and temporary a ZVRValue, calls through the script
// table, array literals written with operator() and read with operator[],
// text through the `string` routine and string addition, and struct literals
// through the "@@NewObject@@" built-in with members read and written by slot.
//
// `bench_compiled_suite --suite [name]` prints each workload's time and
// result (as bench/compiled_suite/run.sh compares them with Lua); without
// --suite the workloads run as Google benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench/compiled_suite/FormFloor.h"
#include "bench/compiled_suite/GeneralForms.h"
#include "bench/support/NumberParts.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptCallForms.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/ScriptStackMark.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/world/VariableTargets.h"

namespace {

// ---- what the compiled unit's initialiser and the binding set up -------------

int g_fibId = 0;
int g_newObjectId = -1;
int g_slotX = -1;
int g_slotY = -1;
int g_slotName = -1;
ZVRValue g_constComma;
ZVRValue g_constX;
ZVRValue g_constY;
ZVRValue g_constName;
ZVRValue g_constC;
CompiledCodeEntry g_fibEntry{};
CompiledCodeEntry g_fibGeneralEntry{};

ZVRValue& Script_fib(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** argv);

void SetUp() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    MemoryManager::Init();
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    InitJavaScriptFunctions();
    Code_Function_Find("@@NewObject@@", &g_newObjectId);
    g_slotX = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "x");
    g_slotY = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "y");
    g_slotName = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "name");
    ZVConstString(&g_constComma, ",");
    ZVConstString(&g_constX, "x");
    ZVConstString(&g_constY, "y");
    ZVConstString(&g_constName, "name");
    ZVConstString(&g_constC, "c");
    Script_Table_Reset(2);
    auto* fib = new CScript();
    fib->m_pName = "ktl_Script_fib";
    Script_Table_Set(0, fib);
    g_fibEntry = CompiledCodeEntry{"ktl_Script_fib", &Script_fib, nullptr};
    fib->m_pCompiledEntry = &g_fibEntry;
    g_fibId = FUNCTION_ID_SCRIPT_BASE;
    auto* fibGeneral = new CScript();
    fibGeneral->m_pName = "ktl_Script_fib_general";
    Script_Table_Set(1, fibGeneral);
    g_fibGeneralEntry = CompiledCodeEntry{"ktl_Script_fib_general", &FibGeneralScript, nullptr};
    fibGeneral->m_pCompiledEntry = &g_fibGeneralEntry;
    GeneralForms_SetUp(FUNCTION_ID_SCRIPT_BASE + 1, g_newObjectId);
    g_fGarbageCollection = true;
    g_fDoGC = true;
}

// ---- the five workloads, as compiled scripts ---------------------------------

// function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
ZVRValue& Script_fib(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** argv) {
    const ZVArgsInPlace args(argc, argv);
    const ZVRValue& n = args.Arg(0);
    if (n < 2) {
        result = n;
        return result;
    }
    ZVRValue t0;
    ZVRValue t1;
    ZVRValue a0 = n - 1;
    ZVRValue* args0[1] = {&a0};
    ZVKTL_CallScriptBody(&Script_fib, self, other, t0, 1, args0);
    ZVRValue a1 = n - 2;
    ZVRValue* args1[1] = {&a1};
    ZVKTL_CallScriptBody(&Script_fib, self, other, t1, 1, args1);
    result = t0 + t1;
    return result;
}

double Fib(int n) {
    ZVRValue result;
    ZVRValue a(static_cast<double>(n));
    ZVRValue* args[1] = {&a};
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 1, g_fibId, args);
    return REAL_RValue(&result);
}

// var s = 0; for (var i = 1; i <= n; i++) s += (i % 7) * 0.5;
double Loops(int n) {
    ZVRValue limit(static_cast<double>(n));
    ZVRValue s(0.0);
    for (ZVRValue i(1.0); i <= limit; ++i) s += (i % 7) * 0.5;
    return REAL_RValue(&s);
}

// var a = []; for (i = 0; i < n; i++) a[i] = (i + 1) * 2;
// var s = 0; repeat (10) for (i = 0; i < n; i++) s += a[i];
double Arrays(int n) {
    ZVRValue limit(static_cast<double>(n));
    ZVRValue a;
    for (ZVRValue i(0.0); i < limit; ++i) {
        a(INT32_RValue(&i)) = (i + 1) * 2;
        PopContextStack(1);
    }
    ZVRValue s(0.0);
    for (ZVRValue r(0.0); r < 10; ++r)
        for (ZVRValue i(0.0); i < limit; ++i) s += a[INT32_RValue(&i)];
    return REAL_RValue(&s);
}

// var parts = []; for (i = 1; i <= n; i++) parts[i - 1] = string(i) + ",";
// var s = ""; for (i = 0; i < n; i++) s += parts[i]; return string_length(s);
double Strings(int n) {
    ZVRValue limit(static_cast<double>(n));
    ZVRValue parts;
    ZVRValue s = kt::bench::JoinNumberParts(limit, g_constComma, parts);
    return static_cast<double>(s.pRefString ? s.pRefString->size() : 0);
}

// var s = 0; for (i = 1; i <= n; i++) { var o = {x: i, y: i * 2, name: "c"};
// o.x = o.x + o.y; s += o.x; }
double Structs(int n) {
    ZVRValue limit(static_cast<double>(n));
    ZVRValue s(0.0);
    for (ZVRValue i(1.0); i <= limit; ++i) {
        ZVRValue o;
        {
            ZVRValue y = i * 2;
            ZVRValue* args[6] = {&g_constX, &i, &g_constY, &y, &g_constName, &g_constC};
            ZVKTL_CallLegacyFunction(nullptr, nullptr, o, 6, g_newObjectId, args);
        }
        ZVRValue ox;
        ZVRValue oy;
        ZVKTL_Variable_GetValue(o, g_slotX, ARRAY_INDEX_NONE, &ox, false, false);
        ZVKTL_Variable_GetValue(o, g_slotY, ARRAY_INDEX_NONE, &oy, false, false);
        ZVRValue sum = ox + oy;
        ZVKTL_Variable_SetValue(o, g_slotX, ARRAY_INDEX_NONE, &sum);
        ZVRValue nx;
        ZVKTL_Variable_GetValue(o, g_slotX, ARRAY_INDEX_NONE, &nx, false, false);
        s += nx;
    }
    return REAL_RValue(&s);
}

struct Workload {
    const char* name;
    double (*run)(int);
    int n;
};

const Workload kWorkloads[] = {
    {"fib", &Fib, 30},
    {"loops", &Loops, 20000000},
    {"arrays", &Arrays, 1000000},
    {"strings", &Strings, 1000000},
    {"structs", &Structs, 2000000},
    // The same five in their general form (GeneralForms.cpp).
    {"fib_general", &FibGeneral, 30},
    {"loops_general", &LoopsGeneral, 20000000},
    {"arrays_general", &ArraysGeneral, 1000000},
    {"strings_general", &StringsGeneral, 1000000},
    {"structs_general", &StructsGeneral, 2000000},
    // Not workloads of the runtime: the yardsticks fib, loops and arrays
    // are held against.
    {"fib_floor", &FibFormFloor, 30},
    {"loops_floor", &LoopsFormFloor, 20000000},
    {"arrays_floor", &ArraysFormFloor, 1000000},
};

void BM_Workload(benchmark::State& state, const Workload* w) {
    SetUp();
    for (auto _ : state) benchmark::DoNotOptimize(w->run(w->n));
}

// The workload's result as Lua prints it: integral values without a fraction.
std::string ResultText(double r) {
    char text[64];
    if (r == static_cast<double>(static_cast<long long>(r)))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(r));
    else
        std::snprintf(text, sizeof text, "%.14g", r);
    return text;
}

// The process's processor time, the clock Lua's os.clock reads, so that
// both sides are timed alike: wall time would also count the time another
// program on a busy machine held the processor.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int RunSuite(const char* which) {
    SetUp();
    int ran = 0;
    for (const Workload& w : kWorkloads) {
        if (which && std::strcmp(which, "all") != 0 && std::strcmp(which, w.name) != 0) continue;
        const double start = ProcessSeconds();
        const double r = w.run(w.n);
        const double seconds = ProcessSeconds() - start;
        std::printf("%-16s %8.3f s  (%s)\n", w.name, seconds, ResultText(r).c_str());
        ++ran;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak             %8.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return ran > 0 ? 0 : 1;
}

// var a = []; for (i = 0; i < 40000; i++) a[i] = i; an array filled in order
// from empty, which used to copy its whole store on every element.
void BM_InOrderFill40000(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        ZVRValue a;
        for (ZVRValue i(0.0); i < 40000; ++i) {
            a(INT32_RValue(&i)) = i;
            PopContextStack(1);
        }
        benchmark::DoNotOptimize(a.pRefArray);
    }
}

// The element paths alone, on a 40,000-element array that stays in the cache
// (no growth, no fresh memory): s += a[i] over the array, and a(i) = i over
// an array already that long.
ZVRValue MadeArray40000() {
    ZVRValue a;
    for (ZVRValue i(0.0); i < 40000; ++i) {
        a(INT32_RValue(&i)) = i;
        PopContextStack(1);
    }
    return a;
}

void BM_ElementSum40000(benchmark::State& state) {
    SetUp();
    ZVRValue a = MadeArray40000();
    ZVRValue limit(40000.0);
    for (auto _ : state) {
        ZVRValue s(0.0);
        for (ZVRValue i(0.0); i < limit; ++i) s += a[INT32_RValue(&i)];
        benchmark::DoNotOptimize(s.val);
    }
}

void BM_ElementStore40000(benchmark::State& state) {
    SetUp();
    ZVRValue a = MadeArray40000();
    ZVRValue limit(40000.0);
    for (auto _ : state) {
        for (ZVRValue i(0.0); i < limit; ++i) {
            a(INT32_RValue(&i)) = i + 1;
            PopContextStack(1);
        }
        benchmark::DoNotOptimize(a.pRefArray);
    }
}

// s += a[k] over a 10^6-element array (16 MB, past the core's own cache),
// in order and in a scrambled order whose indices are made up front: the
// read operator asks for memory ahead only for the first, and the second
// shows what that costs reads in no order.
ZVRValue MadeArrayOf(int n) {
    ZVRValue a;
    for (ZVRValue i(0.0); i < n; ++i) {
        a(INT32_RValue(&i)) = i;
        PopContextStack(1);
    }
    return a;
}

template <bool scrambled>
void BM_ElementSumLarge(benchmark::State& state) {
    SetUp();
    constexpr int kCount = 1000000;
    ZVRValue a = MadeArrayOf(kCount);
    std::vector<int32_t> order(kCount);
    uint64_t x = 1;
    for (int k = 0; k < kCount; ++k) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        order[static_cast<size_t>(k)] = scrambled ? static_cast<int32_t>((x >> 33) % kCount) : k;
    }
    for (auto _ : state) {
        ZVRValue s(0.0);
        for (int k = 0; k < kCount; ++k) s += a[order[static_cast<size_t>(k)]];
        benchmark::DoNotOptimize(s.val);
    }
}

// o.x = o.x + o.y over one struct that stays in the cache, 100,000 times:
// the member paths alone, read and written inline (at the caller) or through
// the out-of-line routines that any target reaches.
ZVRValue MadeStruct() {
    ZVRValue o;
    ZVRValue x(1.0);
    ZVRValue y(2.0);
    ZVRValue* args[6] = {&g_constX, &x, &g_constY, &y, &g_constName, &g_constC};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, o, 6, g_newObjectId, args);
    return o;
}

template <bool outOfLine>
void BM_MemberAccess(benchmark::State& state) {
    SetUp();
    ZVRValue o = MadeStruct();
    for (auto _ : state) {
        for (int k = 0; k < 100000; ++k) {
            ZVRValue ox;
            ZVRValue oy;
            if constexpr (outOfLine) {
                ZVKTL_Variable_GetValue_Slow(o, g_slotX, ARRAY_INDEX_NONE, &ox, false, false);
                ZVKTL_Variable_GetValue_Slow(o, g_slotY, ARRAY_INDEX_NONE, &oy, false, false);
            } else {
                ZVKTL_Variable_GetValue(o, g_slotX, ARRAY_INDEX_NONE, &ox, false, false);
                ZVKTL_Variable_GetValue(o, g_slotY, ARRAY_INDEX_NONE, &oy, false, false);
            }
            ZVRValue sum = ox + oy;
            if constexpr (outOfLine)
                ZVKTL_Variable_SetValue_Slow(o, g_slotX, ARRAY_INDEX_NONE, &sum);
            else
                ZVKTL_Variable_SetValue(o, g_slotX, ARRAY_INDEX_NONE, &sum);
        }
        benchmark::DoNotOptimize(o.pObj);
    }
}

struct MainArguments {
    int argc;
    char** argv;
};

int SuiteMain(void* context);

}  // namespace

// The workloads run below the script stack's mark, as the programs' scripts do.
int main(int argc, char** argv) {
    MainArguments arguments{argc, argv};
    return GC_RunBelowStackMark(&SuiteMain, &arguments);
}

namespace {

int SuiteMain(void* context) {
    int argc = static_cast<MainArguments*>(context)->argc;
    char** argv = static_cast<MainArguments*>(context)->argv;
    // After `--suite NAME`, in any order:
    // `--pressure N`: objects made between the collector's pressure steps
    // (0: none, so the struct workloads keep every literal until they return);
    // `--budget N`: a collector step's budget in microseconds, for runs under
    // an instruction counter, where the default budget ends every step before
    // a collection can finish.
    for (int k = 3; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--pressure") == 0) {
            g_GCPressureObjects = std::atoi(argv[k + 1]);
            GC_ResetPressure();
        } else if (std::strcmp(argv[k], "--budget") == 0) {
            g_GC_opt_targetframeexectime = std::atoll(argv[k + 1]);
        }
    }
    if (argc >= 2 && std::strcmp(argv[1], "--suite") == 0) return RunSuite(argc >= 3 ? argv[2] : "all");
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(w.name, &BM_Workload, &w)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("in_order_fill_40000", &BM_InOrderFill40000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("element_sum_40000", &BM_ElementSum40000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("element_store_40000", &BM_ElementStore40000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("element_sum_1m_in_order", &BM_ElementSumLarge<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("element_sum_1m_scrambled", &BM_ElementSumLarge<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("member_access_inline", &BM_MemberAccess<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("member_access_out_of_line", &BM_MemberAccess<true>)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace
