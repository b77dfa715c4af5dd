// The package unzip: entries land below the target folder and never outside
// it (absolute names, ".." parts in either slash, links), and a damaged or
// missing archive is a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/PackageUnzip.h"

namespace fs = std::filesystem;

namespace {

// Builds real archives with libzip, unpacks them with Package_ExpandZip and looks at what reached
// the disk. WriteZip turns a list of entries into an archive; for a link entry the data is the
// link's target. The target folder "out" lies one level inside m_dir, so an entry that climbs out
// by one ".." would appear in m_dir, where the test looks for it and tear-down removes it.
struct Entry {
    std::string name;
    std::string data;
    bool link = false;
};

void WriteZip(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must live until then.
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name;
        // The Unix file mode sits in the upper 16 bits of the external attributes, and S_IFLNK
        // there marks the entry as a symbolic link.
        if (e.link)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    // The archive is written to disk only here.
    ASSERT_EQ(zip_close(z), 0);
}

std::string Read(const fs::path& p) {
    std::stringstream s;
    // A file that cannot be opened gives an empty string, so a missing file fails the comparison
    // with its expected text.
    s << std::ifstream(p).rdbuf();
    return s.str();
}

class PackageUnzip : public ::testing::Test {
protected:
    void SetUp() override {
        g_fInhibitDefaultOutput = true;
        // The process id keeps test runs at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("kestova-unzip-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "out");
    }
    void TearDown() override {
        g_fInhibitDefaultOutput = false;
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST_F(PackageUnzip, EntriesStayInsideTheFolder) {
    WriteZip(m_dir / "p.zip", {{"assets/game.ios", "game"},
                               {"assets/sub/", ""},
                               {"./a/./b.txt", "b"},
                               {"../evil.txt", "x"},
                               {"a/../../evil2.txt", "x"},
                               {"..\\evil3.txt", "x"},
                               {"/tmp/evil4.txt", "x"},
                               {"C:/evil5.txt", "x"},
                               {"link", "/etc/passwd", true}});
    // The result counts files written: game.ios and a/b.txt. The folder entry and the refused
    // entries do not count.
    EXPECT_EQ(Package_ExpandZip((m_dir / "out").string(), (m_dir / "p.zip").string()), 2);
    EXPECT_EQ(Read(m_dir / "out" / "assets" / "game.ios"), "game");
    EXPECT_EQ(Read(m_dir / "out" / "a" / "b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(m_dir / "out" / "assets" / "sub"));
    // exists() follows links and would miss a dangling one, so the link itself is checked as well.
    EXPECT_FALSE(fs::is_symlink(m_dir / "out" / "link"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "link"));
    for (const char* evil : {"evil.txt", "evil2.txt", "evil3.txt"}) EXPECT_FALSE(fs::exists(m_dir / evil)) << evil;
    EXPECT_FALSE(fs::exists("/tmp/evil4.txt"));
    // Nothing but the two files and their folders was made.
    int count = 0;
    // This also covers "C:/evil5.txt", which has no check of its own: unpacked as a file below
    // "out" it would make the count 3.
    for (const auto& e : fs::recursive_directory_iterator(m_dir / "out")) count += e.is_regular_file();
    EXPECT_EQ(count, 2);
}

TEST_F(PackageUnzip, MissingDamagedOrOversizedArchivesFail) {
    EXPECT_LE(Package_ExpandZip((m_dir / "out").string(), (m_dir / "missing.zip").string()), 0);
    std::ofstream(m_dir / "bad.zip") << "PK\x03\x04 not really a zip";
    EXPECT_LE(Package_ExpandZip((m_dir / "out").string(), (m_dir / "bad.zip").string()), 0);
    WriteZip(m_dir / "big.zip", {{"big.bin", std::string(4096, 'z')}});
    // The limit is on expanded bytes: 4096 equal letters compress to far less than 1000, yet must
    // be refused.
    Package_SetMaxExpandedBytes(1000);
    EXPECT_LE(Package_ExpandZip((m_dir / "out").string(), (m_dir / "big.zip").string()), 0);
    // Zero lifts the limit, as the last unpacking shows. The setting outlives the call, so it is
    // put back here.
    Package_SetMaxExpandedBytes(0);
    EXPECT_FALSE(fs::exists(m_dir / "out" / "big.bin"));
    EXPECT_EQ(Package_ExpandZip((m_dir / "out").string(), (m_dir / "big.zip").string()), 1);
}

}  // namespace
