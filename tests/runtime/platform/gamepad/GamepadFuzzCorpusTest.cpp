// The mapping string fuzz target's seed corpus, run as an ordinary test: every
// seed that is a mapping prints and reads back as the same mapping (the
// harness stops the process otherwise), and texts that are no mapping are not
// taken for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/fuzz/gamepad/FuzzGamepad.h"

namespace {

TEST(GamepadFuzzCorpus, EveryMappingSeedSurvivesAPrintAndReadBack) {
    namespace fs = std::filesystem;
    std::map<std::string, int> mapping;
    for (const auto& entry : fs::directory_iterator(KESTOVA_GAMEPAD_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mapping[entry.path().filename().string()] =
            FuzzGamepadOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    ASSERT_GE(mapping.size(), 8u);
    for (const char* yes : {"builtin_row", "modifiers_and_inverted_axis", "huge_and_negative_numbers",
                            "unknown_letters_and_empty_fields", "empty_guid_and_name"})
        EXPECT_EQ(mapping.at(yes), 1) << yes;
    // Fewer than two commas, also where a zero byte ends the text early.
    for (const char* no : {"no_mapping", "two_fields", "zero_byte_inside"}) EXPECT_EQ(mapping.at(no), 0) << no;
}

}  // namespace
