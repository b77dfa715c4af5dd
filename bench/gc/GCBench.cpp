// The collector: marking rate, the worst incremental step against the
// 100 µs budget, full collections of 10^4 to 10^6 objects, and tearing dead
// objects down on the collector thread.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCStepTrace.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/run/startup/Startup.h"

namespace {

int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t ThreadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t ThreadMinorFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

ZVObjectBase* g_root = nullptr;

// Arithmetic with a clock read about every microsecond until `budget`
// microseconds have passed; returns the wall time it took.
int64_t SpinStep(int64_t budget) {
    static volatile uint64_t sink = 1;
    const int64_t t0 = NowMicros();
    int64_t t = t0;
    uint64_t x = sink;
    while (t <= t0 + budget) {
        for (int k = 0; k < 300; ++k) x = x * 6364136223846793005ull + 1;
        t = NowMicros();
    }
    sink = x;
    return t - t0;
}

// One traced step: its wall and processor time, the page faults it took
// and the collector's own account of its phases.
struct TracedStep {
    int64_t wall = 0;
    int64_t cpu = 0;
    int64_t faults = 0;
    int32_t collection = 0;  // collections finished before it
    GCStepTrace trace;
};

// Where the slowest steps went: for the steps at or above the given
// percentile of processor time (the figure compared with the spin step), which phase was running when each passed its
// deadline, the mean time of each phase, how many took page faults, and
// the time outside the collector's own clock reads. Printed on stderr.
void ReportSlowSteps(const char* name, std::vector<TracedStep> steps, double percentile) {
    if (steps.empty()) return;
    std::sort(steps.begin(), steps.end(), [](const TracedStep& a, const TracedStep& b) { return a.cpu < b.cpu; });
    const size_t from = std::min(steps.size() - 1, size_t(double(steps.size()) * percentile / 100.0));
    const size_t n = steps.size() - from;
    int overrunBy[kGCStepPhaseCount + 1] = {};
    double mean[kGCStepPhaseCount] = {};
    double outside = 0, longestChunk = 0, faulted = 0, overrunMicros = 0;
    for (size_t i = from; i < steps.size(); ++i) {
        const TracedStep& s = steps[i];
        ++overrunBy[int(s.trace.overrun)];
        for (int p = 0; p < kGCStepPhaseCount; ++p) mean[p] += double(s.trace.micros[p]) / double(n);
        outside += double(s.wall - (s.trace.end - s.trace.start)) / double(n);
        longestChunk += double(s.trace.longestChunk) / double(n);
        if (s.faults > 0) ++faulted;
        if (s.trace.deadline > 0) overrunMicros += double(s.trace.end - s.trace.deadline) / double(n);
    }
    std::fprintf(stderr, "%s: the %zu steps at or above p%.0f of processor time (%lld-%lld us)\n", name, n, percentile,
                 (long long)steps[from].cpu, (long long)steps.back().cpu);
    std::fprintf(stderr, "  %-18s %8s %10s\n", "phase", "overran", "mean us");
    for (int p = 0; p <= kGCStepPhaseCount; ++p) {
        const double m = p < kGCStepPhaseCount ? mean[p] : 0.0;
        if (overrunBy[p] == 0 && m < 0.05) continue;
        std::fprintf(stderr, "  %-18s %8d %10.1f\n", GCStepPhaseName(GCStepPhase(p)), overrunBy[p], m);
    }
    std::fprintf(stderr,
                 "  past the deadline %.1f us, longest marking chunk %.1f us, outside the collector's clock %.1f us, "
                 "%.0f of %zu with page faults\n",
                 overrunMicros, longestChunk, outside, faulted, n);
    // Each of them, slowest last, when asked for.
    if (std::getenv("KESTOVA_GC_SLOW_STEPS"))
        for (size_t i = from; i < steps.size(); ++i) {
            const TracedStep& s = steps[i];
            std::fprintf(stderr,
                         "  #%-3d %5lld us wall %5lld cpu, %-16s past by %4lld, chunks %3d longest %4lld us (%d "
                         "units), %lld faults:",
                         s.collection, (long long)s.wall, (long long)s.cpu, GCStepPhaseName(s.trace.overrun),
                         (long long)(s.trace.deadline > 0 ? s.trace.end - s.trace.deadline : 0), s.trace.chunks,
                         (long long)s.trace.longestChunk, s.trace.longestUnits, (long long)s.faults);
            for (int p = 0; p < kGCStepPhaseCount; ++p)
                if (s.trace.micros[p] > 0)
                    std::fprintf(stderr, " %s %lld", GCStepPhaseName(GCStepPhase(p)), (long long)s.trace.micros[p]);
            std::fprintf(stderr, "\n");
        }
}

void Store(ZVObjectBase* container, int id, ZVObjectBase* value) {
    RValue v;
    v.pObj = value;
    v.flags = 0;
    v.kind = KIND_STRUCT;
    PushContextStack(container);
    COPY_RValue(container->InternalGetZVVar(id), &v);
    PopContextStack(1);
}

// A fresh collector with a generation-4 root, as the binding leaves it.
void Fresh() {
    static bool once = false;
    if (!once) {
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        once = true;
    }
    EndGCThread();
    WaitForGCThread();
    ResetObjectGCList();
    g_fGarbageCollection = false;
    for (int32_t s = 0; s < g_slotObjects.m_capacity; ++s) delete g_slotObjects.m_pObjects[s];
    ZVObjectBase::FreeAll();
    g_slotObjects.Init(128);
    for (int i = 0; i < GC_NUM_GENERATIONS; ++i) {
        g_GCGens[i].Reset();
        g_GCGens[i].m_index = i;
    }
    g_numGCRefs = g_consideringGCRef = 0;
    g_GCstate = 0;
    g_GenToCollect = 0;
    g_GenToCollectHint = -1;
    g_GClastnumslotobjects = -1;
    g_GCminrefstotest = 0;
    g_GCClock = &NowMicros;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = false;
    g_fGarbageCollection = true;
    g_fDoGC = true;
    g_NewObjGCgen = 4;
    g_root = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    g_GCGens[4].AddContainerRoot(g_root);
    g_NewObjGCgen = 0;
}

// n live young structs: parents of `children` children each (100 unless
// asked), held by the root.
void BuildLive(int64_t n, int children = 100) {
    int id = 0;
    for (int64_t made = 0; made < n;) {
        ZVObjectBase* parent = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        ++made;
        for (int c = 0; c < children && made < n; ++c, ++made)
            Store(parent, c, ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT));
        Store(g_root, id++, parent);
    }
}

