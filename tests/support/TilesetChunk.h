// A tileset chunk of one record ("ts") without a tile layout, to load with
// Tileset_Load from byte 8; tests fill the layout in on the loaded tileset.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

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
