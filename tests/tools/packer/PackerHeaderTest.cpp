// The header's debug bit: a release description sets it, so `debug_mode`
// reads false; a value of the wrong type is refused. The window's size and
// start-up flags come from "window"; without it the window is fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tools/gamedata/Gen8.h"
#include "tools/packer/Packer.h"

namespace {

TEST(PackerHeader, TheDebugKeyDecidesTheNoDebugBit) {
    struct Case {
        const char* key;
        int bit;
    } const cases[] = {{"", 0}, {R"("debug": true,)", 0}, {R"("debug": false,)", 1}};
    for (const Case& c : cases) {
        const auto file = packer::PackGameData(std::string("{") + c.key + R"("name": "g"})");
        ASSERT_GT(file.size(), 9u);
        // GEN8 is the first chunk inside FORM; its first byte carries the bit.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 8), 4), "GEN8");
        EXPECT_EQ(file[16] & 1, c.bit) << c.key;
    }
}

TEST(PackerHeader, ADebugValueThatIsNotABooleanIsRefused) {
    try {
        packer::PackGameData(R"({"debug": "no"})");
        ADD_FAILURE() << "packed";
    } catch (const packer::PackError& e) {
        EXPECT_EQ(std::string(e.what()), "header: \"debug\" has the wrong type");
    }
}

// The header as the runtime reads it back from a packed description.
gamedata::Gen8Header HeaderOf(const std::string& description) {
    const auto file = packer::PackGameData(description);
    uint32_t length = 0;
    std::memcpy(&length, file.data() + 12, 4);
    std::string error;
    const auto header = gamedata::ReadGen8(file.data(), file.size(), 16, length, &error);
    EXPECT_TRUE(header) << error;
    return header ? *header : gamedata::Gen8Header{};
}

TEST(PackerHeader, TheWindowKeySetsTheSizeAndTheStartUpFlags) {
    constexpr uint32_t kVerticalSync = 1u << 1, kInterpolate = 1u << 3, kShowCursor = 1u << 5, kSizeable = 1u << 6;
    struct Case {
        const char* window;
        uint32_t width, height, flags;
    } const cases[] = {
        {"", 1024, 768, 0},
        {R"("window": {},)", 1024, 768, 0},
        {R"("window": {"width": 800, "height": 600},)", 800, 600, 0},
        {R"("window": {"sizeable": true, "showCursor": true},)", 1024, 768, kSizeable | kShowCursor},
        {R"("window": {"sizeable": false, "verticalSync": true, "interpolate": true},)", 1024, 768,
         kVerticalSync | kInterpolate},
    };
    for (const Case& c : cases) {
        const gamedata::Gen8Header h = HeaderOf(std::string("{") + c.window + R"("name": "g"})");
        EXPECT_EQ(h.windowWidth, c.width) << c.window;
        EXPECT_EQ(h.windowHeight, c.height) << c.window;
        EXPECT_EQ(h.flags, c.flags) << c.window;
    }
}

TEST(PackerHeader, ABadWindowIsRefused) {
    struct Case {
        const char* window;
        const char* error;
    } const cases[] = {
        {R"("window": 3)", "\"window\" must be an object"},
        {R"("window": {"width": 0})", "window: the size must be 1 to 16384 pixels each way"},
        {R"("window": {"height": 20000})", "window: the size must be 1 to 16384 pixels each way"},
        {R"("window": {"sizeable": "yes"})", "window: \"sizeable\" has the wrong type"},
    };
    for (const Case& c : cases) {
        try {
            packer::PackGameData(std::string("{") + c.window + "}");
            ADD_FAILURE() << "packed " << c.window;
        } catch (const packer::PackError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

}  // namespace
