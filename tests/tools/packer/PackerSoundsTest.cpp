// Sounds in the packer's description: WAV files beside it become the sound,
// audio group and audio data chunks; descriptions that cannot be packed are
// refused with a message naming the sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gamedata/GameDataFile.h"
#include "tools/packer/Packer.h"

namespace {

// Packs small JSON descriptions against a scratch folder that SetUp fills before each test and
// TearDown removes. One test walks the chunks of the packed file and follows the positions stored
// in them, which count from the start of the file, to the records of the second sound. The other
// feeds broken descriptions and checks the text of the PackError each one raises. Both pass m_dir
// as the description's folder, so sound paths are relative to it.
class PackerSounds : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("packer-sounds-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "sfx");
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a test packs them. The two files differ in length, 6 and 7 bytes, so swapped data would
        // show.
        std::ofstream(m_dir / "sfx/a.wav", std::ios::binary) << "RIFF-a";
        std::ofstream(m_dir / "sfx/b.wav", std::ios::binary) << "RIFF-bb";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(PackerSounds, EachSoundIsAnAssetOfTheDefaultGroupWithItsDataByIndex) {
    const std::vector<uint8_t> file = packer::PackGameData(
        R"({"sounds": [{"name": "snd_a", "file": "sfx/a.wav"}, {"name": "snd_b", "file": "sfx/b.wav", "gain": 0.5}]})",
        m_dir.string());
    const gamedata::ChunkList list = gamedata::WalkChunks(file);
    ASSERT_EQ(list.error, "");
    auto word = [&file](uint32_t at) { return gamedata::ReadU32(file.data() + at); };
    int found = 0;
    for (const gamedata::ChunkInfo& c : list.chunks) {
        if (c.tag == "SOND") {
            ++found;
            ASSERT_EQ(word(c.offset), 2u);
            // The count takes the first 4 bytes and the first sound's position the next 4, so the
            // second sound's position is at 8.
            const uint32_t second = word(c.offset + 8);
            EXPECT_EQ(gamedata::ReadCString(file.data(), file.size(), word(second)), "snd_b");
            EXPECT_EQ(word(second + 4), 101u);  // in memory, WAV
            float gain = 0;
            std::memcpy(&gain, file.data() + second + 20, 4);
            EXPECT_EQ(gain, 0.5f);
            EXPECT_EQ(word(second + 28), 0u);  // group 0
            EXPECT_EQ(word(second + 32), 1u);  // data index 1
        } else if (c.tag == "AGRP") {
            ++found;
            EXPECT_EQ(word(c.offset), 1u);
            // Two steps: the word at 4 leads to the group's record, whose first word leads to its
            // name.
            EXPECT_EQ(gamedata::ReadCString(file.data(), file.size(), word(word(c.offset + 4))), "audiogroup_default");
        } else if (c.tag == "AUDO") {
            ++found;
            ASSERT_EQ(word(c.offset), 2u);
            // An audio entry is a length word followed by that many bytes: 7, then "RIFF-bb".
            const uint32_t entry = word(c.offset + 8);
            ASSERT_EQ(word(entry), 7u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + entry + 4), 7), "RIFF-bb");
        }
    }
    // A chunk that is absent would skip its checks silently; the count makes that a failure.
    EXPECT_EQ(found, 3);
}

TEST_F(PackerSounds, SoundsThatCannotBePackedAreRefused) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // SetUp makes neither ../a.wav nor sfx/none.wav, so the message is what tells a refused path
    // from an unreadable file.
    const Case cases[] = {
        {R"({"sounds": {}})", "\"sounds\" must be an array"},
        {R"({"sounds": [{"file": "sfx/a.wav"}]})", "sound 0: needs a \"name\""},
        {R"({"sounds": [{"name": "s", "file": "../a.wav"}]})", "must be a path inside the description's folder"},
        {R"({"sounds": [{"name": "s", "file": "sfx/none.wav"}]})", "sound 0: cannot read sound file"},
    };
    for (const Case& c : cases) {
        try {
            packer::PackGameData(c.json, m_dir.string());
            // Reached only when packing did not throw.
            ADD_FAILURE() << c.json;
        } catch (const packer::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

}  // namespace
