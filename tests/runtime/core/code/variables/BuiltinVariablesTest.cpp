// The built-in variable table: registration, lookup, limits and its diagnostics.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/run/startup/CommandLine.h"

namespace {

// Checks the table that gives built-in variables their ids, and then the working directory taken
// from the game file name. Variable_BuiltIn_Add appends a name with its getter and optional
// setter, and its position becomes the id that the lookups and the name file rely on.
// INITIALIZE_Variable_BuiltIn refills the table by running registrar functions, instance rows
// before global rows. The table is shared by the whole program, so the fixture empties it around
// each test.
bool Get(CInstance*, int, RValue* v) {
    v->kind = KIND_NUMBER;
    v->val = 1;
    return true;
}
bool Set(CInstance*, int, RValue*) { return true; }

class BuiltinTable : public testing::Test {
protected:
    void SetUp() override { Variable_BuiltIn_Clear(); }
    void TearDown() override { Variable_BuiltIn_Clear(); }
};

}  // namespace

TEST_F(BuiltinTable, IdsInRegistrationOrder) {
    Variable_BuiltIn_Add("x", Get, Set);
    Variable_BuiltIn_Add("room_first", Get, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("room_first"), 1);
    EXPECT_EQ(Variable_BuiltIn_Find("not_there"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(1), "room_first");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(2), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(-1), "<unknown built-in variable>");
    // Whether an entry can be set follows from the setter it was added with: x has one, room_first
    // has null.
    EXPECT_EQ(builtin_variables[0].f_canset, 1);
    EXPECT_EQ(builtin_variables[1].f_canset, 0);
    // The name is a copy.
    std::string name = "temp_name";
    Variable_BuiltIn_Add(name.c_str(), Get, nullptr);
    name[0] = 'X';
    EXPECT_EQ(Variable_BuiltIn_Find("temp_name"), 2);
}

TEST_F(BuiltinTable, AtMostFiveHundredEntries) {
    for (int i = 0; i < MAX_BUILTIN_VARIABLES; ++i)
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), Get, nullptr);
    // Capturing starts after the loop, so the text read back comes from the refused entry alone.
    testing::internal::CaptureStderr();
    Variable_BuiltIn_Add("one_too_many", Get, nullptr);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
    EXPECT_EQ(builtin_numb, MAX_BUILTIN_VARIABLES);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
}

TEST_F(BuiltinTable, NameFileMarksReadOnlyEntries) {
    Variable_BuiltIn_Add("x", Get, Set);
    Variable_BuiltIn_Add("room_first", Get, nullptr);
    Variable_BuiltIn_Add("room_width", Get, Set);
    const std::string path = testing::TempDir() + "vnames.txt";
    CreateNameFile(path.c_str());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "x\nroom_first*\nroom_width\n");
    CreateNameFile("/nonexistent-dir/vnames.txt");  // cannot be opened: nothing happens
}

namespace {

// Two modules' rows, as the module table hands them over.
void InstanceRows() {
    Variable_BuiltIn_Add("x", Get, Set);
    Variable_BuiltIn_Add("y", Get, Set);
}
void GlobalRows() { Variable_BuiltIn_Add("argument_relative", Get, nullptr); }
void MoreGlobalRows() { Variable_BuiltIn_Add("os_type", Get, nullptr); }

}  // namespace

TEST_F(BuiltinTable, ReinitialisingReusesSlotsAndGlobalsStartAfterInstances) {
    Variable_BuiltIn_SetRegistrars({InstanceRows}, {GlobalRows, MoreGlobalRows});
    // Added by hand to take id 0 first; initialising must drop it, because x is expected at 0
    // afterwards.
    Variable_BuiltIn_Add("a", Get, nullptr);
    INITIALIZE_Variable_BuiltIn();
    // The instance rows, then every module's global rows in order.
    EXPECT_EQ(g_nStartGlobalVariables, 2);
    EXPECT_EQ(builtin_numb, 4);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("os_type"), 3);
    Variable_BuiltIn_Add("b", Get, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("b"), 4);
    EXPECT_EQ(Variable_BuiltIn_Find("a"), -1);
    // Filling the table again reuses the same slots and ids.
    INITIALIZE_Variable_BuiltIn();
    EXPECT_EQ(builtin_numb, 4);
    EXPECT_EQ(Variable_BuiltIn_Find("b"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 2);
    // Takes this test's registrars out again, so that a later initialisation does not run their
    // rows.
    Variable_BuiltIn_SetRegistrars({}, {});
}

TEST(WorkingDirectory, TrailingSeparator) {
    // A path that already ends in either kind of slash stays as it is. The empty path stays empty,
    // since a lone slash would name the root.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"c:\\x\\", "c:\\x\\"}, {"", ""}};
    for (const Case& c : cases) {
        RValue v{};
        v.kind = KIND_UNDEFINED;
        CreateDirectoryWithTrailingSlash(&v, c.path);
        // Has to stop the test on failure, because the next line reads the value as text.
        ASSERT_EQ(v.kind & KIND_MASK, KIND_STRING);
        EXPECT_STREQ(RValueStringText(&v), c.expected) << c.path;
        FREE_RValue(&v);
    }
}

TEST(WorkingDirectory, FromTheGameFileNameOnce) {
    char* saved = g_pGameName;
    char name[] = "/opt/tovarin/share/game.ios";
    g_pGameName = name;
    // The first directory set stays for the rest of the program, so this must be the first call
    // that sets one.
    SetWorkingDirectory();
    EXPECT_STREQ(GetWorkingDirectory(), "/opt/tovarin/share/");
    char other[] = "/elsewhere/game.ios";
    g_pGameName = other;
    SetWorkingDirectory();  // already set: unchanged
    EXPECT_STREQ(GetWorkingDirectory(), "/opt/tovarin/share/");
    // The global points at arrays local to this test, so it must be put back before they go out of
    // scope.
    g_pGameName = saved;
}
