// CListener: the engine's one listener (index 0, named "default", mask 1).
// Position, velocity and orientation are kept here and reach the core's
// listener once per engine tick (Update); the gain reaches it at once.
#pragma once

class CListener {
public:
    // At (0, 0, 0), still, gain 1; the orientation is set by the engine's start.
    CListener() = default;

    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    // The at-vector, then the up-vector.
    void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    void SetGain(float gain);
    float GetGain() const { return m_gain; }
    void Reset() { *this = CListener(); }
    // Hands position, velocity and orientation to the current context's listener.
    void Update();

    const float* GetPosition() const { return m_position; }
    const float* GetVelocity() const { return m_velocity; }
    const float* GetOrientation() const { return m_orientation; }

private:
    float m_position[3] = {0, 0, 0};
    float m_velocity[3] = {0, 0, 0};
    float m_orientation[6] = {0, 0, 0, 0, 0, 0};
    float m_gain = 1.0f;
};

// The engine's listener, from engine start to engine quit; null otherwise.
extern CListener* g_pAudioListener;
