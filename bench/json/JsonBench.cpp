// "json_encode" and "json_decode" of a document of about 1 MB (nested maps
// and lists, 20,000 values) beside json-c alone on the same text.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <string>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"

namespace {

// 1,000 records of 4 long texts and 16 numbers: 20,000 values.
const std::string& Document() {
    static const std::string text = [] {
        std::string t = "{";
        for (int i = 0; i < 1000; ++i) {
            if (i) t += ",";
            t += "\"record" + std::to_string(i) + "\":{";
            for (int s = 0; s < 4; ++s)
                t += "\"text" + std::to_string(s) + "\":\"" + std::string(150, char('a' + (i + s) % 26)) + "\",";
            t += "\"values\":[";
            for (int n = 0; n < 16; ++n) t += (n ? "," : "") + std::to_string(i * 16 + n) + ".25";
            t += "]}";
        }
        return t + "}";
    }();
    return text;
}

RValue Text(const std::string& s) {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    ZVCreateString(&v, s.c_str());
    return v;
}

void BM_JsonDecode(benchmark::State& state) {
    RValue arg = Text(Document());
    for (auto _ : state) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_JsonDecode(result, nullptr, nullptr, 1, &arg);
        state.PauseTiming();
        DestroyDsMap(int32_t(uint32_t(result.v64)), false);
        state.ResumeTiming();
    }
    FREE_RValue(&arg);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);

void BM_JsonEncode(benchmark::State& state) {
    const int map = JSONToDSMap(Document().c_str(), -1);
    RValue arg{};
    arg.kind = KIND_NUMBER;
    arg.val = map;
    for (auto _ : state) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_JsonEncode(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result.kind);
        FREE_RValue(&result);
    }
    DestroyDsMap(map, false);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_JsonEncode)->Unit(benchmark::kMillisecond);

// The library alone: parse to a tree, and print the tree.
void BM_JsonCParse(benchmark::State& state) {
    for (auto _ : state) {
        json_object* tree = json_tokener_parse(Document().c_str());
        benchmark::DoNotOptimize(tree);
        json_object_put(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);

void BM_JsonCPrint(benchmark::State& state) {
    json_object* tree = json_tokener_parse(Document().c_str());
    for (auto _ : state) {
        // A fresh copy each time: json-c caches the printed text on the tree.
        state.PauseTiming();
        json_object* copy = nullptr;
        json_object_deep_copy(tree, &copy, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(json_object_to_json_string_ext(copy, 0));
        state.PauseTiming();
        json_object_put(copy);
        state.ResumeTiming();
    }
    json_object_put(tree);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_JsonCPrint)->Unit(benchmark::kMillisecond);

}  // namespace
