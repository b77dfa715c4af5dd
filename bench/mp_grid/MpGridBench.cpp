// The grid search on a 256x256 grid with diagonals: the first search (the
// shared queue grows) and repeated ones on the kept queue, through a field of
// scattered blocked cells.
#include <benchmark/benchmark.h>

#include <random>

#include "runtime/collision/MotionGrid.h"
#include "runtime/world/Path.h"

namespace {

constexpr int kSide = 256;

int MakeGrid() {
    const int grid = Motion_Grid_Create(0, 0, kSide, kSide, 16, 16);
    std::mt19937 rng(5);
    for (int i = 0; i < kSide * kSide / 5; ++i) {
        const int h = int(rng() % kSide), v = int(rng() % kSide);
        if ((h > 2 || v > 2) && (h < kSide - 3 || v < kSide - 3)) Motion_Grid_AddCell(grid, h, v);
    }
    return grid;
}

void MpGridPathFirst(benchmark::State& state) {
    CPath path;
    for (auto _ : state) {
        state.PauseTiming();
        FINALIZE_Motion_Grid();  // the queue starts afresh
        const int grid = MakeGrid();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Motion_Grid_Path(grid, &path, 8, 8, kSide * 16 - 8, kSide * 16 - 8, true));
    }
    FINALIZE_Motion_Grid();
}
BENCHMARK(MpGridPathFirst)->Unit(benchmark::kMillisecond);

void MpGridPathRepeated(benchmark::State& state) {
    const int grid = MakeGrid();
    CPath path;
    bool found = Motion_Grid_Path(grid, &path, 8, 8, kSide * 16 - 8, kSide * 16 - 8, true);
    for (auto _ : state) found = Motion_Grid_Path(grid, &path, 8, 8, kSide * 16 - 8, kSide * 16 - 8, true);
    state.SetLabel(found ? "found" : "no way");
    FINALIZE_Motion_Grid();
}
BENCHMARK(MpGridPathRepeated)->Unit(benchmark::kMillisecond);

}  // namespace
