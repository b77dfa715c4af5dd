// The header chunk "GEN8": its fields, how a chosen format version lays them out,
// and a reader that shows them back for listing and tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct Gen8Header {
    uint8_t noDebug = 0;                       // word 0 byte 0
    uint8_t version = 17;                      // word 0 byte 1 (format version, above 5)
    std::string configName = "Default";        // word 2 (offset; empty writes 0)
    uint32_t maxInstanceId = 100000;           // word 3
    uint32_t maxTileId = 10000000;             // word 4
    uint32_t gameId = 0;                       // word 5
    std::array<uint8_t, 16> guid{};            // words 6-9
    std::string gameName;                      // word 10 (offset; empty writes 0)
    uint32_t windowWidth = 1024;               // word 15 (version 8 and later)
    uint32_t windowHeight = 768;               // word 16
    uint32_t flags = 0;                        // word 17
    uint32_t crc = 0;                          // word 18
    std::array<uint8_t, 16> md5{};             // words 19-22
    int64_t buildTime = 0;                     // words 23-24, seconds since 1970
    std::string displayName;                   // word 25 (version 10 and later)
    uint64_t licensedTargets = 0;              // words 26-27 (11 and later)
    uint64_t functionClassifications = ~0ull;  // words 28-29 (12 and later)
    uint32_t steamAppId = 0;                   // word 30 (13 and later)
    uint32_t debuggerPort = 6502;              // word 31 (14 and later)
    std::vector<uint32_t> roomOrder;           // count, then room indices
    // After the room order, version 14 and later: 8 bytes, four 64-bit words, game speed.
    std::array<uint8_t, 8> checkBytes{};
    std::array<uint64_t, 4> checkWords{};
    float gameSpeed = 60.0f;
};

// The word at which the room order begins for a format version.
uint32_t Gen8RoomOrderWord(uint8_t version);

// Writes a whole "GEN8" chunk (begin and end included).
void WriteGen8(GameDataWriter& writer, const Gen8Header& header);

// Reads a header back from a chunk's data inside a whole file (strings resolved
// through file offsets). Returns nothing when the data is too short for its version.
std::optional<Gen8Header> ReadGen8(const uint8_t* file, size_t fileSize, size_t chunkData, size_t chunkLength,
                                   std::string* error = nullptr);

}  // namespace gamedata
