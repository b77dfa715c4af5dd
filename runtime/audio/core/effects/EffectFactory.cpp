// The effect factory: one class per effect type. Types whose class is not
// built yet, and numbers outside the twelve types, make no effect.
#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/mixer/AudioEffect.h"

std::shared_ptr<AudioEffect> AudioEffect::Create(ZVAL_EffectType type, const double* params,
                                                 const ZVAL_DeviceProps& /*props*/) {
    switch (type) {
        case ZVAL_EFFECT_GAIN:
            return std::make_shared<GainEffect>(params);
        default:
            return nullptr;
    }
}
