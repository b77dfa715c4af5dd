// Allocation through the memory manager's pools against glibc malloc, on one
// and four threads, and the job manager's start latency and throughput.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"

namespace {

// The pool and malloc runs share one shape: kBatch blocks are allocated, then freed in the same
// order, over the same sizes and thread counts, so their items per second compare directly. The
// job runs work the other way round: the benchmark thread queues jobs, worker threads count them
// in a global atomic, and the benchmark thread polls that counter. Those counters outlive a run,
// so each has to be back at zero before it is counted on again.
constexpr int kBatch = 64;

void PoolAllocFree(benchmark::State& state) {
    MemoryManager::Init();
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) MemoryManager::Free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void MallocFree(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& b : blocks) b = std::malloc(size);
        // Making the pointers observable keeps the compiler from removing the malloc and free
        // pairs as unused.
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) std::free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void SizeClasses(benchmark::internal::Benchmark* b) {
    for (int size : {8, 16, 32, 64, 128, 256, 512, 16384}) b->Arg(size);
}

BENCHMARK(PoolAllocFree)->Apply(SizeClasses)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(MallocFree)->Apply(SizeClasses)->Threads(1)->Threads(4)->UseRealTime();

std::atomic<int> g_started{0};
void MarkStarted(int64_t) { g_started.fetch_add(1, std::memory_order_release); }

// Time from queueing a job on an idle worker until it runs.
void JobEnqueueToStart(benchmark::State& state) {
    JobManager manager;
    manager.Init();
    int expected = 0;
    for (auto _ : state) {
        ++expected;
        manager.AddNewJob(&MarkStarted, nullptr, 0, -1, nullptr, 0, false);
        while (g_started.load(std::memory_order_acquire) < expected) {
        }
    }
    manager.Terminate();
    // The benchmark function may be called several times, with expected starting from 0 each time.
    // A counter left at 100 would satisfy the first 100 waits at once, and nothing would be
    // measured.
    g_started = 0;
}
BENCHMARK(JobEnqueueToStart)->UseRealTime();

std::atomic<int> g_ran{0};
// Relaxed order is enough, as the waiting thread reads only the count and no other data written by
// the job.
void Tiny(int64_t) { g_ran.fetch_add(1, std::memory_order_relaxed); }

// Queue 10,000 tiny jobs and wait until every one ran.
void TenThousandTinyJobs(benchmark::State& state) {
    JobManager manager;
    manager.Init();
    for (auto _ : state) {
        // Resetting here cannot lose a late increment: the previous iteration ended only after all
        // 10,000 of its jobs had counted.
        g_ran = 0;
        for (int i = 0; i < 10000; ++i) manager.AddNewJob(&Tiny, nullptr, i, -1, nullptr, 0, false);
        while (g_ran.load(std::memory_order_relaxed) < 10000) std::this_thread::yield();
    }
    manager.Terminate();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(TenThousandTinyJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
