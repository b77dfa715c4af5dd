// The built-in data area the program embeds is the one the drawing code
// makes, byte for byte (tests/runtime/run/OptionsTest.cpp pins the bytes
// themselves), and the program's start reads it without drawing anything.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/run/startup/RomDisk.h"
#include "tools/romdisk/RomDiskArea.h"
#include "tools/romdisk/ShapeImages.h"

namespace {

TEST(RomDiskArea, TheEmbeddedAreaIsTheDrawnOneByteForByte) {
    const std::vector<uint8_t> drawn = RomDiskArea_Draw();
    ASSERT_EQ(g_RomDiskBuiltInAreaSize, drawn.size());
    const uint8_t* embedded = RomDisk_BuiltInArea();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(embedded) % 16, 0u);
    size_t first = 0;
    while (first < drawn.size() && embedded[first] == drawn[first]) ++first;
    EXPECT_EQ(first, drawn.size()) << "first differing byte";
    // The index covers the area exactly: the last entry ends at its end.
    RomDisk::Init(embedded);
    EXPECT_EQ(RomDisk::Load(16) + RomDisk::Size(16), embedded + drawn.size());
}

// Each shape entry holds that shape's drawing: a shape drawn into the wrong
// entry, or the white disk's entry taken by a shape, fails here.
TEST(RomDiskArea, EachShapeEntryHoldsItsShape) {
    RomDisk::Init(RomDisk_BuiltInArea());
    std::vector<uint8_t> shape(kParticleShapeRawBytes);
    for (int s = 0; s < 14; ++s) {
        ParticleShape_WriteRaw(s, shape.data());
        ASSERT_EQ(RomDisk::Size(1 + s), int32_t(kParticleShapeRawBytes));
        EXPECT_EQ(std::memcmp(RomDisk::Load(1 + s), shape.data(), shape.size()), 0) << "shape " << s;
    }
    // Entry 0, the disk, is opaque at its centre and clear at its corner.
    const uint8_t* disk = RomDisk::Load(0) + kRawImageHeaderBytes;
    EXPECT_EQ(disk[(32 * 64 + 32) * 4 + 3], 0xFF);
    EXPECT_EQ(disk[3], 0x00);
}

}  // namespace
