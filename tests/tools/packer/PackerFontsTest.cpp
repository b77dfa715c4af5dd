// Fonts in the packer's description: rendered from a TrueType face, and
// descriptions refused with a message naming the font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/packer/Packer.h"

namespace {

// Must be installed where the tests run. It lies under the system font folder, which the packer
// accepts.
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(PackerFonts, AFontIsRenderedIntoItsOwnPage) {
    const auto file = packer::PackGameData(std::string(R"({"fonts": [{"index": 1, "name": "fnt", "face": ")") + kFace +
                                           R"(", "size": 12}]})");
    bool font = false, texture = false;
    // Steps from chunk to chunk, starting after the container's eight bytes and stopping when no
    // full chunk header is left. A chunk with a 20-byte body moves pos by 28.
    for (size_t pos = 8; pos + 8 <= file.size();) {
        uint32_t n;
        // Copied out because the position in the byte buffer need not suit a direct 32-bit read.
        std::memcpy(&n, file.data() + pos + 4, 4);
        if (std::memcmp(file.data() + pos, "FONT", 4) == 0) {
            uint32_t count;
            std::memcpy(&count, file.data() + pos + 8, 4);
            EXPECT_EQ(count, 2u);  // slot 0 empty
            font = true;
        }
        // Only the presence of the texture chunk is tested, not the rendered picture.
        if (std::memcmp(file.data() + pos, "TXTR", 4) == 0) texture = true;
        pos += 8 + n;
    }
    EXPECT_TRUE(font);
    EXPECT_TRUE(texture);
}

TEST(PackerFonts, BadFontsAreRefused) {
    // The second path starts with the permitted folder but climbs out through "..", so a matching
    // start is not enough. The missing face shows that relative paths are taken from the
    // description's folder, here ".".
    struct Case {
        std::string fonts;
        const char* message;
    } const cases[] = {
        {R"([{"name": "f", "face": "/etc/passwd"}])",
         "font f: the face \"/etc/passwd\" must be a path inside the description's folder or under /usr/share/fonts/"},
        {R"([{"name": "f", "face": "/usr/share/fonts/../../etc/passwd"}])",
         "font f: the face \"/usr/share/fonts/../../etc/passwd\" must be a path inside the description's folder or "
         "under /usr/share/fonts/"},
        {R"([{"name": "f", "face": "missing.ttf"}])", "font f: cannot read the face \"./missing.ttf\""},
        {std::string(R"([{"name": "f", "size": 0, "face": ")") + kFace + "\"}]",
         "font f: the size must be 4 to 200 points"},
        {std::string(R"([{"name": "f", "lineHeight": 0, "face": ")") + kFace + "\"}]",
         "font f: the line height must be 1 to 1000"},
        {std::string(R"([{"name": "f", "face": ")") + kFace + R"("}, {"name": "f", "face": ")" + kFace + "\"}]",
         "font f: the name is used twice"},
    };
    for (const Case& c : cases) {
        try {
            packer::PackGameData(R"({"fonts": )" + c.fonts + "}");
            // Reached only when the packer accepted the description; without it, such a case would
            // pass silently.
            ADD_FAILURE() << "packed: " << c.fonts;
        } catch (const packer::PackError& e) {
            // The whole text is compared, so a change of wording in the packer needs the same
            // change here.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
