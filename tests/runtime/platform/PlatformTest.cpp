// The Linux platform layer: folders, console files and the runner driven end to end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/core/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Checks the platform layer through state shared by the whole process: environment variables, the
// game name, the folder prefixes and the console output files. The tests change one of these, call
// the runtime and compare the resulting path, text or pipe data. Prefixes depend on the name and
// the environment, so Platform_ResetPrePends follows such a change before a prefix is read again.
// The two fixtures clear most of what their tests set, so that it does not reach later tests.
class Platform : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("kestova-platform-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        test_env::Unset("XDG_DATA_HOME");
        test_env::Unset("APP_SANDBOX_CONTAINER_ID");
        CommandLine_Reset();
        Platform_ResetPrePends();
        g_fInhibitDefaultOutput = false;
    }
    void SetGameName(const char* name) {
        MemoryManager::Free(g_pGameName);
        // With a null `name` the pointer stays null instead of pointing at the freed text.
        g_pGameName = nullptr;
        if (name) {
            g_pGameName = static_cast<char*>(ZV_ALLOC(std::strlen(name) + 1));
            std::strcpy(g_pGameName, name);
        }
        Platform_ResetPrePends();
    }
    fs::path m_dir;
};

TEST_F(Platform, SaveAreaFollowsXdgAndTheSandboxVariable) {
    test_env::Set("XDG_DATA_HOME", m_dir.c_str());
    Platform_ResetPrePends();
    const std::string expected = (m_dir / g_pBundleID).string() + "/";
    EXPECT_EQ(std::string(GetSavePrePend()), expected);
    EXPECT_TRUE(fs::is_directory(expected));  // created on first use, private to the user
    // The mask drops bits such as set-group-id, which a folder can inherit from its parent; what
    // is left must be exactly 0700.
    EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
    // XDG_DATA_HOME is still set, so the path expected below shows that the sandbox variable takes
    // precedence, whatever its value.
    test_env::Set("APP_SANDBOX_CONTAINER_ID", "anything");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    EXPECT_EQ(Platform_SaveAreaPath(), home + "/.var/app/" + g_pBundleID + "/data/" + g_pBundleID + "/");
}

TEST_F(Platform, ProgramFolderIsTheGameFilesFolder) {
    SetGameName("/a/b/game.ios");
    EXPECT_STREQ(GetFilePrePend(), "/a/b/");
    SetGameName("game.ios");
    EXPECT_STREQ(GetFilePrePend(), GetBundlePrePend());  // a bare name lies in the program's own folder
    // Backslashes separate only in a name without a slash.
    SetGameName("games\\x\\game.ios");
    // The last backslash splits off the file name and a slash ends the prefix; the inner backslash
    // stays.
    EXPECT_STREQ(GetFilePrePend(), "games\\x/");
    SetGameName("/a\\b/game.ios");
    EXPECT_STREQ(GetFilePrePend(), "/a\\b/");
}

TEST_F(Platform, TheNameAndCopyrightLoseTheirEnclosingQuotes) {
    // The opening quote alone decides. With it, the first and the last character both go, whatever
    // the last one is, so "Planner with only an opening quote becomes Planne. Without it the text
    // stays as it is, closing quote included.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"\"Study Planner\"", "Study Planner"},
                 {"Planner", "Planner"},
                 {"Planner\"", "Planner\""},
                 {"\"Planner", "Planne"},
                 {"\"", ""},
                 {"", ""},
                 {"\"\"", ""}};
    for (const Case& c : cases) {
        PropagateGameName(c.in);
        EXPECT_EQ(g_GameDisplayName, c.out) << c.in;
        PropagateCopyright(c.in);
        EXPECT_EQ(g_GameCopyright, c.out) << c.in;
    }
    PropagateGameName(nullptr);
    EXPECT_EQ(g_GameDisplayName, "");
}

