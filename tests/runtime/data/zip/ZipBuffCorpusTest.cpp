// The in-buffer zip fuzz target's seeds: valid archives read whole and take a
// new entry, damaged ones are refused without touching the buffer, and an
// entry whose checksum fails is not counted as read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/fuzz/zipbuff/FuzzZipBuff.h"

namespace {

int RunSeed(const std::string& name) {
    std::ifstream in(std::string(KESTOVA_ZIPBUFF_CORPUS) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return FuzzZipBuffOnce(bytes.data(), bytes.size());
}

TEST(ZipBuffCorpus, SeedsReadOrAreRefused) {
    const std::map<std::string, int> expected = {
        {"empty.zip", 0},    {"two.zip", 2},  {"stored.zip", 1},  {"comment.zip", 1},
        {"short21.bin", -1}, {"cut.zip", -1}, {"flipped.zip", 1},
    };
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_ZIPBUFF_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        EXPECT_EQ(RunSeed(name), it->second) << name;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
