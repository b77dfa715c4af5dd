// Archives that lie about their entries (declared sizes, entry counts,
// offsets): "zip_unzip" never sizes memory or output from a declared number
// the archive cannot hold, writes no lying entry, and still unpacks the honest
// entries beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/ZipUnzip.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kStored = 0, kDeflated = 8;

// One entry of a hand-made archive: its name and bytes as they are stored,
// with what the central directory claims about them (honest by default).
struct RawEntry {
    std::string name;
    std::string stored;  // the bytes after the local header
    uint32_t crc = 0;
    uint32_t size = 0;  // uncompressed
    uint16_t method = kStored;
    // Lies told by the central directory, when set.
    int64_t claimedSize = -1;
    int64_t claimedCompressed = -1;
    int64_t claimedOffset = -1;
};

RawEntry Stored(const std::string& name, const std::string& data) {
    return {name, data, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))),
            uint32_t(data.size())};
}

RawEntry Deflated(const std::string& name, const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    RawEntry e = Stored(name, data);
    e.stored = out;
    e.method = kDeflated;
    return e;
}

void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// Lies of the end record, when set.
struct EndLies {
    int64_t count = -1;
    int64_t directoryOffset = -1;
};

std::string Build(const std::vector<RawEntry>& entries, EndLies lies = {}) {
    std::string out;
    std::vector<uint32_t> offsets;
    for (const RawEntry& e : entries) {
        offsets.push_back(uint32_t(out.size()));
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put32(out, 0);  // time and date
        Put32(out, e.crc);
        Put32(out, uint32_t(e.stored.size()));
        Put32(out, e.size);
        Put16(out, uint32_t(e.name.size()));
        Put16(out, 0);
        out += e.name + e.stored;
    }
    const uint32_t directory = uint32_t(out.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        Put32(out, 0x02014b50);
        Put16(out, 0x0314);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put32(out, 0);
        Put32(out, e.crc);
        Put32(out, uint32_t(e.claimedCompressed >= 0 ? e.claimedCompressed : int64_t(e.stored.size())));
        Put32(out, uint32_t(e.claimedSize >= 0 ? e.claimedSize : int64_t(e.size)));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0100644u << 16);
        Put32(out, uint32_t(e.claimedOffset >= 0 ? e.claimedOffset : int64_t(offsets[i])));
        out += e.name;
    }
    const uint32_t directorySize = uint32_t(out.size()) - directory;
    const uint32_t count = uint32_t(lies.count >= 0 ? lies.count : int64_t(entries.size()));
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, directorySize);
    Put32(out, uint32_t(lies.directoryOffset >= 0 ? lies.directoryOffset : int64_t(directory)));
    Put16(out, 0);
    return out;
}

std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

// The resident size of this process now, in bytes.
uint64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

// Runs the unzip in a child process and reports how far the child's peak
// resident size rose above this process's size: a peak of its own, whatever
// earlier tests did to this process's. The files it writes are on disk for
// the caller; its result is the child's exit status.
struct Measured {
    int count = -1;
    uint64_t grewBy = 0;
};
Measured UnzipMeasured(const fs::path& archive, const fs::path& box) {
    const uint64_t base = ResidentBytes();
    const pid_t child = ::fork();
    if (child == 0) _exit(Command_Unzip(archive.c_str(), box.c_str()) & 0xff);
    int status = 0;
    rusage usage{};
    Measured m;
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return m;
    m.count = WEXITSTATUS(status);
    const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
    m.grewBy = peak > base ? peak - base : 0;
    return m;
}

std::string g_output;
void Capture(const char* text) { g_output += text; }

class ZipLyingArchive : public ::testing::Test {
protected:
    void SetUp() override {
        g_fInhibitDefaultOutput = true;
        g_output.clear();
        g_pOutputFunc = Capture;
        m_dir = fs::temp_directory_path() / ("kestova-ziplies-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "box");
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        fs::remove_all(m_dir);
    }
    int Unzip(const std::string& bytes) {
        const fs::path archive = m_dir / "in.zip";
        std::ofstream(archive, std::ios::binary) << bytes;
        return Command_Unzip(archive.c_str(), (m_dir / "box").c_str());
    }
    // The same in a child process, with its memory measured.
    Measured UnzipInChild(const std::string& bytes) {
        const fs::path archive = m_dir / "in.zip";
        std::ofstream(archive, std::ios::binary) << bytes;
        return UnzipMeasured(archive, m_dir / "box");
    }
    // Every file left in the destination, temporary ones included.
    std::vector<std::string> Left() {
        std::vector<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(m_dir / "box"))
            if (f.is_regular_file()) files.push_back(fs::relative(f.path(), m_dir / "box").string());
        return files;
    }
    fs::path m_dir;
};

