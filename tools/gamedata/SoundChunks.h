// Writers of the sound chunks ("SOND" sound assets, "AGRP" audio groups,
// "AUDO" the audio data of group 0) and of an audio group file, whose
// entries are the data of the group's assets by their data index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct SoundAsset {
    bool empty = false;  // an empty slot of the list (offset 0)
    std::string name;
    int32_t kind = 101;  // 100 streamed, 101 WAV in memory, 102/103 Ogg Vorbis in memory, 104 placeholder
    std::string file;    // the streamed file's name in the bundle (kind 100)
    float gain = 1.0f;
    int32_t group = 0;
    int32_t dataIndex = -1;
    float duration = -1.0f;
};

struct AudioGroupRecord {
    bool empty = false;
    std::string name;
    std::string file;  // the group file in the bundle (empty: none)
};

// An entry of an audio data list; no bytes writes no entry (offset 0).
using AudioData = std::vector<uint8_t>;

void writeSoundChunk(GameDataWriter& w, const std::vector<SoundAsset>& sounds);
void writeAudioGroupChunk(GameDataWriter& w, const std::vector<AudioGroupRecord>& groups);
void writeAudioDataChunk(GameDataWriter& w, const std::vector<AudioData>& entries);
// A group file: 8 bytes, "AUDO", the list's size, the count and the offsets
// (from the start of the file), then each entry's length and bytes.
std::vector<uint8_t> buildAudioGroupFile(const std::vector<AudioData>& entries);

}  // namespace gamedata
