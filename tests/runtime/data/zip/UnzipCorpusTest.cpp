// The unzip-to-disk fuzz target's seeds: whole archives are written out,
// climbing and lying entries are not, and a cut archive writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "tools/fuzz/unzip/FuzzUnzip.h"

namespace {

TEST(UnzipCorpus, SeedsWriteOnlyWhatTheyHold) {
    const std::map<std::string, int> expected = {
        {"two.zip", 2},    {"stored.zip", 1},        {"climb.zip", 1},
        {"folder.zip", 1}, {"huge_declared.zip", 0}, {"cut.zip", 0},
    };
    g_fInhibitDefaultOutput = true;
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_UNZIP_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(FuzzUnzipOnce(bytes.data(), bytes.size()), it->second) << name;
        ++seen;
    }
    g_fInhibitDefaultOutput = false;
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
