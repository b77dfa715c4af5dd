// The high-score table: its order, its file written at shut-down and read
// back, and files that must leave it untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/data/HighScore.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/Platform.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/fuzz/hiscore/FuzzHighScore.h"

namespace {

// Points the save path at a fresh temporary folder for each test, so the global score table and
// its file can be written, damaged and read back apart from the user's data. Tests fill the table
// through HighScore_Add and HighScore::SetAll and compare it as one line of text from Table(). A
// round trip runs FINALIZE_Score to write, HighScore_Clear to empty the memory and
// HighScore_InitLoad to read. The table and its changed flag are process-wide, so both set-up and
// tear-down reset them.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestova-hiscore-XXXXXX";
        m_dir = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldDataHome = old;
        test_env::Set("XDG_DATA_HOME", m_dir.c_str());
        Platform_ResetPrePends();
        // Asked for only after the variable is set and the prefixes are reset, so that the path
        // lies in the temporary folder.
        m_file = LoadSave::_GetSaveFileName("hiscore.dat");
        INITIALIZE_Score();
        g_HighScore_Changed = false;
    }
    void TearDown() override {
        HighScore_Clear();
        g_HighScore_Changed = false;
        // An empty string stands for a variable that was unset or empty before the test.
        if (m_oldDataHome.empty())
            test_env::Unset("XDG_DATA_HOME");
        else
            test_env::Set("XDG_DATA_HOME", m_oldDataHome.c_str());
        Platform_ResetPrePends();
        std::filesystem::remove_all(m_dir);
    }
    std::string Table() const {
        std::string s;
        for (int i = 1; i <= kHighScoreCount; ++i)
            s += std::string(HighScore_Name(i)) + ":" + std::to_string(HighScore_Value(i)) + " ";
        return s;
    }
    std::string ReadFile() const {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next load.
    void WriteFile(const std::string& bytes) const { std::ofstream(m_file, std::ios::binary) << bytes; }
    std::string m_dir, m_file, m_oldDataHome;
};

TEST_F(HighScoreTest, EqualScoresGoAfterAndHigherScoresShiftTheLastOut) {
    EXPECT_EQ(HighScore_Name(1), std::string("<nobody>"));
    HighScore_Add("a", 50);
    HighScore_Add("b", 50);
    HighScore_Add("c", 70);
    EXPECT_EQ(HighScore::newind, 0);
    // The first three entries take 15 characters; the other 7 are the start of the first unused
    // place.
    EXPECT_EQ(Table().substr(0, 22), "c:70 a:50 b:50 <nobody");
    // Three entries and these seven fill all ten places, and n6 comes last because equal scores go
    // after.
    for (int i = 0; i < 7; ++i) HighScore_Add(("n" + std::to_string(i)).c_str(), 10);
    EXPECT_EQ(HighScore_Name(10), std::string("n6"));
    HighScore_Add("equal", 10);  // equal to the tenth: no room
    EXPECT_EQ(HighScore_Name(10), std::string("n6"));
    HighScore_Add("d", 60);
    // newind counts from 0 while HighScore_Name counts from 1: 60 lands between 70 and 50, so
    // index 1 is position 2. The entries below move down one and n6 drops out.
    EXPECT_EQ(HighScore::newind, 1);
    EXPECT_EQ(HighScore_Name(2), std::string("d"));
    EXPECT_EQ(HighScore_Name(10), std::string("n5"));
}

TEST_F(HighScoreTest, PositionsOutsideTheTableAreSafe) {
    HighScore_Add("a", 5);
    for (int position : {0, 11, -1, 1000000}) {
        EXPECT_STREQ(HighScore_Name(position), "<nobody>");
        EXPECT_EQ(HighScore_Value(position), 0);
        HighScore::SetAll(position, "x", 9);
    }
    EXPECT_EQ(Table().substr(0, 4), "a:5 ");
    // A null name is stored as an empty one, and the score is still taken.
    HighScore::SetAll(3, nullptr, 7);
    EXPECT_STREQ(HighScore::GetName(3), "");
    EXPECT_EQ(HighScore::GetScore(3), 7);
}

