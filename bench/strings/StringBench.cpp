// Cost of splitting and replacing in 64 kB of UTF-8 text, and of `string`
// with eight placeholders.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

// About 64 kB of words, accented letters and commas.
std::string Text64k() {
    std::string text;
    const char* words[] = {"année", "cours", "devoir", "été", "Übung", "résumé", "plan", "ß"};
    // The size is tested before each word, so the text ends at 65536 bytes or up to 9 past it: the
    // longest step is "résumé" (8 bytes) with two commas.
    for (int i = 0; text.size() < 65536; ++i) {
        text += words[i % 8];
        // Every fifth word gets a doubled comma, so splitting at "," also meets empty pieces: i =
        // 4 appends "Übung,,".
        text += (i % 5 == 4) ? ",," : ",";
    }
    return text;
}

void BM_StringSplit64k(benchmark::State& state) {
    SetMainThread();
    RValue args[2] = {Str(Text64k().c_str()), Str(",")};
    ArraySweeper sweeper;
    for (auto _ : state) {
        RValue result = Undef();
        F_StringSplit(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.pRefArray->m_length);
        // The array is handed over and swept within the pass, so results don't pile up across
        // iterations.
        sweeper.Track(result);
        sweeper.Sweep();
    }
    FREE_RValue(&args[0]);
    FREE_RValue(&args[1]);
    // Counts the nominal size; the few bytes past 65536 are left out of the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(BM_StringSplit64k);

void BM_StringReplaceAll64k(benchmark::State& state) {
    SetMainThread();
    // "é" is two bytes in UTF-8 and "e" one, so each match shortens the result and the text after
    // it moves.
    RValue args[3] = {Str(Text64k().c_str()), Str("é"), Str("e")};
    for (auto _ : state) {
        RValue result = Undef();
        F_StringReplaceAll(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.pRefString);
        FREE_RValue(&result);
    }
    for (RValue& a : args) FREE_RValue(&a);
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(BM_StringReplaceAll64k);

void BM_StringEightPlaceholders(benchmark::State& state) {
    SetMainThread();
    // The template is args[0], so {0} takes args[1] and {7} takes args[8], which makes the count
    // passed 9.
    RValue args[9] = {Str("{0} {1} {2} {3} / {4} {5} {6} {7}"),
                      Num(1),
                      Str("two"),
                      Num(3.5),
                      Str("four"),
                      Num(5),
                      Str("six"),
                      Num(7),
                      Str("eight")};
    for (auto _ : state) {
        RValue result = Undef();
        F_String(result, nullptr, nullptr, 9, args);
        benchmark::DoNotOptimize(result.pRefString);
        FREE_RValue(&result);
    }
    for (RValue& a : args) FREE_RValue(&a);
}
BENCHMARK(BM_StringEightPlaceholders);

}  // namespace
