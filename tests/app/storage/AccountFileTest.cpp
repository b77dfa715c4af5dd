// account.info and the account table: rows written with the password and
// the teacher proof enciphered, read back at sign-in, and the table rebuilt
// from the account folders the file index knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/storage/StoredFiles.h"
#include "runtime/core/values/TextEncodings.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {

using namespace accountfiles;
using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::shared::encipher;
using tovarin::sync::SafeForServer;

// Enciphering comes first and making the text fit for the server second, so the expected values
// are built in the form the file holds.
std::string Sealed(const std::string& text) { return SafeForServer(encipher(text)); }

// `main` is JSON text and goes in unquoted, so a caller passes a dumped array and not a plain
// string.
std::string AccountFile(const std::string& main) { return R"({"sync_time":[2026100],"main":)" + main + "}"; }

struct Saved {
    // `file` is what was written to disk, `row` what signing in made of it. The two differ in
    // form, so each is checked by itself.
    json file, row;
    std::filesystem::perms perms;
    std::vector<std::string> queued;
};

// Saves row 0, spoils it, and signs in again from the file.
Saved SaveAndSignIn(const json& row) {
    SaveArea area;
    Saved out;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SetGlobal("accounts", json::array({row}));
        // The queue is cleared after the table is set up, so what it holds next was put there by
        // the save.
        ClearQueue();
        Script(ktl_Script_sc_save_account);
        out.queued = Queue();
        // Everything but the address is spoiled. The address must stay, because it names the
        // folder to read; every other value that comes back right can only have come from the
        // file.
        SetGlobal("accounts", json::array({json::array({false, "?", "?", row[3], "?", false})}));
        Script(ktl_Script_sc_load_account);
        out.row = Global("accounts")[0];
    });
    out.file = json::parse(area.Read(row[3].get<std::string>() + "/account.info"));
    out.perms = std::filesystem::status(area.Path(row[3].get<std::string>() + "/account.info")).permissions();
    return out;
}

TEST(AccountFile, ATeacherRowRoundTripsWithItsProof) {
    const Saved s = SaveAndSignIn(json::parse(R"([true,"Ms Lee",false,"lee@x.org","p&ss%w+=",true])"));
    // The third column holds false in memory for a teacher, but the file stores the sealed address
    // there as proof. On reading, a proof that matches the row's address gives false again. The
    // last column is written as "1" for true; the first stays a boolean in the file and comes back
    // as "1".
    EXPECT_EQ(s.file["main"], json::array({true, "Ms Lee", Sealed("lee@x.org"), "lee@x.org", Sealed("p&ss%w+="), "1"}));
    // These characters have a meaning of their own in form data and URLs, and the password used
    // here holds all four of them.
    EXPECT_EQ(s.file["main"][4].get<std::string>().find_first_of("&=+%"), std::string::npos);
    // The queue entry carries the password in plain form between the address and the file name.
    EXPECT_EQ(s.queued, std::vector<std::string>{"lee@x.org(p&ss%w+=)/account.info"});
    EXPECT_EQ(s.row, json::parse(R"(["1","Ms Lee",false,"lee@x.org","p&ss%w+=","1"])"));
    // Only the user may read an account's files.
    EXPECT_EQ(s.perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(AccountFile, AStudentRowIsStoredWithoutProof) {
    const Saved s = SaveAndSignIn(json::parse(R"([false,"Ann QwErTy[PLUS] & co",true,"user@x.org","pw",false])"));
    // A student's proof is the empty string, which reads back as true in the third column, and the
    // false in the last column is stored as "0".
    EXPECT_EQ(s.file["main"], json::array({false, "Ann QwErTy[PLUS] & co", "", "user@x.org", Sealed("pw"), "0"}));
    EXPECT_EQ(s.queued, std::vector<std::string>{"user@x.org(pw)/account.info"});
    // The display name is unescaped on reading though never escaped on writing.
    EXPECT_EQ(s.row, json::parse(R"(["0","Ann + & co",true,"user@x.org","pw","0"])"));
}

TEST(AccountFile, CharactersTheCipherCannotCarryComeBack) {
    for (const char* password : {"caf\xc3\xa9 \xf0\x9f\x98\x80", "back\\slash\\u0041", "tab\there"}) {
        // The address has accented letters as well, so the folder name and the proof pass through
        // the same handling as the password.
        const Saved s = SaveAndSignIn(json::array({true, "A", false, "\xc3\xa9l\xc3\xa8ve@x.org", password, true}));
        EXPECT_EQ(s.row[4], password);
        EXPECT_EQ(s.row[2], false) << password;  // the proof survives the escapes too
        const std::string stored = s.file["main"][4];
        // Whatever the password held, the stored text must be printable ASCII.
        for (char c : stored) EXPECT_TRUE(c >= 32 && c <= 126) << password;
    }
}

TEST(AccountFile, AnEditedProofReadsAsAStudent) {
    SaveArea area;
    const std::string proof = Sealed("lee@x.org");
    // One character added to an otherwise right proof is enough: it no longer matches the address,
    // and the third column reads true as it does for a student.
    area.Write("lee@x.org/account.info",
               AccountFile(json::array({"1", "Ms Lee", proof + "x", "lee@x.org", Sealed("pw"), "1"}).dump()));
    json row;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("lee@x.org", "pw", false);
        Script(ktl_Script_sc_load_account);
        row = Global("accounts")[0];
    });
    EXPECT_EQ(row[2], true);
}

