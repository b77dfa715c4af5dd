// Walks a game data file's chunks and reads small values from it, bounds-checked.
#include "tools/gamedata/GameDataFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

// Reads the chunk structure and small values of a game data file and moves whole files between
// disk and memory. ReadU32 and ReadU64 check nothing, so the caller must have 4 or 8 readable
// bytes at the pointer; WalkChunks makes sure of this before reading each header. WalkChunks
// reports trouble in its result and keeps the chunks found before it.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

std::optional<std::string> ReadCString(const uint8_t* file, size_t size, uint32_t offset) {
    // This test comes first because size - offset below would wrap around for an offset past the
    // end.
    if (offset >= size) return std::nullopt;
    const void* end = std::memchr(file + offset, 0, size - offset);
    if (!end) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(file + offset),
                       static_cast<const uint8_t*>(end) - (file + offset));
}

ChunkList WalkChunks(const std::vector<uint8_t>& file) {
    ChunkList list;
    // The first 8 bytes, the container's tag and length, are skipped without being checked.
    size_t pos = 8;
    while (pos + 8 <= file.size()) {
        if (pos % 4 != 0) {
            list.error = "chunk at offset " + std::to_string(pos) + " is off a 4-byte boundary";
            return list;
        }
        ChunkInfo info;
        info.tag = TagText(ReadU32(&file[pos]));
        info.length = ReadU32(&file[pos + 4]);
        info.offset = static_cast<uint32_t>(pos + 8);
        // The sum is taken in 64 bits: offset 16 plus length 0xFFFFFFF8 would wrap to 8 in 32 bits
        // and pass.
        if (static_cast<uint64_t>(info.offset) + info.length > file.size()) {
            list.error = "chunk " + info.tag + " at offset " + std::to_string(pos) + " runs past the end of the file";
            return list;
        }
        list.chunks.push_back(info);
        pos = static_cast<size_t>(info.offset) + info.length;
    }
    // One to seven bytes can remain here, too few for a chunk header. A file of 8 bytes or fewer
    // gives an empty list and no error.
    if (pos < file.size() && file.size() > 8)
        list.error = std::to_string(file.size() - pos) + " stray bytes after the last chunk";
    return list;
}

std::vector<uint8_t> ReadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        // An empty file gives the same empty vector, so the error text tells the two apart; it is
        // left untouched on success.
        return {};
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) {
        if (error) *error = "write failed for " + path;
        return false;
    }
    return true;
}

}  // namespace gamedata
