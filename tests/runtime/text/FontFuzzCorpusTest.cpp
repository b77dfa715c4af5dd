// The font file fuzz target's seed corpus, run as an ordinary test: every seed
// makes fonts or is refused cleanly, and the well-formed fonts are valid in
// both shapes the harness asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "runtime/platform/Platform.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/fuzz/font/FuzzFont.h"

namespace {

TEST(FontFuzzCorpus, EverySeedMakesFontsOrIsRefused) {
    namespace fs = std::filesystem;
    // The harness writes each seed into the save area: a private one here.
    char pattern[] = "/tmp/kestova-fontcorpus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    test_env::Set("XDG_DATA_HOME", pattern);
    Platform_ResetPrePends();
    std::map<std::string, int> valid;
    for (const auto& entry : fs::directory_iterator(KESTOVA_FONT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        valid[entry.path().filename().string()] =
            FuzzFontOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    fs::remove_all(pattern);
    ASSERT_GE(valid.size(), 4u);
    EXPECT_EQ(valid.at("kerned_ascii.ttf"), 2);
    EXPECT_EQ(valid.at("kerned_wide_range.ttf"), 2);
    EXPECT_EQ(valid.at("kerned_ascii_cut_in_tables"), 0);
}

}  // namespace
