// The RomDisk: images built into the program (particle shapes, the debug
// overlay's font, the mouse cursor) in one indexed area.
#pragma once

#include <cstddef>
#include <cstdint>

class RomDisk {
public:
    static const uint8_t* ms_pRomDiskBase;
    static int32_t ms_nRomDiskSize;

    static void Init(const uint8_t* area);
    // The address of an entry's data, or null when the index is out of range.
    static const uint8_t* Load(int index);
    // An entry's size, 0 out of range.
    static int32_t Size(int index);
    static bool MemoryInRomDisk(const void* p);
};

// This program's own area: 17 entries (0-14 raw 64 x 64 images, 15 a raw
// 256 x 128 image, 16 a PNG image), made when the program is built
// (tools/romdisk) and embedded: no start draws it.
const uint8_t* RomDisk_BuiltInArea();

// The embedded area and its size in bytes (defined by the source the build makes).
extern const uint8_t g_RomDiskBuiltInArea[];
extern const size_t g_RomDiskBuiltInAreaSize;
