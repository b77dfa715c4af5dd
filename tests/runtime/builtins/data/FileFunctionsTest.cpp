// The file built-ins as scripts call them: text and binary files by number,
// files and folders, the file search and the pieces of file names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/builtins/data/FileFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/run/startup/Options.h"
#include "tests/support/builtins/BuiltinFileArea.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace FileFunctionsTestLocal {

// Runs the file built-ins inside the save and bundle areas that BuiltinFileArea provides and turns
// each result into text, so that one comparison covers both a value and a raised error. Open gives
// a slot number, which the tests pass back as Num(...) to read, write and close. Save() and
// Bundle() end with a slash, so names are appended to them directly.
class FileBuiltins : public BuiltinFileArea {
protected:
    void SetUp() override { BuiltinFileArea::SetUp(); }
    // Slots outlive a single call and the tests expect numbering to start at 1, so files a test
    // left open are closed here, before the base class ends the area.
    void TearDown() override {
        FileFunctions_CloseAll();
        BuiltinFileArea::TearDown();
    }

    // Calls a built-in; the result's text or number as a string, "!" + the
    // error text when it raised.
    static std::string Call(BuiltinFn fn, std::vector<RValue> args) {
        // The cast cuts the fraction off: 42.5 becomes "42", while -1 stays "-1". A check that
        // needs the fraction has to look at the file's text instead.
        return RunToText(fn, std::move(args), [](double d) { return std::to_string(int64_t(d)); });
    }
    // Use this only where the call is expected to return a number. An error text begins with "!",
    // on which std::stoi throws, so an unexpected raise ends the test instead of passing for a
    // slot.
    static int Open(BuiltinFn fn, const std::string& name) { return std::stoi(Call(fn, {Str(name)})); }
};

// Seventy rows in one fixed order: 52 file and ini rows, 8 http, 4 json,
// then the zip and CSV rows.
TEST(FileFamily, RegistersItsSeventyRowsInOrder) {
    FINALIZE_Code_Function();
    InitFileFunctions();
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("file_bin_open", &first));
    // The names sit at the borders of the groups: 52 rows take offsets 0 to 51, so http runs from
    // 52 to 59, json from 60 to 63, and zip starts at 64. A row inserted or removed inside a group
    // shifts the names after it. Offsets count from file_bin_open, so the table's own starting id
    // does not matter.
    const struct {
        const char* name;
        int offset;
    } rows[] = {{"environment_get_variable", 40},
                {"ini_open_from_string", 41},
                {"ini_section_delete", 51},
                {"http_get", 52},
                {"http_set_connect_timeout", 59},
                {"json_encode", 60},
                {"json_parse", 63},
                {"zip_unzip", 64},
                {"load_csv", 69}};
    for (const auto& r : rows) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(id - first, r.offset) << r.name;
    }
    // load_csv at offset 69 is the last row, so the count stands 70 past the first id. A row added
    // at the very end would show only in this check.
    EXPECT_EQ(the_numb - first, 70);
    FINALIZE_Code_Function();
}

TEST_F(FileBuiltins, AWrittenTextFileIsStoredWithCrLfOnlyWhenClosed) {
    const int f = Open(F_FileTextOpenWrite, "acct/notes.txt");
    ASSERT_EQ(f, 1);
    // Opening for writing makes the folder at once, but the text is held back and the file appears
    // with the close.
    EXPECT_TRUE(std::filesystem::is_directory(Save() + "acct"));
    EXPECT_FALSE(std::filesystem::exists(Save() + "acct/notes.txt"));
    Call(F_FileTextWriteString, {Num(f), Str("a\nb")});
    Call(F_FileTextWriteLn, {Num(f)});
    Call(F_FileTextWriteReal, {Num(f), Num(2.5)});
    EXPECT_EQ(Call(F_FileTextClose, {Num(f)}), "1");
    // The "\n" inside the string and the one from WriteLn both become "\r\n", and a written real
    // is followed by one space, hence "2.5 ".
    EXPECT_EQ(Get(Save() + "acct/notes.txt"), "a\r\nb\r\n2.5 ");
    struct stat st {};
    ASSERT_EQ(stat((Save() + "acct/notes.txt").c_str(), &st), 0);
    // The mask drops the file type bits. What remains is read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Appending reads what is there and adds to it.
    const int a = Open(F_FileTextOpenAppend, "acct/notes.txt");
    Call(F_FileTextWriteString, {Num(a), Str("!")});
    EXPECT_EQ(Call(F_FileTextClose, {Num(a)}), "1");
    // The "!" follows the space directly, and the "\r\n" pairs read back from the file are not
    // turned into "\r\r\n" by the second close.
    EXPECT_EQ(Get(Save() + "acct/notes.txt"), "a\r\nb\r\n2.5 !");
}

