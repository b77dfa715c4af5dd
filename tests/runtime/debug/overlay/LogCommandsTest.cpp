// The log window's command line: a built-in called with typed arguments and
// its result written to the console, built-in variables, unknown names,
// argument splitting and conversion, the history walk and the completion's
// order.
#include "runtime/debug/overlay/LogCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/assets/ScriptFunctions.h"
#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/overlay/OverlayLog.h"
#include "runtime/run/startup/GameData.h"

namespace {

// Console output is sent to the overlay's log, so a test can compare everything a command wrote
// with OverlayLog_Text. The output hook and the inhibit flag are global and are put back
// afterwards.
class LogCommands : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        int id = -1;
        // The function table outlives a single test, so a built-in is added only when it is not
        // there yet.
        if (!Code_Function_Find("show_debug_message", &id))
            Function_Add("show_debug_message", F_ShowDebugMessage, -1, false);
        if (!Code_Function_Find("script_execute", &id)) Function_Add("script_execute", F_ScriptExecute, -1, false);
        INITIALIZE_Variable_BuiltIn();
        m_hook = g_pOutputFunc;
        g_pOutputFunc = ImGui_OutputFunc;
        m_inhibit = g_fInhibitDefaultOutput;
        g_fInhibitDefaultOutput = true;
        // Cleared last, so that nothing written during the set-up shows up in the compared text.
        OverlayLog_Clear();
    }
    void TearDown() override {
        g_pOutputFunc = m_hook;
        g_fInhibitDefaultOutput = m_inhibit;
        OverlayLog_Clear();
    }
    ConsoleOutputFunc m_hook = nullptr;
    bool m_inhibit = false;
};

TEST_F(LogCommands, ABuiltInCallEchoesTheLineThenItsOutputThenItsResult) {
    ASSERT_TRUE(LogCommand_RunLine("show_debug_message \"hello there\""));
    // The echo repeats the line as typed, with its quotes, while the function receives the text
    // without them. The last line is the call's return value.
    EXPECT_EQ(OverlayLog_Text(), ">show_debug_message \"hello there\"\nhello there\nundefined\n");
}

TEST_F(LogCommands, ABuiltInVariableWritesItsValue) {
    LogCommand_RunLine("room_speed");
    const std::string text = OverlayLog_Text();
    // rfind with position 0 can match only at the start, so this is a prefix test. The value after
    // it is not fixed, only that it has a digit and ends the line.
    ASSERT_EQ(text.rfind(">room_speed\n", 0), 0u) << text;
    const std::string value = text.substr(std::strlen(">room_speed\n"));
    ASSERT_FALSE(value.empty());
    EXPECT_NE(value.find_first_of("0123456789"), std::string::npos) << value;
    EXPECT_EQ(value.back(), '\n');
}

// The global struct a running game has, in place for one test.
class GameGlobalStruct {
public:
    GameGlobalStruct() : m_saved(g_pGlobal) { g_pGlobal = ZVObjectBase::Alloc(kSlots, KIND_UNSET, OBJECT_KIND_STRUCT); }
    ~GameGlobalStruct() { g_pGlobal = m_saved; }
    // A copy would put the saved pointer back a second time, perhaps while the first object still
    // needs its own struct in place.
    GameGlobalStruct(const GameGlobalStruct&) = delete;
    GameGlobalStruct& operator=(const GameGlobalStruct&) = delete;

private:
    static constexpr uint32_t kSlots = 16;
    ZVObjectBase* m_saved;
};

bool g_probeCalled = false;
// Stands in for a real getter and only records that it was called; the result is left untouched.
bool ProbeGetter(CInstance*, int, RValue*) {
    g_probeCalled = true;
    return true;
}

// The console runs with the global struct as self, which is no instance: a
// per-instance variable's getter would read (or, for a bounding box, write)
// instance fields past that struct.
TEST_F(LogCommands, AnInstanceVariableIsUnknownWithoutAnInstance) {
    const GameGlobalStruct global;
    for (const char* name : {"x", "bbox_left", "path_position"}) {
        const int id = Variable_BuiltIn_Find(name);
        ASSERT_GE(id, 0) << name;
        // Ids below g_nStartGlobalVariables belong to per-instance variables. The check makes sure
        // that each name really is such a case.
        ASSERT_LT(id, g_nStartGlobalVariables) << name;
        const std::string expected = std::string(">") + name + "\nERROR : unknown command \"" + name + "\"\n";

        LogCommand_RunLine(name);
        EXPECT_EQ(OverlayLog_Text(), expected) << "with the real getter";
        OverlayLog_Clear();

        const BuiltinVarFn real = builtin_variables[id].f_getroutine;
        // The right text alone would not show that the getter stayed uncalled, so the line is run
        // again with the probe in the table. The real getter goes back before the checks.
        builtin_variables[id].f_getroutine = ProbeGetter;
        g_probeCalled = false;
        LogCommand_RunLine(name);
        builtin_variables[id].f_getroutine = real;
        EXPECT_FALSE(g_probeCalled) << name;
        EXPECT_EQ(OverlayLog_Text(), expected);
        OverlayLog_Clear();
    }
}

TEST_F(LogCommands, AnUnknownNameIsReported) {
    LogCommand_RunLine("no_such_thing 1 2");
    // Only the first word is taken as the name; the arguments appear in the echo but not in the
    // message.
    EXPECT_EQ(OverlayLog_Text(), ">no_such_thing 1 2\nERROR : unknown command \"no_such_thing\"\n");
}