TEST_F(HighScoreTest, TableWrittenAtShutDownReadsBackEqual) {
    HighScore_Add("ann", 30);
    HighScore_Add(std::string(300, 'L').c_str(), 20);  // cut to 256 bytes
    HighScore_Add("", 10);
    HighScore::SetAll(4, "bob", -5);
    const std::string before = Table();
    FINALIZE_Score();
    EXPECT_FALSE(g_HighScore_Changed);
    EXPECT_FALSE(std::filesystem::exists(m_file + ".tmp"));
    const std::string bytes = ReadFile();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    // The header holds the whole file's size from byte 4, low byte first. Two bytes are enough for
    // a table this small.
    EXPECT_EQ(uint8_t(bytes[4]) | (uint8_t(bytes[5]) << 8), int(bytes.size()));
    // "ann": length 3, the name, one padding byte 0xF0, score 30.
    EXPECT_EQ(bytes.substr(8, 12), std::string("\x03\0\0\0ann\xF0\x1E\0\0\0", 12));

    // Emptied first, so that the equal table can only come from the file.
    HighScore_Clear();
    HighScore_InitLoad();
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(std::string(HighScore_Name(2)).size(), 256u);
    EXPECT_STREQ(HighScore_Name(3), "");
    EXPECT_EQ(HighScore_Value(4), -5);
}

TEST_F(HighScoreTest, ClearingAloneWritesNothing) {
    HighScore_Clear();
    FINALIZE_Score();
    EXPECT_FALSE(std::filesystem::exists(m_file));
    HighScore_Add("x", 1);
    FINALIZE_Score();
    EXPECT_TRUE(std::filesystem::exists(m_file));
}

TEST_F(HighScoreTest, ShortForeignOrDamagedFilesLeaveTheTable) {
    HighScore_Add("keep", 42);
    FINALIZE_Score();
    const std::string good = ReadFile();
    HighScore_Clear();
    HighScore_Add("mine", 99);
    const std::string mine = Table();
    std::string longSize = good;
    longSize[4] = char(0xFF);
    std::string hugeLength = good;
    // The first record's length word starts at offset 8, low byte first: 0x0101 is 257, one more
    // than the longest name kept.
    hugeLength[8] = char(0x01);
    hugeLength[9] = char(0x01);  // 257 bytes
    // The third text is built from a C string and ends at its first zero, so it is 5 bytes, less
    // than the 8-byte header.
    const std::string files[] = {"", "HIS", "HISC\x08\0\0", std::string("ZZZZ") + good.substr(4), longSize, hugeLength};
    for (const std::string& f : files) {
        WriteFile(f);
        HighScore_InitLoad();
        EXPECT_EQ(Table(), mine) << f.size();
    }
    // A file cut inside its first record keeps every entry.
    WriteFile(std::string("HISC\x0A\0\0\0\x03\0", 10));
    HighScore_InitLoad();
    EXPECT_EQ(Table(), mine);
    // A file cut after its first record takes that record only.
    std::string first = good.substr(0, 20);
    // The announced size must match the cut: 8 bytes of header, then 4 of length, 4 of "keep" and
    // 4 of score make 20.
    first[4] = 20;
    WriteFile(first);
    HighScore_InitLoad();
    EXPECT_STREQ(HighScore_Name(1), "keep");
    EXPECT_EQ(HighScore_Value(1), 42);
    // "keep:42 " and "mine:99 " are both 8 characters, so the rest is positions 2 to 10, which
    // must be unchanged.
    EXPECT_EQ(Table().substr(8), mine.substr(8));
}

// The fuzz target's seed corpus runs as an ordinary test: every file loads
// or is refused without harm; the whole table file gives its two named entries.
TEST_F(HighScoreTest, FuzzSeedCorpusLoadsOrIsRefusedCleanly) {
    namespace fs = std::filesystem;
    const fs::path corpus = KESTOVA_HISCORE_CORPUS;
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const int named = FuzzHighScoreOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (entry.path().filename() == "table.dat") {
            EXPECT_EQ(named, 2);
        }
        ++files;
    }
    // Guards against a nearly empty folder, where the loop would pass without testing anything.
    EXPECT_GE(files, 4);
}

}  // namespace
