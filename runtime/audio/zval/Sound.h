// cAudio_Sound: the engine's record of one playable sound: an audio asset
// of the game data (its id is its index in the asset table) or a buffer
// sound, play queue or stream made at run time. It carries the asset's
// gain, pitch, loop points and start position, where its audio data is, and
// how it plays: streamed from a file, decoded while it plays, decoded whole
// when prepared, or from a core buffer over a WAV image. The record owns
// its core buffer, which it deletes with itself; its audio data belongs to
// the group image it points into.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/audio/zval/TimeRamp.h"
#include "runtime/audio/zval/decode/CompressedAudioStream.h"

class CNoise;

// One asset as the runtime describes it to the engine.
struct ZVAL_Asset {
    const char* name;
    const char* path;  // the file of a streamed asset, or null
    int32_t kind;      // storage kind (kAssetKind...)
    float gain;
    int32_t groupId;
    int32_t dataIndex;  // the asset's data within its group's data
    float duration;     // seconds; -1 when unknown
};

// Storage kinds. 1 to 99 stream like 100; any other number is held like 101.
constexpr int32_t kAssetKindStreamed = 100;      // streamed from its file while playing (Ogg Vorbis)
constexpr int32_t kAssetKindUncompressed = 101;  // in memory: the data is a WAV file image
constexpr int32_t kAssetKindCompressed = 102;    // Ogg Vorbis in memory, decoded while playing
constexpr int32_t kAssetKindDecodeOnLoad = 103;  // Ogg Vorbis in memory, decoded whole when prepared
constexpr int32_t kAssetKindPlaceholder = 104;   // keeps the numbering of an empty asset slot

// A core buffer id that names no buffer.
constexpr uint32_t kNoCoreBuffer = 0xFFFFFFFFu;

class cAudio_Sound {
public:
    cAudio_Sound() = default;
    ~cAudio_Sound();
    cAudio_Sound(const cAudio_Sound&) = delete;
    cAudio_Sound& operator=(const cAudio_Sound&) = delete;

    // Takes over the description: texts copied, the gain set at once, the
    // flags of the kind; no audio data and core buffer 0.
    void LoadFromChunk(const ZVAL_Asset& asset);
    // Makes the audio data playable: a core buffer over the WAV image, the
    // whole sound decoded into a core buffer, or the Ogg data kept for
    // decoding while playing. Streamed sounds and sounds without data are
    // left alone. Failures are logged and leave no buffer.
    void Prepare();
    // The compressed data decoded whole into a new core buffer that frees
    // its samples itself; 0 when decoding fails.
    uint32_t DecodeMemoryStream();
    // Deletes the core buffer when the core knows it.
    void FreeALBuffer();

    double GetLoopStart() const { return loopStart; }
    double GetLoopEnd() const { return loopEnd; }
    // 0 for an unknown duration; else the loop end, or the duration when
    // the loop end is 0 or less.
    double GetTrueLoopEnd() const;
    // Rate and channels, read from the header or the core buffer the first
    // time they are asked for.
    int32_t GetSampleRate();
    int32_t GetNumChannels();
    void FetchMetadata();

    // Played by a decoding task: streamed from a file or Ogg data decoded while playing.
    bool IsDecodedWhilePlaying() const { return streamed || compressed; }

    std::string name;
    TimeRampedParamLinear gain{1.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;              // seconds
    double loopEnd = 0.0;                // seconds; 0 or less: the end of the sound
    const uint8_t* audioData = nullptr;  // a u32 byte count, then the bytes
    int32_t bufferId = 0;                // the runtime's buffer of a buffer sound
    int32_t dataIndex = 0;
    uint32_t coreBuffer = kNoCoreBuffer;
    bool streamed = false;
    bool compressed = false;
    bool decodeWhenPrepared = false;
    bool hidden = false;
    const uint8_t* compressedData = nullptr;
    int32_t compressedSize = 0;
    std::string filePath;
    AssetMetadata metadata;
    float startPosition = 0.0f;  // seconds: where voices start when their request gives no offset
    int32_t groupId = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    CNoise* queueVoice = nullptr;
    bool isQueue = false;
    bool queueEvents = false;
};
