// The shared helpers: radix text, the comma-tolerant number reader, the sleep
// bounds, path pieces, folder creation and the restart's game path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TextConvert.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/FileHelpers.h"
#include "tests/runtime/data/files/FileArea.h"

namespace {

// Checks text conversion, sleeping, path handling and folder creation against fixed expected
// results. Path helpers that return allocated text go through Take, which copies the text, frees
// it with MemoryManager and turns null into "<null>", so null and empty results stay distinct. The
// sleep test replaces the clock with one that moves only when slept on, so it takes no real time.
// Tests that touch the disk or need a bundle path derive from FileArea.
std::string Take(char* text) {
    std::string s = text ? text : "<null>";
    MemoryManager::Free(text);
    return s;
}

TEST(TextConvert, RadixTextCarriesTheSignInEveryRadix) {
    char b[40];
    EXPECT_STREQ(_itoa(-255, b, 16), "-ff");
    EXPECT_STREQ(_itoa(0, b, 16), "0");
    // The lowest int has no positive counterpart in 32 bits, so this catches a conversion that
    // merely negates its input. With 32 digits, a sign and the terminator it needs 34 of the 40
    // bytes.
    EXPECT_STREQ(_itoa(-2147483647 - 1, b, 2), "-10000000000000000000000000000000");
    EXPECT_STREQ(_itoa(35, b, 36), "z");
    // Radixes outside 2 to 36 give an empty text.
    EXPECT_STREQ(_itoa(7, b, 1), "");
    EXPECT_STREQ(_itoa(7, b, 37), "");
    EXPECT_STREQ(zvitoa(-255, b, 16), "-ff");  // the core's form is the same conversion
}

TEST(TextConvert, NumbersWithACommaAndCaseChanges) {
    EXPECT_EQ(MyStrToFloat("1,5"), 1.5);
    EXPECT_EQ(MyStrToFloat("-2.25"), -2.25);
    EXPECT_EQ(MyStrToFloat(""), 0.0);
    EXPECT_EQ(MyStrToFloat(nullptr), 0.0);
    EXPECT_EQ(MyStrToFloat(std::string(64, '1').c_str()), 0.0);
    char text[] = "MiXeD 1";
    EXPECT_STREQ(strlwr(text), "mixed 1");
    EXPECT_STREQ(strupr(text), "MIXED 1");
}

// A clock that advances only when slept on, recording every sleep.
class FakeClock : public TimingClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override {
        sleeps.push_back(micros);
        // A sleep of 0 still moves time by 1, otherwise a loop that spins until a deadline would
        // never end.
        now += micros > 0 ? micros : 1;
    }
    int64_t now = 1000;
    std::vector<int64_t> sleeps;
};

TEST(Timing, SleepsAreCutToThreeSecondsAndShortPreciseOnesOnlySpin) {
    FakeClock clock;
    TimingClock* old = Timing_SetClock(&clock);
    Timing_Sleep(5000000, false);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 3000000);
    clock.sleeps.clear();
    const int32_t margin = g_SleepMargin;
    g_SleepMargin = 10;
    Timing_Sleep(5000, true);  // below the 10 ms margin
    for (int64_t s : clock.sleeps) EXPECT_EQ(s, 0) << "a real sleep below the margin";
    clock.sleeps.clear();
    // The margin is in milliseconds and the sleep in microseconds: 25000 - 10 * 1000 leaves 15000
    // for the first real sleep.
    Timing_Sleep(25000, true);
    ASSERT_FALSE(clock.sleeps.empty());
    EXPECT_EQ(clock.sleeps[0], 15000);  // all but the margin
    g_SleepMargin = margin;
    Timing_SetClock(old);
}

TEST(FileHelpers, PathPieces) {
    EXPECT_EQ(Take(ExtractFileName("a/b\\c.txt")), "c.txt");
    EXPECT_EQ(Take(ExtractFileName("plain")), "plain");
    EXPECT_EQ(Take(ExtractFileExt("dir.d/file")), ".d/file");  // the folder's dot counts
    EXPECT_EQ(Take(ExtractFileExt("a.tar.gz")), ".gz");
    EXPECT_EQ(Take(ExtractFileExt("none")), "");
    EXPECT_EQ(Take(ExtractFileDrive("/x/y")), "/x/y");
    EXPECT_FALSE(IsPathDelimiter("/abs", 0));
    EXPECT_TRUE(IsPathDelimiter("a/b", 1));
    // Index 2 is the terminator, just past the last character.
    EXPECT_FALSE(IsPathDelimiter("a/", 2));
    char trailing[] = "dir/";
    EXPECT_STREQ(ExcludeTrailingPathDelimiter(trailing), "dir");
    // A lone slash is kept, since dropping it would turn the root into an empty path.
    char root[] = "/";
    EXPECT_STREQ(ExcludeTrailingPathDelimiter(root), "/");
    // Each ".." removes the folder before it, so in "a/b/../../c" the first takes b and the second
    // a. Dots inside a name, as in "x..y", are left alone.
    const struct {
        const char* in;
        const char* out;
    } dots[] = {{"a/b/../c", "a/c"}, {"a/b/../../c", "c"}, {"x..y/z", "x..y/z"}, {"/g/../h", "/h"}};
    for (const auto& c : dots) {
        std::string s = c.in;
        EXPECT_STREQ(replaceDotDot(s.data()), c.out) << c.in;
    }
}

class FileHelperFolders : public FileArea {};

TEST_F(FileHelperFolders, FoldersAreMadeWithTheirParentsPrivateToTheUser) {
    const std::string deep = m_root + "/x/y/z";
    ASSERT_TRUE(ForceDirectories(deep.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((m_root + "/x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(ForceDirectories(deep.c_str()));  // already there
    EXPECT_FALSE(ForceDirectories(""));
    // A plain file stands where a parent folder is needed, so creation fails and the error reaches
    // the captured console text.
    Put(m_root + "/file", "x");
    EXPECT_FALSE(ForceDirectories((m_root + "/file/sub").c_str()));
    EXPECT_NE(Output().find("Error creating directory"), std::string::npos);
}

TEST_F(FileHelperFolders, TheRestartRunsOnlyAGameInsideTheBundle) {
    EXPECT_EQ(File_ExecuteGamePath("levels/two"), Bundle() + "levels/two/game.ios");
    EXPECT_EQ(File_ExecuteGamePath("a/../b"), Bundle() + "b/game.ios");
    EXPECT_EQ(File_ExecuteGamePath(""), Bundle() + "game.ios");
    // An empty result means refusal, unlike an empty input, which names the bundle's own game. A
    // ".." is accepted while the path stays inside the bundle, as "a/../b" does above.
    EXPECT_EQ(File_ExecuteGamePath("../../tmp/x"), "");
    EXPECT_EQ(File_ExecuteGamePath("..\\x"), "");
    EXPECT_EQ(File_ExecuteGamePath("/tmp/x"), "");
    EXPECT_EQ(File_ExecuteGamePath(std::string(3000, 'a').c_str()), "");
}

}  // namespace
