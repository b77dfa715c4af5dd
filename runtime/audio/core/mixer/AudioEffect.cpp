/*
 * Numbers effects as they are constructed and stores their clamped bypass flag.
 */
#include "runtime/audio/core/mixer/AudioEffect.h"

int AudioEffect::handleSrc = 0;

AudioEffect::AudioEffect() : m_handle(handleSrc++) {}

void AudioEffect::SetBypassState(double value) {
    m_bypass.store(ClampParam(value, 0.0, 1.0) != 0.0, std::memory_order_relaxed);
}
