// Binding of the compiled application's tables, and the files beside the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/IniFile.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/run/RunFixture.h"
#include "tools/gamedata/Sample.h"

namespace {

using Binding = RunTest;

// The bodies do nothing because the tests look at how names are bound to ids, not at the result of
// a call.
void Builtin(RValue&, CInstance*, CInstance*, int, RValue*) {}
bool Getter(CInstance*, int, RValue*) { return true; }

// The id starts at -1, which the tests take to mean that no function has this name.
int FunctionId(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    return id;
}

TEST_F(Binding, VariablesFunctionsAndCodeEntries) {
    Variable_BuiltIn_Add("x", Getter, Getter);
    Variable_BuiltIn_Add("room_speed_probe", Getter, nullptr);
    // Added only if absent, so that running the test again in the same process does not register
    // the name twice.
    if (FunctionId("binding_probe_a") < 0) Function_Add("binding_probe_a", Builtin, 1, false);
    if (FunctionId("binding_probe_b") < 0) Function_Add("binding_probe_b", Builtin, -1, false);
    // The application hands all its variable names over as globals: a built-in name keeps its id
    // and the others get slots 100,000 + n in table order.
    TestApp_Set({{"score", "x", "speed_y", "lives"},
                 {"binding_probe_b", "no_such_builtin", "binding_probe_a"},
                 {"binding_probe_b", "ktl_Script_none"},
                 4,
                 4});
    // The built-ins and the application's tables have to be in place by now, since the slots and
    // ids checked below are read after this load.
    ASSERT_TRUE(LoadBoth(gamedata::BuildSampleFile())) << Output();
    // The built-in x stands second in the table but uses up no slot, so speed_y, the third name,
    // gets 100,001 and not 100,002.
    EXPECT_EQ(TestApp_Var(0).slot, 100000);                      // score
    EXPECT_EQ(TestApp_Var(1).slot, Variable_BuiltIn_Find("x"));  // a built-in keeps its id
    EXPECT_EQ(TestApp_Var(2).slot, 100001);                      // the next name gets the next slot
    EXPECT_EQ(TestApp_Var(3).slot, 100002);
    EXPECT_STREQ(Variable_GetName(100002), "lives");
    // The application lists b before a, the reverse of the order of registration, so this shows
    // that ids are matched by name and not by position.
    EXPECT_EQ(TestApp_Func(0).id, FunctionId("binding_probe_b"));
    // An unknown function does not make the load fail: its entry gets -1 and the name is written
    // to the output.
    EXPECT_EQ(TestApp_Func(1).id, -1);
    EXPECT_EQ(TestApp_Func(2).id, FunctionId("binding_probe_a"));
    EXPECT_NE(Output().find("unknown built-in function no_such_builtin\n"), std::string::npos);
    EXPECT_EQ(TestApp_CodeRef(0).id, FunctionId("binding_probe_b"));  // a positive id is stored
    EXPECT_EQ(TestApp_CodeRef(1).id, 7);                              // not a function of the runtime: keeps its id
    EXPECT_NE(Output().find("ZVC lookup took"), std::string::npos);
}

TEST_F(Binding, CallingAnUnboundBuiltinRaisesAClearError) {
    TestApp_Set({{}, {"no_such_builtin_either"}, {}, 0, 0});
    ASSERT_TRUE(LoadBoth(gamedata::BuildSampleFile()));
    // The call below is only meaningful with the unbound id, so the test stops here if the name
    // was bound after all.
    ASSERT_EQ(TestApp_Func(0).id, -1);
    SetMainThread();
    ZVRValue result;
    try {
        ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 0, TestApp_Func(0).id, nullptr);
        // Reached only if the call returns normally. The handler below then checks that the
        // error's text contains the id that was called.
        ADD_FAILURE() << "the call did not raise an error";
    } catch (const ZVKTLException& e) {
        EXPECT_NE(std::string(e.what()).find("-1"), std::string::npos) << e.what();
    }
}

TEST_F(Binding, PathsBesideTheGameFile) {
    EXPECT_EQ(Runner_OptionsPath("game.ios"), "");  // no folder: no options file is looked for
    EXPECT_EQ(Runner_OptionsPath("/a/b/game.ios"), "/a/b/options.ini");
    // A backslash ends the folder part as well, and the separator found in the path is kept.
    EXPECT_EQ(Runner_OptionsPath("c:\\g\\game.ios"), "c:\\g\\options.ini");
    EXPECT_EQ(Runner_DebugPath("/a/b/game.ios"), "/a/b/game.zvdebug");
    // Only a dot after the last separator starts an extension. Cutting at the last dot of the
    // whole path would give /a/v1.zvdebug.
    EXPECT_EQ(Runner_DebugPath("/a/v1.2/game"), "/a/v1.2/game.zvdebug");  // the dot of a folder stays
    EXPECT_EQ(Runner_DebugPath("game"), "game.zvdebug");
}

