// The header's debug bit: a release description sets it, so `debug_mode`
// reads false; a value of the wrong type is refused.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