// An account archive whose course declares 0xC2000000 bytes (3.25 GB) for
// one stored byte: refused without a block of that size, the honest account
// file beside it still written.
TEST_F(ZipLyingArchive, HugeDeclaredSizeIsRefusedWithoutTheAllocation) {
    RawEntry course = Stored("a/b/c.course", "x");
    course.claimedSize = 0xC2000000;
    const std::string archive = Build({Stored("account.info", "{}"), course});
    ASSERT_LT(archive.size(), 300u);
    const Measured m = UnzipInChild(archive);
    EXPECT_EQ(m.count, 2);
    EXPECT_LT(m.grewBy, uint64_t(64) << 20) << "the declared size was allocated";
    EXPECT_EQ(Read(m_dir / "box/account.info"), "{}");
    EXPECT_EQ(Left(), std::vector<std::string>{"account.info"});
    // The refusal is reported under the entry's name.
    EXPECT_EQ(Unzip(archive), 2);
    EXPECT_NE(g_output.find("a/b/c.course"), std::string::npos) << g_output;
}

TEST_F(ZipLyingArchive, LiesAreRefusedAndHonestEntriesKept) {
    const std::string big(100000, 'q');  // deflates to a few hundred bytes
    struct Case {
        const char* what;
        RawEntry liar;
        EndLies end;
        int count;           // what zip_unzip returns
        bool honestWritten;  // the honest entry beside the liar
    };
    auto lie = [](RawEntry e, int64_t size, int64_t compressed, int64_t offset) {
        e.claimedSize = size;
        e.claimedCompressed = compressed;
        e.claimedOffset = offset;
        return e;
    };
    const Case cases[] = {
        {"stored, larger than stored", lie(Stored("l.txt", "abc"), 4000, -1, -1), {}, 2, true},
        {"stored, smaller than stored", lie(Stored("l.txt", "abcdef"), 2, -1, -1), {}, 2, true},
        {"stored, largest size short of the extended form",
         lie(Stored("l.txt", "abc"), 0xFFFFFFFE, 0xFFFFFFFE, -1),
         {},
         2,
         true},
        // All ones announce sizes in an extension the entry lacks: no archive.
        {"sizes that name a missing extension", lie(Stored("l.txt", "abc"), 0xFFFFFFFF, 0xFFFFFFFF, -1), {}, 0, false},
        {"deflated, past what deflate makes", lie(Deflated("l.txt", big), 0xFFFFFFF0, -1, -1), {}, 2, true},
        {"deflated, a little more than it holds", lie(Deflated("l.txt", big), 100001, -1, -1), {}, 2, true},
        {"compressed size past the archive", lie(Deflated("l.txt", big), -1, 0x7FFFFFFF, -1), {}, 2, true},
        {"local header past the archive", lie(Stored("l.txt", "abc"), -1, -1, 0x10000000), {}, 2, true},
        {"local header on the other entry", lie(Stored("l.txt", "abc"), -1, -1, 0), {}, 2, true},
        {"more entries counted than there are", Stored("l.txt", "abc"), {0xFFFF, -1}, 0, false},
        {"fewer entries counted than there are", Stored("l.txt", "abc"), {1, -1}, 0, false},
        {"directory past the archive", Stored("l.txt", "abc"), {-1, 0x7FFFFFF0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_output.clear();
        fs::remove_all(m_dir / "box");
        fs::create_directories(m_dir / "box");
        const Measured m = UnzipInChild(Build({Stored("honest.txt", "kept"), c.liar}, c.end));
        EXPECT_EQ(m.count, c.count);
        EXPECT_LT(m.grewBy, uint64_t(64) << 20);
        const std::vector<std::string> left = Left();
        EXPECT_EQ(left, c.honestWritten ? std::vector<std::string>{"honest.txt"} : std::vector<std::string>{});
        if (c.honestWritten) {
            EXPECT_EQ(Read(m_dir / "box/honest.txt"), "kept");
        }
    }
}

// The bound: what an archive of N bytes can hold under each method.
TEST(ZipEntrySizes, DeclaredSizesAreBoundedByTheArchive) {
    struct Case {
        uint64_t size, compressed;
        uint16_t method;
        uint64_t archive;
        bool plausible;
    };
    const Case cases[] = {
        {10, 10, kStored, 100, true},         {11, 10, kStored, 100, false},          {9, 10, kStored, 100, false},
        {10, 200, kStored, 100, false},       {1032, 1, kDeflated, 100, true},        {2064, 2, kDeflated, 100, true},
        {1033 * 2, 1, kDeflated, 100, false}, {0xC2000000, 1, kDeflated, 264, false}, {5, 1000, kDeflated, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipEntrySizesPlausible(c.size, c.compressed, c.method, c.archive), c.plausible)
            << c.size << " from " << c.compressed << " (method " << c.method << ") in " << c.archive;
}

// A large honest entry is streamed out whole.
TEST_F(ZipLyingArchive, LargeHonestEntryIsWrittenWhole) {
    std::string data(3 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 5);
    EXPECT_EQ(Unzip(Build({Deflated("big/data.bin", data)})), 1);
    EXPECT_EQ(Read(m_dir / "box/big/data.bin"), data);
    EXPECT_EQ(Left(), std::vector<std::string>{"big/data.bin"});
}

}  // namespace