TEST_F(Binding, RunnerLoadGameReadsTheFileAndItsOptions) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("kestova-binding-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto sample = gamedata::BuildSampleFile();
    // The stream is a temporary, closed at the end of the statement, so the whole file is written
    // before the game is loaded.
    std::ofstream(dir / "game.ios", std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size()));
    // It has to lie in the game's own folder under this name, which is the path Runner_OptionsPath
    // derives from the game file.
    std::ofstream(dir / "options.ini") << "[Mac]\nMajorVersion=3\nOrientPortrait=yes\nDebug=1\n";
    const std::string game = (dir / "game.ios").string();
    ProcessCommandLine(("-game \"" + game + "\"").c_str());
    ASSERT_TRUE(RunnerLoadGame()) << Output();
    EXPECT_EQ(g_GameFileLength, sample.size());
    EXPECT_EQ(g_MajorVersion, 3);
    EXPECT_FALSE(g_OrientPortrait);  // a word other than "True" reads as 0
    EXPECT_TRUE(DebugMode);
    EXPECT_NE(Output().find("INIFile " + (dir / "options.ini").string() + " Exists, loading....\n"), std::string::npos);
    FINALIZE_Runner_Form();
    fs::remove_all(dir);
    // These globals outlive the test, so they are set back for the tests that run after it in the
    // same process.
    g_MajorVersion = 0;
    g_OrientPortrait = true;
}

TEST_F(Binding, MissingGameFileIsReported) {
    // The path is absolute and its folder does not exist, so the load has to return false and
    // report the failure in the output.
    ProcessCommandLine("-game /nonexistent/kestova/game.ios");
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_NE(Output().find("FAILED to load File"), std::string::npos);
}

TEST_F(Binding, ARelativeGameNameIsFirstLookedForInTheWorkingFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kestova-relative-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    const auto sample = gamedata::BuildSampleFile();
    std::ofstream(dir / "sub" / "my game.ios", std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size()));
    // The working folder belongs to the whole process, so it is remembered here and restored
    // before the temporary folder is removed.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ProcessCommandLine("-game \"sub/my game.ios\"");
    // EXPECT and not ASSERT: a failed ASSERT would leave the function at once and skip the lines
    // that restore the working folder.
    EXPECT_TRUE(RunnerLoadGame()) << Output();
    EXPECT_EQ(g_GameFileLength, sample.size());
    FINALIZE_Runner_Form();

    // A name found nowhere says where it was looked for.
    ProcessCommandLine("-game sub/absent.ios");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RunnerLoadGame());
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // The expected text holds the name as it was given and then the full path in the working
    // folder. It stops there, which leaves open what else the message lists.
    EXPECT_NE(shown.find("Unable to find game!!: sub/absent.ios (looked for " + (dir / "sub/absent.ios").string()),
              std::string::npos)
        << shown;
    FINALIZE_Runner_Form();
    fs::current_path(before);
    fs::remove_all(dir);
}

// The programs hand the runner a full path; a space in the file's own name
// (not only in a folder's) is part of the name.
TEST_F(Binding, AFullPathWithSpacesInTheFileNameIsTheFile) {
    namespace fs = std::filesystem;
    // The folder's name has a space too, so the quoted path contains spaces in both parts.
    const fs::path dir = fs::temp_directory_path() / ("kestova-spaces " + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto sample = gamedata::BuildSampleFile();
    // One name has a single space and the other has two, so a path cut at either space would not
    // find the file. Each pass finalizes the runner before the next load.
    for (const char* name : {"my game.ios", "My Game Two.ios"}) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size()));
        ProcessCommandLine(("-game \"" + (dir / name).string() + "\"").c_str());
        EXPECT_TRUE(RunnerLoadGame()) << name << "\n" << Output();
        EXPECT_EQ(g_GameFileLength, sample.size()) << name;
        FINALIZE_Runner_Form();
    }
    fs::remove_all(dir);
}

// A command line with a switch but no game must make the load return false, with a message on
// stderr that tells the user which switch names the file.
TEST_F(Binding, NoGameNamedIsReported) {
    ProcessCommandLine("-headless");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RunnerLoadGame());
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("No game to run: name its data file with -game FILE"), std::string::npos) << shown;
}

}  // namespace
