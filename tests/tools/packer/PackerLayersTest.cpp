// Room layers in the packer's description: the records written for them, and
// descriptions refused with a message that names the place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DataFileChunk.h"
#include "tools/packer/Packer.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    // Copies four bytes in the machine's own byte order. at + 4 must not exceed the file's size,
    // as nothing here tests it.
    uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

// The file offset of the first room's layer list.
uint32_t LayerList(const std::vector<uint8_t>& f) {
    const auto room = FindChunk(f, "ROOM");
    // The chunk body holds the room count and then the room offsets, so the word at 4 leads to the
    // first room. The word at 92 in that record leads to its layer list. Without a ROOM chunk the
    // result is 0.
    return room.first ? U32(f, U32(f, room.first + 4) + 92) : 0;
}

TEST(PackerLayers, LayersAreWrittenWithIdsTypesAndTheirInstances) {
    const auto file = packer::PackGameData(R"({
      "objects": [{"name": "ob_a"}],
      "rooms": [{"name": "rm", "layers": [
          {"name": "la_10", "depth": -100},
          {"name": "Background", "type": "background", "depth": 100,
           "background": {"sprite": 3, "colour": 255, "alpha": 0.5, "htiled": true}}],
        "instances": [{"object": "ob_a", "id": 100005, "layer": "la_10"}]}]})");
    const uint32_t list = LayerList(file);
    // Stops the test here, since later reads would otherwise start from offset 0.
    ASSERT_NE(list, 0u);
    ASSERT_EQ(U32(file, list), 2u);
    // After the count come the offsets of the layer records, in the order of the description.
    const uint32_t first = U32(file, list + 4), second = U32(file, list + 8);
    // A record starts with the offset of its name's text, not of the length word before it.
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + U32(file, first)), "la_10");
    EXPECT_EQ(U32(file, first + 4), 1u);  // ids are handed out from 1
    EXPECT_EQ(U32(file, first + 8), 2u);  // instances
    // The depth is stored as a signed number, so the unsigned word is converted before comparing.
    EXPECT_EQ(int32_t(U32(file, first + 12)), -100);
    // What depends on the layer's type starts at byte 48. For an instance layer that is a count
    // followed by instance ids, so the one id is at 52.
    ASSERT_EQ(U32(file, first + 48), 1u);
    EXPECT_EQ(U32(file, first + 52), 100005u);
    EXPECT_EQ(U32(file, second + 4), 2u);
    EXPECT_EQ(U32(file, second + 8), 1u);  // background
    // In a background layer the same place holds the background's own fields: the sprite 8 bytes
    // in, the horizontal tiling flag at 12 and the colour at 24.
    EXPECT_EQ(U32(file, second + 48 + 8), 3u);
    EXPECT_EQ(U32(file, second + 48 + 12), 1u);
    // The colour 255 fills the low byte and the alpha 0.5 becomes 0x80 in the highest.
    EXPECT_EQ(U32(file, second + 48 + 24), 0x800000FFu);  // colour with the alpha on top
}

TEST(PackerLayers, BadLayerDescriptionsAreRefused) {
    // Each case breaks one rule. The first tilemap is 2 by 2 but has three cells instead of four,
    // and in the last case layer "bg" exists but is a background, which cannot hold instances.
    struct Case {
        const char* rooms;
        const char* message;
    } const cases[] = {
        {R"([{"name": "rm", "layers": [{"name": "a", "type": "sky"}]}])", "room rm layer a: unknown type \"sky\""},
        {R"([{"name": "rm", "layers": {"name": "a"}}])", "room rm: \"layers\" must be an array"},
        {R"([{"name": "rm", "layers": [{"name": "a", "id": -2}]}])", "room rm layer a: layer id -2 is negative"},
        {R"([{"name": "rm", "layers": [{"name": "a", "type": "tilemap",
              "tilemap": {"tileset": 0, "width": 2, "height": 2, "cells": [1, 2, 3]}}]}])",
         "room rm layer a: the tilemap needs width x height cells"},
        {R"([{"name": "rm", "layers": [{"name": "a", "type": "tilemap",
              "tilemap": {"tileset": 0, "width": 1, "height": 1, "cells": [-1]}}]}])",
         "room rm layer a: tilemap cells must be whole numbers of 0 or more"},
        {R"([{"name": "rm", "layers": [{"name": "a", "effect": {"params": []}}]}])",
         "room rm layer a: an effect needs a type"},
        {R"([{"name": "rm", "layers": [{"name": "bg", "type": "background"}],
              "instances": [{"object": "ob_a", "layer": "bg"}]}])",
         "room rm: no instance layer \"bg\""},
    };
    for (const Case& c : cases) {
        // The object is defined for all cases, so the instance in the last one fails because of
        // its layer and not because "ob_a" is unknown.
        const std::string description = std::string(R"({"objects": [{"name": "ob_a"}], "rooms": )") + c.rooms + "}";
        try {
            packer::PackGameData(description);
            // A description that packs without an exception is a failure too.
            ADD_FAILURE() << "packed: " << c.rooms;
        } catch (const packer::PackError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
