// Shaders in the packer's description: each lands at its index of the shader
// chunk (the slots between them empty) with its name and GLSL texts, the SDF
// text shaders after them; descriptions that cannot be packed are refused.
#include <gtest/gtest.h>

#include <string>

#include "tools/gamedata/GameDataFile.h"
#include "tools/packer/Packer.h"

namespace {

TEST(PackerShaders, EachShaderTakesItsSlotAndTheTextShadersFollow) {
    const std::vector<uint8_t> file = packer::PackGameData(
        R"({"shaders": [{"index": 3, "name": "sh_edges", "vertex": "V3", "fragment": "F3"},
                        {"index": 1, "name": "sh_plain", "vertex": "V1", "fragment": "F1"}]})",
        ".");
    const gamedata::ChunkList list = gamedata::WalkChunks(file);
    ASSERT_EQ(list.error, "");
    auto word = [&file](uint32_t at) { return gamedata::ReadU32(file.data() + at); };
    auto text = [&](uint32_t at) { return gamedata::ReadCString(file.data(), file.size(), word(at)).value_or("?"); };
    bool found = false;
    for (const gamedata::ChunkInfo& c : list.chunks) {
        if (c.tag != "SHDR") continue;
        found = true;
        ASSERT_EQ(word(c.offset), 4u + 3u);  // slots 0-3, then three text shaders
        EXPECT_EQ(word(c.offset + 4), 0u);   // slot 0 empty
        EXPECT_EQ(word(c.offset + 12), 0u);  // slot 2 empty
        const uint32_t edges = word(c.offset + 16), plain = word(c.offset + 8);
        EXPECT_EQ(text(edges), "sh_edges");
        EXPECT_EQ(text(edges + 8 + 4 * 2), "V3");  // text 2: the vertex source
        EXPECT_EQ(text(edges + 8 + 4 * 3), "F3");  // text 3: the fragment source
        EXPECT_EQ(text(plain), "sh_plain");
        EXPECT_EQ(text(word(c.offset + 20)), "__zv_sdf_shader");
    }
    EXPECT_TRUE(found);
}

TEST(PackerShaders, ADescriptionThatCannotBePackedIsRefused) {
    for (
        const char* shaders : {
            R"({"index": -1, "name": "a", "vertex": "v", "fragment": "f"})",
            R"({"index": 0, "name": "", "vertex": "v", "fragment": "f"})",
            R"({"index": 0, "name": "a", "vertex": "", "fragment": "f"})",
            R"({"index": 0, "name": "a", "vertex": "v", "fragment": "f"}, {"index": 0, "name": "b", "vertex": "v", "fragment": "f"})",
            R"({"index": 0, "name": "a", "vertex": "v", "fragment": "f"}, {"index": 1, "name": "a", "vertex": "v", "fragment": "f"})",
        }) {
        SCOPED_TRACE(shaders);
        EXPECT_THROW(packer::PackGameData(std::string(R"({"shaders": [)") + shaders + "]}", "."), packer::PackError);
    }
    EXPECT_THROW(packer::PackGameData(R"({"shaders": {}})", "."), packer::PackError);
}

}  // namespace