TEST_F(Platform, DebugOutputFileReceivesDebugLinesAndOutputFileTheRest) {
    const std::string debugFile = (m_dir / "debug.txt").string();
    const std::string outFile = (m_dir / "out.txt").string();
    // The quotes keep each path one argument even if the temporary folder has a space in its name.
    ProcessCommandLine(("-debugoutput \"" + debugFile + "\" -output \"" + outFile + "\"").c_str());
    dbg_csol.Output("line %d\n", 1);
    TConsole plain(false);
    plain.Output("plain\n");
    std::stringstream d, o;
    d << std::ifstream(debugFile).rdbuf();
    // The files are read straight after the output calls, so the text must have reached them by
    // the time Output returns.
    o << std::ifstream(outFile).rdbuf();
    // Other debug lines may share this file, so the line is searched for, while the plain output
    // must match exactly.
    EXPECT_NE(d.str().find("line 1\n"), std::string::npos);
    EXPECT_EQ(d.str().find("plain"), std::string::npos);
    EXPECT_EQ(o.str(), "plain\n");
    DummyConsole dummy;
    dummy.Output("never\n");
    std::stringstream o2;
    o2 << std::ifstream(outFile).rdbuf();
    EXPECT_EQ(o2.str(), "plain\n");
}

TEST_F(Platform, WindowCreationNotifiesTheLaunchingRunnerOnce) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The variable carries the writing end of the pipe as a decimal number. From here on the
    // runtime owns that descriptor, which is why the test closes only the reading end.
    test_env::Set("KESTOVA_EXEC_NOTIFY_PIPE", std::to_string(fds[1]).c_str());
    LaunchVariables_Take();
    CreateDesktopWindow(640, 480);
    unsigned char byte = 0;
    EXPECT_EQ(read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(std::getenv("KESTOVA_EXEC_NOTIFY_PIPE"), nullptr);
    // A read returns 0 only once no writing end is open; if the runtime had kept its end, this
    // call would block.
    EXPECT_EQ(read(fds[0], &byte, 1), 0);  // the writing end was closed
    close(fds[0]);
    // Standard descriptors and non-pipes are never written to.
    test_env::Set("KESTOVA_EXEC_NOTIFY_PIPE", "1");
    LaunchVariables_Take();
    CreateDesktopWindow(640, 480);
    // The variable is taken out of the environment even when its descriptor is not used.
    EXPECT_EQ(std::getenv("KESTOVA_EXEC_NOTIFY_PIPE"), nullptr);
}

}  // namespace

namespace {

class FullPath : public ::testing::Test {
protected:
    void TearDown() override {
        MemoryManager::Free(g_pGameName);
        g_pGameName = nullptr;
        // This points at an array local to the test, so it is reset but not freed, unlike the game
        // name.
        g_pWorkingDirectory = nullptr;
        Platform_ResetPrePends();
    }
};

TEST_F(FullPath, RelativePathsJoinTheProgramFolderAndAreStandardised) {
    const char* name = "/games/tovarin/game.ios";
    // TearDown releases the name with MemoryManager::Free, so it has to come from the matching
    // allocator.
    g_pGameName = static_cast<char*>(ZV_ALLOC(std::strlen(name) + 1));
    std::strcpy(g_pGameName, name);
    Platform_ResetPrePends();
    char buffer[256];
    struct Case {
        const char* in;
        const char* out;
    };
    // A relative path is joined to /games/tovarin/ first, then "." drops out and ".." removes the
    // folder before it. The last case has four ".." for two folders and stops at the root. An
    // absolute path skips the join but is still tidied.
    const Case cases[] = {{"a/./b/../c.txt", "/games/tovarin/a/c.txt"},
                          {"x/../y.txt", "/games/tovarin/y.txt"},
                          {"/abs//p/./q/../r", "/abs/p/r"},
                          {"../../../../up", "/up"}};
    for (const Case& c : cases) EXPECT_STREQ(GetFullPathName(c.in, buffer, sizeof buffer), c.out) << c.in;
    // Cut to the buffer, always terminated.
    char small[8];
    // Eight bytes hold seven characters and the terminator, so /games/tovarin/a/c.txt is cut after
    // its second slash.
    EXPECT_STREQ(GetFullPathName("a/./b/../c.txt", small, sizeof small), "/games/");
    char working[] = "/work/dir";
    g_pWorkingDirectory = working;
    // Once set, the working directory replaces the program folder as the base, and the missing
    // slash is added.
    EXPECT_STREQ(GetFullPathName("f.txt", buffer, sizeof buffer), "/work/dir/f.txt");
    // The result is the real directory of the process, not g_pWorkingDirectory, and the caller
    // must free it.
    char* cwd = GetCurrentDir();
    EXPECT_EQ(std::string(cwd), fs::current_path().string());
    MemoryManager::Free(cwd);
}

}  // namespace
