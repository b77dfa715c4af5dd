// Code entries that run once before the first room: the description names
// them, the packer lists their indices in order, and an unknown name or a
// list of the wrong type is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/packer/Packer.h"

namespace {

// The entries of the GLOB chunk: a count, then the code indices.
std::vector<int32_t> GlobalScripts(const std::vector<uint8_t>& file) {
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::string(reinterpret_cast<const char*>(file.data() + at), 4) == "GLOB") {
            uint32_t count = 0;
            std::memcpy(&count, file.data() + at + 8, 4);
            std::vector<int32_t> ids(count);
            if (count) std::memcpy(ids.data(), file.data() + at + 12, count * 4);
            return ids;
        }
        at += 8 + size;
    }
    ADD_FAILURE() << "no GLOB chunk";
    return {};
}

TEST(PackerGlobalScripts, NamedEntriesAreListedByIndexInOrder) {
    const std::string code = R"("code": ["ktl_Script_a", "ktl_GlobalScript_a", "ktl_GlobalScript_b"])";
    EXPECT_EQ(GlobalScripts(packer::PackGameData("{" + code + "}")), std::vector<int32_t>{});
    EXPECT_EQ(GlobalScripts(packer::PackGameData(
                  "{" + code + R"(, "globalScripts": ["ktl_GlobalScript_b", "ktl_GlobalScript_a"]})")),
              (std::vector<int32_t>{2, 1}));
}

TEST(PackerGlobalScripts, UnknownNamesAndOtherTypesAreRefused) {
    const struct {
        const char* description;
        const char* error;
    } cases[] = {
        {R"({"code": ["x"], "globalScripts": ["y"]})", "global scripts: unknown code entry \"y\""},
        {R"({"code": ["x"], "globalScripts": "x"})", "\"globalScripts\" must be an array of code entry names"},
        {R"({"code": ["x"], "globalScripts": [3]})", "\"globalScripts\" entries must be code entry names"},
    };
    for (const auto& c : cases) {
        try {
            packer::PackGameData(c.description);
            ADD_FAILURE() << "packed " << c.description;
        } catch (const packer::PackError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

}  // namespace
