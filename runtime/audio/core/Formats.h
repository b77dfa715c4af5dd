// The sound core's sample format codes (one per buffer and per device) with
// their channel counts and bytes per sample, and the speaker ids that panning
// knows. A code that is not listed has 0 channels and 0 bytes.
#pragma once

#include <cstdint>

constexpr int32_t AL_FORMAT_MONO8 = 0x1100;
constexpr int32_t AL_FORMAT_MONO16 = 0x1101;
constexpr int32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr int32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr int32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr int32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr int32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr int32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr int32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr int32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr int32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr int32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr int32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr int32_t AL_FORMAT_71CHN32 = 0x1212;
constexpr int32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr int32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr int32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

int32_t channelsFromFormat(int32_t format);
int32_t bytesFromFormat(int32_t format);

// Speaker ids: the positions panning knows. Angles run in the horizontal
// plane from straight ahead, positive towards the listener's right.
enum SpeakerId : int32_t {
    kFrontLeft = 0,
    kFrontRight = 1,
    kFrontCentre = 2,
    kLowFrequency = 3,
    kBackLeft = 4,
    kBackRight = 5,
    kBackCentre = 6,
    kSideLeft = 7,
    kSideRight = 8,
};
constexpr int kSpeakerCount = 9;

// The speaker layouts a device format selects.
enum class SpeakerLayout { kNone, kMono, kStereo, kQuad, k51, k61, k71 };
SpeakerLayout speakerLayoutFromFormat(int32_t format);
