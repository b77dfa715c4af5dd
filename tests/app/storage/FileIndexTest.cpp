// The file index and the file operations over a save area of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"
#include "runtime/data/LoadSave.h"
#include "shared/TextCipher.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/ConsoleLines.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using apptest::Script;
using tovarin::rt::Number;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using tovarin::rt::Truthy;
using Names = std::vector<std::string>;

// The index file's lines (the runtime's text files end lines with CR LF).
Names Lines(const std::string& text) {
    Names lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    EXPECT_EQ(at, text.size()) << "the last line ends with a line break";
    return lines;
}

std::string S(tovarin::rt::ScriptFn script, const std::vector<ZVRValue>& args) { return TextOf(Script(script, args)); }

TEST(FileIndex, AnEmptySaveAreaGetsTheIndexOfTheIndexFileAlone) {
    SaveArea area;
    Names index;
    Harness_Run("{}", [&](const HarnessFrames&) { index = tovarin::storage::IndexEntries(); });
    EXPECT_EQ(index, Names{"list_of_files.txt"});
    // The run's end saved the state file, which joined the index.
    index.push_back("state.info");
    EXPECT_EQ(Lines(area.Read("list_of_files.txt")), index);
}

TEST(FileIndex, AddingKeepsOneEntryInItsPlaceAndTheFileAgrees) {
    SaveArea area;
    Names index;
    std::string untouched;
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const char* path : {"x", "u/y.info", "x", "u/y.info"})
            Script(ktl_Script_sc_add_to_list_of_files, {Text(path)});
        index = tovarin::storage::IndexEntries();
        // Removing what is not indexed leaves the file as it is.
        area.Write("list_of_files.txt", "by hand\n");
        Script(ktl_Script_sc_remove_from_list_of_files, {Text("u/z.info")});
        untouched = area.Read("list_of_files.txt");
        Script(ktl_Script_sc_remove_from_list_of_files, {Text("x")});
    });
    EXPECT_EQ(index, (Names{"list_of_files.txt", "x", "u/y.info"}));
    EXPECT_EQ(untouched, "by hand\n");
    EXPECT_EQ(Lines(area.Read("list_of_files.txt")), (Names{"list_of_files.txt", "u/y.info", "state.info"}));
    EXPECT_FALSE(area.Has("list_of_files.txt.part"));
}

