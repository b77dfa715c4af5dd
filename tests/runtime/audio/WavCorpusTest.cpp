// The WAV fuzz target's seed corpus (WAV files written by these tests'
// WAV builder) runs as an ordinary test: every seed is read or refused
// without harm, and the known ones give their frame counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/runtime/audio/AudioFixture.h"
#include "tools/fuzz/wav/FuzzWav.h"

namespace {

std::map<std::string, std::string> Corpus() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_WAV_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return files;
}

int64_t Frames(const std::string& bytes) {
    return FuzzWavOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

using WavCorpus = audiotest::AudioTest;

TEST_F(WavCorpus, SeedsAreReadOrRefused) {
    const auto files = Corpus();
    ASSERT_GE(files.size(), 11u);
    const std::map<std::string, int64_t> known = {
        {"mono16_22050.wav", 64},  {"stereo16_44100_fmt18.wav", 64},
        {"mono8_5512.wav", 64},    {"list_after_data.wav", 64},
        {"data_past_end.wav", 64}, {"rate_8000.wav", -1},
        {"bits_24.wav", -1},       {"channels_3.wav", -1},
        {"data_first.wav", -1},    {"float_format.wav", -1},
        {"fmt_cut.wav", -1},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const int64_t frames = Frames(bytes);
        if (auto found = known.find(name); found != known.end()) {
            EXPECT_EQ(frames, found->second);
        }
    }
}

}  // namespace
