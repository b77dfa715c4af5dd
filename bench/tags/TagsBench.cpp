// The tag store over 10,000 tagged assets: finding assets by tag, and
// testing an asset's tags.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/TagManager.h"

namespace {

// Both benchmarks call Fill before their loops, so building the store is never timed, and they
// then only query it.
constexpr int kAssets = 10000;

// 10,000 sprites, each with four of 64 tags.
void Fill() {
    // The store is global and benchmark functions are run repeatedly, so the assets are added once
    // per process.
    static bool filled = false;
    if (filled) return;
    filled = true;
    std::vector<std::string> names;
    for (int t = 0; t < 64; ++t) names.push_back("tag_" + std::to_string(t));
    for (int i = 0; i < kAssets; ++i) {
        const char* tags[4];
        // Asset 0 gets tags 0, 13, 26 and 39; the step of 13 keeps an asset's four tags distinct.
        for (int k = 0; k < 4; ++k) tags[k] = names[size_t((i * 7 + k * 13) % 64)].c_str();
        CTagManager::AddTags(i, 1, tags, 4);
    }
}

void BM_FindAssetsIds(benchmark::State& state) {
    Fill();
    const char* tags[] = {"tag_3", "tag_40"};
    const int type = int(state.range(0));
    for (auto _ : state) {
        int n = 0;
        int32_t* ids = CTagManager::FindAssetsIds(tags, type, 2, &n);
        benchmark::DoNotOptimize(n);
        // The caller owns the returned array, so freeing it is part of the measured time.
        MemoryManager::Free(ids);
    }
}
BENCHMARK(BM_FindAssetsIds)->Arg(-1)->Arg(1);

void BM_AssetHasTags(benchmark::State& state) {
    Fill();
    // Of the first 64 assets only 26 and 37 carry all three.
    const char* tags[] = {"tag_3", "tag_16", "tag_29"};
    const bool all = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CTagManager::AssetHasTags(i, 1, tags, 3, all));
        i = (i + 1) % kAssets;
    }
}
BENCHMARK(BM_AssetHasTags)->Arg(0)->Arg(1);

}  // namespace
