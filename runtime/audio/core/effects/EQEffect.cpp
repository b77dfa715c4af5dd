/*
 * Runs the registered bands one after another in place, each working on the output of the one
 * before. One mutex covers both registration and the whole pass, so the set of bands cannot change
 * within a block.
 */
#include "runtime/audio/core/effects/EQEffect.h"

#include <algorithm>
#include <cstring>

EQEffect::EQEffect(const double* params) { SetBypassState(params[kParamBypass]); }

void EQEffect::RegisterBand(int band, const std::shared_ptr<AudioEffect>& effect) {
    if (band < 0 || band >= kBands) return;
    std::lock_guard<std::mutex> lock(m_bandsMutex);
    m_bands[band] = effect;
}

void EQEffect::UpdateParam(int index, double value) {
    if (index == kParamBypass) SetBypassState(value);
}

void EQEffect::Process(float* samples, int channels, int frames) {
    const int n = std::min(channels, kMaxChannels);
    // Bypass is read once, before the bands run, so the copy and the restore follow the same
    // decision.
    bool restore = GetBypassState() && frames >= 1 && channels >= 1;
    if (restore) {
        m_dry.ExpandToFit(n, frames);
        // Without memory for the copy the bands' changes stay in the block.
        restore = m_dry.GetData() != nullptr;
    }
    if (restore) {
        std::memcpy(m_dry.GetData(), samples, size_t(n) * size_t(frames) * sizeof(float));
    }
    {
        std::lock_guard<std::mutex> lock(m_bandsMutex);
        for (const std::weak_ptr<AudioEffect>& band : m_bands) {
            // The locked pointer keeps the band alive until its Process returns, even if its last
            // other owner lets go meanwhile.
            if (std::shared_ptr<AudioEffect> effect = band.lock()) effect->Process(samples, n, frames);
        }
    }
    if (restore) std::memcpy(samples, m_dry.GetData(), size_t(n) * size_t(frames) * sizeof(float));
}