TEST(AccountFile, AFileWithoutAWholeRowLeavesRowZeroAsTheCallerSetIt) {
    // The three files fail in different ways: a row of five columns where six are needed, text
    // that does not parse, and a `main` that is not an array.
    for (const char* file : {R"({"main":["1","A","","ann@x.org","x"]})", "{broken", R"({"main":"row"})"}) {
        SaveArea area;
        area.Write("ann@x.org/account.info", file);
        json row;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SignIn("ann@x.org", "secret");
            Script(ktl_Script_sc_load_account);
            row = Global("accounts")[0];
        });
        // The password is still "secret" and not the file's "x", so a short row is refused as a
        // whole and not copied as far as it goes.
        EXPECT_EQ(row, json::parse(R"([true,"Ann",true,"ann@x.org","secret",true])")) << file;
    }
}

TEST(AccountFile, SigningInResetsTheDefaultsAndMakesANewDataHolder) {
    SaveArea area;
    double holders = -1;
    json fontSize;
    std::vector<std::string> shown;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        // 16 differs from the default of 13, so the check below shows that signing in has set it
        // back.
        SetGlobal("font_size", 16);
        BuiltinSpy message("show_message");
        Script(ktl_Script_sc_load_account);
        Script(ktl_Script_sc_load_account);
        shown = message.Calls();
        holders = tovarin::rt::Number(Builtin("instance_number", {N(53)}));
        fontSize = Global("font_size");
    });
    // Two sign-ins leave two instances of object 53, so the second makes its own and does not
    // re-use the first. The message is shown once over both.
    EXPECT_EQ(holders, 2);
    EXPECT_EQ(fontSize, 13);
    EXPECT_EQ(shown, std::vector<std::string>{"obpe error"});
}

TEST(AccountFile, TheScanMakesOneRowPerReadableAccountFolder) {
    SaveArea area;
    const auto student = [&](const std::string& name) {
        // The name doubles as the address, and the password is made from it, so a row put together
        // from two folders would show.
        return AccountFile(json::array({"1", name, "", name, Sealed("pw-" + name), "1"}).dump());
    };
    area.Write("a@x.org/account.info", student("a@x.org"));
    // Four folders must give no row, each for its own reason: b does not parse, d holds a
    // noaccess.txt, e has a row of two columns, and temp is left out although its row is whole.
    area.Write("b@x.org/account.info", "{broken");
    area.Write("c@x.org/account.info", student("c@x.org"));
    area.Write("c@x.org/profile.img", R"({"main":["AAEC"]})");
    area.Write("d@x.org/account.info", student("d@x.org"));
    area.Write("d@x.org/noaccess.txt", "");
    area.Write("e@x.org/account.info", R"({"main":["1","e"]})");
    area.Write("temp/account.info", student("temp"));
    area.Write("list_of_files.txt",
               "list_of_files.txt\ntemp/account.info\na@x.org/account.info\nb@x.org/account.info\n"
               "c@x.org/account.info\nc@x.org/profile.img\nd@x.org/account.info\nd@x.org/noaccess.txt\n"
               "e@x.org/account.info\n");
    json accounts;
    std::vector<std::string> index;
    // The first run of the defaults scans the folders.
    Harness_Run("{}", [&](const HarnessFrames&) {
        accounts = Global("accounts");
        index = tovarin::storage::IndexEntries();
    });
    ASSERT_EQ(accounts.size(), 2u);
    // The rows follow the order of the index, so a comes before c although temp and b are listed
    // around them.
    EXPECT_EQ(accounts[0], json::parse(R"(["1","a@x.org",true,"a@x.org","pw-a@x.org","1"])"));
    EXPECT_EQ(accounts[1][3], "c@x.org");
    // The length is given because the first byte is zero, and a string made from the literal alone
    // would be empty.
    EXPECT_EQ(area.Read("c@x.org/profile.png"), std::string("\x00\x01\x02", 3));
    // rfind with position 0 can match only at the start, so this asks whether the entry begins
    // with "temp/".
    for (const std::string& entry : index) EXPECT_NE(entry.rfind("temp/", 0), 0u) << entry;
    EXPECT_FALSE(area.Has("temp/account.info"));
}

