// Sprites in the packer's description: frames read from PNG files beside it,
// and descriptions refused with a message naming the sprite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PngHeader.h"
#include "tools/packer/Packer.h"

namespace {

// Packs sprite descriptions whose frames are files written to a scratch folder by SetUp. The first
// test steps through the packed bytes chunk by chunk with its own small walk, noting the tags in
// file order and checking the sprite count on the way. The second expects each bad description to
// raise a PackError with one exact message. Write makes the frame files, and m_dir is both where
// they go and the folder the packer is given.
class PackerSprites : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("packer-sprites-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "art");
        // a and b share a size so that they can be frames of one sprite; big differs in width
        // alone, 32 against 16, which is enough to break the same-size rule.
        Write("art/a.png", PngHeader(16, 8));
        Write("art/b.png", PngHeader(16, 8));
        Write("art/big.png", PngHeader(32, 8));
        Write("art/text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Binary mode keeps the bytes as given, and the temporary stream is flushed and closed
        // when the statement ends.
        std::ofstream(m_dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::filesystem::path m_dir;
};

TEST_F(PackerSprites, FramesBecomeTexturesWithTheSpriteRecord) {
    const auto file = packer::PackGameData(
        R"({"sprites": [{"index": 2, "name": "spr_a", "frames": ["art/a.png", "art/b.png"], "xorigin": 8}]})",
        m_dir.string());
    std::vector<std::string> tags;
    // The walk starts past the 8-byte header of the whole file. The condition asks for 8 more
    // bytes, a tag and a length, before either is read.
    for (size_t pos = 8; pos + 8 <= file.size();) {
        tags.emplace_back(reinterpret_cast<const char*>(file.data() + pos), 4);
        uint32_t n;
        std::memcpy(&n, file.data() + pos + 4, 4);
        if (tags.back() == "SPRT") {
            uint32_t count;
            // The count is the first word of the chunk's body, right after tag and length. The
            // only sprite has index 2, so 3 slots are expected.
            std::memcpy(&count, file.data() + pos + 8, 4);
            EXPECT_EQ(count, 3u);  // slots 0 and 1 empty
        }
        // The length covers the body alone, so the 8 bytes of tag and length are added to reach
        // the next chunk.
        pos += 8 + n;
    }
    // Presence is checked apart from order: with TXTR missing, its search would give end(), and
    // the order check below would still pass.
    for (const char* tag : {"TXTR", "TPAG", "SPRT"})
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
    // The loader turns page positions into texture ids when it reads the
    // textures: the page entries must already have been met by then.
    EXPECT_LT(std::find(tags.begin(), tags.end(), "TPAG"), std::find(tags.begin(), tags.end(), "TXTR"));
}

TEST_F(PackerSprites, BadSpritesAreRefused) {
    // Frames that are not the subject of a case are good ones, so that the expected rule is the
    // one that refuses. The absolute path has its own case because std::filesystem drops the left
    // side when an absolute path is joined to it.
    struct Case {
        const char* sprites;
        const char* message;
    } const cases[] = {
        {R"([{"name": "s", "frames": []}])", "sprite s: \"frames\" must list at least one PNG file"},
        {R"([{"name": "s", "frames": ["art/none.png"]}])", "sprite s: cannot read frame \"art/none.png\""},
        {R"([{"name": "s", "frames": ["art/text.png"]}])", "sprite s frame \"art/text.png\": not a PNG file"},
        {R"([{"name": "s", "frames": ["art/a.png", "art/big.png"]}])",
         "sprite s: every frame must have the first frame's size"},
        {R"([{"name": "s", "frames": ["../a.png"]}])",
         "sprite s: frame \"../a.png\" must be a path inside the description's folder"},
        {R"([{"name": "s", "frames": ["/etc/passwd"]}])",
         "sprite s: frame \"/etc/passwd\" must be a path inside the description's folder"},
        {R"([{"name": "s", "frames": ["art/a.png"]}, {"name": "s", "frames": ["art/a.png"]}])",
         "sprite s: the name is used twice"},
    };
    for (const Case& c : cases) {
        try {
            // Each case holds just the value of "sprites"; the object around it is added here.
            packer::PackGameData(std::string(R"({"sprites": )") + c.sprites + "}", m_dir.string());
            ADD_FAILURE() << "packed: " << c.sprites;
        } catch (const packer::PackError& e) {
            // The whole message is compared, so a change of wording in the packer must be made in
            // the table too.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
