// Base64 both ways and URL encoding of 1 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/TextEncodings.h"

namespace {

// Not a multiple of 3: 1,048,576 = 3 * 349,525 + 1, so the Base64 text ends in a padded group.
constexpr int kSize = 1 << 20;

std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> b(kSize);
    uint32_t x = 12345;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 16);
    }
    return b;
}

void BM_Base64Encode(benchmark::State& state) {
    const std::vector<uint8_t> in = Bytes();
    // Four characters for each started group of three bytes, plus the terminator: 4 * 349,526 + 1
    // = 1,398,105.
    std::string out(4 * ((kSize + 2) / 3) + 1, '\0');
    for (auto _ : state) {
        base64_encode(in.data(), kSize, out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_Base64Encode);

void BM_Base64Decode(benchmark::State& state) {
    const std::vector<uint8_t> in = Bytes();
    std::string text(4 * ((kSize + 2) / 3) + 1, '\0');
    base64_encode(in.data(), kSize, text.data(), int(text.size()));
    std::vector<uint8_t> out(kSize + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(base64_decode(text.c_str(), int(out.size()), out.data(), true));
    }
    // The rate counts encoded characters, without the terminator, while the encoding benchmark
    // counts raw bytes; the two figures differ by about a third for equal work per group.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() - 1));
}
BENCHMARK(BM_Base64Decode);

void BM_UrlEncode(benchmark::State& state) {
    // Printable text with a share of characters that must be escaped.
    std::string text(kSize, 'a');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = ' ';
    // Runs after the spaces are set, so where both patterns meet, first at index 119, the
    // non-ASCII byte wins.
    for (size_t i = 3; i < text.size(); i += 29) text[i] = char(0xC3);
    for (auto _ : state) {
        char* out = urlEncode(text.c_str());
        benchmark::DoNotOptimize(out);
        // The returned buffer belongs to the caller; freeing it in each pass keeps memory level
        // and is timed too.
        MemoryManager::Free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_UrlEncode);

}  // namespace
