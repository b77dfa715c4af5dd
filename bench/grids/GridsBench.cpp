// Cost of grid operations on a 400 x 40 grid: region and disk operations,
// the maximum of a region and a value search.
#include <benchmark/benchmark.h>

#include "bench/support/Values.h"
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"

namespace {

using kt::bench::Number;

// Each benchmark builds its own grid, runs one operation on it in the timed loop and destroys it
// afterwards. The first group calls methods of a CDS_Grid filled here with (x * 7 + y * 13) % 101,
// which keeps the cells between 0 and 100; the caller owns that grid and deletes it. The second
// group creates its grid through ZVKTL_ds_grid_create, addresses it by number and ends it with
// DestroyGrid. It also switches the global g_DsGridDebugChecks, which is set back to true before
// each of its benchmarks returns.
CDS_Grid* Filled() {
    auto* g = new CDS_Grid(400, 40);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 40; ++y) {
            const RValue v = Number((x * 7 + y * 13) % 101);
            g->Set(x, y, &v);
        }
    return g;
}

void BM_GridRegionAdd(benchmark::State& state) {
    CDS_Grid* g = Filled();
    const RValue one = Number(1);
    for (auto _ : state) g->Region_Operation(2, 0, 0, 399, 39, &one);
    state.SetItemsProcessed(state.iterations() * 400 * 40);
    delete g;
}
BENCHMARK(BM_GridRegionAdd);

void BM_GridDiskSet(benchmark::State& state) {
    CDS_Grid* g = Filled();
    const RValue one = Number(1);
    // Radius 19.5 around row 20 spans 0.5 to 39.5, so the disk reaches rows 1 to 39 and stays
    // inside the grid.
    for (auto _ : state) g->Disk_Operation(1, 200, 20, 19.5, &one);
    delete g;
}
BENCHMARK(BM_GridDiskSet);

void BM_GridGetMax(benchmark::State& state) {
    CDS_Grid* g = Filled();
    RValue out = Number(0);
    for (auto _ : state) {
        g->Get_Max(&out, 0, 0, 399, 39);
        benchmark::DoNotOptimize(out.val);
    }
    state.SetItemsProcessed(state.iterations() * 400 * 40);
    delete g;
}
BENCHMARK(BM_GridGetMax);

void BM_GridValueX(benchmark::State& state) {
    CDS_Grid* g = Filled();
    // No cell exceeds 100, so no match can end the search early.
    const RValue absent = Number(1000);
    RValue out = Number(0);
    for (auto _ : state) {
        g->Value_X(&out, 0, 0, 399, 39, &absent);
        benchmark::DoNotOptimize(out.val);
    }
    state.SetItemsProcessed(state.iterations() * 400 * 40);
    delete g;
}
BENCHMARK(BM_GridValueX);

void BM_GridCopyOverlapping(benchmark::State& state) {
    CDS_Grid* g = Filled();
    // Source and destination are the same grid: columns 0 to 398 go one column right, and stopping
    // at 398 keeps the target within column 399.
    for (auto _ : state) g->Grid_Operation(1, g, 0, 0, 398, 39, 1, 0);
    state.SetItemsProcessed(state.iterations() * 399 * 40);
    delete g;
}
BENCHMARK(BM_GridCopyOverlapping);

}  // namespace

// Compiled code's direct cell entries: 10^6 reads or writes over the grid,
// in debug mode (argument 1) and release mode (argument 0).
namespace {

void BM_GridDirectGet(benchmark::State& state) {
    g_DsGridDebugChecks = state.range(0) != 0;
    ZVRValue slot;
    ZVKTL_ds_grid_create(slot, 400, 40);
    const int grid = int(slot.val);
    ZVRValue out;
    for (auto _ : state)
        for (int i = 0; i < 1000000; ++i) {
            // Walks row by row and wraps after 16,000 cells: i = 401 is cell (1, 1), i = 16,000 is
            // (0, 0) again.
            ZVKTL_ds_grid_get(out, grid, i % 400, (i / 400) % 40);
            benchmark::DoNotOptimize(out.val);
        }
    DestroyGrid(grid);
    g_DsGridDebugChecks = true;
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GridDirectGet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GridDirectSet(benchmark::State& state) {
    g_DsGridDebugChecks = state.range(0) != 0;
    ZVRValue slot;
    ZVKTL_ds_grid_create(slot, 400, 40);
    const int grid = int(slot.val);
    ZVRValue v;
    v.kind = KIND_NUMBER;
    for (auto _ : state)
        for (int i = 0; i < 1000000; ++i) {
            v.val = i;
            ZVKTL_ds_grid_set(grid, i % 400, (i / 400) % 40, v);
        }
    DestroyGrid(grid);
    g_DsGridDebugChecks = true;
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GridDirectSet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
