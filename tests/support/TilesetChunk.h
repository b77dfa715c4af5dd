// Tileset chunks of one record ("ts"), to load with Tileset_Load from byte 8.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Without a tile layout: tests fill the layout in on the loaded tileset.
inline std::vector<uint8_t> OneTilesetChunk() {
    std::vector<uint8_t> b(8, 0);
    auto word = [&](uint32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
    };
    word(1);
    word(0);  // record offset, filled below
    const uint32_t name = uint32_t(b.size());
    for (int c : {int('t'), int('s'), 0, 0}) b.push_back(uint8_t(c));
    const uint32_t record = uint32_t(b.size());
    for (uint32_t v : {name, 1u, 0u, 0u, 0u, 1u}) word(v);
    std::memcpy(b.data() + 12, &record, 4);
    return b;
}

// 16-pixel tiles, 4 a row and 8 in all, on one 64 x 32 page entry, drawn
// with the frames of sprite `sprite`.
inline std::vector<uint8_t> SixteenPixelTilesetChunk(uint32_t sprite) {
    std::vector<uint8_t> b(8);
    auto word = [&b](uint32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
    };
    word(1);
    word(0);  // the record's offset, patched below
    const uint32_t name = uint32_t(b.size());
    for (char c : std::string("ts\0\0", 4)) b.push_back(uint8_t(c));
    const uint32_t tpe = uint32_t(b.size());
    const int16_t entry[12] = {0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0, 0};
    const auto* p = reinterpret_cast<const uint8_t*>(entry);
    b.insert(b.end(), p, p + 24);
    const uint32_t record = uint32_t(b.size());
    for (uint32_t v : {name, 1u, 0u, 0u, tpe, 2u, 16u, 16u, 0u, 0u, 0u, 0u, 4u, 0u, 8u, sprite, 0u, 0u}) word(v);
    std::memcpy(b.data() + 12, &record, 4);
    return b;
}
