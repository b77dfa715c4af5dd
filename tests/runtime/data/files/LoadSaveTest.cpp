// The file layer: where names land, what is refused, whole-file writes that
// never lose the old file, the file records' text rules and the folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "tests/runtime/data/files/FileArea.h"

namespace {

using LoadSaveMapping = FileArea;

// Bytes come back signed, so 0xFF reads as -1 just like the end of the file. The loop therefore
// stops only when fgetc gives -1 and zvfeof agrees; testing -1 alone would cut a binary file at
// its first 0xFF.
std::string ReadAll(_ZVFILE* f) {
    std::string s;
    for (int c; (c = LoadSave::fgetc(f)) != -1 || !LoadSave::zvfeof(f);) s.push_back(char(c));
    return s;
}

TEST_F(LoadSaveMapping, NamesLandInTheSaveAreaAndFoldOnTheBundleSide) {
    EXPECT_EQ(LoadSave::_GetSaveFileName(std::string("Notes.txt")), Save() + "Notes.txt");
    EXPECT_EQ(LoadSave::_GetSaveFileName(std::string("acct/Notes.txt")), Save() + "acct/Notes.txt");
    // Bundle names are folded to lower case with spaces turned into underscores, so "My File.txt"
    // becomes "my_file.txt". Save names above keep their letter case.
    EXPECT_EQ(LoadSave::_GetBundleFileName(std::string("My File.txt")), Bundle() + "my_file.txt");
    // An absolute path inside the save area is used as it is.
    EXPECT_EQ(LoadSave::_GetSaveFileName(Save() + "x.txt"), Save() + "x.txt");
    // A backslash is a separator before anything else is decided.
    EXPECT_EQ(LoadSave::_GetSaveFileName(std::string("a\\b.txt")), Save() + "a/b.txt");
    // "Notes.txt" alone needs 10 bytes with its terminator, so 8 are too few whatever the save
    // folder is. The caller gets -1 and an empty string, not a shortened path that could name
    // another file.
    char small[8];
    EXPECT_EQ(LoadSave::_GetSaveFileName(small, sizeof small, "Notes.txt"), -1);  // does not fit
    EXPECT_STREQ(small, "");
    char dst[2048];
    EXPECT_EQ(LoadSave::_GetSaveFileName(dst, sizeof dst, nullptr), -1);
    EXPECT_EQ(LoadSave::_GetSaveFileName(dst, sizeof dst, std::string(3000, 'n').c_str()), -1);
}

TEST_F(LoadSaveMapping, WithTheDataFileAboveTheSaveAreaASaveAreaPathNamesItself) {
    // A game in the home folder: its folder holds the save area.
    MemoryManager::Free(g_pGameName);
    NameTheGame(m_root + "/game.ios");
    // The rest of the test depends on the save area lying under the game's own folder, hence the
    // ASSERT. rfind with position 0 is a starts-with check.
    ASSERT_EQ(Save().rfind(m_root + "/", 0), 0u) << Save();
    EXPECT_EQ(LoadSave::_GetSaveFileName(std::string("dest/a.txt")), Save() + "dest/a.txt");
    const std::string once = LoadSave::_GetSaveFileName(std::string("dest/a.txt"));
    EXPECT_EQ(LoadSave::_GetSaveFileName(once), once);  // mapping again changes nothing
    // A path in the game's folder but outside the save area is moved over: the folder prefix is
    // dropped and the remainder, "other.txt", is placed under Save().
    EXPECT_EQ(LoadSave::_GetSaveFileName(m_root + "/other.txt"), Save() + "other.txt");
}

TEST_F(LoadSaveMapping, AFailedWriteNamesItsFileAndTheReason) {
    // A regular file takes the name "plain", so "plain/prefs.json" cannot be created beneath it
    // and the system reports ENOTDIR.
    Put(Save() + "plain", "a file where a folder should be");
    struct Case {
        const char* name;
        // A null entry puts the normal write function in place, so that case has to fail in the
        // file system itself.
        LoadSaveWriteFn write;
        const char* reason;
    };
    const Case cases[] = {
        {"plain/prefs.json", nullptr, "(create: Not a directory)"},
        {"prefs.json",
         [](int, const void*, size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         },
         "(write: No space left on device)"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // A read-only folder (the superuser writes anyway: not checked as root).
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner enter and list the folder but not add to it, so creating the
        // new file fails with EACCES.
        std::filesystem::create_directories(Save() + "locked");
        ::chmod((Save() + "locked").c_str(), 0500);
        all.push_back({"locked/prefs.json", nullptr, "(create: Permission denied)"});
    }
    for (const Case& c : all) {
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // search below.
        s_output().clear();
        LoadSave_SetWriteFunction(c.write);
        EXPECT_FALSE(LoadSave::WriteFile(c.name, "x", 1)) << c.name;
        LoadSave_SetWriteFunction(nullptr);
        // The message carries the full mapped path, not the name the caller passed, and tells a
        // failed create from a failed write.
        EXPECT_NE(Output().find("_WriteFile: " + Save() + c.name + " could not be written " + c.reason),
                  std::string::npos)
            << Output();
    }
    ::chmod((Save() + "locked").c_str(), 0700);
}

TEST_F(LoadSaveMapping, NamesOutsideBothFoldersAreRefusedUnlessAdmitted) {
    // Refusal shows as an empty string. The backslash form is caught because separators are
    // converted first; "a/../../x.txt" goes down one folder and up two, ending above the root; "~"
    // is not expanded to a home folder.
    for (const char* name : {"../x.txt", "..\\..\\x.txt", "a/../../x.txt", "/etc/hostname", "~/x.txt"}) {
        EXPECT_EQ(LoadSave::_GetSaveFileName(std::string(name)), "") << name;
        EXPECT_EQ(LoadSave::_GetBundleFileName(std::string(name)), "") << name;
    }
    EXPECT_FALSE(LoadSave::WriteFile("../x.txt", "x", 1));
    // This is where "../x.txt" would have landed, one level above the save area.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/x.txt"));
    uint32_t size = 0;
    EXPECT_EQ(LoadSave::ReadBundleFile("/etc/hostname", &size), nullptr);  // never read as given

    const std::string outside = m_root + "/outside.txt";
    Put(outside, "data");
    // The last argument chooses the kind of entry: false admits this exact path, true admits
    // everything below a folder.
    AddToWhiteList(&g_pSaveWhitelist, outside.c_str(), false);
    EXPECT_EQ(LoadSave::_GetSaveFileName(outside), outside);
    EXPECT_EQ(LoadSave::_GetSaveFileName(m_root + "/OUTSIDE.txt"), "");  // letter case counts here
    const std::string folder = m_root + "/picked/";
    AddToWhiteList(&g_pLoadWhitelist, folder.c_str(), true);
    EXPECT_EQ(LoadSave::_GetBundleFileName(folder + "Any.txt"), folder + "Any.txt");  // unfolded
    EXPECT_TRUE(IsDirectoryInWhitelist(g_pLoadWhitelist, (folder + "x").c_str()));
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, outside.c_str()));  // exact entries are no folders
    // Once the source answers true, the confinement is off: the climbing name refused earlier now
    // resolves, and the bundle reader opens `outside` although only the save list admits it.
    LoadSave_SetSandboxSource([] { return true; });
    EXPECT_EQ(LoadSave::_GetSaveFileName(std::string("../x.txt")), m_root + "/x.txt");
    uint8_t* data = LoadSave::ReadBundleFile(outside, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 4u);
    // The returned block belongs to the caller and goes back through MemoryManager.
    MemoryManager::Free(data);
    // Both lists are globals, so entries left in them would admit these paths in later tests.
    ClearWhiteLists();
}

