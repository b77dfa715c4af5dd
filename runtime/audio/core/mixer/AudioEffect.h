// AudioEffect: the base of the engine's effects, which buses run in their
// eight slots. Each effect has a handle from a process-wide counter (never
// reused) and a bypass flag; Process works in place on interleaved floats
// on the mixing thread, while UpdateParam and the bypass are written on the
// main thread and handed over without a lock (PostedParams, atomics).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/audio/core/DeviceProps.h"
#include "runtime/audio/core/mixer/EffectParams.h"

// The effect types, as scripts and the engine interface number them.
enum ZVAL_EffectType : int32_t {
    ZVAL_EFFECT_BITCRUSHER = 0,
    ZVAL_EFFECT_DELAY = 1,
    ZVAL_EFFECT_GAIN = 2,
    ZVAL_EFFECT_HPF2 = 3,
    ZVAL_EFFECT_LPF2 = 4,
    ZVAL_EFFECT_REVERB1 = 5,
    ZVAL_EFFECT_TREMOLO = 6,
    ZVAL_EFFECT_PEAKEQ = 7,
    ZVAL_EFFECT_HISHELF = 8,
    ZVAL_EFFECT_LOSHELF = 9,
    ZVAL_EFFECT_EQ = 10,
    ZVAL_EFFECT_COMPRESSOR = 11,
};

// Parameter index 0 of every effect and bus.
constexpr int kParamBypass = 0;

// What must hear of a change of output device (rate, channel count).
class DeviceDependent {
public:
    virtual void DeviceUpdated(const ZVAL_DeviceProps& props) = 0;
    virtual ~DeviceDependent() = default;
};

class AudioEffect : public DeviceDependent {
public:
    AudioEffect();
    ~AudioEffect() override = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Processes `frames` frames of `channels` interleaved samples in place.
    virtual void Process(float* samples, int channels, int frames) = 0;
    // Sets one parameter by index (0 is bypass); unknown indices are ignored.
    virtual void UpdateParam(int index, double value) = 0;

    // An equaliser's band `band` (0-7) now refers to `effect` (empty: no
    // effect); the effects without bands ignore it.
    virtual void RegisterBand(int /*band*/, const std::shared_ptr<AudioEffect>& /*effect*/) {}

    int GetHandle() const { return m_handle; }
    // Clamped to [0, 1]; any value other than 0 turns bypass on.
    void SetBypassState(double value);
    bool GetBypassState() const { return m_bypass.load(std::memory_order_relaxed); }

    // A new effect of the type from its parameters (one value per index, in
    // index order) and the device's properties; empty for a type that is not
    // built.
    static std::shared_ptr<AudioEffect> Create(ZVAL_EffectType type, const double* params,
                                               const ZVAL_DeviceProps& props);

    static int handleSrc;  // the next handle

protected:
    // UpdateParam from a table: index 0 is the bypass, index i (1 and up) the
    // setter setters[i - 1]; any other index is ignored.
    template <class Effect, size_t N>
    void SetParam(void (Effect::*const (&setters)[N])(double), int index, double value) {
        if (index == kParamBypass) {
            SetBypassState(value);
        } else if (index >= 1 && index <= int(N)) {
            void (Effect::*const setter)(double) = setters[index - 1];
            (static_cast<Effect&>(*this).*setter)(value);
        }
    }

private:
    int m_handle;
    std::atomic<bool> m_bypass{false};
};