void BuildGarbage(int64_t n, bool withStrings) {
    for (int64_t i = 0; i < n; ++i) {
        ZVObjectBase* o = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        if (withStrings) {
            RValue s;
            SET_UNDEFINED(&s);
            ZVCreateString(&s, "a dead object's text");
            COPY_RValue(o->InternalGetZVVar(0), &s);
            FREE_RValue(&s);
        }
    }
}

// Objects marked per millisecond: a forced collection of a live graph.
void MarkingRate(benchmark::State& state) {
    Fresh();
    BuildLive(state.range(0));
    int64_t touched = 0, micros = 0;
    for (auto _ : state) {
        const int64_t t0 = NowMicros();
        DoGenerationalGC(1);
        micros += NowMicros() - t0;
        touched += g_GCGens[1].m_touched;
    }
    state.counters["objects_per_ms"] = micros > 0 ? double(touched) * 1000.0 / double(micros) : 0;
    Fresh();
}

// Incremental steps under the 100 µs budget with allocation going on: the
// 99th percentile and the worst step, in microseconds.
void WorstSteps(benchmark::State& state, int32_t generation, const char* name, int children = 100) {
    Fresh();
    BuildLive(state.range(0), children);
    g_GC_opt_targetframeexectime = 100;
    std::vector<int64_t> steps;
    std::vector<int64_t> cpuSteps;
    // The steps after the first collection: the first one also makes the
    // collector's lists grow to their working size, fresh memory whose
    // pages are dear on first touch, once in a program's life.
    std::vector<int64_t> laterCpuSteps;
    std::vector<int64_t> laterSteps;
    std::vector<TracedStep> traced;
    std::vector<int64_t> spinSteps;
    std::vector<int64_t> spinCpuSteps;
    const bool spin = std::getenv("KESTOVA_GC_SPIN") != nullptr;
    traced.reserve(size_t(state.max_iterations));
    GCStepTrace trace;
    g_pGCStepTrace = &trace;
    const int32_t firstFrame = g_GCframe;
    for (auto _ : state) {
        BuildGarbage(200, false);
        g_GenToCollect = generation;
        const bool later = g_GCframe > firstFrame;
        const int32_t collection = g_GCframe - firstFrame;
        const int64_t f0 = ThreadMinorFaults();
        const int64_t c0 = ThreadCpuMicros();
        const int64_t t0 = NowMicros();
        DoGenerationalGC(-1);
        steps.push_back(NowMicros() - t0);
        cpuSteps.push_back(ThreadCpuMicros() - c0);
        traced.push_back(TracedStep{steps.back(), cpuSteps.back(), ThreadMinorFaults() - f0, collection, trace});
        // The machine's own share, when asked for: a step of plain arithmetic
        // that reads the clock about every microsecond until the same budget
        // has passed, between the collector's steps. What it overruns by, no
        // collector can help.
        if (spin) {
            const int64_t s0 = ThreadCpuMicros();
            spinSteps.push_back(SpinStep(g_GC_opt_targetframeexectime));
            spinCpuSteps.push_back(ThreadCpuMicros() - s0);
        }
        if (later) {
            laterCpuSteps.push_back(cpuSteps.back());
            laterSteps.push_back(steps.back());
        }
    }
    g_pGCStepTrace = nullptr;
    ReportSlowSteps(name, traced, 98);
    // What a chunk of marking costs: each marking step's longest chunk (the
    // one that can run past the deadline is no longer than it).
    std::vector<int64_t> longest;
    for (const TracedStep& t : traced)
        if (t.trace.chunks > 0) longest.push_back(t.trace.longestChunk);
    std::sort(longest.begin(), longest.end());
    if (!longest.empty()) {
        state.counters["chunk_p50_us"] = double(longest[longest.size() / 2]);
        state.counters["chunk_p90_us"] = double(longest[longest.size() * 90 / 100]);
    }
    std::sort(steps.begin(), steps.end());
    std::sort(cpuSteps.begin(), cpuSteps.end());
    std::sort(laterCpuSteps.begin(), laterCpuSteps.end());
    std::sort(laterSteps.begin(), laterSteps.end());
    std::sort(spinSteps.begin(), spinSteps.end());
    std::sort(spinCpuSteps.begin(), spinCpuSteps.end());
    if (!spinSteps.empty()) {
        state.counters["p99_spin_cpu_us"] = double(spinCpuSteps[spinCpuSteps.size() * 99 / 100]);
        state.counters["p99_spin_us"] = double(spinSteps[spinSteps.size() * 99 / 100]);
        state.counters["p90_spin_us"] = double(spinSteps[spinSteps.size() * 90 / 100]);
        state.counters["median_spin_us"] = double(spinSteps[spinSteps.size() / 2]);
        state.counters["max_spin_us"] = double(spinSteps.back());
    }
    // How many steps the first collection took, and its share of the slowest
    // 1% by processor time.
    int64_t firstSteps = 0, firstInSlowest = 0;
    for (const TracedStep& t : traced) firstSteps += t.collection == 0 ? 1 : 0;
    if (!traced.empty()) {
        std::vector<TracedStep> byCpu = traced;
        std::sort(byCpu.begin(), byCpu.end(), [](const TracedStep& a, const TracedStep& b) { return a.cpu > b.cpu; });
        for (size_t i = 0; i < byCpu.size() / 100; ++i) firstInSlowest += byCpu[i].collection == 0 ? 1 : 0;
    }
    state.counters["first_steps"] = double(firstSteps);
    state.counters["first_in_slowest"] = double(firstInSlowest);
    if (!laterCpuSteps.empty())
        state.counters["p99_later_cpu_us"] = double(laterCpuSteps[laterCpuSteps.size() * 99 / 100]);
    if (!laterSteps.empty()) state.counters["p99_later_us"] = double(laterSteps[laterSteps.size() * 99 / 100]);
    if (!steps.empty()) {
        state.counters["p99_us"] = double(steps[steps.size() * 99 / 100]);
        state.counters["max_us"] = double(steps.back());
        state.counters["median_us"] = double(steps[steps.size() / 2]);
        state.counters["p90_us"] = double(steps[steps.size() * 90 / 100]);
        // The step's own processor time: on a shared machine the wall time
        // also counts the times the thread was not running at all.
        state.counters["p99_cpu_us"] = double(cpuSteps[cpuSteps.size() * 99 / 100]);
    }
    Fresh();
}

