// The main of every benchmark program: the runtime's allocator is set up as
// the program sets it up (the block pools in use) before any benchmark runs,
// so that the benchmarks measure the allocation path the programs take.
#include <benchmark/benchmark.h>

#include "runtime/core/memory/MemoryManager.h"

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
