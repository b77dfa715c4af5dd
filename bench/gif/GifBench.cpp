// The colour quantiser on one 640 x 360 frame: learning, the sorted colour
// map, and the nearest-colour search of every pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/builtins/data/GifFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"

namespace {

// Builds a synthetic frame and times turning it into one palette index per pixel, with a new
// quantiser for each iteration so that none starts from colours learned earlier.
std::vector<uint32_t> Frame() {
    std::vector<uint32_t> pixels(640 * 360);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            // Red ramps across, green ramps down and blue is the low byte of x ^ y. Pixel (639, 0)
            // gives r = 255, g = 0, b = 127, packed as 0xFF7F00FF.
            const uint32_t r = uint32_t(x * 255 / 639), g = uint32_t(y * 255 / 359), b = uint32_t((x ^ y) & 0xFF);
            pixels[size_t(y) * 640 + size_t(x)] = r | g << 8 | b << 16 | 0xFF000000u;
        }
    return pixels;
}

void BM_NeuQuantFrame(benchmark::State& state) {
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    const std::vector<uint32_t> pixels = Frame();
    std::vector<uint8_t> raster(pixels.size());
    for (auto _ : state) {
        NeuQuant q(30);
        q.SetPixels(pixels.data(), int(pixels.size()));
        q.Learn();
        q.BuildColourMap();
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            // Red sits in the low byte, so the channels go to Search in the order blue, green,
            // red.
            raster[i] = uint8_t(q.Search(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
        }
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_NeuQuantFrame)->Unit(benchmark::kMillisecond);

}  // namespace
