// Draws the program's built-in data area (the RomDisk): an index of 17
// entries, then 0-14 raw 64 x 64 images (a white disk and the fourteen
// particle shapes), 15 a blank raw 256 x 128 image and 16 a 16 x 16 arrow
// cursor as a PNG image. The build runs this once and embeds the bytes, so
// that no start of a program draws them.
//
// The index: the entry count (u32), then each entry's size and its offset
// from the area's start (u32 each, little-endian).
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> RomDiskArea_Draw();
