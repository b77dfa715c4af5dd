// Cost of grid operations on a 400 x 40 grid: region and disk operations,
// the maximum of a region and a value search.
#include <benchmark/benchmark.h>

#include "runtime/core/values/RValue.h"
#include "runtime/data/DsGrid.h"

namespace {

RValue Number(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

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
    for (auto _ : state) g->Grid_Operation(1, g, 0, 0, 398, 39, 1, 0);
    state.SetItemsProcessed(state.iterations() * 399 * 40);
    delete g;
}
BENCHMARK(BM_GridCopyOverlapping);

}  // namespace
