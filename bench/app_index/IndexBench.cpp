// The file index's rules over an account-sized index and a large one: an
// add stays one pass (no union rebuilt per add), and folder tests and
// searches one walk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/storage/IndexPaths.h"

namespace {

// n paths over n / 20 account folders, with a sub-folder in each.
std::vector<std::string> Index(int n) {
    std::vector<std::string> entries;
    entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::string folder = "user" + std::to_string(i / 20) + "@x.org/";
        entries.push_back(folder + (i % 5 == 0 ? "sub/" : "") + "course" + std::to_string(i) + ".course");
    }
    return entries;
}

void BM_AddNewPath(benchmark::State& state) {
    const std::vector<std::string> base = Index(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy for each iteration, made off the clock, keeps the timed add at n entries
        // with a path that `Index` never makes; on a reused list the path could already be there
        // from the iteration before.
        std::vector<std::string> entries = base;
        state.ResumeTiming();
        benchmark::DoNotOptimize(tovarin::storage::IndexAdd(entries, "new@x.org/view.info"));
    }
    // The fit to linear time asked for at registration needs n from each run.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddNewPath)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_FiftyAddsInARow(benchmark::State& state) {
    const std::vector<std::string> base = Index(10000);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> entries = base;
        state.ResumeTiming();
        // The fifty names differ, so no add repeats a path of the base or of an earlier add.
        for (int i = 0; i < 50; ++i) tovarin::storage::IndexAdd(entries, "new@x.org/file" + std::to_string(i));
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_FiftyAddsInARow);

void BM_FolderTest(benchmark::State& state) {
    const std::vector<std::string> entries = Index(int(state.range(0)));
    // Each folder from `Index` starts with "user", so this name matches none and no early hit can
    // shorten the walk.
    for (auto _ : state) benchmark::DoNotOptimize(tovarin::storage::IndexHasFolder(entries, "nobody@x.org"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FolderTest)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_SearchFilesAndFolders(benchmark::State& state) {
    const std::vector<std::string> entries = Index(10000);
    for (auto _ : state) {
        // With 10,000 entries the folders run from user0 to user499, so this prefix has matches,
        // about halfway through the list.
        benchmark::DoNotOptimize(tovarin::storage::IndexSearch(entries, "user250@x.org/", 0));
        benchmark::DoNotOptimize(tovarin::storage::IndexSearch(entries, "", 16));
    }
}
BENCHMARK(BM_SearchFilesAndFolders);

}  // namespace
