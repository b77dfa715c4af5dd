// The main of every benchmark program: the runtime's allocator is set up as
// the program sets it up (the block pools in use) before any benchmark runs,
// so that the benchmarks measure the allocation path the programs take, the
// module table is installed as the programs install it (the world, for one,
// reaches its rooms' layers, collision trees and physics worlds through what
// the modules' links hand it), and the benchmarks run below the script
// stack's mark as the programs do.
#include <benchmark/benchmark.h>

#include "runtime/core/gc/ScriptStackMark.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/driver/ModuleTable.h"

namespace {

struct MainArguments {
    int argc;
    char** argv;
};

int RunBenchmarks(void* context) {
    auto& given = *static_cast<MainArguments*>(context);
    benchmark::Initialize(&given.argc, given.argv);
    if (benchmark::ReportUnrecognizedArguments(given.argc, given.argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    ModuleTable_Install();
    // Benchmarks that run scripts do so below the script stack's mark, as the
    // programs' scripts do.
    MainArguments arguments{argc, argv};
    return GC_RunBelowStackMark(&RunBenchmarks, &arguments);
}
