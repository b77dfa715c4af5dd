// Play requests and the values a voice's source takes from them. A request
// (AudioPlaybackProperties) names a sound and how it plays: plainly, at a
// position or on an emitter, with priority, loop, gain, start offset, pitch
// and listener mask; Invalid says whether it may play at all. While a voice
// plays, AudioPropsCalc derives what its source uses from the voice, its
// sound, its emitter and the sound's audio group: the gain is the product
// of the four gains, the pitch the product of three pitches kept within
// 1/256 and 256 (4 for a voice decoded while it plays). Main thread only.
#pragma once

#include <cstdint>

class AudioBus;
class CEmitter;
class CNoise;
class cAudio_Sound;

// A position with its falloff.
struct AudioPosition {
    AudioPosition() = default;
    AudioPosition(float px, float py, float pz, float reference, float maximum, float factor)
        : x(px), y(py), z(pz), falloffRef(reference), falloffMax(maximum), falloffFactor(factor) {}

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float falloffRef = 0.0f;
    float falloffMax = 1.0f;
    float falloffFactor = 1.0f;
};

// The play request of the engine's flat interface.
struct ZVAL_PlaybackProperties {
    int32_t type;  // 0 not positioned, 1 at a position, 2 on an emitter
    int32_t sound;
    double priority;
    uint8_t loop;
    double gain;
    double offset;  // seconds; -1: the sound's start position
    double pitch;
    uint32_t listenerMask;
    float x, y, z;
    float falloffRef;
    float falloffMax;
    float falloffFactor;
    int32_t emitter;  // -1: none
};

class AudioPlaybackProperties {
public:
    enum Type : int32_t { kPlain = 0, kPositioned = 1, kOnEmitter = 2 };

    explicit AudioPlaybackProperties(int sound);
    AudioPlaybackProperties(int sound, double priority, bool loop);
    AudioPlaybackProperties(int emitter, int sound, bool loop, double priority);
    AudioPlaybackProperties(int sound, bool loop, double priority, AudioPosition& position);
    explicit AudioPlaybackProperties(const ZVAL_PlaybackProperties* record);

    // Sound, emitter, priority and loop from the arguments; gain, offset,
    // pitch and listener mask back to their defaults; type and position kept.
    void Init(int sound, int emitter, double priority, bool loop);
    // True when the request must not play: no sound, the sound's group not
    // loaded, or an emitter request without an active emitter (logged).
    bool Invalid() const;

    int32_t type = kPlain;
    AudioPosition position;
    cAudio_Sound* sound = nullptr;
    int32_t soundId = -1;
    CEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
};

class AudioPropsCalc {
public:
    // The emitter index that means none.
    static constexpr int32_t invalid_index = -1;
    static constexpr float kMinPitch = 1.0f / 256.0f;
    static constexpr float kMaxPitch = 256.0f;
    static constexpr float kMaxDecodedPitch = 4.0f;

    struct SoundProps {
        cAudio_Sound* sound;
        float gain;
        float offset;
        float pitch;
    };
    struct EmitterProps {
        CEmitter* emitter;
        float gain;
        float pitch;
        int32_t listenerMask;
        AudioBus* bus;
    };

    static float CalcGain(const CNoise* voice);
    // Clipped values are logged.
    static float CalcPitch(const CNoise* voice);
    static float CalcOffset(const CNoise* voice);
    static uint32_t CalcListenerMask(const CNoise* voice);
    static AudioBus* CalcBus(const CNoise* voice);
    static SoundProps GetAssetProps(int sound);
    static EmitterProps GetEmitterProps(CEmitter* emitter);
    static float GetGroupProps(int sound);
};