TEST_F(LogCommands, ALineOfWhiteSpaceRunsNothing) {
    // Nothing is echoed either, so the log stays empty.
    EXPECT_FALSE(LogCommand_RunLine(" \t  "));
    EXPECT_EQ(OverlayLog_Text(), "");
}

TEST(LogCommandArguments, QuotesKeepSpacesAndStayInTheArgument) {
    // An array, because LogCommand_Split takes a char* and a string literal may not be written to.
    char line[] = "  name \"two words\" 3.5\t";
    const std::vector<char*> args = LogCommand_Split(line);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_STREQ(args[0], "name");
    // The quotes are left on because the conversion goes by them and removes them itself.
    EXPECT_STREQ(args[1], "\"two words\"");
    EXPECT_STREQ(args[2], "3.5");
}

TEST(LogCommandArguments, ConversionByKind) {
    struct Case {
        const char* text;
        uint32_t kind;
        std::string shown;
    };
    // A leading quote makes a string and costs the text its first and last characters. Unquoted,
    // true and false become booleans and 12.5 a number, while other words stay strings.
    const Case cases[] = {
        {"\"xyz", KIND_STRING, "xy"},  // no closing quote: the last character goes all the same
        {"\"ab\"", KIND_STRING, "ab"}, {"true", KIND_BOOL, "1"},        {"false", KIND_BOOL, "0"},
        {"12.5", KIND_NUMBER, "12.5"}, {"plain", KIND_STRING, "plain"},
    };
    for (const Case& c : cases) {
        RValue v{};
        LogCommand_ConvertToRValue(&v, c.text);
        EXPECT_EQ(KIND_OF(&v), c.kind) << c.text;
        if (c.kind == KIND_STRING) {
            EXPECT_STREQ(RValueStringText(&v), c.shown.c_str()) << c.text;
        } else if (c.kind == KIND_NUMBER || c.kind == KIND_BOOL) {
            // A boolean is held in the same field as a number, as 1 or 0, so both are compared
            // alike.
            EXPECT_EQ(v.val, std::stod(c.shown)) << c.text;
        }
        FREE_RValue(&v);
    }
}

TEST(LogCommandHistory, UpCyclesNewestMiddleOldestNewest) {
    LogHistory history;
    EXPECT_EQ(history.Move(true), nullptr) << "an empty history leaves the line alone";
    history.Add("first");
    history.Add("second");
    history.Add("third");
    std::vector<std::string> seen;
    // Up first gives the newest, then steps back, and from the oldest wraps round to the newest.
    // After four moves it is on "third" again, from where Down wraps the other way.
    for (int i = 0; i < 4; ++i) seen.emplace_back(history.Move(true));
    EXPECT_EQ(seen, (std::vector<std::string>{"third", "second", "first", "third"}));
    EXPECT_STREQ(history.Move(false), "first") << "Down from the newest wraps to the oldest";
}

TEST(LogCommandCompletion, ThoseStartingWithTheWordFirstThenShorter) {
    // Registered functions stay for the life of the process, so a repeated run of this test must
    // not add the names twice.
    static int registered = 0;
    if (!registered++) {
        for (const char* name : {"zqxlong_b", "zqx_a", "a_zqx", "zqxlong_a", "@zqx_hidden"}) {
            Function_Add(name, F_ShowDebugMessage, -1, false);
        }
    }
    const std::vector<const char*> found = LogCommand_Candidates("zqx");
    std::vector<std::string> names(found.begin(), found.end());
    // "a_zqx" is as short as "zqx_a" but only contains the word, so it comes last. The two names
    // of equal length are in alphabetical order although they were registered the other way round,
    // and the name with the at sign is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"zqx_a", "zqxlong_a", "zqxlong_b", "a_zqx"}));
}

// The game's string table, as loaded: each text after its 4-byte length.
TEST(LogCommandCompletion, TheGamesStringsAreOfferedOnceWithoutSpacesOrAtSigns) {
    std::vector<std::vector<uint8_t>> stored;
    for (const char* text : {"vqkey_one", "vqkey two", "vq@key", "vqkey_one", "vqline\n", "other"}) {
        // The four length bytes stay 0, so the entries are found by their zero-terminated text.
        std::vector<uint8_t> entry(4, 0);
        entry.insert(entry.end(), text, text + std::strlen(text) + 1);
        stored.push_back(entry);
    }
    std::vector<uint8_t*> table;
    // The table points into the buffers of stored, which must therefore live until the lookup is
    // done and its results have been copied.
    for (auto& entry : stored) table.push_back(entry.data());
    table.push_back(nullptr);  // a missing entry is skipped
    uint8_t** const savedTable = g_ppZVString;
    const int savedCount = g_ZVStringCount;
    g_ppZVString = table.data();
    g_ZVStringCount = int(table.size());
    DebugOverlay_Link();
    const std::vector<const char*> found = LogCommand_Candidates("vq");
    // Put back before the local table they point to goes away.
    g_ppZVString = savedTable;
    g_ZVStringCount = savedCount;
    std::vector<std::string> names(found.begin(), found.end());
    // The duplicate is offered once. The entries with a space, an at sign or a line break are
    // dropped, and "other" does not match the word.
    EXPECT_EQ(names, (std::vector<std::string>{"vqkey_one"}));
}

TEST(LogCommandCompletion, TheWordIsWhatPrecedesTheCursor) {
    const char* text = "show_debug_message roo";
    // "show_debug_message" has 18 characters and a space follows, so "roo" starts at 19. With the
    // cursor at 4, inside the first word, the start is 0.
    EXPECT_EQ(LogCommand_WordStart(text, int(std::strlen(text))), 19);
    EXPECT_EQ(LogCommand_WordStart(text, 4), 0);
}

}  // namespace