// The scan over a save area of many accounts, one of them with an account
// file of megabytes (members a later version or a hand added, the row last):
// every folder gives its row in index order, every picture is written and
// entered once, and the index file is written once for the whole scan, not
// once per picture. A scan with nothing new writes nothing; a changed
// picture is written again.
TEST(AccountFile, AScanOfManyFoldersAndALargeAccountFileReadsEveryRow) {
    constexpr int kFolders = 300;
    SaveArea area;
    const auto name = [](int i) { return "user" + std::to_string(i) + "@x.org"; };
    // Three bytes give each folder a picture of its own: folder 299 gets 43, 1 and the mark, since
    // 299 is 256 + 43. A picture written to the wrong folder would therefore be noticed.
    const auto picture = [](int i, char mark) { return std::string{char(i % 256), char(i / 256), mark}; };
    const auto pictureFile = [](const std::string& bytes) {
        // Three bytes become four base64 characters, so 16 leaves ample room for them and the
        // closing zero.
        char text[16];
        base64_encode(bytes.data(), int(bytes.size()), text, int(sizeof text));
        return R"({"sync_time":[2026100],"main":[")" + std::string(text) + "\"]}";
    };
    std::string index = "list_of_files.txt\n";
    for (int i = 0; i < kFolders; ++i) {
        const json row = {"1", "Name " + std::to_string(i), "", name(i), Sealed("pw" + std::to_string(i)), "1"};
        area.Write(name(i) + "/account.info", AccountFile(row.dump()));
        area.Write(name(i) + "/profile.img", pictureFile(picture(i, 'a')));
        index += name(i) + "/account.info\n" + name(i) + "/profile.img\n";
    }
    // About 2 MB of small objects, numbers and texts before the row.
    json large = {{"sync_time", {2026100}}, {"objects", json::array()}, {"numbers", json::array()}};
    for (int i = 0; i < 50000; ++i) {
        large["objects"].push_back({{"id", i}, {"name", "item" + std::to_string(i)}});
        large["numbers"].push_back(i * 7.5);
    }
    const std::string row = json::array({"1", "Large", "", "large@x.org", Sealed("big"), "1"}).dump();
    std::string largeText = large.dump();
    // The row is put into the text just before the closing brace. Added as a member it would be
    // sorted by key and stand ahead of "numbers", and the reader would not have to pass all the
    // rest to reach it.
    largeText.insert(largeText.size() - 1, R"(,"main":)" + row);
    // This stops the test if a later change to the filler makes the file too small to be a fair
    // trial.
    ASSERT_GT(largeText.size(), 2000000u);
    area.Write("large@x.org/account.info", largeText);
    index += "large@x.org/account.info\n";
    area.Write("list_of_files.txt", index);

    json accounts;
    std::vector<std::string> entries, indexWrites, rescanWrites, rescanSaves, changedSaves;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // These come from the scan at the start of the run; the scans below are the ones whose
        // writes are counted.
        accounts = Global("accounts");
        entries = tovarin::storage::IndexEntries();
        const auto indexFileWrites = [](const BuiltinSpy& opened) {
            std::vector<std::string> writes;
            for (const std::string& call : opened.Calls())
                if (call.rfind("list_of_files.txt", 0) == 0) writes.push_back(call);
            return writes;
        };
        // The pictures gone again, from the disk and the index (one write).
        std::vector<std::string> kept;
        for (const std::string& entry : tovarin::storage::IndexEntries()) {
            // "/profile.png" is 12 characters long. Taking these files and their entries away
            // gives the next scan all 300 pictures to write again.
            if (entry.size() > 12 && entry.compare(entry.size() - 12, 12, "/profile.png") == 0)
                std::filesystem::remove(area.Path(entry));
            else
                kept.push_back(entry);
        }
        tovarin::storage::SetIndex(kept);
        {
            // Each spy lives in its own block, so it records one scan. The calls still go through,
            // as the files are needed afterwards.
            BuiltinSpy opened("file_text_open_write", true);
            Script(ktl_Script_sc_load_accounts_from_file);
            indexWrites = indexFileWrites(opened);
        }
        {
            BuiltinSpy opened("file_text_open_write", true);
            BuiltinSpy saved("buffer_save", true);
            Script(ktl_Script_sc_load_accounts_from_file);
            rescanWrites = indexFileWrites(opened);
            rescanSaves = saved.Calls();
        }
        // The new picture differs from the old one in its last byte and has the same length, so
        // comparing sizes would not find the change.
        area.Write(name(7) + "/profile.img", pictureFile(picture(7, 'b')));
        {
            BuiltinSpy saved("buffer_save", true);
            Script(ktl_Script_sc_load_accounts_from_file);
            changedSaves = saved.Calls();
        }
    });
    ASSERT_EQ(accounts.size(), size_t(kFolders + 1));
    for (int i = 0; i < kFolders; ++i) {
        // The folder number is in the name, the address and the password, so a row that is
        // missing, doubled or out of place fails here.
        EXPECT_EQ(accounts[size_t(i)],
                  json::array({"1", "Name " + std::to_string(i), true, name(i), "pw" + std::to_string(i), "1"}))
            << i;
        EXPECT_EQ(area.Read(name(i) + "/profile.png"), picture(i, i == 7 ? 'b' : 'a')) << i;
        EXPECT_EQ(std::count(entries.begin(), entries.end(), name(i) + "/profile.png"), 1) << i;
    }
    // The large file is listed last in the index, so its row must be the last one too.
    EXPECT_EQ(accounts[size_t(kFolders)], json::parse(R"(["1","Large",true,"large@x.org","big","1"])"));
    EXPECT_EQ(indexWrites.size(), 1u);
    EXPECT_TRUE(rescanWrites.empty());
    EXPECT_TRUE(rescanSaves.empty());
    ASSERT_EQ(changedSaves.size(), 1u);
    EXPECT_NE(changedSaves[0].find(name(7) + "/profile.png"), std::string::npos) << changedSaves[0];
    // The index file holds the index as it ends (the run's end added the state file).
    std::vector<std::string> lines;
    std::istringstream text(area.Read("list_of_files.txt"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    // `entries` was taken after the first scan, before the pictures were removed. The lists match
    // only if the later scan entered the pictures again in the same order, with the state file
    // following them.
    entries.push_back("state.info");
    EXPECT_EQ(lines, entries);
}

TEST(AccountFile, NoAccountFoldersEmptyTheTableAndNothingIsSaved) {
    SaveArea area;
    json accounts;
    std::vector<std::string> queued, index;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Signing in puts a row in the table, but no file is written for it, so the scan finds no
        // folder and must drop that row.
        SignIn("ann@x.org", "pw");
        ClearQueue();
        Script(ktl_Script_sc_load_accounts_from_file);
        accounts = Global("accounts");
        // With the table empty there is no row 0 to save, and the call has to return without
        // queueing anything.
        Script(ktl_Script_sc_save_account);
        queued = Queue();
        index = tovarin::storage::IndexEntries();
    });
    EXPECT_EQ(accounts, json::array());
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(index, std::vector<std::string>{"list_of_files.txt"});
}

TEST(AccountFile, AnAccountNameThatWouldLeaveTheSaveAreaIsRefused) {
    SaveArea area;
    std::vector<std::string> shown, queued;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        // The account name becomes the folder name, so this one would give a path above the save
        // area. The save must report it and stop before the file reaches the queue.
        SignIn("../elsewhere", "pw");
        ClearQueue();
        BuiltinSpy message("show_message");
        Script(ktl_Script_sc_save_account);
        shown = message.Calls();
        queued = Queue();
    });
    EXPECT_EQ(shown, std::vector<std::string>{"The calendar data is corrupt: refused path ../elsewhere/account.info"});
    EXPECT_TRUE(queued.empty());
}

}  // namespace
