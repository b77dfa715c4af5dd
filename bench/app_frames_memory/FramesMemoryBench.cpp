// Resident memory over frames once the large account is loaded and planned:
// the account of the re-plan benches (50 courses of 200 rows over three
// years, 5,000 calendar events) is built in a view's room, planned and
// collected; the view's first frames (which build what it shows) are
// reported as one step, and then every `interval` frames one line of the
// curve is printed: frames, resident megabytes, and what could hold them
// (the C heap's blocks in use and its free bytes, the memory manager's own
// large blocks, live collectable objects, instances, ds lists and maps,
// surfaces and their pixels). A flat curve has no growth past its first
// samples; a column that grows with the resident size names what holds the
// memory. A forced collection at the end tells garbage not yet collected
// from objects that are held.
//
//   build/bench_app_frames_memory --benchmark_filter='Frames/room:4/frames:3000'
//
// Nothing is asserted. The counters: "rss_first_frames_mb" (the view's
// first frames after the plan), "rss_growth_mb" (the curve's last sample
// minus its first) and "rss_growth_late_mb" (the last minus the one at a
// tenth of the run).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Hash.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/Surfaces.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {

using namespace tovarin::rt;
using replanaccounts::N;

constexpr double kMegabyte = 1024.0 * 1024.0;
// Frames a view takes to build what it shows after a plan.
constexpr long kSettleFrames = 10;

double ResidentMegabytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / kMegabyte;
}

// The surfaces alive and the megabytes their colour pixels take.
std::pair<int, double> Surfaces() {
    if (!g_surfaces) return {0, 0.0};
    int n = 0;
    double bytes = 0;
    for (int b = 0; b < g_surfaces->Buckets(); ++b)
        for (auto* node = g_surfaces->FirstIn(b); node; node = node->m_pNext) {
            ++n;
            if (node->m_pObj && node->m_pObj->texture >= 0)
                bytes += 4.0 * double(node->m_pObj->width) * double(node->m_pObj->height);
        }
    return {n, bytes / kMegabyte};
}

// Prints the curve's line for `frame`; returns its resident megabytes.
double PrintSample(long frame) {
    const struct mallinfo2 heap = mallinfo2();
    int highest = 0, length = 0;
    const int lists = CountDsListEntries(highest, length);
    const int maps = CountDsMapEntries(highest, length);
    const double rss = ResidentMegabytes();
    const auto [surfaces, surfaceMegabytes] = Surfaces();
    std::printf("%7ld %9.1f %10.1f %9.1f %10.1f %9d %9d %7d %6d %8d %10.1f\n", frame, rss,
                double(heap.uordblks + heap.hblkhd) / kMegabyte, double(heap.fordblks) / kMegabyte,
                double(MemoryManager::m_InUse) / kMegabyte, g_slotObjects.m_count,
                int(Number(Call(g_Func_instance_number, {N(-3)}))), lists, maps, surfaces, surfaceMegabytes);
    std::fflush(stdout);
    return rss;
}

void Frames(benchmark::State& state) {
    const long room = state.range(0), total = state.range(1), interval = state.range(2);
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    for (auto _ : state) {
        const std::string fixture = R"({"tz": "UTC0", "clock": 1704888000000000, "during_frames": )" +
                                    std::to_string(kSettleFrames + total + 10) + "}";
        Harness_Run(fixture, [&](const HarnessFrames& frames) {
            Call(g_Func_room_goto, {N(double(room))});
            frames(2);
            replanaccounts::Build(replanaccounts::kLarge);
            RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
            ZVRValue ignored;
            F_GCCollect(ignored, nullptr, nullptr, 0, nullptr);
            frames(1);
            std::printf("%7s %9s %10s %9s %10s %9s %9s %7s %6s %8s %10s\n", "frames", "rss_mb", "heap_used",
                        "heap_free", "mm_in_use", "objects", "instances", "lists", "maps", "surfaces", "surface_mb");
            const double planned = PrintSample(0);
            // The view's first frames after a plan build what it shows (the
            // days view re-plans as it starts and makes its boxes): a step,
            // reported on its own. The curve starts after them.
            frames(kSettleFrames);
            const double first = PrintSample(kSettleFrames);
            double early = first, last = first;
            for (long done = 0; done < total;) {
                frames(interval);
                done += interval;
                last = PrintSample(kSettleFrames + done);
                if (done <= total / 10) early = last;
            }
            // A forced collection at the end: what it frees was garbage
            // waiting for an older generation's turn, what stays is held.
            F_GCCollect(ignored, nullptr, nullptr, 0, nullptr);
            frames(1);
            std::printf("after a forced collection and a frame:\n");
            PrintSample(kSettleFrames + total + 1);
            state.counters["rss_planned_mb"] = planned;
            state.counters["rss_first_frames_mb"] = first - planned;
            state.counters["rss_growth_mb"] = last - first;
            state.counters["rss_growth_late_mb"] = last - early;
        });
    }
}
// The days, month, year and dashboard rooms.
BENCHMARK(Frames)
    ->ArgNames({"room", "frames", "interval"})
    ->ArgsProduct({{4, 6, 7, 9}, {3000}, {100}})
    ->ArgsProduct({{4, 6, 7, 9}, {300}, {10}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
