// Synchronous unzip: every entry passes the path test before anything is
// written, refused entries are reported and skipped, and the count covers all
// entries of the archive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/ZipUnzip.h"

namespace fs = std::filesystem;

namespace {
namespace ZipUnzipTestLocal {

// Text from the console gathers here for the whole of a test. SetUp empties it, so a test may
// compare the entire string and not just search in it.
std::string g_output;
void Capture(const char* text) { g_output += text; }

// What WriteZip puts into an archive for one name. A mode of 0 means that no Unix permissions are
// set on the entry; otherwise it holds the permission bits alone, such as 0640.
struct Entry {
    std::string name;
    std::string data;
    zip_uint32_t mode = 0;
    bool stored = false;
};

// Writes the entries in the order given, which the tests rely on for counts, name slots and byte
// offsets. The fatal assertions inside require a void return type.
void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it and
        // reads it when the archive is closed. The entries must therefore outlive zip_close below.
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name;
        // Unix modes sit in the upper 16 bits of the external attributes, together with the file
        // type: 0640 becomes 0100640 shifted left by 16.
        if (e.mode)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFREG | e.mode) << 16);
    }
    // libzip writes the archive during this call, so a problem with the data or the disk shows up
    // here and not when the entries are added.
    ASSERT_EQ(zip_close(z), 0);
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// need to tell the two apart call fs::exists.
std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
}

