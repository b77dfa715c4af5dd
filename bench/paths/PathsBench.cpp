// Paths: the position lookup of 100 followers on a 100-point smooth path at
// precision 8, and the computation of that path.
#include <benchmark/benchmark.h>

#include <cmath>

#include "runtime/world/Path.h"

namespace {

// The points step 40 along x from 0 to 3960 while y swings by up to 200 either way; 0.7 radians a
// point makes about nine points to a wave.
void MakeWinding(CPath& path) {
    path.SetKind(1);
    path.SetClosed(false);
    path.SetPrecision(8);
    for (int i = 0; i < 100; ++i)
        path.AddPoint(static_cast<float>(i * 40), 200.0f * std::sin(static_cast<float>(i) * 0.7f), 100);
}

void PositionsOfFollowers(benchmark::State& state) {
    CPath path;
    MakeWinding(path);
    float t[100];
    // The followers start evenly spread, at 0, 0.01 and so on up to 0.99.
    for (int i = 0; i < 100; ++i) t[i] = static_cast<float>(i) / 100.0f;
    for (auto _ : state) {
        for (float& f : t) {
            float x, y, s;
            path.GetPosition(f, &x, &y, &s);
            benchmark::DoNotOptimize(x + y + s);
            f += 0.001f;
            // Wraps a follower back to the start so that its position stays within 0 to 1: 1.0005
            // becomes 0.0005.
            if (f > 1) f -= 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["computed_points"] = path.GetComputedCount();
}
BENCHMARK(PositionsOfFollowers);

void ComputeSmoothPath(benchmark::State& state) {
    CPath path;
    MakeWinding(path);
    for (auto _ : state) {
        // Called directly so that each iteration computes the path anew.
        path.ComputeInternal();
        benchmark::DoNotOptimize(path.GetPathLength());
    }
}
BENCHMARK(ComputeSmoothPath)->Unit(benchmark::kMicrosecond);

}  // namespace