TEST_F(LoadSaveMapping, AWholeFileWriteReplacesTheFileOnlyOnceItIsComplete) {
    ASSERT_TRUE(LoadSave::WriteFile("acct/prefs.json", "old", 3));
    struct stat st {};
    ASSERT_EQ(stat((Save() + "acct/prefs.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((Save() + "acct").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Save().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A writer that carries on after short writes sees "newer" go out as 2 bytes, then 2, then
    // fail on the last 1. The failure comes when most of the new content is already on disk, which
    // is when an in-place write would have lost "old".
    LoadSave_SetWriteFunction([](int fd, const void* data, size_t n) -> ssize_t {
        if (n > 2) return ::write(fd, data, 2);  // part of it, then the disk is full
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(LoadSave::WriteFile("acct/prefs.json", "newer", 5));
    LoadSave_SetWriteFunction(nullptr);
    EXPECT_EQ(Get(Save() + "acct/prefs.json"), "old");
    // The single entry is prefs.json itself; a temporary file left by the failed write would make
    // it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Save() + "acct"), {}), 1);  // no leftovers

    // A record opened for writing closes with the same result.
    _ZVFILE* f = LoadSave::fopen((Save() + "acct/prefs.json").c_str(), "w");
    LoadSave::fputs(f, "new");
    // Installed after fputs, yet the close still fails: the record holds its text in memory and
    // writes it at fclose. Opening with "w" has not emptied the file either, as the last check
    // shows.
    LoadSave_SetWriteFunction([](int, const void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    EXPECT_FALSE(LoadSave::fclose(f));
    LoadSave_SetWriteFunction(nullptr);
    EXPECT_EQ(Get(Save() + "acct/prefs.json"), "old");
}

TEST_F(LoadSaveMapping, TextRecordsSkipAByteOrderMarkAndWriteCrLf) {
    Put(Save() + "bom.txt", "\xEF\xBB\xBFhi");
    _ZVFILE* t = LoadSave::fopen((Save() + "bom.txt").c_str(), "rt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ReadAll(t), "hi");
    EXPECT_FALSE(LoadSave::fclose(t));  // read only
    _ZVFILE* b = LoadSave::fopen((Save() + "bom.txt").c_str(), "rb");
    // Binary mode hands over the three mark bytes that "rt" skipped.
    EXPECT_EQ(ReadAll(b), "\xEF\xBB\xBFhi");
    LoadSave::fclose(b);

    _ZVFILE* w = LoadSave::fopen((Save() + "crlf.txt").c_str(), "w");
    // The result counts bytes stored, not characters passed. Each lone \n becomes \r\n and an
    // existing \r\n is kept, so the 6 input bytes give 2+1+2+1+2 = 8.
    EXPECT_EQ(LoadSave::fputs(w, "\na\r\nb\n"), 8);
    EXPECT_TRUE(LoadSave::fclose(w));
    EXPECT_EQ(Get(Save() + "crlf.txt"), "\r\na\r\nb\r\n");
    _ZVFILE* empty = LoadSave::fopen((Save() + "empty.txt").c_str(), "w");
    // Closing a record that was never written to still creates the file, with no content.
    EXPECT_TRUE(LoadSave::fclose(empty));
    EXPECT_TRUE(std::filesystem::exists(Save() + "empty.txt"));
    EXPECT_EQ(LoadSave::fopen((Save() + "missing.txt").c_str(), "r"), nullptr);

    _ZVFILE* a = LoadSave::fopen((Save() + "crlf.txt").c_str(), "a+");
    // Append mode starts at the end of the existing 8 bytes, so "c" follows them.
    EXPECT_EQ(LoadSave::ftell(a), 8);
    LoadSave::fputs(a, "c");
    EXPECT_TRUE(LoadSave::fclose(a));
    EXPECT_EQ(Get(Save() + "crlf.txt"), "\r\na\r\nb\r\nc");
}

TEST_F(LoadSaveMapping, RecordsReadNumbersAndSignedBytes) {
    Put(Save() + "n.txt", "  12.5e1 x\xFF");
    _ZVFILE* f = LoadSave::fopen((Save() + "n.txt").c_str(), "r");
    double v = 0;
    // Leading spaces are skipped and the exponent is read: 12.5e1 is 125.
    EXPECT_TRUE(LoadSave::freadreal(f, &v));
    EXPECT_EQ(v, 125.0);
    // A failed read restores the position to before the skipped space, which is why the next fgetc
    // returns ' ' and not 'x'.
    EXPECT_FALSE(LoadSave::freadreal(f, &v));  // "x" is no number: no move
    EXPECT_EQ(LoadSave::fgetc(f), ' ');
    EXPECT_EQ(LoadSave::fgetc(f), 'x');
    EXPECT_EQ(LoadSave::fgetc(f), -1);  // the byte 0xFF
    EXPECT_TRUE(LoadSave::zvfeof(f));
    LoadSave::fclose(f);
}

TEST_F(LoadSaveMapping, FoldersExistsAndTheTemporaryFolder) {
    ASSERT_TRUE(LoadSave::WriteFile("dir/f.txt", "x", 1));
    EXPECT_TRUE(LoadSave::SaveFileExists("dir"));
    // The result tells whether something was removed, so the second call on the same name gives
    // false. The folder "dir" stays behind and is checked again at the end.
    EXPECT_TRUE(LoadSave::RemoveSaveFile("dir/f.txt"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile("dir/f.txt"));
    Put(Bundle() + "shipped.txt", "bundle");
    EXPECT_TRUE(LoadSave::BundleFileExists("Shipped.txt"));
    EXPECT_TRUE(FileExists("shipped.txt"));
    // Extensions look a name up as given first, then folded letter by letter.
    Put(Bundle() + "As Given.bin", "");
    Put(Bundle() + "\xC3\xA9t\xC3\xA9_lib.so", "");
    char dst[2048];
    EXPECT_TRUE(_TryGetBundleFilePath("As Given.bin", dst, sizeof dst));
    EXPECT_EQ(std::string(dst), Bundle() + "As Given.bin");
    // Folding works on letters, not bytes: the two-byte capital É becomes é, T becomes t and the
    // space an underscore, which matches the second file.
    EXPECT_TRUE(_TryGetBundleFilePath("\xC3\x89T\xC3\x89 Lib.so", dst, sizeof dst));
    EXPECT_EQ(std::string(dst), Bundle() + "\xC3\xA9t\xC3\xA9_lib.so");
    EXPECT_FALSE(_TryGetBundleFilePath("none.so", dst, sizeof dst));

    INITIALIZE_Support_File();
    // Copied into a string because the path is still needed after FINALIZE_Support_File, when
    // File_TempDir returns null.
    const std::string temp = File_TempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(LoadSave::_GetSaveFileName(temp + "scratch"), temp + "scratch");  // admitted
    Put(temp + "sub/file", "x");
    std::filesystem::create_directory_symlink(Save(), temp + "link");
    FINALIZE_Support_File();
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::exists(Save() + "dir"));  // a link is removed, not followed
    EXPECT_EQ(File_TempDir(), nullptr);
}

}  // namespace
