// EQEffect: the equaliser. It has no filter of its own; it runs up to eight
// band effects (filters registered with it by the sound layer, each with its
// own handle, parameters and device updates) in band order over the same
// block. The bands are weak: a band whose effect has been freed is skipped.
// A bypassed equaliser still runs its bands, keeping their memories current,
// and then puts the block back as it came from its dry copy, which only ever
// grows.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "runtime/audio/core/mixer/AudioBuffer.h"
#include "runtime/audio/core/mixer/AudioEffect.h"

class EQEffect : public AudioEffect {
public:
    static constexpr int kBands = 8;
    static constexpr int kMaxChannels = 8;

    // Only bypass (index 0) is read.
    explicit EQEffect(const double* params);

    // band 0-7 now refers to effect (empty: no band); others are ignored.
    void RegisterBand(int band, const std::shared_ptr<AudioEffect>& effect) override;
    void UpdateParam(int index, double value) override;
    void DeviceUpdated(const ZVAL_DeviceProps&) override {}
    void Process(float* samples, int channels, int frames) override;

private:
    std::mutex m_bandsMutex;  // RegisterBand (main thread) against Process
    std::array<std::weak_ptr<AudioEffect>, kBands> m_bands;
    AudioBuffer m_dry;
};
