// The frame decoders' fuzz target's seed corpus, run as an ordinary test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/runtime/platform/net/NetTestSupport.h"
#include "tools/fuzz/netframes/FuzzNetFrames.h"

TEST(NetFramesFuzzCorpus, EverySeedRuns) {
    namespace fs = std::filesystem;
    ConsoleCapture quiet;
    int seeds = 0, messages = 0;
    for (const auto& entry : fs::directory_iterator(KESTOVA_NETFRAMES_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        messages += FuzzNetFramesOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    // The lower bounds catch a corpus directory that has been emptied or thinned out, and seeds
    // that no longer produce a single message. In either case the loop above would still finish
    // without a failure and prove next to nothing.
    EXPECT_GE(seeds, 10);
    EXPECT_GT(messages, 0);
}