void WorstStep(benchmark::State& state) { WorstSteps(state, 1, "WorstStep"); }

// The same with every collection of generation 2, which also moves the roots
// up a generation, promotes the survivors and compacts their slots.
void WorstStepOlder(benchmark::State& state) { WorstSteps(state, 2, "WorstStepOlder"); }

// The same live objects as ten structs of 10,000 members each: each such
// table is more marking than a whole step's budget.
void WorstStepWide(benchmark::State& state) { WorstSteps(state, 1, "WorstStepWide", 10000); }

// A full collection of n objects, half of them garbage, freed on the main thread.
void FullCollection(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        BuildLive(n / 2);
        BuildGarbage(n - n / 2, false);
        state.ResumeTiming();
        DoFullGC();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}

// Dead structs holding strings: the main thread's sweep hands them over, the
// collector thread tears them down, the main thread takes strings and cells back.
void ThreadTeardown(benchmark::State& state) {
    const int64_t n = state.range(0);
    int64_t sweep = 0, teardown = 0, reclaim = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        g_UseMultithreadedGC = g_TargetMultithreadedGC = true;
        StartGCThread();
        BuildGarbage(n, true);
        g_GC_opt_targetframeexectime = 1000000000;
        state.ResumeTiming();
        const int64_t t0 = NowMicros();
        g_GenToCollect = 0;
        DoGenerationalGC(-1);
        const int64_t t1 = NowMicros();
        WaitForGCThread();
        const int64_t t2 = NowMicros();
        ResetObjectGCList();
        const int64_t t3 = NowMicros();
        sweep += t1 - t0;
        teardown += t2 - t1;
        reclaim += t3 - t2;
    }
    const double it = double(state.iterations());
    state.counters["main_step_us"] = double(sweep) / it;
    state.counters["thread_wait_us"] = double(teardown) / it;
    state.counters["reclaim_us"] = double(reclaim) / it;
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}

}  // namespace

