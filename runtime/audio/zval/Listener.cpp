#include "runtime/audio/zval/Listener.h"

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/zval/CheckAL.h"

CListener* g_pAudioListener = nullptr;

void CListener::SetPosition(float x, float y, float z) {
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

void CListener::SetVelocity(float x, float y, float z) {
    m_velocity[0] = x;
    m_velocity[1] = y;
    m_velocity[2] = z;
}

void CListener::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    const float values[6] = {atX, atY, atZ, upX, upY, upZ};
    for (int i = 0; i < 6; ++i) m_orientation[i] = values[i];
}

void CListener::SetGain(float gain) {
    m_gain = gain;
    zvalListenerf(AL_GAIN, gain);
    ZVAL_CHECK_AL("Setting listener gain");
}

void CListener::Update() {
    if (zvalcGetCurrentContext() == nullptr) return;
    // Handing the core what its listener holds already changes nothing (and
    // these calls fail only for parameters they do not know), but each takes
    // the context's lock, which the render thread holds for a whole mix. The
    // checks still run: an error another call left is reported here, as ever.
    const bool held = zvalListenerHolds(m_position, m_velocity, m_orientation);
    if (!held) zvalListener3f(AL_POSITION, m_position[0], m_position[1], m_position[2]);
    ZVAL_CHECK_AL("Setting listener position");
    if (!held) zvalListener3f(AL_VELOCITY, m_velocity[0], m_velocity[1], m_velocity[2]);
    ZVAL_CHECK_AL("Setting listener velocity");
    if (!held) zvalListenerfv(AL_ORIENTATION, m_orientation);
    ZVAL_CHECK_AL("Setting listener orientation");
}