class ZipUnzip : public ::testing::Test {
protected:
    void SetUp() override {
        g_fInhibitDefaultOutput = true;
        g_output.clear();
        g_pOutputFunc = Capture;
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("kestova-zipunzip-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "box");
    }
    void TearDown() override {
        // The hook is a global pointer, so it is cleared here; otherwise output from later tests
        // would keep flowing into g_output.
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST(ZipPathTest, RefusesEveryWayOut) {
    const std::string d = "/save/d";
    struct Case {
        std::string full;
        bool valid;
    };
    // Two dots count only as a whole path component, so "..foo" and "a..b" pass, while "a/.." is
    // refused even though it resolves to the folder itself. A backslash separates components just
    // as a slash does. In the last two rows the folder has 7 characters, the slash adds one and
    // the filler makes up the rest: a full path of exactly kUnzipPathLimit passes and one
    // character more fails.
    const Case cases[] = {
        {d + "/a.txt", true},
        {d + "/x/y/z.txt", true},
        {"/SAVE/D/a.txt", true},  // the folder is compared without case
        {d + "/..foo/a", true},
        {d + "/a..b", true},
        {d + "\\a.txt", true},
        {d, false},
        {d + "/", true},
        {d + "x/a.txt", false},
        {"/save/e/a.txt", false},
        {d + "/../evil.txt", false},
        {d + "/a/..", false},
        {d + "/..\\..\\x", false},
        {d + "/a\\..\\..\\x", false},
        {d + "/a/../../x", false},
        {d + "/..", false},
        {d + "/" + std::string(kUnzipPathLimit - d.size() - 1, 'n'), true},
        {d + "/" + std::string(kUnzipPathLimit - d.size(), 'n'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidPath(d, c.full), c.valid) << c.full;
}

TEST_F(ZipUnzip, MissingArchiveGivesZeroAndSaysSo) {
    const std::string archive = (m_dir / "missing.zip").string();
    EXPECT_EQ(Command_Unzip(archive.c_str(), (m_dir / "box").c_str()), 0);
    EXPECT_EQ(g_output, "Unable to open " + archive + " for decompression\n");
}

TEST_F(ZipUnzip, ExtractsInsideTheFolderAndSkipsSuspiciousEntries) {
    const fs::path archive = m_dir / "in.zip";
    // Two ordinary files, three names that climb by different separators, a folder entry and an
    // empty file: seven entries in all, of which two end up on disk.
    WriteZip(archive, {{"a.txt", "alpha"},
                       {"sub/b.txt", "beta", 0640},
                       {"../evil.txt", "evil"},
                       {"a/..", "climb"},
                       {"..\\..\\x", "back"},
                       {"folder/", ""},
                       {"empty.txt", ""}});
    const fs::path box = m_dir / "box";
    char names[8][64];
    // A known filler makes it visible whether the unzip touched a slot.
    std::memset(names, 'z', sizeof names);
    // Refused, folder and empty entries count too, hence 7. The table has 8 slots of 64
    // characters, so the box path plus the entry name must stay below 64 for the comparisons
    // further down.
    EXPECT_EQ(Command_Unzip(archive.c_str(), box.c_str(), 8, 64, &names[0][0]), 7);
    EXPECT_EQ(Read(box / "a.txt"), "alpha");
    EXPECT_EQ(Read(box / "sub/b.txt"), "beta");
    EXPECT_EQ(fs::status(box / "sub/b.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(m_dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(box / "folder"));
    EXPECT_FALSE(fs::exists(box / "empty.txt"));
    // Only the two files: nothing else landed in the folder or beside it.
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(m_dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);  // the archive and the two entries
    for (const char* bad : {"../evil.txt", "a/..", "..\\..\\x"}) {
        const std::string line = "UNZIP: Suspicious zip entry file will be ignored: " + box.string() + "/" + bad + "\n";
        EXPECT_NE(g_output.find(line), std::string::npos) << bad;
    }
    // Slots follow the position of the entry in the archive, and each holds the full destination
    // path rather than the name from the archive.
    EXPECT_EQ(std::string(names[0]), (box / "a.txt").string());
    EXPECT_EQ(std::string(names[1]), (box / "sub/b.txt").string());
    EXPECT_EQ(names[2][0], 'z');  // a refused entry leaves its slot as it was
}

TEST_F(ZipUnzip, NamesAreCutToTheirSlot) {
    const fs::path archive = m_dir / "in.zip";
    WriteZip(archive, {{"long-name.txt", "x"}});
    char names[1][8];
    EXPECT_EQ(Command_Unzip(archive.c_str(), (m_dir / "box").c_str(), 1, 8, &names[0][0]), 1);
    // A slot of 8 holds the first 7 characters of the destination path and the terminating NUL.
    EXPECT_EQ(std::string(names[0]), (m_dir / "box").string().substr(0, 7));
}

TEST_F(ZipUnzip, StoredEntryWithAWrongChecksumIsNotWritten) {
    const fs::path archive = m_dir / "in.zip";
    WriteZip(archive, {{"s.txt", "stored body", 0, true}});
    std::string bytes = Read(archive);
    // A local header has 30 fixed bytes, then the 5 characters of "s.txt", so the body starts at
    // offset 35. The check makes sure that the bytes lie there uncompressed before one of them is
    // changed.
    ASSERT_EQ(bytes.compare(30 + 5, 11, "stored body"), 0);
    bytes[30 + 5] = 'S';  // only the checksum can tell
    std::ofstream(archive, std::ios::binary) << bytes;
    // The entry still counts although its file is not kept.
    EXPECT_EQ(Command_Unzip(archive.c_str(), (m_dir / "box").c_str()), 1);
    EXPECT_FALSE(fs::exists(m_dir / "box/s.txt"));
}

TEST_F(ZipUnzip, DamagedEntryIsNotWritten) {
    const fs::path archive = m_dir / "in.zip";
    WriteZip(archive, {{"good.txt", std::string(4000, 'g')}, {"bad.txt", std::string(4000, 'b')}});
    // Flip bytes in the second entry's compressed data so its CRC fails.
    std::string bytes = Read(archive);
    // The first entry's header signature is at offset 0; searching from 4 skips it and finds the
    // second entry's header.
    const size_t local = bytes.find(std::string("PK\3\4"), 4);
    ASSERT_NE(local, std::string::npos);
    // Past the 30 header bytes and the 7 characters of "bad.txt", this hits the third byte of the
    // compressed data. XOR with a nonzero value is certain to change it.
    bytes[local + 30 + 7 + 2] ^= 0x55;
    std::ofstream(archive, std::ios::binary) << bytes;
    EXPECT_EQ(Command_Unzip(archive.c_str(), (m_dir / "box").c_str()), 2);
    EXPECT_EQ(Read(m_dir / "box/good.txt"), std::string(4000, 'g'));
    EXPECT_FALSE(fs::exists(m_dir / "box/bad.txt"));
}

}  // namespace ZipUnzipTestLocal
}  // namespace