// The lines of files that are there load trimmed; an empty line names no file.
TEST(FileIndex, LinesLoadTrimmedAsTheyStand) {
    const struct {
        const char* file;
        Names index;
    } cases[] = {
        {"  a/b.info \r\nc\n", {"a/b.info", "c"}},
        {"a\n\nb", {"a", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SaveArea area;
        area.Write("list_of_files.txt", c.file);
        for (const std::string& name : c.index) area.Write(name, "x");
        Names index;
        Harness_Run("{}", [&](const HarnessFrames&) { index = tovarin::storage::IndexEntries(); });
        EXPECT_EQ(index, c.index) << c.file;
    }
}

// A save area whose index names 20,000 files that are not there (removed by
// hand, each in an account folder of its own): the start leaves them out
// with one line in the log and writes the index without them. It walked the
// whole index once an account folder (27 s on a quiet machine).
TEST(FileIndex, AStartLeavesOutTheEntriesOfMissingFilesWithOneLine) {
    SaveArea area;
    std::string text = "list_of_files.txt\n";
    for (int i = 0; i < 20000; ++i) text += "user" + std::to_string(i) + "@example.org/account.info\n";
    text += "kept/a.info\n\n";
    area.Write("list_of_files.txt", text);
    area.Write("kept/a.info", "{}");
    Names index;
    std::vector<std::string> logged;
    {
        ConsoleLines console;
        Harness_Run("{}", [&](const HarnessFrames&) { index = tovarin::storage::IndexEntries(); });
        logged = console.With("list_of_files.txt:");
    }
    EXPECT_EQ(index, (Names{"list_of_files.txt", "kept/a.info"}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "list_of_files.txt: left out 20001 entries that name no file of the save area\n");
    // The run's end saved the state file, which joined the index.
    EXPECT_EQ(Lines(area.Read("list_of_files.txt")), (Names{"list_of_files.txt", "kept/a.info", "state.info"}));
}

// Adds find what the index holds without walking it, yet an index changed
// by other means (an element written in place, the array set anew) is what
// the next add goes by; and the file is rewritten by an add that changes
// nothing only while it does not hold the index (a failed write is made good).
TEST(FileIndex, AddsFollowAnIndexChangedBehindThemAndMendAFailedWrite) {
    SaveArea area;
    Names afterInPlace, afterNewArray, afterFailedWrite, fileAfterFailedWrite, fileMended;
    size_t writesOfAnUnchangedAdd = 99;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const auto add = [](const char* path) { Script(ktl_Script_sc_add_to_list_of_files, {Text(path)}); };
        add("a");
        add("b");
        ZVRValue index = tovarin::rt::Global("list_of_files");
        tovarin::rt::SetElement(index, 1, Text("c"));
        tovarin::rt::SetGlobal("list_of_files", index);
        add("a");
        add("c");
        afterInPlace = tovarin::storage::IndexEntries();
        tovarin::rt::SetGlobal("list_of_files", tovarin::rt::Array({Text("x")}));
        add("x");
        add("b");
        afterNewArray = tovarin::storage::IndexEntries();
        // A folder where the new index file is written first: the write fails.
        std::filesystem::create_directories(area.Path("list_of_files.txt.part"));
        add("d");
        afterFailedWrite = tovarin::storage::IndexEntries();
        fileAfterFailedWrite = Lines(area.Read("list_of_files.txt"));
        std::filesystem::remove(area.Path("list_of_files.txt.part"));
        add("d");
        fileMended = Lines(area.Read("list_of_files.txt"));
        apptest::BuiltinSpy opened("file_text_open_write", true);
        add("d");
        add("x");
        writesOfAnUnchangedAdd = opened.Calls().size();
    });
    EXPECT_EQ(afterInPlace, (Names{"list_of_files.txt", "c", "b", "a"}));
    EXPECT_EQ(afterNewArray, (Names{"x", "b"}));
    EXPECT_EQ(afterFailedWrite, (Names{"x", "b", "d"}));
    EXPECT_EQ(fileAfterFailedWrite, (Names{"x", "b"}));
    EXPECT_EQ(fileMended, (Names{"x", "b", "d"}));
    EXPECT_EQ(writesOfAnUnchangedAdd, 0u);
}

// The handler of an uncaught error ends the program without the run's end,
// so the index file must not wait for a download batch that will never end:
// what was indexed meanwhile (a course made during the sign-in downloads)
// would name no file at the next start.
TEST(FileIndex, ACrashInsideAHeldBatchStillWritesTheIndex) {
    SaveArea area;
    Names beforeTheCrash, afterTheCrash;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::storage::HoldIndexWrites();
        Script(ktl_Script_sc_add_to_list_of_files, {Text("u/new.course")});
        beforeTheCrash = Lines(area.Read("list_of_files.txt"));
        Script(ktl_Script_anon_31_sc_error, {Text("thrown text")});
        afterTheCrash = Lines(area.Read("list_of_files.txt"));
    });
    EXPECT_EQ(beforeTheCrash, Names{"list_of_files.txt"});
    EXPECT_EQ(afterTheCrash, (Names{"list_of_files.txt", "u/new.course", "crash.txt", "crash_current.txt"}));
}

