// The stored-file readers' fuzz target: its seed corpus, run as an ordinary
// test inside a started tovarin. A reader that raised an error or crashed
// on a seed stops the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tools/fuzz/appfiles/FuzzAppFiles.h"

namespace {

TEST(AppFilesFuzzCorpus, EverySeedIsReadWithoutAnError) {
    namespace fs = std::filesystem;
    SaveArea area;
    int seeds = 0, kept = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const auto& entry : fs::directory_iterator(TOVARIN_APPFILES_CORPUS)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            kept += FuzzAppFilesOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++seeds;
        }
    });
    EXPECT_GE(seeds, 30);
    // The well-formed seeds are read into the application's data.
    EXPECT_GT(kept, 0);
}

}  // namespace
