// The command line: tokens, the argument list, options and the launch parameters.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/runtime/run/RunFixture.h"

namespace {

// Runs command lines through ProcessCommandLine and ProcessCommandArguments and checks the globals
// they leave behind: the g_nArgC and g_pArgV list, the game name and the option flags. Args copies
// the list into strings so that a test can compare it whole. Each call replaces the argument list,
// but a game name stays set until another is given, so the order of calls within a test matters.
// The last two tests filter launch parameters first, then parse what is left.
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
    // Zero also shows that no program name is put in front of the tokens.
    EXPECT_EQ(g_nArgC, 0);
}

TEST_F(CommandLine, BannerIsPrintedExactly) {
    ProcessCommandLine(nullptr);
    // The whole output is compared, so any other text printed for a null command line would fail
    // here too.
    EXPECT_EQ(Output(),
              "\n***************************************\n *     Kestova v2024.0.0.32908    *\n"
              "***************************************\n");
}

TEST_F(CommandLine, TokenRules) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // In the first case the space inside the quotes is kept and the one after d ends the token,
    // giving "ab cd" and "e". The control byte 0x01 separates tokens as a space does. Its literal
    // is split in two because \x01b would be read as the single byte 0x1B.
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

TEST_F(CommandLine, ArgumentListsAreTakenTokenForToken) {
    // The process's arguments are tokens already: nothing in them is cut or
    // dropped, and their text form cuts back to the same tokens.
    const std::vector<std::vector<std::string>> lists = {
        {"-game", "/a b/game.ios", "-noaudio"},
        {"-game", "/home/j\xC3\xA9r\xC3\xB4me/jeu.ios"},
        {"-game", "/tab\tand\nline/g.ios"},
        {"-game", ""},
        {"-game", "a\"b"},  // a quote: kept in the list (no text form can carry it)
    };
    for (const auto& args : lists) {
        ProcessCommandArguments(args);
        EXPECT_EQ(Args(), args);
        // Building a std::string from a null pointer is undefined, so the test must stop here if
        // no name was set.
        ASSERT_NE(g_pGameName, nullptr);
        EXPECT_EQ(std::string(g_pGameName), args[1]);
        if (args[1].find('"') == std::string::npos) {
            EXPECT_EQ(CommandLine_Split(CommandLine_Join(args).c_str()), args) << CommandLine_Join(args);
        }
    }
    EXPECT_EQ(CommandLine_Quote("plain"), "plain");
    EXPECT_EQ(CommandLine_Quote("a b"), "\"a b\"");
    // Without the pair of quotes an empty argument would vanish from the joined text, and the
    // split would return one token too few.
    EXPECT_EQ(CommandLine_Quote(""), "\"\"");
    // The inner quote is dropped, so this token would come back as ab; that is why the loop above
    // leaves it out of the round trip.
    EXPECT_EQ(CommandLine_Quote("a\"b"), "\"ab\"");
}

TEST_F(CommandLine, AnUnknownOptionIsNamedOnceAndStillAnArgument) {
    CommandLine_AddProgramOption("-frames", 1);
    // The -5 follows -frames as its value, while -12 stands alone and is quiet only as a negative
    // number.
    ProcessCommandArguments({"kestova", "-nosuch", "-frames", "-5", "-12", "value", "-nosuch", "-noaudio"});
    // The name -nosuch has now been given three times over two calls, so the record of reported
    // names must outlast a call.
    ProcessCommandLine("-nosuch -other");  // the second processing of a start
    EXPECT_EQ(Args(), (std::vector<std::string>{"-nosuch", "-other"}));
    const std::string out = Output();
    const std::string line = "Unknown option -nosuch: ignored (scripts still read it with parameter_string)\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // The second search starts one character past the first hit, so it finds only a repeat.
    EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << out;
    EXPECT_NE(out.find("Unknown option -other:"), std::string::npos) << out;
    // Program options, their values and negative numbers are not options to report.
    for (const char* quiet : {"-frames", "-5", "-12", "value", "kestova", "-noaudio"})
        EXPECT_EQ(out.find(std::string("Unknown option ") + quiet + ":"), std::string::npos) << quiet;
}

TEST_F(CommandLine, LongTokensAndManyArgumentsAreKeptWhole) {
    std::string line;
    const std::string big(5000, 'x');
    for (int i = 0; i < 150; ++i) line += "t" + std::to_string(i) + " ";
    line += big;
    ProcessCommandLine(line.c_str());
    // Stops the test before the indices 149 and 150 are read from a shorter list.
    ASSERT_EQ(g_nArgC, 151);
    EXPECT_STREQ(g_pArgV[149], "t149");
    EXPECT_EQ(std::string(g_pArgV[150]), big);
}

TEST_F(CommandLine, DebugOnlyBeforeGame) {
    ProcessCommandLine("-debug -game g.ios");
    EXPECT_TRUE(DebugMode);
    // The debug flag is worked out afresh: the true left by the first call does not survive.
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
    // Globals outlive the test, so changed settings are put back by hand.
    g_SleepMargin = 10;
    ProcessCommandLine("-headless");
    EXPECT_TRUE(g_fHeadless);
    EXPECT_TRUE(g_fDisableWindow);
    EXPECT_FALSE(g_fDoGC);
    g_fHeadless = g_fDisableWindow = false;
    g_fDoGC = true;
}

TEST_F(CommandLine, WallpaperModeWipesBufferMemoryOnRelease) {
    // Must be false beforehand, or the check after the call would prove nothing.
    ASSERT_FALSE(IBuffer::s_WipeOnFree);
    ProcessCommandLine("-wallpaper");
    EXPECT_TRUE(g_fDoWallpaper);
    EXPECT_TRUE(IBuffer::s_WipeOnFree);
    g_fDoWallpaper = false;
    IBuffer::s_WipeOnFree = false;
}

TEST_F(CommandLine, LaunchParametersPassOnlyPresentationAndTimingOptions) {
    // A refused option takes its value with it: -playback removes input.rec, and -dir removes the
    // quoted "a b" as one token.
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
    // The filter leaves only -noaudio, so the parser sees a single -game and mine.ios stands.
    ProcessCommandLine(("-game mine.ios " + FilterLaunchParameters("-game other.ios -noaudio")).c_str());
    ASSERT_NE(g_pGameName, nullptr);
    EXPECT_STREQ(g_pGameName, "mine.ios");
}

TEST_F(CommandLine, LaunchParametersKeepFlagsButNoFileToWrite) {
    // Here -profiledump takes both p and 5 with it; a value left behind would show up as a stray
    // token in the result.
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
