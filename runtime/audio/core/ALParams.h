// Parameter codes of the sound core's listener, context and sources (the
// values of the interface the core keeps), and its distance models.
#pragma once

#include <cstdint>

constexpr int32_t AL_POSITION = 0x1004;
constexpr int32_t AL_DIRECTION = 0x1005;
constexpr int32_t AL_VELOCITY = 0x1006;
constexpr int32_t AL_GAIN = 0x100A;
constexpr int32_t AL_ORIENTATION = 0x100F;

constexpr int32_t AL_DISTANCE_MODEL = 0xD000;
constexpr int32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr int32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr int32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr int32_t AL_INVERSE_DISTANCE_SCALED = 0xD007;
constexpr int32_t AL_EXPONENT_DISTANCE_SCALED = 0xD008;

// Source parameters and states.
constexpr int32_t AL_SOURCE_RELATIVE = 0x202;
constexpr int32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr int32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr int32_t AL_PITCH = 0x1003;
constexpr int32_t AL_LOOPING = 0x1007;
constexpr int32_t AL_BUFFER = 0x1009;
constexpr int32_t AL_MIN_GAIN = 0x100D;
constexpr int32_t AL_MAX_GAIN = 0x100E;
constexpr int32_t AL_SOURCE_STATE = 0x1010;
constexpr int32_t AL_INITIAL = 0x1011;
constexpr int32_t AL_PLAYING = 0x1012;
constexpr int32_t AL_PAUSED = 0x1013;
constexpr int32_t AL_STOPPED = 0x1014;
constexpr int32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t AL_LOOP_START = 0x1018;  // seconds, of the current buffer
constexpr int32_t AL_LOOP_END = 0x1019;
constexpr int32_t AL_WAITING = 0x101A;        // waiting for data or for its sync group
constexpr int32_t AL_FADING = 0x101B;         // mixed while its gain falls to 0
constexpr int32_t AL_PENDING_STATE = 0x101C;  // the state a waiting source will take
constexpr int32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr int32_t AL_MAX_DISTANCE = 0x1023;
constexpr int32_t AL_SEC_OFFSET = 0x1024;
constexpr int32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t AL_BYTE_OFFSET = 0x1026;
constexpr int32_t AL_SOURCE_TYPE = 0x1027;
constexpr int32_t AL_STATIC = 0x1028;
constexpr int32_t AL_STREAMING = 0x1029;
constexpr int32_t AL_UNDETERMINED = 0x1030;
constexpr int32_t AL_SOURCE_BUS = 0x102A;           // pointer: the bus that receives the source
constexpr int32_t AL_SOURCE_BUFFER_QUEUE = 0x102B;  // pointer: a streamed source's buffer queue
constexpr int32_t AL_SYNC_SOURCE = 0x102C;          // the source to start in step with
constexpr int32_t AL_BUFFER_NOTIFICATIONS = 0x102D;
constexpr int32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr int32_t AL_NON_POSITIONAL = 0xE000;

// Buffer queries.
constexpr int32_t AL_FREQUENCY = 0x2001;
constexpr int32_t AL_BITS = 0x2002;
constexpr int32_t AL_CHANNELS = 0x2003;
constexpr int32_t AL_SIZE = 0x2004;

// Device queries.
constexpr int32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t ALC_DEVICE_SPECIFIER = 0x1005;
