// Native functions loaded from the program's folders and called by their
// declared argument and result kinds.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/native/NativeCalls.h"
#include "tests/support/core/MadeValues.h"

namespace fs = std::filesystem;

namespace {
namespace NativeCallsTestLocal {

std::vector<std::string> g_lines;
void Collect(const char* text) { g_lines.emplace_back(text); }

bool g_disabled = false;
bool DisabledQuery() { return g_disabled; }

using madevalues::Number;
using madevalues::Text;

class NativeCalls : public ::testing::Test {
protected:
    void SetUp() override {
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Collect;
        g_lines.clear();
        g_disabled = false;
        DLL_SetDisabledQuery(DisabledQuery);
        Platform_SetBundleFolder(KESTOVA_TFIX_DIR);
        // The test keeps its own reference, so the fixture's counters survive
        // the runtime closing its handle.
        m_own = ::dlopen(KESTOVA_TFIX_DIR "libtfix.so", RTLD_NOW);
        ASSERT_NE(m_own, nullptr);
        for (const char* counter : {"tfix_calls", "tfix_register_calls", "tfix_init_calls"})
            *static_cast<int*>(::dlsym(m_own, counter)) = 0;
    }
    void TearDown() override {
        DLL_Reset();
        DLL_SetDisabledQuery(nullptr);
        Platform_SetBundleFolder("");
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        for (RValue& v : m_values) FREE_RValue(&v);
        if (m_own) ::dlclose(m_own);
    }
    int Counter(const char* name) { return *static_cast<int*>(::dlsym(m_own, name)); }
    RValue Call(int index, std::vector<RValue> args) {
        RValue result = Text("untouched");
        DLL_Call(nullptr, nullptr, index, static_cast<int>(args.size()), args.data(), &result);
        for (RValue& a : args) m_values.push_back(a);
        m_values.push_back(result);
        return result;
    }
    bool Logged(const std::string& line) {
        for (const std::string& l : g_lines)
            if (l == line) return true;
        return false;
    }
    void* m_own = nullptr;
    std::vector<RValue> m_values;
};

TEST_F(NativeCalls, NumberAndTextGiveANewString) {
    const int kinds[] = {0, 1};
    int id = DLL_Define("libtfix.so", "tfix_repeat", 0, 2, kinds, 1);
    ASSERT_GE(id, 0);
    RValue r = Call(id, {Number(3), Text("ab")});
    ASSERT_EQ(KIND_OF(&r), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&r), "ababab");
    // The result is our own copy: a later call rewrites the library's buffer.
    RValue again = Call(id, {Number(1), Text("z")});
    EXPECT_STREQ(RValueStringText(&r), "ababab");
    EXPECT_STREQ(RValueStringText(&again), "z");
}

// Argument kinds decide each position's machine type.
TEST_F(NativeCalls, MixedSignaturesPassEachArgumentInPlace) {
    struct Case {
        const char* function;
        std::vector<int> kinds;
        int resultKind;
        std::vector<const char*> texts;  // null: the number below
        std::vector<double> numbers;
        double number;
        const char* text;
    } cases[] = {
        {"tfix_mix_ntnt", {0, 1, 0, 1}, 0, {nullptr, "abc", nullptr, "hello"}, {7, 0, 2, 0}, 7325, nullptr},
        {"tfix_mix_tn", {1, 0}, 0, {"four", nullptr}, {0, 6}, 46, nullptr},
        {"tfix_mix_ttt", {1, 1, 1}, 1, {"a", "bb", "c"}, {0, 0, 0}, 0, "a|bb|c"},
        {"tfix_nnnn", {0, 0, 0, 0}, 0, {nullptr, nullptr, nullptr, nullptr}, {1, 2, 3, 4}, 1234, nullptr},
        {"tfix_bump", {}, 0, {}, {}, 1, nullptr},
        {"tfix_text5", {0, 0, 0, 0, 0}, 1, {nullptr, nullptr, nullptr, nullptr, nullptr}, {1, 1, 1, 1, 1}, 0, "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        int id =
            DLL_Define("libtfix.so", c.function, 0, static_cast<int>(c.kinds.size()), c.kinds.data(), c.resultKind);
        ASSERT_GE(id, 0);
        std::vector<RValue> args;
        for (size_t i = 0; i < c.kinds.size(); ++i)
            args.push_back(c.texts[i] ? Text(c.texts[i]) : Number(c.numbers[i]));
        RValue r = Call(id, args);
        if (c.text) {
            ASSERT_EQ(KIND_OF(&r), KIND_STRING);
            EXPECT_STREQ(RValueStringText(&r), c.text);
        } else {
            ASSERT_EQ(KIND_OF(&r), KIND_NUMBER);
            EXPECT_DOUBLE_EQ(r.val, c.number);
        }
    }
}

TEST_F(NativeCalls, SixteenNumbersGoThroughTheRealForm) {
    std::vector<int> kinds(16, 0);
    int id = DLL_Define("libtfix.so", "tfix_sum16", 0, 16, kinds.data(), 0);
    ASSERT_GE(id, 0);
    std::vector<RValue> args;
    double expected = 0;
    for (int i = 1; i <= 16; ++i) {
        args.push_back(Number(i + 0.5));
        expected += (i + 0.5) * i;
    }
    RValue r = Call(id, args);
    EXPECT_DOUBLE_EQ(r.val, expected);

    std::vector<int> five(5, 0);
    int id5 = DLL_Define("libtfix.so", "tfix_sum5", 0, 5, five.data(), 0);
    RValue r5 = Call(id5, {Number(1), Number(1), Number(1), Number(1), Number(2)});
    EXPECT_DOUBLE_EQ(r5.val, 1 + 2 + 3 + 4 + 10);
}

TEST_F(NativeCalls, TooManyOrTextBeyondFourAreRefused) {
    const int mixed[] = {0, 0, 1, 0, 0};
    EXPECT_EQ(DLL_Define("libtfix.so", "tfix_sum5", 0, 5, mixed, 0), -1);
    EXPECT_TRUE(
        Logged("ERROR :: Extension function tfix_sum5 has more than 4 parameters and they are not all numbers\n"));
    std::vector<int> seventeen(17, 0);
    EXPECT_EQ(DLL_Define("libtfix.so", "tfix_sum16", 0, 17, seventeen.data(), 0), -1);
    EXPECT_TRUE(Logged("ERROR :: Extension function tfix_sum16 has too many parameters (limit 16) - has 17\n"));
    EXPECT_EQ(DLL_FunctionCount(), 0);
}

TEST_F(NativeCalls, ANameThatFailsLoadsThroughAPattern) {
    int id = DLL_Define("tfix.dll", "tfix_bump", 0, 0, nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(std::string(DLL_GetFunc(id)->modulePath), std::string(KESTOVA_TFIX_DIR) + "tfix.dll");
    EXPECT_DOUBLE_EQ(Call(id, {}).val, 1);
}

TEST_F(NativeCalls, MissingLibraryOrSymbolIsReported) {
    const int kinds[] = {0, 1};
    EXPECT_EQ(DLL_Define("nothere.dll", "f", 0, 0, nullptr, 0), -1);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back().rfind("dlopen(" KESTOVA_TFIX_DIR "nothere.dll) failed with error: \"", 0), 0u);
    EXPECT_EQ(DLL_Define("libtfix.so", "tfix_absent", 0, 2, kinds, 0), -1);
    EXPECT_EQ(g_lines.back(), "Could not find function \"tfix_absent\" in \"" KESTOVA_TFIX_DIR
                              "libtfix.so\" with argument types [0, 1].\n");
}

TEST_F(NativeCalls, RegisterCallbacksRunsOnceAtDefinition) {
    int id = DLL_Define("libtfix.so", "tfix_RegisterCallbacks", 0, 4, nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Counter("tfix_register_calls"), 1);
    void** handed = static_cast<void**>(::dlsym(m_own, "tfix_registered"));
    for (int i = 0; i < 4; ++i) EXPECT_NE(handed[i], nullptr);
    // The same definition again is found, not registered anew by the lookup,
    // but the name still asks for the call.
    EXPECT_EQ(DLL_Define("libtfix.so", "tfix_RegisterCallbacks", 0, 4, nullptr, 0), id);
}

TEST_F(NativeCalls, AfterFreeACallReturnsZeroAndDoesNotRun) {
    int id = DLL_Define("libtfix.so", "tfix_bump", 0, 0, nullptr, 0);
    EXPECT_DOUBLE_EQ(Call(id, {}).val, 1);
    EXPECT_DOUBLE_EQ(Call(id, {}).val, 2);
    DLL_Free("libtfix.so");
    RValue r = Call(id, {});
    EXPECT_EQ(KIND_OF(&r), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(r.val, 0);
    EXPECT_EQ(Counter("tfix_calls"), 2);
}

// Shut-down unloads every library still loaded, whichever name defined it.
TEST_F(NativeCalls, FreeAllUnloadsEveryLibraryAndCallsRunNoMore) {
    const int kinds[] = {0, 1};
    int bump = DLL_Define("libtfix.so", "tfix_bump", 0, 0, nullptr, 0);
    int repeat = DLL_Define("tfix.dll", "tfix_repeat", 0, 2, kinds, 1);
    ASSERT_GE(bump, 0);
    ASSERT_GE(repeat, 0);
    EXPECT_DOUBLE_EQ(Call(bump, {}).val, 1);
    DLL_Free_All();
    EXPECT_DOUBLE_EQ(Call(bump, {}).val, 0);
    RValue r = Call(repeat, {Number(2), Text("x")});
    EXPECT_EQ(KIND_OF(&r), KIND_NUMBER);
    EXPECT_EQ(Counter("tfix_calls"), 1);
    DLL_Free_All();  // nothing left loaded: nothing happens
}

TEST_F(NativeCalls, WrongCountBadIndexAndDisabledCallNothing) {
    int id = DLL_Define("libtfix.so", "tfix_bump", 0, 0, nullptr, 0);
    EXPECT_DOUBLE_EQ(Call(id, {Number(1)}).val, 0);
    EXPECT_DOUBLE_EQ(Call(99, {}).val, 0);
    EXPECT_DOUBLE_EQ(Call(-1, {}).val, 0);
    g_disabled = true;
    EXPECT_DOUBLE_EQ(Call(id, {}).val, 0);
    EXPECT_EQ(Counter("tfix_calls"), 0);
}

TEST_F(NativeCalls, DisabledLoadsNothingAndRegistersNothing) {
    g_disabled = true;
    EXPECT_EQ(DLL_Define("libtfix.so", "tfix_RegisterCallbacks", 0, 4, nullptr, 0), -1);
    EXPECT_EQ(Counter("tfix_register_calls"), 0);
    EXPECT_EQ(DLL_CallInitFunction("libtfix.so", "tfix_init", "x"), -1);
    EXPECT_EQ(Counter("tfix_init_calls"), 0);
}

TEST_F(NativeCalls, BuiltinFormSetsItsOwnResult) {
    int id = DLL_Define("libtfix.so", "tfix_built", 0, 0, nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(DLL_GetFunc(id)->callType, 2);
    EXPECT_DOUBLE_EQ(Call(id, {Number(1), Number(2), Number(3)}).val, 30);
}

TEST_F(NativeCalls, NullTextResultIsAnEmptyString) {
    int id = DLL_Define("libtfix.so", "tfix_null_text", 0, 0, nullptr, 1);
    RValue r = Call(id, {});
    ASSERT_EQ(KIND_OF(&r), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&r), "");
}

TEST_F(NativeCalls, RedefinitionKeepsTheIndexAndReplacesKinds) {
    const int number[] = {0};
    const int text[] = {1};
    int a = DLL_Define("libtfix.so", "tfix_mix_tn", 0, 1, number, 0);
    int b = DLL_Define("libtfix.so", "tfix_mix_tn", 0, 1, text, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(DLL_GetFunc(a)->argumentKinds[0], 1);
    EXPECT_EQ(DLL_GetFunc(a)->resultKind, 1);
}

TEST_F(NativeCalls, InitFunctionMultiTakesTheFirstPresentLibrary) {
    EXPECT_EQ(DLL_CallInitFunctionMulti("missing.so||libtfix.so|other.so", "tfix_init", "hello"), 0);
    EXPECT_EQ(Counter("tfix_init_calls"), 1);
    EXPECT_STREQ(static_cast<char*>(::dlsym(m_own, "tfix_init_text")), "hello");
    EXPECT_EQ(DLL_CallInitFunctionMulti("a.so|b.so", "tfix_init", ""), -1);
    EXPECT_EQ(g_lines.back(), "Failed to initialized extension, tried files: a.so|b.so.\n");
}

// Loading a library runs its code: only files inside the program's folders.
TEST_F(NativeCalls, NamesLeavingTheProgramFoldersAreRefused) {
    fs::path outside = fs::temp_directory_path() / ("kestova-native-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    fs::copy_file(KESTOVA_TFIX_DIR "libtfix.so", outside / "libevil.so", fs::copy_options::overwrite_existing);
    fs::path link = fs::path(KESTOVA_TFIX_DIR) / "liblinked.so";
    fs::remove(link);
    fs::create_symlink(outside / "libevil.so", link);
    const std::string absolute = (outside / "libevil.so").string();
    const std::string dotted = "../" + outside.filename().string() + "/libevil.so";
    for (const std::string& name : {absolute, dotted, std::string("liblinked.so"), std::string("sub/../../x.so")}) {
        SCOPED_TRACE(name);
        char path[1024];
        EXPECT_FALSE(DLL_GetFullPath(name.c_str(), path, sizeof(path)));
        EXPECT_EQ(DLL_Define(name.c_str(), "tfix_bump", 0, 0, nullptr, 0), -1);
    }
    fs::remove(link);
    fs::remove_all(outside);
}

}  // namespace NativeCallsTestLocal
}  // namespace
