// The Ogg Vorbis fuzz target's seed corpus (sines written by the oggsine
// tool, some cut, chained or damaged) runs as an ordinary test: every seed is
// decoded or refused without harm, and the whole ones give their frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/runtime/audio/AudioFixture.h"
#include "tools/fuzz/vorbis/FuzzVorbis.h"

namespace {

std::map<std::string, std::string> Corpus() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_VORBIS_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return files;
}

using VorbisCorpus = audiotest::AudioTest;

TEST_F(VorbisCorpus, SeedsAreDecodedOrRefused) {
    const auto files = Corpus();
    ASSERT_GE(files.size(), 9u);
    // 0.05 s at 8,000 Hz, 0.1 s at 22,050 Hz and 0.3 s at 11,025 Hz (rounded up).
    const std::map<std::string, int64_t> known = {
        {"mono8k", 400},
        {"stereo22k_loop", 2205},
        {"mono11k_seek_end", 3308},
        {"header_cut", -1},
        {"bad_page", -1},
        // A copy of the last page claims frame 332 of 400: the decode stops there.
        {"last_page_claims_less", 332},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const int64_t frames = FuzzVorbisOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (auto found = known.find(name); found != known.end()) {
            EXPECT_EQ(frames, found->second);
        }
    }
}

}  // namespace
