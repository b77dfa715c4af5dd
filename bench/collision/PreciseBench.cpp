// Precise collision over 256 x 256 masks: mask samples per second for two
// overlapping instances, unrotated and rotated, where the first solid
// sample is found late (hit) or never (miss), and a rectangle test.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpritePrecise.h"

namespace {

constexpr int kSize = 256;

// A 256 x 256 sprite whose mask is solid only in its bottom-right quarter,
// or nowhere.
std::unique_ptr<CSprite> Masked(bool solidQuarter) {
    auto s = std::make_unique<CSprite>();
    s->m_width = s->m_height = kSize;
    s->m_numFrames = 1;
    s->m_bbox = {0, 0, kSize - 1, kSize - 1};
    const int stride = kSize / 8;
    auto* bits = new uint8_t[size_t(stride) * kSize];
    std::memset(bits, 0, size_t(stride) * kSize);
    if (solidQuarter)
        for (int y = kSize * 3 / 4; y < kSize; ++y) std::memset(bits + y * stride + stride * 3 / 4, 0xFF, stride / 4);
    s->m_pMasks = new CMask[1];
    s->m_pMasks[0].m_size = stride * kSize;
    s->m_pMasks[0].m_pMaskData = bits;
    s->m_numMasks = 1;
    s->m_bMasksCreated = true;
    s->m_bSepMasks = false;
    return s;
}

SpritePlacement At(float x, float y, float angle) {
    return SpritePlacement{0, {x, y, x + kSize, y + kSize}, x, y, 1, 1, angle};
}

// The pair test over the whole overlap of two instances at the same place.
void PrecisePair(benchmark::State& state) {
    const bool hit = state.range(0) != 0;
    const float angle = state.range(1) ? 0.5f : 0.0f;  // a small turn keeps the boxes alike
    auto a = Masked(hit), b = Masked(hit);
    const SpritePlacement pa = At(100, 100, angle), pb = At(100, 100, angle);
    bool result = false;
    for (auto _ : state) {
        result = PreciseCollision(a.get(), pa, b.get(), pb);
        benchmark::DoNotOptimize(result);
    }
    if (result != hit) state.SkipWithError("unexpected answer");
    // Samples taken: every pixel centre before the first solid one.
    const double samples = hit ? double(kSize) * (kSize * 3 / 4) + kSize * 3 / 4 : double(kSize) * kSize;
    state.counters["samples/s"] = benchmark::Counter(samples * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PrecisePair)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hit", "rotated"});

void PreciseRectangle(benchmark::State& state) {
    const bool hit = state.range(0) != 0;
    const float angle = state.range(1) ? 0.5f : 0.0f;
    auto s = Masked(hit);
    const SpritePlacement at = At(100, 100, angle);
    const tagZVRECT rect{100, 100, 100 + kSize, 100 + kSize};
    bool result = false;
    for (auto _ : state) {
        result = PreciseCollisionRectangle(s.get(), at, rect);
        benchmark::DoNotOptimize(result);
    }
    if (result != hit) state.SkipWithError("unexpected answer");
    const double samples = hit ? double(kSize) * (kSize * 3 / 4) + kSize * 3 / 4 : double(kSize) * kSize;
    state.counters["samples/s"] = benchmark::Counter(samples * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PreciseRectangle)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hit", "rotated"});

}  // namespace
