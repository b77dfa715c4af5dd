// The effect factory: one class per effect type; numbers outside the twelve
// types make no effect.
#include "runtime/audio/core/effects/BiquadEffects.h"
#include "runtime/audio/core/effects/BitcrusherEffect.h"
#include "runtime/audio/core/effects/CompressorEffect.h"
#include "runtime/audio/core/effects/DelayEffect.h"
#include "runtime/audio/core/effects/EQEffect.h"
#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/effects/Reverb1Effect.h"
#include "runtime/audio/core/effects/TremoloEffect.h"
#include "runtime/audio/core/mixer/AudioEffect.h"

// Builds the effect for a type and returns it as a shared pointer to the base class, which lets
// EQEffect hold it weakly as a band. params is indexed by the parameter constants of the chosen
// class, with bypass at 0, so it must be long enough for that class: a delay reads entries 0 to 3.
std::shared_ptr<AudioEffect> AudioEffect::Create(ZVAL_EffectType type, const double* params,
                                                 const ZVAL_DeviceProps& props) {
    switch (type) {
        case ZVAL_EFFECT_BITCRUSHER:
            return std::make_shared<BitcrusherEffect>(params);
        case ZVAL_EFFECT_DELAY:
            // Effects that take props size or tune their state for the device while being
            // constructed; here the delay line gets its length from the sample rate.
            return std::make_shared<DelayEffect>(params, props);
        case ZVAL_EFFECT_GAIN:
            return std::make_shared<GainEffect>(params);
        case ZVAL_EFFECT_HPF2:
            return std::make_shared<HPF2Effect>(params, props);
        case ZVAL_EFFECT_LPF2:
            return std::make_shared<LPF2Effect>(params, props);
        case ZVAL_EFFECT_REVERB1:
            return std::make_shared<Reverb1Effect>(params, props);
        case ZVAL_EFFECT_TREMOLO:
            return std::make_shared<TremoloEffect>(params, props);
        case ZVAL_EFFECT_PEAKEQ:
            return std::make_shared<PeakEQEffect>(params, props);
        case ZVAL_EFFECT_HISHELF:
            return std::make_shared<HiShelfEffect>(params, props);
        case ZVAL_EFFECT_LOSHELF:
            return std::make_shared<LoShelfEffect>(params, props);
        case ZVAL_EFFECT_EQ:
            // A new equaliser has no bands and leaves the block unchanged until RegisterBand is
            // called.
            return std::make_shared<EQEffect>(params);
        case ZVAL_EFFECT_COMPRESSOR:
            return std::make_shared<CompressorEffect>(params, props);
        default:
            // The result is an empty pointer, so a caller has to test it before use.
            return nullptr;
    }
}
