// Ini files through the ini built-ins: the reader's rules, the written form,
// files in the save area and the bundle, and misuse without an open ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/data/IniFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/data/IniFile.h"
#include "tests/support/builtins/BuiltinFileArea.h"

namespace {
namespace IniFunctionsTestLocal {

// Drives the ini built-ins against the save and bundle areas and compares their results as text.
// The built-ins take no handle: an open call sets the one current ini, the read and write calls
// use it, and the close call stores it or returns its text. The order of the calls therefore
// matters in each test.
class IniBuiltins : public BuiltinFileArea {
protected:
    void SetUp() override { BuiltinFileArea::SetUp(); }
    // Drops an ini a test left open, since the misuse test depends on starting with none.
    void TearDown() override {
        IniFunctions_Close();
        BuiltinFileArea::TearDown();
    }
    // The result as text (numbers as std::to_string writes them), or "!" and the error.
    static std::string Call(BuiltinFn fn, std::vector<RValue> args) {
        // std::to_string writes six decimals, so the number 1 shows as "1.000000" and cannot be
        // mistaken for the string "1".
        return RunToText(fn, std::move(args), [](double d) { return std::to_string(d); });
    }
    // One pass through reader and writer. For an ini opened from a string the close returns the
    // text, which shows how the input was understood.
    static std::string Rewrite(const std::string& text) {
        Call(F_IniOpenFromString, {Str(text)});
        return Call(F_IniClose, {});
    }
};

TEST_F(IniBuiltins, TextFromAStringIsRewrittenInTheFixedForm) {
    const std::string text =
        "\xEF\xBB\xBF"
        "ignored=before any section\n"
        "[first]\n"
        "plain = value ; a comment\n"
        "quoted=\"semi;colon\" trailing junk\n"
        "single='apostrophes'\r\n"
        "# a comment line\n"
        "spaced   =   tabs and spaces\t \n"
        "[Second]\n"
        "next=\n"
        "dropped\n"
        "plain=second section\n"
        "last=";
    // "next=" has its value missing at a line end and is dropped. The key after it runs up to the
    // next "=", so "dropped" and "plain" join across the line end as "dropped plain". "last="
    // stands at the end of the text and is kept with an empty value. A semicolon starts a comment
    // only outside quotes.
    EXPECT_EQ(Rewrite(text),
              "[first]\r\n"
              "plain=\"value\"\r\n"
              "quoted=\"semi;colon\"\r\n"
              "single=\"apostrophes\"\r\n"
              "spaced=\"tabs and spaces\"\r\n"
              "[Second]\r\n"
              "dropped plain=\"second section\"\r\n"
              "last=\"\"\r\n");
    // Nothing was written to the save area.
    EXPECT_TRUE(!std::filesystem::exists(Save()) || std::filesystem::is_empty(Save()));
}

TEST_F(IniBuiltins, AKeyWhoseValueIsOnTheNextLineIsDropped) {
    Call(F_IniOpenFromString, {Str("[s]\nkey=\nvalue=1\n")});
    EXPECT_EQ(Call(F_IniKeyExists, {Str("s"), Str("key")}), "0.000000");
    // The line after the empty key is still read as a key of its own and is not swallowed as the
    // value of "key".
    EXPECT_EQ(Call(F_IniReadString, {Str("s"), Str("value"), Str("none")}), "1");
    // Names are matched with their letter case.
    EXPECT_EQ(Call(F_IniReadString, {Str("S"), Str("value"), Str("none")}), "none");
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("value"), Num(5)}), "1.000000");
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("missing"), Num(5)}), "5.000000");
}

TEST_F(IniBuiltins, ARepeatedSectionHeaderAddsItsKeysToTheFirstSection) {
    // The first value of a repeated key stays, so x remains 1 and the later 3 is ignored, while z
    // joins the first [a], ahead of [b].
    EXPECT_EQ(Rewrite("[a]\nx=1\n[b]\ny=2\n[a]\nx=3\nz=4\n"), "[a]\r\nx=\"1\"\r\nz=\"4\"\r\n[b]\r\ny=\"2\"\r\n");
}

TEST_F(IniBuiltins, WritesKeepTheReadOrderAndNewKeysFollow) {
    Call(F_IniOpenFromString, {Str("[b]\nk=1\n[a]\nj=2\n")});
    Call(F_IniWriteReal, {Str("a"), Str("r"), Num(1)});
    Call(F_IniWriteString, {Str("c"), Str("s"), Str("text")});
    Call(F_IniWriteString, {Str("b"), Str("k"), Str("changed")});
    Call(F_IniKeyDelete, {Str("a"), Str("j")});
    EXPECT_EQ(Call(F_IniSectionExists, {Str("c")}), "1.000000");
    // Changing k leaves [b] in first place, [a] keeps its place although its only original key is
    // gone, and the new section [c] comes last. The real is stored with six decimals.
    EXPECT_EQ(Call(F_IniClose, {}), "[b]\r\nk=\"changed\"\r\n[a]\r\nr=\"1.000000\"\r\n[c]\r\ns=\"text\"\r\n");
}

