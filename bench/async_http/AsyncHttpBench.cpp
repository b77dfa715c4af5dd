// The asynchronous queue and HTTP: one walk delivering 1,000 completed records,
// and 100 concurrent 1 MiB loopback GETs, timing the main thread's share (the
// dispatch of completions and the walks) apart from the transfer itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/http/HttpRequestHandler.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// Passes the record's id on in a new map and gives the map's index back through mapIndex.
int MakeMap(HTTP_REQ_CONTEXT* record, void*, int* mapIndex) {
    const int index = CreateDsMap();
    GetDsMap(index)->AddNumber("id", record->m_id);
    *mapIndex = index;
    return 62;
}

void BM_WalkDelivering1000Records(benchmark::State& state) {
    g_fInhibitDefaultOutput = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Queued with the clock paused, so the time covers the walk alone. The walk has to take
        // all 1,000, or the rest would add to the next iteration.
        for (int i = 0; i < 1000; ++i) CreateCompletedHTTPRequest(MakeMap, nullptr);
        state.ResumeTiming();
        HandleAsyncEvents();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WalkDelivering1000Records)->Unit(benchmark::kMicrosecond);

void BM_HundredConcurrentMiBGets(benchmark::State& state) {
    g_fInhibitDefaultOutput = true;
    // The reply handler captures the body by reference, so it is declared before the server and
    // outlives it.
    const std::string body(1 << 20, 'm');
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, body); }, 1 << 20);
    const std::string url = server.Url("/mib");
    double mainThreadSeconds = 0;
    for (auto _ : state) {
        // All 100 requests are started before the first walk, so they overlap. Starting them is
        // not part of the main thread's sum.
        for (int i = 0; i < 100; ++i)
            LoadSave::HTTP_Get(url.c_str(), HttpRequestCallback, nullptr, nullptr, g_httpConnectTimeout);
        // Ends only when the request list is empty; there is no limit on the number of walks.
        while (g_pHttpHead) {
            // The clock is read around the walk only, which keeps the sleep out of this sum,
            // though not out of the benchmark's own elapsed time.
            const auto t0 = std::chrono::steady_clock::now();
            HandleAsyncEvents();
            mainThreadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Walks come once a frame, as in a running game.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    // The sum runs over all iterations: 0.05 s over 5 of them reports 10 ms per 100 requests.
    state.counters["main_thread_ms_per_100"] =
        benchmark::Counter(mainThreadSeconds * 1000.0 / double(state.iterations()));
    state.SetBytesProcessed(state.iterations() * 100 * int64_t(body.size()));
    // Called while the server still stands, as that is destroyed only when the function returns.
    HttpClient_Shutdown();
}
BENCHMARK(BM_HundredConcurrentMiBGets)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
