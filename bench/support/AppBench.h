// Benchmark support for a running Tovarin: the built-ins called by name as
// compiled code calls them, and the main of a benchmark program whose
// benchmarks run inside the application's game, through the tests' harness.
// Header only: each benchmark program is its own folder.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "tests/app/harness/Harness.h"

namespace kt::bench {

// The frames of the running game, for a benchmark to step it.
inline const HarnessFrames* g_frames = nullptr;

// The built-in registered under the name, called with the arguments.
inline ZVRValue Builtin(const char* name, std::vector<ZVRValue> args) {
    int id = -1;
    Code_Function_Find(name, &id);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : args) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id,
                             pointers.empty() ? nullptr : pointers.data());
    return result;
}

// The benchmarks run inside Tovarin started with the harness's fixture
// (JSON), once `prepare` has made the game ready; the program's exit status.
inline int RunInTovarin(int argc, char** argv, const char* fixtureJson,
                        const std::function<void(const HarnessFrames& frames)>& prepare) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Harness_Run(fixtureJson, [&prepare](const HarnessFrames& frames) {
        g_frames = &frames;
        if (prepare) prepare(frames);
        benchmark::RunSpecifiedBenchmarks();
    });
    benchmark::Shutdown();
    return 0;
}

}  // namespace kt::bench