TEST_F(IniBuiltins, AValueWithLineEndsCannotAddKeysWhenWrittenBack) {
    Call(F_IniOpenFromString, {Str("")});
    Call(F_IniWriteString, {Str("s"), Str("k"), Str("a\r\n[evil]\r\nx=1")});
    // The value reads back whole while the ini is open.
    EXPECT_EQ(Call(F_IniReadString, {Str("s"), Str("k"), Str("")}), "a\r\n[evil]\r\nx=1");
    const std::string text = Call(F_IniClose, {});
    // Each carriage return and each line feed becomes one space, so "\r\n" leaves two. "[evil]"
    // thus stays inside the quotes and starts no section.
    EXPECT_EQ(text, "[s]\r\nk=\"a  [evil]  x=1\"\r\n");
    // Reading the written text and writing it again changes nothing, so the flattened value is
    // stable.
    EXPECT_EQ(Rewrite(text), text);
}

TEST_F(IniBuiltins, AFileIsReadFromTheSaveAreaOrBundleAndWrittenOnlyWhenChanged) {
    Put(Bundle() + "settings.ini", "[opt]\nlevel=3\n");
    Call(F_IniOpen, {Str("settings.ini")});
    EXPECT_EQ(Call(F_IniReadReal, {Str("opt"), Str("level"), Num(0)}), "3.000000");
    Call(F_IniClose, {});
    // Only read: nothing written.
    EXPECT_FALSE(std::filesystem::exists(Save() + "settings.ini"));
    Call(F_IniOpen, {Str("settings.ini")});
    Call(F_IniWriteReal, {Str("opt"), Str("level"), Num(4)});
    // The flush command writes at once without closing.
    Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
    EXPECT_EQ(Get(Save() + "settings.ini"), "[opt]\r\nlevel=\"4.000000\"\r\n");
    // A change made after the flush marks the ini as changed again, so the close has to write a
    // second time.
    Call(F_IniWriteReal, {Str("opt"), Str("level"), Num(5)});
    Call(F_IniClose, {});
    EXPECT_EQ(Get(Save() + "settings.ini"), "[opt]\r\nlevel=\"5.000000\"\r\n");
    // The save area's copy now wins over the bundle's.
    Call(F_IniOpen, {Str("settings.ini")});
    EXPECT_EQ(Call(F_IniReadString, {Str("opt"), Str("level"), Str("")}), "5.000000");
    // A missing file starts empty and is made when written.
    Call(F_IniOpen, {Str("new/fresh.ini")});
    Call(F_IniWriteString, {Str("a"), Str("b"), Str("c")});
    Call(F_IniClose, {});
    EXPECT_EQ(Get(Save() + "new/fresh.ini"), "[a]\r\nb=\"c\"\r\n");
}

TEST_F(IniBuiltins, MisuseWithoutAnOpenIniIsReported) {
    // Reading, writing and deleting each have their own message. The default "d" for ReadReal is
    // no number, yet the missing ini is what gets reported.
    struct Case {
        BuiltinFn fn;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {F_IniReadString, {"s", "k", "d"}, "!Trying to read from undefined INI file"},
        {F_IniReadReal, {"s", "k", "d"}, "!Trying to read from undefined INI file"},
        {F_IniKeyExists, {"s", "k"}, "!Trying to read from undefined INI file"},
        {F_IniSectionExists, {"s"}, "!Trying to read from undefined INI file"},
        {F_IniWriteString, {"s", "k", "v"}, "!Trying to write to undefined INI file"},
        {F_IniWriteReal, {"s", "k", "1"}, "!Trying to write to undefined INI file"},
        {F_IniKeyDelete, {"s", "k"}, "!Trying to change undefined INI file"},
        {F_IniSectionDelete, {"s"}, "!Trying to change undefined INI file"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const std::string& a : c.args) args.push_back(Str(a));
        EXPECT_EQ(Call(c.fn, std::move(args)), c.error);
    }
    // Closing with nothing open is allowed and gives empty text.
    EXPECT_EQ(Call(F_IniClose, {}), "");
}

TEST_F(IniBuiltins, TheOptionsFileReadsThroughThePathConstructor) {
    Put(Bundle() + "options.ini", "[Mac]\r\nMajorVersion=2\r\nDisplayName=\"Tovarin Planner\"\r\n");
    // Uses the class directly with a full path, bypassing the current ini and the search through
    // save area and bundle.
    IniFile ini(Bundle() + "options.ini");
    ASSERT_TRUE(ini.Loaded());
    // An ASSERT, because the next line reads through the pointer, which is null for a missing key.
    ASSERT_NE(ini.GetKey("Mac", "DisplayName"), nullptr);
    EXPECT_EQ(ini.GetKey("Mac", "DisplayName")->value, "Tovarin Planner");
    EXPECT_EQ(ini.ReadInt("Mac", "MajorVersion", 0), 2);
    // An ini built from a path does not record it as its file name.
    EXPECT_FALSE(ini.HasFileName());
}

}  // namespace IniFunctionsTestLocal
}  // namespace
