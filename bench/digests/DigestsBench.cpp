// The scripts' digests and Base64 of a 1 MiB text, and the per-step pause
// rule when nothing changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runtime/core/values/String.h"
#include "runtime/platform/services/ZuvoFunctions.h"

namespace {

constexpr size_t kSize = size_t(1) << 20;

// The seed is fixed, so every run digests the same text. The letter comes from the bits above the
// low 16, because the low bits of such a generator repeat in short cycles. Only 'a' to 'z' occur,
// with no zero byte, so c_str() carries the full length.
std::string Text() {
    std::string t(kSize, 'a');
    uint32_t x = 12345;
    for (char& c : t) {
        x = x * 1103515245u + 12345u;
        c = char('a' + (x >> 16) % 26);
    }
    return t;
}

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The argument is built once, outside the timed loop. Each pass starts from an undefined result
// and frees it again, so result strings don't pile up, and that free is part of the measured time.
void RunOnText(benchmark::State& state, Builtin f) {
    const std::string text = Text();
    RValue arg{};
    ZVCreateString(&arg, text.c_str());
    for (auto _ : state) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        f(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.v64);
        FREE_RValue(&result);
    }
    FREE_RValue(&arg);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_MD5StringUTF8(benchmark::State& state) { RunOnText(state, F_MD5StringUTF8); }
BENCHMARK(BM_MD5StringUTF8);

void BM_SHA1StringUTF8(benchmark::State& state) { RunOnText(state, F_SHA1StringUTF8); }
BENCHMARK(BM_SHA1StringUTF8);

void BM_MD5StringUnicode(benchmark::State& state) { RunOnText(state, F_MD5StringUnicode); }
BENCHMARK(BM_MD5StringUnicode);

void BM_Base64EncodeString(benchmark::State& state) { RunOnText(state, F_Base64Encode); }
BENCHMARK(BM_Base64EncodeString);

void BM_UpdateZuvoFunctionsNoChange(benchmark::State& state) {
    for (auto _ : state) {
        UpdateZuvoFunctions();
        benchmark::DoNotOptimize(g_OSPauseEvent);
    }
}
BENCHMARK(BM_UpdateZuvoFunctionsNoChange);

}  // namespace
