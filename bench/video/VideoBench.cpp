// The video frame copy: a 1920 x 1080 ARGB frame (rows padded to 64 bytes)
// into packed RGBA, as every drawn video frame does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/platform/media/VideoPlayback.h"

namespace {

void BM_ARGBToRGBA1080p(benchmark::State& state) {
    constexpr int kWidth = 1920, kHeight = 1080, kStride = kWidth * 4 + 64;
    std::vector<uint8_t> source(size_t(kStride) * kHeight, 0x5A);
    std::vector<uint8_t> destination(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        VideoPlayback_ARGBToRGBA(source.data(), kStride, kWidth, kHeight, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ARGBToRGBA1080p);

}  // namespace