TEST_F(FileBuiltins, ReadStringLeavesTheLineEndForReadln) {
    Put(Save() + "two.txt", "a\r\nb\r\n");
    const int f = Open(F_FileTextOpenRead, "two.txt");
    ASSERT_GE(f, 1);
    std::vector<std::string> got;
    // After ReadString the line end is still unread, so Eof is 0 even behind "b", the last line.
    // ReadLn then returns the line end itself, and only after the second one does Eof become 1.
    for (int i = 0; i < 2; ++i) {
        got.push_back(Call(F_FileTextReadString, {Num(f)}));
        EXPECT_EQ(Call(F_FileTextEof, {Num(f)}), "0");
        got.push_back(Call(F_FileTextReadLn, {Num(f)}));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "\r\n", "b", "\r\n"}));
    EXPECT_EQ(Call(F_FileTextEof, {Num(f)}), "1");
    // Reading at the end of the file gives empty text and raises nothing, unlike reading a closed
    // slot below.
    EXPECT_EQ(Call(F_FileTextReadLn, {Num(f)}), "");
    EXPECT_EQ(Call(F_FileTextWriteString, {Num(f), Str("x")}), "!File not opened for writing.");
    EXPECT_EQ(Call(F_FileTextClose, {Num(f)}), "0");  // read only
    EXPECT_EQ(Call(F_FileTextReadString, {Num(f)}), "!File is not opened for reading.");
    // Slot numbers start at 1, so 0 can never be a file and the close raises. Closing a number
    // within the range that is merely free returns 0 instead.
    EXPECT_EQ(Call(F_FileTextClose, {Num(0)}), "!Trying to close text file that has not been opened.");

    // A bundle file is found under its folded name; numbers read with strtod.
    Put(Bundle() + "my_data.txt", "\xEF\xBB\xBF 42.5\n");
    // The folded name is in lower case with the space as an underscore: "My Data.txt" finds
    // "my_data.txt".
    const int g = Open(F_FileTextOpenRead, "My Data.txt");
    ASSERT_GE(g, 1);
    // The byte order mark and the blank before the number are skipped. The value read is 42.5,
    // which Call shows as "42"; the position then rests on "\n", so Eoln is 1.
    EXPECT_EQ(Call(F_FileTextReadReal, {Num(g)}), "42");
    EXPECT_EQ(Call(F_FileTextEoln, {Num(g)}), "1");
    Call(F_FileTextClose, {Num(g)});
    // A missing file gives -1 and a console message and does not raise, so a script has to test
    // the number it gets.
    EXPECT_EQ(Open(F_FileTextOpenRead, "missing.txt"), -1);
    EXPECT_NE(Output().find("ERROR!!! :: Failed to open file: missing.txt"), std::string::npos);
}