namespace {

// One long call that makes short-lived struct literals while n young
// objects stay alive (the graph of BuildLive): the collector's steps come
// from allocation pressure alone, at the default distance, under the
// default budget. Reports the peak of objects in the slot table against the
// live ones, the collections completed inside the call and the processor
// time per literal.
void PressureLongCall(benchmark::State& state) {
    constexpr int64_t kLiterals = 1000000;
    const int32_t pressure = g_GCPressureObjects;
    g_GCPressureObjects = 256;
    int64_t most = 0, collections = 0, cpu = 0, literals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        Structs_Reset();
        BuildLive(state.range(0));
        GC_ResetPressure();
        const int32_t start = g_GCframe;
        state.ResumeTiming();
        const int64_t c0 = ThreadCpuMicros();
        for (int64_t i = 0; i < kLiterals; ++i) {
            RValue made;
            SET_UNDEFINED(&made);
            F_JSNewObject(made, nullptr, nullptr, 0, nullptr);
            if (g_slotObjects.m_count > most) most = g_slotObjects.m_count;
        }
        cpu += ThreadCpuMicros() - c0;
        literals += kLiterals;
        collections += g_GCframe - start;
    }
    g_GCPressureObjects = pressure;
    GC_ResetPressure();
    state.counters["peak_over_live"] = double(most) / double(state.range(0));
    state.counters["collections"] = double(collections) / double(state.iterations());
    state.counters["cpu_ns_per_literal"] = literals > 0 ? double(cpu) * 1000.0 / double(literals) : 0;
    Fresh();
    Structs_Reset();
}

}  // namespace

BENCHMARK(MarkingRate)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(WorstStep)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstStepOlder)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstStepWide)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullCollection)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PressureLongCall)->Arg(2000)->Arg(20000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ThreadTeardown)->Arg(100000)->Unit(benchmark::kMillisecond);
