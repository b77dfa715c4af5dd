// The command line: tokens, the argument list, options and the launch parameters.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/runtime/run/RunFixture.h"

namespace {

std::vector<std::string> Args() {
    std::vector<std::string> out;
    for (int i = 0; i < g_nArgC; ++i) out.emplace_back(g_pArgV[i]);
    return out;
}

using CommandLine = RunTest;

TEST_F(CommandLine, QuotedGameNameIsOneTokenAndNoAudioIsSet) {
    ProcessCommandLine("-game \"My Game/x.ios\" -noaudio");
    EXPECT_EQ(Args(), (std::vector<std::string>{"-game", "My Game/x.ios", "-noaudio"}));
    ASSERT_NE(g_pGameName, nullptr);
    EXPECT_STREQ(g_pGameName, "My Game/x.ios");
    EXPECT_TRUE(g_fNoAudio);
}

TEST_F(CommandLine, SpacesOnlyGiveNoToken) {
    ProcessCommandLine("     \t  ");
    EXPECT_EQ(g_nArgC, 0);
}

TEST_F(CommandLine, BannerIsPrintedExactly) {
    ProcessCommandLine(nullptr);
    EXPECT_EQ(Output(),
              "\n***************************************\n *     Kestova v2024.0.0.32908    *\n"
              "***************************************\n");
}

TEST_F(CommandLine, TokenRules) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a\"b c\"d e", {"ab cd", "e"}},                 // quotes join quoted and unquoted parts
        {"last", {"last"}},                              // a token at the very end
        {"/home/j\xC3\xA9r/x", {"/home/j\xC3\xA9r/x"}},  // bytes from 0x80 are parts of letters
        {"\"/home/j\xC3\xA9r\"", {"/home/j\xC3\xA9r"}},
        {"a\x01"
         "b",
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        ProcessCommandLine(c.text);
        EXPECT_EQ(Args(), c.tokens) << c.text;
    }
}

TEST_F(CommandLine, LongTokensAndManyArgumentsAreKeptWhole) {
    std::string line;
    const std::string big(5000, 'x');
    for (int i = 0; i < 150; ++i) line += "t" + std::to_string(i) + " ";
    line += big;
    ProcessCommandLine(line.c_str());
    ASSERT_EQ(g_nArgC, 151);
    EXPECT_STREQ(g_pArgV[149], "t149");
    EXPECT_EQ(std::string(g_pArgV[150]), big);
}

TEST_F(CommandLine, DebugOnlyBeforeGame) {
    ProcessCommandLine("-debug -game g.ios");
    EXPECT_TRUE(DebugMode);
    ProcessCommandLine("-debug");  // the game name from before is still set
    EXPECT_FALSE(DebugMode);
}

TEST_F(CommandLine, OptionArguments) {
    ProcessCommandLine("-profiledump prof.txt");
    EXPECT_STREQ(g_ProfileDumpFileName, "prof.txt");
    EXPECT_EQ(g_ProfileDumpInterval, 0);
    ProcessCommandLine("-monitor 2");
    EXPECT_EQ(g_WallpaperDisplayMode, 1);
    EXPECT_EQ(g_Monitor, 2);
    ProcessCommandLine("-monitor span");
    EXPECT_EQ(g_WallpaperDisplayMode, 2);
    ProcessCommandLine("-sleepmargin 4");
    EXPECT_EQ(g_SleepMargin, 4);
    g_SleepMargin = 10;
    ProcessCommandLine("-headless");
    EXPECT_TRUE(g_fHeadless);
    EXPECT_TRUE(g_fDisableWindow);
    EXPECT_FALSE(g_fDoGC);
    g_fHeadless = g_fDisableWindow = false;
    g_fDoGC = true;
}

TEST_F(CommandLine, LaunchParametersPassOnlyPresentationAndTimingOptions) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"-game other.ios", ""},
        {"-playback input.rec -noaudio", "-noaudio"},
        {"-zvdebugpath /tmp/d -exit x -dir \"a b\"", ""},
        {"-headless -debug -trace -ext -oldexec -minidump", ""},
        {"-sleepmargin 4 -monitor span -inawindow", "-sleepmargin 4 -monitor span -inawindow"},
        {"-sleepmargin -game", "-sleepmargin -game"},  // the option's argument, as the parser reads it too
    };
    for (const auto& c : cases) EXPECT_EQ(FilterLaunchParameters(c.given), c.kept) << c.given;
    EXPECT_NE(Output().find("Ignoring launch parameter -game: it may only be given on the command line\n"),
              std::string::npos);
    ProcessCommandLine(("-game mine.ios " + FilterLaunchParameters("-game other.ios -noaudio")).c_str());
    ASSERT_NE(g_pGameName, nullptr);
    EXPECT_STREQ(g_pGameName, "mine.ios");
}

TEST_F(CommandLine, LaunchParametersKeepFlagsButNoFileToWrite) {
    const std::string filtered = FilterLaunchParameters(
        "-noaudio -debugoutput /home/u/.bashrc -output \"x y\" -record r -profiledump p 5 -inawindow");
    EXPECT_EQ(filtered, "-noaudio -inawindow");
    EXPECT_EQ(FilterLaunchParameters("-x \"a b\""), "");
    ProcessCommandLine(filtered.c_str());
    EXPECT_TRUE(g_fNoAudio);
    EXPECT_TRUE(g_fInAWindow);
    EXPECT_FALSE(g_DebugConsoleOutput);
}

}  // namespace