// The text up to the first line end (or the end of the file), the 0xFF
// bytes left out and ending at a NUL, read whole also when the line is
// megabytes long; an empty file reads "". The next read starts at the line end.
TEST_F(FileBuiltins, ReadStringTakesTheLineUpToItsEnd) {
    const std::string megabyte(1 << 20, 'm');
    // Each case gives the file, the text ReadString returns and what is left after it. The
    // literals are split after \xFF because a following "b" or "d" would count as another hex
    // digit. The last case states its length of 9, as the NUL would otherwise end the string: "ab"
    // is returned, the bytes between the NUL and the line end are consumed unseen, and "\ne"
    // remains.
    const struct {
        std::string file, line, rest;
    } cases[] = {
        {"", "", ""},
        {"abc", "abc", ""},
        {"a\xFF"
         "b\rc",
         "ab", "\rc"},
        {"x\ny\r\n", "x", "\ny\r\n"},
        {"\n", "", "\n"},
        {megabyte + "\r\nz", megabyte, "\r\nz"},
        {std::string("a\xFF"
                     "b\0c\xFF"
                     "d\ne",
                     9),
         "ab", "\ne"},
    };
    for (const auto& c : cases) {
        Put(Save() + "line.txt", c.file);
        const int f = Open(F_FileTextOpenRead, "line.txt");
        ASSERT_GE(f, 1);
        // The message takes the first 8 bytes only, which keeps the megabyte case out of the
        // output.
        EXPECT_EQ(Call(F_FileTextReadString, {Num(f)}), c.line) << c.file.substr(0, 8);
        // The remainder is joined from as many ReadLn calls as it takes, so the check does not
        // depend on where ReadLn splits it.
        std::string rest;
        while (Call(F_FileTextEof, {Num(f)}) == "0") rest += Call(F_FileTextReadLn, {Num(f)});
        EXPECT_EQ(rest, c.rest) << c.file.substr(0, 8);
        Call(F_FileTextClose, {Num(f)});
    }
}

TEST_F(FileBuiltins, ThirtyOneSlotsAreReusedLowestFirst) {
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Open(F_FileTextSet, "text"), i);
    EXPECT_EQ(Call(F_FileTextSet, {Str("one more")}), "!Cannot open another file (maximum exceeded).");
    // A slot made from a string has nothing to store, so its close returns 0. It does free number
    // 3, now the only free slot, for the next open, whatever kind of open that is.
    EXPECT_EQ(Call(F_FileTextClose, {Num(3)}), "0");
    EXPECT_EQ(Open(F_FileTextOpenWrite, "again.txt"), 3);
    EXPECT_EQ(Call(F_FileTextSet, {Num(5)}), "-1");  // not a string
    EXPECT_NE(Output().find("ERROR!!! :: wrong type for filename"), std::string::npos);
    FileFunctions_CloseAll();

    // Binary slots: each reopened slot starts clean.
    for (int round = 0; round < 3; ++round) {
        // Mode 2 opens for reading and writing and keeps the bytes already there; the file grows
        // by one byte in each round.
        const int b = std::stoi(Call(F_FileBinOpen, {Str("bin/data.bin"), Num(2)}));
        ASSERT_EQ(b, 1);
        // Read-and-write opens at the start: append by moving to the end.
        Call(F_FileBinSeek, {Num(b), Num(std::stoi(Call(F_FileBinSize, {Num(b)})))});
        // Only the low byte is stored: 256, 257 and 258 become 0, 1 and 2.
        Call(F_FileBinWriteByte, {Num(b), Num(round + 256)});
        EXPECT_EQ(Call(F_FileBinClose, {Num(b)}), "1");
    }
    // The length is given because the first byte is a NUL, which would otherwise make the expected
    // string empty.
    EXPECT_EQ(Get(Save() + "bin/data.bin"), std::string("\x00\x01\x02", 3));
    const int r = std::stoi(Call(F_FileBinOpen, {Str("bin/data.bin"), Num(0)}));
    EXPECT_EQ(Call(F_FileBinSize, {Num(r)}), "3");
    Call(F_FileBinSeek, {Num(r), Num(2)});
    EXPECT_EQ(Call(F_FileBinReadByte, {Num(r)}), "2");
    EXPECT_EQ(Call(F_FileBinPosition, {Num(r)}), "3");
    // The read at 2 moved the position to 3, which equals the size, so there is no byte left.
    // Binary reads raise here, where text reads return an empty string.
    EXPECT_EQ(Call(F_FileBinReadByte, {Num(r)}), "!Error reading byte.");
    // Rewrite empties the file even though this slot was opened with mode 0, and the close then
    // reports 1.
    Call(F_FileBinRewrite, {Num(r)});
    EXPECT_EQ(Call(F_FileBinSize, {Num(r)}), "0");
    EXPECT_EQ(Call(F_FileBinClose, {Num(r)}), "1");
    EXPECT_EQ(Get(Save() + "bin/data.bin"), "");
    EXPECT_EQ(Call(F_FileBinClose, {Num(r)}), "!Trying to close unopened file.");
    EXPECT_EQ(Call(F_FileBinPosition, {Num(40)}), "!File is not opened.");
}

