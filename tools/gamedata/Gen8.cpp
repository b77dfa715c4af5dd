// Lays out the "GEN8" header by format version, and reads it back.
#include "tools/gamedata/Gen8.h"

#include <cstring>

#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

// Maps a header to and from the GEN8 chunk as a run of 4-byte words whose layout grows with the
// format version. The function below gives the word where the room list starts, and the writer and
// reader both use it, so a new versioned field means changing all three together. Up to version 7
// the list sits at word 11, before the fixed words 18-24; from version 8 it follows them and the
// versioned fields. Strings are held as file offsets, with 0 for empty, so reading needs the whole
// file as well as the chunk.
uint32_t Gen8RoomOrderWord(uint8_t version) {
    if (version <= 7) return 11;
    if (version <= 9) return 25;
    if (version == 10) return 26;
    if (version == 11) return 28;
    if (version == 12) return 30;
    if (version == 13) return 31;
    return 32;
}

void WriteGen8(GameDataWriter& w, const Gen8Header& h) {
    // Checked before the chunk is begun, so a rejected version writes nothing.
    if (h.version <= 5) throw WriteError("format version must be above 5");
    w.beginChunk("GEN8");
    const size_t start = w.position();
    // Index of the next word to be written, counted from the chunk's data; the padding loops rely
    // on it.
    auto word = [&]() { return (w.position() - start) / 4; };
    auto stringOrZero = [&](const std::string& s) {
        if (s.empty())
            w.u32(0);
        else
            w.stringOffset(s);
    };
    // word 0
    w.u8(h.noDebug);
    w.u8(h.version);
    w.u16(0);
    w.u32(0);  // word 1, not read
    stringOrZero(h.configName);
    w.u32(h.maxInstanceId);
    w.u32(h.maxTileId);
    w.u32(h.gameId);
    w.bytes(h.guid.data(), 16);
    stringOrZero(h.gameName);
    const uint32_t roomWord = Gen8RoomOrderWord(h.version);
    if (h.version >= 8) {
        w.zeros(4 * 4);  // words 11-14, not read
        w.u32(h.windowWidth);
        w.u32(h.windowHeight);
        w.u32(h.flags);
    }
    // For version 8 and later word() is already 18 here, so the loop adds nothing. A version 7
    // header with two rooms ends its list at word 13 and gets zeros in words 14-17.
    auto writeTail = [&]() {
        // words 18-24 are read by every version
        while (word() < 18) w.u32(0);
        w.u32(h.crc);
        w.bytes(h.md5.data(), 16);
        w.i64(h.buildTime);
    };
    if (h.version <= 7) {
        // The room order sits at word 11; the fixed words 18-24 follow the list when it is short,
        // and are overlaid by it when it is long (such old files are only read, not authored).
        w.u32(static_cast<uint32_t>(h.roomOrder.size()));
        for (uint32_t r : h.roomOrder) w.u32(r);
        // Six rooms fill words 12-17 and the tail still fits at 18; a seventh takes word 18, so
        // the tail is left out.
        if (word() <= 18) writeTail();
        w.endChunk();
        return;
    }
    writeTail();
    // Each field accounts for one step in Gen8RoomOrderWord: version 13 fills word 25, 26-27,
    // 28-29 and 30, which puts its room count at word 31.
    if (h.version >= 10) stringOrZero(h.displayName);
    if (h.version >= 11) w.u64(h.licensedTargets);
    if (h.version >= 12) w.u64(h.functionClassifications);
    if (h.version >= 13) w.u32(h.steamAppId);
    if (h.version >= 14) w.u32(h.debuggerPort);
    while (word() < roomWord) w.u32(0);
    w.u32(static_cast<uint32_t>(h.roomOrder.size()));
    for (uint32_t r : h.roomOrder) w.u32(r);
    if (h.version >= 14) {
        w.bytes(h.checkBytes.data(), 8);
        for (uint64_t v : h.checkWords) w.u64(v);
        w.f32(h.gameSpeed);
    }
    w.endChunk();
}

std::optional<Gen8Header> ReadGen8(const uint8_t* file, size_t fileSize, size_t chunkData, size_t chunkLength,
                                   std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Gen8Header> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (chunkData + chunkLength > fileSize) return fail("GEN8 runs past the end of the file");
    const uint8_t* d = file + chunkData;
    // True when word w lies wholly inside the chunk; have(24) needs 100 bytes.
    auto have = [&](size_t w) { return (w + 1) * 4 <= chunkLength; };
    auto u32 = [&](size_t w) { return ReadU32(d + 4 * w); };
    auto str = [&](size_t w, std::string& out) -> bool {
        const uint32_t off = u32(w);
        if (off == 0) {
            out.clear();
            return true;
        }
        auto s = ReadCString(file, fileSize, off);
        if (!s) return false;
        out = *s;
        return true;
    };
    if (!have(10)) return fail("GEN8 shorter than 11 words");
    Gen8Header h;
    h.noDebug = d[0];
    h.version = d[1];
    if (h.version <= 5) return fail("format version " + std::to_string(h.version) + " is not above 5");
    if (!str(2, h.configName)) return fail("configuration name offset outside the file");
    h.maxInstanceId = u32(3);
    h.maxTileId = u32(4);
    h.gameId = u32(5);
    std::memcpy(h.guid.data(), d + 24, 16);
    if (!str(10, h.gameName)) return fail("game name offset outside the file");
    if (!have(24)) return fail("GEN8 shorter than 25 words");
    if (h.version >= 8) {
        h.windowWidth = u32(15);
        h.windowHeight = u32(16);
        h.flags = u32(17);
    }
    h.crc = u32(18);
    std::memcpy(h.md5.data(), d + 76, 16);
    h.buildTime = static_cast<int64_t>(ReadU64(d + 92));
    const uint32_t roomWord = Gen8RoomOrderWord(h.version);
    // The versioned fields below all lie before the room count, so this one check covers their
    // reads.
    if (!have(roomWord)) return fail("GEN8 too short for its room order");
    if (h.version >= 10 && !str(25, h.displayName)) return fail("display name offset outside the file");
    if (h.version >= 11) h.licensedTargets = ReadU64(d + 104);
    if (h.version >= 12) h.functionClassifications = ReadU64(d + 112);
    if (h.version >= 13) h.steamAppId = u32(30);
    if (h.version >= 14) h.debuggerPort = u32(31);
    const uint32_t count = u32(roomWord);
    // The first test also protects the 32-bit sum in the second: with roomWord 32, a count of
    // 0xFFFFFFFF would wrap to 31 and seem to fit.
    if (count > (chunkLength / 4) || !have(roomWord + count)) return fail("room order runs past the chunk");
    for (uint32_t i = 0; i < count; ++i) h.roomOrder.push_back(u32(roomWord + 1 + i));
    if (h.version >= 14) {
        // Byte offset just past the list. With roomWord 32 and one room it is 136, and the 44
        // bytes of check data and speed need a chunk of at least 180.
        const size_t tail = 4 * (roomWord + 1 + count);
        if (tail + 8 + 32 + 4 > chunkLength) return fail("GEN8 too short for its game speed");
        std::memcpy(h.checkBytes.data(), d + tail, 8);
        for (int i = 0; i < 4; ++i) h.checkWords[i] = ReadU64(d + tail + 8 + 8 * i);
        float speed;
        std::memcpy(&speed, d + tail + 40, 4);
        h.gameSpeed = speed;
    }
    return h;
}

}  // namespace gamedata