// Every whole-file write of the save area fails as on a full disk while it lives.
struct FullDisk {
    FullDisk() {
        LoadSave_SetWriteFunction([](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
    }
    ~FullDisk() { LoadSave_SetWriteFunction(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

// The text reaches the disk only when the file is closed; a close that fails
// must not put what a killed run left beside the file in its place.
TEST(FileIndex, AFailedWriteKeepsTheFileAndRemovesWhatLayBesideIt) {
    SaveArea area;
    area.Write("a/x.info", "new");
    area.Write("a/x.info.part", "old");
    bool stored = true;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const FullDisk full;
        stored = tovarin::storage::StoreText("a/x.info", "newer");
    });
    EXPECT_FALSE(stored);
    EXPECT_EQ(area.Read("a/x.info"), "new");
    EXPECT_FALSE(area.Has("a/x.info.part"));
}

TEST(FileIndex, SearchesFoldersAndRenamesFollowTheIndex) {
    SaveArea area;
    Names inFolder, atRoot, folders, foldersOfPrefix;
    std::string nextBeforeAnySearch;
    Names afterRename;
    bool exists[6] = {};
    Harness_Run("{}", [&](const HarnessFrames&) {
        nextBeforeAnySearch = S(ktl_Script_sc_file_find_next, {});
        tovarin::storage::SetIndex({"userA/a.course", "userA/b.course", "userA/sub/c.course", "state.info"});
        auto all = [](const char* prefix, double attribute) {
            Names names;
            for (std::string n = S(ktl_Script_sc_file_find_first, {Text(prefix), ZVRValue{attribute}}); !n.empty();
                 n = S(ktl_Script_sc_file_find_next, {}))
                names.push_back(n);
            // Past the end it stays empty.
            EXPECT_EQ(S(ktl_Script_sc_file_find_next, {}), "");
            return names;
        };
        inFolder = all("userA/", 0);
        atRoot = all("", 0);
        folders = all("", 16);
        foldersOfPrefix = all("userA/", 16);
        EXPECT_EQ(all("", 3), Names{});

        const char* folderCases[] = {"userA", "userA/sub", "user", "userA/a.course", "", "state.info"};
        for (int i = 0; i < 6; ++i) exists[i] = Truthy(Script(ktl_Script_sc_directory_exists, {Text(folderCases[i])}));
        tovarin::storage::SetIndex({"userA.zip", "userAx/view.info"});
        EXPECT_FALSE(Truthy(Script(ktl_Script_sc_directory_exists, {Text("userA")})));

        area.Write("old.info", "1");
        area.Write("kept.info", "2");
        tovarin::storage::SetIndex({"kept.info", "old.info", "other"});
        EXPECT_TRUE(Truthy(Script(ktl_Script_sc_file_rename, {Text("old.info"), Text("kept.info")})));
        afterRename = tovarin::storage::IndexEntries();
    });
    EXPECT_EQ(nextBeforeAnySearch, "");
    EXPECT_EQ(inFolder, (Names{"a.course", "b.course"}));
    EXPECT_EQ(atRoot, Names{"state.info"});
    EXPECT_EQ(folders, Names{"userA"});
    EXPECT_EQ(foldersOfPrefix, Names{"userA"});
    EXPECT_TRUE(exists[0]);
    EXPECT_TRUE(exists[1]);
    EXPECT_FALSE(exists[2]);
    EXPECT_FALSE(exists[3]);
    EXPECT_FALSE(exists[4]);
    EXPECT_FALSE(exists[5]);
    EXPECT_EQ(afterRename, (Names{"kept.info", "other"}));
    EXPECT_EQ(area.Read("kept.info"), "1");
}

TEST(FileOperations, CopiesDeletesAndFolderDeletionKeepTheIndexTrue) {
    SaveArea area;
    Names afterCopies, afterDestroy;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::storage::SetIndex({});
        area.Write("u/a.info", "a");
        Script(ktl_Script_sc_file_copy, {Text("u/a.info"), Text("v/a.info")});
        Script(ktl_Script_sc_file_copy, {Text("u/missing.info"), Text("v/missing.info")});
        afterCopies = tovarin::storage::IndexEntries();

        area.Write("u/b.info", "b");
        area.Write("u/d/c.info", "c");
        area.Write("x.info", "x");
        area.Write("u/..x.info", "dots in a name");
        area.Write("y.info", "y");
        tovarin::storage::SetIndex({"u/a.info", "u/gone.info", "u/b.info", "keep", "u/d/c.info", "u/../x.info",
                                    "u/d/../../x.info", "u/..x.info", "u/..\\y.info", "u/d\\..\\..\\y.info"});
        Script(ktl_Script_sc_directory_destroy, {Text("u")});
        afterDestroy = tovarin::storage::IndexEntries();
        EXPECT_FALSE(Truthy(Script(ktl_Script_sc_file_delete, {Text("u/gone.info")})));
    });
    EXPECT_EQ(afterCopies, Names{"v/a.info"});
    EXPECT_EQ(area.Read("v/a.info"), "a");
    // Entries that climb out of the folder name other files: they stay.
    EXPECT_EQ(afterDestroy,
              (Names{"u/gone.info", "keep", "u/../x.info", "u/d/../../x.info", "u/..\\y.info", "u/d\\..\\..\\y.info"}));
    EXPECT_EQ(area.Read("x.info"), "x");
    // A backslash climbs as a slash does in the file layer.
    EXPECT_EQ(area.Read("y.info"), "y");
    EXPECT_FALSE(area.Has("u/..x.info"));
    EXPECT_FALSE(area.Has("u/a.info"));
    EXPECT_FALSE(area.Has("u/d/c.info"));
}

TEST(FileOperations, WholeFilesAsBase64) {
    SaveArea area;
    std::string text, missing, empty;
    Harness_Run("{}", [&](const HarnessFrames&) {
        area.Write("p.png", std::string("\x89PNG\0\x01", 6));
        text = S(ktl_Script_sc_file_to_string, {Text("p.png")});
        missing = S(ktl_Script_sc_file_to_string, {Text("nothing.png")});
        empty = S(ktl_Script_sc_file_to_string, {Text("")});
        Script(ktl_Script_sc_string_to_file, {Text(text), Text("u/copy.png")});
        Script(ktl_Script_sc_string_to_file, {Text(""), Text("u/none.png")});
        EXPECT_EQ(tovarin::storage::IndexEntries().back(), "u/copy.png");
    });
    EXPECT_EQ(text, "iVBORwAB");
    EXPECT_EQ(missing, "");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(area.Read("u/copy.png"), std::string("\x89PNG\0\x01", 6));
    EXPECT_FALSE(area.Has("u/none.png"));
}

// Texts longer than one base64 group whose first character lies outside the
// alphabet: they decode to no bytes, so nothing may be written from them.
TEST(FileOperations, ATextThatDecodesToNoBytesLeavesTheFileAsItIs) {
    for (const char* text : {R"({"sync_time":[1]})", "<html>error</html>", "!!!!!"}) {
        SCOPED_TRACE(text);
        SaveArea area;
        Names index;
        Harness_Run("{}", [&](const HarnessFrames&) {
            area.Write("u/keep.png", "PICTURE");
            Script(ktl_Script_sc_string_to_file, {Text(text), Text("u/keep.png")});
            Script(ktl_Script_sc_string_to_file, {Text(text), Text("u/fresh.png")});
            index = tovarin::storage::IndexEntries();
        });
        EXPECT_EQ(area.Read("u/keep.png"), "PICTURE");
        EXPECT_FALSE(area.Has("u/fresh.png"));
        EXPECT_EQ(std::find(index.begin(), index.end(), "u/fresh.png"), index.end());
    }
}

std::string StoredPreferences(int64_t stamp) {
    const std::string json = R"({"sync_time":[)" + std::to_string(stamp) + R"(],"font":[13]})";
    return tovarin::sync::SafeForServer(tovarin::shared::encipher(json));
}

TEST(FileIsNewer, StampsCompareAsNumbersAcrossTheYear) {
    SaveArea area;
    const int64_t late2025 = tovarin::sync::SyncStampAt(1767225599);   // 31 Dec 2025 23:59:59 UTC
    const int64_t early2026 = tovarin::sync::SyncStampAt(1767225605);  // 1 Jan 2026 00:00:05 UTC
    EXPECT_EQ(late2025, 202531535999);
    EXPECT_EQ(early2026, 202600000005);
    area.Write("a/preferences.info", StoredPreferences(202612000000));
    area.Write("b/preferences.info", StoredPreferences(202612000001));
    area.Write("old/preferences.info", StoredPreferences(late2025));
    area.Write("new/preferences.info", StoredPreferences(early2026));
    area.Write("bad/preferences.info", "not a stored file");
    area.Write("a/view.info", R"({"sync_time":[202612000001]})");
    area.Write("b/view.info", R"({"sync_time":["soon"]})");
    area.Write("c/view.info", R"({"sync_time":[]})");
    area.Write("d/view.info", R"({"sync_time":[5]})");
    area.Write("e/view.info", R"({"timestamp":[5]})");
    // A number where the list belongs is no list: read as a handle, it would
    // name whichever list has that number, such as the file's own "a".
    for (int id = 0; id < 8; ++id)
        area.Write("f" + std::to_string(id) + "/view.info", R"({"a":[7],"sync_time":)" + std::to_string(id) + "}");
    const struct {
        const char *first, *second;
        double answer;
    } cases[] = {
        {"b/preferences.info", "a/preferences.info", 0},
        {"a/preferences.info", "b/preferences.info", 1},
        {"a/preferences.info", "a/preferences.info", 2},
        {"a/preferences.info", "missing/preferences.info", 2},
        {"new/preferences.info", "old/preferences.info", 0},
        {"bad/preferences.info", "a/preferences.info", 1},
        // A stamp that is not a number compares with nothing, either way round.
        {"a/view.info", "b/view.info", 2},
        {"b/view.info", "a/view.info", 2},
        {"c/view.info", "d/view.info", 2},
        {"d/view.info", "c/view.info", 2},
        // A file with no stamp at all is older than any stamped copy.
        {"d/view.info", "e/view.info", 0},
        {"e/view.info", "d/view.info", 1},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const auto& c : cases)
            EXPECT_EQ(Number(Script(ktl_Script_sc_file_is_newer, {Text(c.first), Text(c.second)})), c.answer)
                << c.first << " " << c.second;
        for (int id = 0; id < 8; ++id)
            EXPECT_EQ(Number(Script(ktl_Script_sc_file_is_newer,
                                    {Text("f" + std::to_string(id) + "/view.info"), Text("d/view.info")})),
                      2)
                << id;
    });
}

TEST(ServerText, EscapesTheFourReservedCharactersBothWays) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        EXPECT_EQ(S(ktl_Script_sc_safe_for_server, {Text("a&b=c+d%e QwErTy")}),
                  "aQwErTy[AND]bQwErTy[EQUALS]cQwErTy[PLUS]dQwErTy[PERCENT]e QwErTy");
        EXPECT_EQ(S(ktl_Script_sc_safe_for_server_reverse, {Text("QwErTy[PERCENT]QwErTy[AND]=")}), "%&=");
        EXPECT_EQ(S(ktl_Script_sc_safe_for_server, {ZVRValue{12.0}}), "12");
        EXPECT_EQ(S(ktl_Script_sc_safe_for_server, {ZVRValue::Bool(true)}), "1");
        const double stamp = Number(Script(ktl_Script_sc_time_now_utc, {}));
        EXPECT_GE(stamp, 202600000000.0);
    });
}

}  // namespace
