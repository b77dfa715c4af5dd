// "json_encode" and "json_decode" of a document of about 1 MB (nested maps
// and lists, 20,000 values) beside json-c alone on the same text; and the
// decode and destruction of 1 MB of small objects, numbers and texts, as a
// stored file grown large holds them.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <string>

#include "bench/support/Values.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"

namespace {

using kt::bench::Text;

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

// About 1 MB: a list of 15,000 small objects, one of 15,000 numbers and one
// of 15,000 short texts.
const std::string& SmallRecords() {
    static const std::string text = [] {
        std::string objects, numbers, texts;
        for (int i = 0; i < 15000; ++i) {
            const char* comma = i ? "," : "";
            objects += comma + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"item)" + std::to_string(i) +
                       R"(","done":)" + std::to_string(i % 2) + "}";
            numbers += comma + std::to_string(i * 7) + ".5";
            texts += comma + std::string("\"entry ") + std::to_string(i) + " of the account\"";
        }
        return R"({"sync_time":[2026100],"objects":[)" + objects + R"(],"numbers":[)" + numbers + R"(],"texts":[)" +
               texts + "]}";
    }();
    return text;
}

// What a reader of such a file pays: the decode, then the map's destruction.
void BM_JsonDecodeSmallRecords(benchmark::State& state) {
    RValue arg = Text(SmallRecords());
    for (auto _ : state) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        F_JsonDecode(result, nullptr, nullptr, 1, &arg);
        DestroyDsMap(int32_t(uint32_t(result.v64)), false);
    }
    FREE_RValue(&arg);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SmallRecords().size()));
}
BENCHMARK(BM_JsonDecodeSmallRecords)->Unit(benchmark::kMillisecond);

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
