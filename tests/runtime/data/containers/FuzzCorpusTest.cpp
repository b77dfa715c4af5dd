// The container text fuzz target's seed corpus, run as an ordinary test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/fuzz/dstext/FuzzDsText.h"

namespace {

TEST(DsTextFuzzCorpus, EverySeedRuns) {
    namespace fs = std::filesystem;
    int seeds = 0, accepted = 0;
    for (const auto& entry : fs::directory_iterator(KESTOVA_DSTEXT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        accepted += FuzzDsTextOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 10);
    // The well-formed seeds are accepted by their readers.
    EXPECT_GT(accepted, 0);
}

}  // namespace