TEST_F(FileBuiltins, ShutDownKeepsWhatOpenFilesHold) {
    const int t = Open(F_FileTextOpenWrite, "open.txt");
    Call(F_FileTextWriteString, {Num(t), Str("kept")});
    const int b = std::stoi(Call(F_FileBinOpen, {Str("open.bin"), Num(1)}));
    Call(F_FileBinWriteByte, {Num(b), Num(9)});
    // Shutting down has to store the text file's contents as a close would, since until then they
    // exist only in the slot.
    FINALIZE_Function_File();
    EXPECT_EQ(Get(Save() + "open.txt"), "kept");
    EXPECT_EQ(Get(Save() + "open.bin"), "\x09");
    EXPECT_EQ(Call(F_FileTextClose, {Num(t)}), "0");  // the slot is free again
}

TEST_F(FileBuiltins, AFailedWriteKeepsTheOldFileAndClosesWithZero) {
    Put(Save() + "keep.json", "old");
    const int f = Open(F_FileTextOpenWrite, "keep.json");
    Call(F_FileTextWriteString, {Num(f), Str("new")});
    // Stands in for a full disk. It is installed after the string was written because the text
    // reaches the disk only at the close, so the close is the call that meets the failure.
    LoadSave_SetWriteFunction([](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    EXPECT_EQ(Call(F_FileTextClose, {Num(f)}), "0");
    // Removed before the remaining checks, so that later writes do not run into the failing
    // function.
    LoadSave_SetWriteFunction(nullptr);
    EXPECT_EQ(Get(Save() + "keep.json"), "old");
    // Names that climb out are refused for writing and copying alike.
    EXPECT_EQ(Open(F_FileTextOpenWrite, "..\\..\\x.txt"), -1);
    EXPECT_FALSE(std::filesystem::exists(m_root + "/x.txt"));
    EXPECT_EQ(Call(F_FileCopy, {Str("/etc/hostname"), Str("stolen.txt")}), "-1");
    EXPECT_NE(Output().find("Unable to open source file /etc/hostname"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Save() + "stolen.txt"));
}

TEST_F(FileBuiltins, TheGameOptionsCanTurnTheSandboxOff) {
    FileFunctions_Link();  // as the module table does
    EXPECT_EQ(Open(F_FileTextOpenWrite, "../outside.txt"), -1);
    option_disablesandbox = true;
    const int f = Open(F_FileTextOpenWrite, m_root + "/outside.txt");
    Call(F_FileTextWriteString, {Num(f), Str("x")});
    const std::string closed = Call(F_FileTextClose, {Num(f)});
    // The option is global, so it is put back before the ASSERT below: a failing ASSERT returns
    // from the test and would leave the sandbox off for the tests after it.
    option_disablesandbox = false;
    ASSERT_GE(f, 1);
    EXPECT_EQ(closed, "1");
    EXPECT_EQ(Get(m_root + "/outside.txt"), "x");
}

TEST_F(FileBuiltins, FilesAndFolders) {
    EXPECT_EQ(Call(F_FileCopy, {Str("nothing.txt"), Str("b.txt")}), "-1");
    EXPECT_NE(Output().find("Unable to open source file nothing.txt\n"), std::string::npos);
    Put(Bundle() + "seed.txt", "seed");
    // Copying returns 0 for success and -1 for failure, while rename, delete and create return 1
    // for success. The copy reads from the bundle, writes to the save area and makes the folder it
    // needs.
    EXPECT_EQ(Call(F_FileCopy, {Str("seed.txt"), Str("copies/seed.txt")}), "0");
    EXPECT_EQ(Get(Save() + "copies/seed.txt"), "seed");
    EXPECT_EQ(Call(F_FileExists, {Str("copies/seed.txt")}), "1");
    EXPECT_EQ(Call(F_FileRename, {Str("copies/seed.txt"), Str("copies/moved.txt")}), "1");
    EXPECT_EQ(Call(F_FileDelete, {Str("seed.txt")}), "0");  // only in the bundle: kept
    EXPECT_EQ(Call(F_FileDelete, {Str("copies/moved.txt")}), "1");
    EXPECT_EQ(Call(F_DirectoryCreate, {Str("a/b/c")}), "1");
    EXPECT_EQ(Call(F_DirectoryExists, {Str("a/b")}), "1");
    // Deleting "a" takes the nested b/c with it; the folder need not be empty.
    Call(F_DirectoryDelete, {Str("a")});
    EXPECT_EQ(Call(F_DirectoryExists, {Str("a")}), "0");
    // These names stand for the save area itself, which must survive. The folder "copies", left
    // over from the copy above, shows that its contents are still there.
    for (const char* root : {"", "."}) {
        Call(F_DirectoryDelete, {Str(root)});
        EXPECT_TRUE(std::filesystem::is_directory(Save() + "copies")) << "the save area was removed by " << root;
    }
    EXPECT_EQ(Call(F_FileAttributes, {Str("seed.txt"), Num(255)}), "0");
    EXPECT_EQ(Call(F_FileExists, {}), "!file_exists() - wrong number of arguments");
}

TEST_F(FileBuiltins, TheSearchListsSaveAreaNamesFirstAndEachOnce) {
    Put(Save() + "b.sav", "");
    Put(Save() + "shared.sav", "");
    Put(Bundle() + "a.sav", "");
    Put(Bundle() + "shared.sav", "");
    Put(Save() + "Cafe\xCC\x81.sav", "");  // a decomposed name is reported composed
    std::vector<std::string> names{Call(F_FileFindFirst, {Str("*.sav"), Num(0)})};
    // FindFirst already returns the first name, so the loop adds the ones after it. An empty name
    // ends the list, and FindNext gives the same once the search is closed.
    for (std::string n; !(n = Call(F_FileFindNext, {})).empty();) names.push_back(n);
    // Save area names come first, in byte order, where "C" (0x43) sorts before "b" (0x62). "a.sav"
    // follows because it is in the bundle only, and the bundle's "shared.sav" is left out as
    // already listed.
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\xC3\xA9.sav", "b.sav", "shared.sav", "a.sav"}));
    Call(F_FileFindClose, {});
    EXPECT_EQ(Call(F_FileFindNext, {}), "");
    EXPECT_EQ(Call(F_FileFindFirst, {Str("*.none"), Num(0)}), "");
}

TEST_F(FileBuiltins, PiecesOfFileNames) {
    // ChangeExt replaces everything from the last dot with the new text as given, so "a.txt" with
    // "md" becomes "amd"; a dot is supplied only when the name had none. FilenameExt looks for the
    // last dot in the whole string, folders included.
    const struct {
        BuiltinFn fn;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {F_FilenameChangeExt, {"a.txt", "md"}, "amd"}, {F_FilenameChangeExt, {"a.txt", ".md"}, "a.md"},
        {F_FilenameChangeExt, {"a", "md"}, "a.md"},    {F_FilenameChangeExt, {"a", ".md"}, "a.md"},
        {F_FilenameName, {"dir/sub\\f.txt"}, "f.txt"}, {F_FilenamePath, {"dir/f.txt"}, "dir/"},
        {F_FilenameDir, {"dir/f.txt"}, "dir"},         {F_FilenameExt, {"dir.d/file"}, ".d/file"},
        {F_FilenameDrive, {"/x/y"}, "/x/y"},           {F_FilenamePath, {""}, ""},
        {F_FilenamePath, {"nowhere.txt"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (const std::string& a : c.args) args.push_back(Str(a));
        EXPECT_EQ(Call(c.fn, args), c.expected) << c.args[0];
    }
    Put(Save() + "here.txt", "");
    // For a bare name that exists, the path is the folder the file was found in; "nowhere.txt"
    // above exists nowhere and gives empty text. FilenameDir gives the same folder without the
    // final slash.
    EXPECT_EQ(Call(F_FilenamePath, {Str("here.txt")}), Save());
    EXPECT_EQ(Call(F_FilenameDir, {Str("here.txt")}), Save().substr(0, Save().size() - 1));
    test_env::Set("KESTOVA_FILE_TEST", "value");
    EXPECT_EQ(Call(F_EnvironmentGetVariable, {Str("KESTOVA_FILE_TEST")}), "value");
    test_env::Unset("KESTOVA_FILE_TEST");
    EXPECT_EQ(Call(F_EnvironmentGetVariable, {Str("KESTOVA_FILE_TEST")}), "");
}

}  // namespace FileFunctionsTestLocal
}  // namespace
