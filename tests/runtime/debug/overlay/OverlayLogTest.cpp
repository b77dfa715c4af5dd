// The overlay's log: text from several threads arrives whole, and past the
// limit whole lines go from the front (a log without a break stays whole).
#include "runtime/debug/overlay/OverlayLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class OverlayLog : public ::testing::Test {
protected:
    void SetUp() override { OverlayLog_Clear(); }
    void TearDown() override { OverlayLog_Clear(); }
};

TEST_F(OverlayLog, LinesFromTwoThreadsArriveWhole) {
    const std::string a = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", b = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
    auto writer = [](const std::string& line) {
        for (int i = 0; i < 100; ++i) ImGui_OutputFunc(line.c_str());
    };
    std::thread first(writer, a), second(writer, b);
    first.join();
    second.join();
    const std::string text = OverlayLog_Text();
    ASSERT_EQ(text.size(), 200 * a.size());
    int as = 0, bs = 0;
    for (size_t at = 0; at < text.size(); at += a.size()) {
        const std::string line = text.substr(at, a.size());
        ASSERT_TRUE(line == a || line == b) << "a torn line at " << at << ": " << line;
        (line == a ? as : bs)++;
    }
    EXPECT_EQ(as, 100);
    EXPECT_EQ(bs, 100);
}

TEST_F(OverlayLog, PastTheLimitWholeLinesGoFromTheStart) {
    // 100-character lines numbered from 0: 102 of them pass 10,240.
    for (int i = 0; i < 103; ++i) {
        // Room to spare: the checked build's compiler cannot tell i stays below 10,000.
        char line[128];
        std::snprintf(line, sizeof line, "%04d%095d\n", i, 0);
        ImGui_OutputFunc(line);
    }
    const std::string text = OverlayLog_Text();
    EXPECT_LE(text.size(), size_t(kOverlayLogLimit));
    EXPECT_EQ(text.size() % 100, 0u) << "only whole lines are dropped";
    EXPECT_EQ(text.substr(0, 4), "0001") << "the oldest line went first";
    EXPECT_EQ(text.substr(text.size() - 100, 4), "0102");
}

TEST_F(OverlayLog, ALogWithoutALineBreakIsNotTrimmed) {
    const std::string chunk(4000, 'x');
    for (int i = 0; i < 3; ++i) ImGui_OutputFunc(chunk.c_str());
    EXPECT_EQ(OverlayLog_Text().size(), 12000u);
    // The first break past the excess then cuts everything before it.
    ImGui_OutputFunc("\nend");
    EXPECT_EQ(OverlayLog_Text(), "end");
}

TEST(OverlayLogCut, BreakPairsCountAsOne) {
    struct Case {
        const char* text;
        size_t excess;
        size_t cut;
    };
    const Case cases[] = {
        {"ab\r\ncd\nef", 1, 4},  // "\r\n" is one break
        {"ab\n\rcd", 2, 4},      // so is "\n\r"
        {"ab\n\ncd", 3, 4},      // two "\n" are two breaks
        {"ab\rcd\ref", 3, 6},    // the first break ending past the excess
        {"abcdef", 2, 0},        // none: nothing cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayLog_CutPoint(c.text, std::strlen(c.text), c.excess), c.cut) << c.text;
    }
}

}  // namespace
