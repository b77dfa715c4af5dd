// The word wrap with link detection in a loaded Tovarin, in the main font:
// a frame that lays out 100 text blocks of about 5 KB, each with 20 web
// addresses (a fifth of them labelled), at 200 pixels; the same with texts
// twice as long (100 blocks, and 50 blocks so that a frame makes as many
// values as the first); and the layout alone, without the script's arrays,
// for both lengths.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/WordWrap.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::g_frames;

constexpr int kBlocks = 100;
constexpr double kBoxWidth = 200;
constexpr size_t kBlockBytes = 5000;
constexpr int kLinksPerBlock = 20;

// About `bytes` of prose with `links` addresses spread through it and a
// line feed every forty words.
std::string Prose(size_t bytes, int links) {
    static const char* const kWords[] = {"the",     "planner", "spreads", "reading", "over",     "free",
                                         "time",    "chapter", "notes",   "before",  "Thursday", "review",
                                         "problem", "sets",    "and",     "quiz",    "practice", "essay"};
    static const char* const kAddresses[] = {"www.example.org/course/notes,", "https://tovarin.example/docs/ch3?x=1",
                                             "http://q.io \"the guide\"", "www.library.example/reading-list",
                                             "https://example.net/a"};
    std::string text;
    const size_t every = bytes / size_t(links);
    int word = 0, link = 0;
    while (text.size() < bytes) {
        if (link < links && text.size() >= size_t(link) * every + every / 2) {
            text += kAddresses[link % 5];
            ++link;
        } else {
            text += kWords[word++ % 18];
        }
        text += (word % 40 == 39) ? "\n" : " ";
    }
    return text;
}

// The rest of a frame, unmeasured: headless runs collect only on request,
// where a windowed one collects every frame.
void Collect() {
    int id = -1;
    Code_Function_Find("gc_collect", &id);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 0, id, nullptr);
    (*g_frames)(1);
}

void LayOutBlocks(benchmark::State& state, size_t bytes, int links, int blocks) {
    const ZVRValue text = Text(Prose(bytes, links));
    CInstance* block = FirstInstance(54);
    Call(g_Func_draw_set_font, {Global("font_main")});
    for (auto _ : state) {
        for (int i = 0; i < blocks; ++i)
            RunScript(ktl_Script_sc_text_multiline, block, {text, Num(kBoxWidth), ZVRValue::Bool(true)});
        state.PauseTiming();
        Collect();
        state.ResumeTiming();
    }
    state.counters["lines"] = Length(InstanceVariable(BuiltinVariable("id", block), "line"));
    state.counters["link_parts"] = Length(InstanceVariable(BuiltinVariable("id", block), "line_links"));
}

void BM_WrapHundred5KBlocks(benchmark::State& state) { LayOutBlocks(state, kBlockBytes, kLinksPerBlock, kBlocks); }
BENCHMARK(BM_WrapHundred5KBlocks)->Unit(benchmark::kMillisecond);

void BM_WrapHundred10KBlocks(benchmark::State& state) {
    LayOutBlocks(state, 2 * kBlockBytes, 2 * kLinksPerBlock, kBlocks);
}
BENCHMARK(BM_WrapHundred10KBlocks)->Unit(benchmark::kMillisecond);

void BM_WrapFifty10KBlocks(benchmark::State& state) {
    LayOutBlocks(state, 2 * kBlockBytes, 2 * kLinksPerBlock, kBlocks / 2);
}
BENCHMARK(BM_WrapFifty10KBlocks)->Unit(benchmark::kMillisecond);

// The lines and link parts of 100 blocks, without making the script's arrays.
void LayoutOnly(benchmark::State& state, size_t bytes, int links) {
    const std::string text = Prose(bytes, links);
    Call(g_Func_draw_set_font, {Global("font_main")});
    for (auto _ : state)
        for (int i = 0; i < kBlocks; ++i)
            benchmark::DoNotOptimize(
                tovarin::text::WrapWithLinks(text, kBoxWidth, true, tovarin::text::CurrentFontWidths()));
}

void BM_LayoutHundred5KBlocks(benchmark::State& state) { LayoutOnly(state, kBlockBytes, kLinksPerBlock); }
BENCHMARK(BM_LayoutHundred5KBlocks)->Unit(benchmark::kMillisecond);

void BM_LayoutHundred10KBlocks(benchmark::State& state) { LayoutOnly(state, 2 * kBlockBytes, 2 * kLinksPerBlock); }
BENCHMARK(BM_LayoutHundred10KBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kt::bench::RunInTovarin(argc, argv, "{}", nullptr); }
