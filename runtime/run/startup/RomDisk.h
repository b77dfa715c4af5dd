// The RomDisk: images built into the program (particle shapes, the debug
// overlay's font, the mouse cursor) in one indexed area.
#pragma once

#include <cstdint>

class RomDisk {
public:
    static const uint8_t* ms_pRomDiskBase;
    static int32_t ms_nRomDiskSize;

    static void Init(const uint8_t* area);
    // The address of an entry's data, or null when the index is out of range.
    // On this program's own area it first waits until the particle shapes,
    // drawn on a thread from the moment the area is built, are complete.
    static const uint8_t* Load(int index);
    // An entry's size, 0 out of range.
    static int32_t Size(int index);
    static bool MemoryInRomDisk(const void* p);
};

// This program's own area: 17 entries (0-14 raw 64 x 64 images, 15 a raw
// 256 x 128 image, 16 a PNG image). Its index and sizes are complete on
// return; read the entries' bytes through RomDisk::Load.
const uint8_t* RomDisk_BuiltInArea();
// Ends the thread that draws the area's particle shapes, when it was started
// (main thread, at the program's end).
void RomDisk_FinishBuiltInArea();
