// The job manager's cost per job: a tiny job queued and waited for, one at a
// time and in batches, on the worker threads and on the main-thread worker
// (whose jobs run inside Process, so that the queue's own cost shows without
// the threads' hand-over).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "runtime/core/memory/JobManager.h"

namespace {

std::atomic<int64_t> g_ran{0};
void Tiny(int64_t) { g_ran.fetch_add(1, std::memory_order_release); }

void WaitFor(int64_t count) {
    while (g_ran.load(std::memory_order_acquire) < count) std::this_thread::yield();
}

// One tiny job at a time: queued, then waited for until the manager says it
// has finished, as a loader polls its job.
void TinyJobWaitedFor(benchmark::State& state) {
    JobManager manager;
    manager.Init();
    g_ran = 0;
    for (auto _ : state) {
        const int64_t id = manager.AddNewJob(&Tiny, nullptr, 0, -1, nullptr, 0, false);
        while (!manager.HasJobFinished(id)) std::this_thread::yield();
    }
    manager.Terminate();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TinyJobWaitedFor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A batch of tiny jobs queued at once, then waited for until all have run.
void TinyJobBatch(benchmark::State& state) {
    const int64_t batch = state.range(0);
    JobManager manager;
    manager.Init();
    g_ran = 0;
    int64_t expected = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) manager.AddNewJob(&Tiny, nullptr, i, -1, nullptr, 0, false);
        expected += batch;
        WaitFor(expected);
    }
    manager.Terminate();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(TinyJobBatch)->Arg(16)->Arg(256)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Main-thread jobs: queued, then run by Process on this thread.
void TinyMainThreadJobBatch(benchmark::State& state) {
    const int64_t batch = state.range(0);
    JobManager manager;
    manager.Init();
    g_ran = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) manager.AddNewJob(&Tiny, nullptr, i, -1, nullptr, 0, true);
        manager.Process(1000000000);
    }
    manager.Terminate();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(TinyMainThreadJobBatch)->Arg(1)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
