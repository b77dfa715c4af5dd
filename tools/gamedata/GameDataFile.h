// Reads the container of a game data file back: its chunk list, checked against
// the file's size, and small bounds-checked readers for tools and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamedata {

struct ChunkInfo {
    std::string tag;
    uint32_t offset = 0;  // of the chunk's data
    uint32_t length = 0;
};

struct ChunkList {
    std::vector<ChunkInfo> chunks;
    std::string error;  // empty when the container is sound
};

// Walks the chunks from offset 8. Stops with an error at a chunk off a 4-byte
// boundary or one whose length runs past the end of the file.
ChunkList WalkChunks(const std::vector<uint8_t>& file);

uint32_t ReadU32(const uint8_t* p);
uint64_t ReadU64(const uint8_t* p);
// The zero-terminated text at a file offset, when it ends inside the file.
std::optional<std::string> ReadCString(const uint8_t* file, size_t size, uint32_t offset);

std::vector<uint8_t> ReadFile(const std::string& path, std::string* error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

}  // namespace gamedata
