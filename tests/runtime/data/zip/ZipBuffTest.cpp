// Zip archives held in byte buffers: opening (empty, too short, long comment,
// damaged end records), composing in buffers, and reading the result back with
// libzip's file open and Info-ZIP.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/Buffer.h"
#include "runtime/data/ZipBuff.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> Used(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }

// Writes from position 0. A fixed buffer must be resized to the archive's length beforehand,
// because it does not grow on a write.
void Fill(IBuffer& b, const std::vector<uint8_t>& bytes) {
    b.Seek(0);
    b.Write(bytes.data(), 1, int(bytes.size()));
}

// Builds an archive in a grow buffer through the buffer open and close.
std::vector<uint8_t> Compose(const Entries& entries, const std::string& comment = "") {
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    int error = -1;
    // The empty source opens as an empty archive, and `output` receives the composed result as
    // well.
    ZipBuff* z = zip_open_buff(&source, 0, &error, &output);
    EXPECT_NE(z, nullptr);
    EXPECT_EQ(error, 0);
    for (const auto& [name, body] : entries) {
        EXPECT_GE(
            ZipBuff_AddEntry(z, name.c_str(), reinterpret_cast<const uint8_t*>(body.data()), int64_t(body.size())), 0);
    }
    if (!comment.empty()) {
        EXPECT_EQ(zip_set_archive_comment(ZipBuff_Archive(z), comment.data(), zip_uint16_t(comment.size())), 0);
    }
    EXPECT_EQ(zip_close_buff(z), 0);
    // The archive is put together at the close, so the bytes are taken only after it. They come
    // from `source`, which the close rewrites.
    return Used(source);
}

// Reads the entries in index order, so comparing the result also checks their order. Each one has
// to be stored deflated, the empty one included. The archive stays open and the caller closes or
// discards it.
Entries ReadAll(zip_t* archive) {
    Entries out;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        EXPECT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
        std::string body(size_t(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_NE(f, nullptr);
        // EXPECT_NE records the failure but does not stop the function, so a null handle must be
        // skipped before it is read.
        if (!f) continue;
        EXPECT_EQ(zip_fread(f, body.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        out.emplace_back(st.name, body);
    }
    return out;
}

// The names are deliberately out of alphabetical order, so any sorting would show. The set also
// covers a name with a folder, a long body that compresses well, an empty body and the same file
// name in two places.
const Entries kEntries = {
    {"x/a.txt", "alpha alpha alpha alpha"},
    {"b.txt", std::string(20000, 'b')},
    {"empty.bin", ""},
    {"a.txt", "last"},
};

TEST(ZipBuff, EmptyBufferOpensAsEmptyArchiveAndClosingWritesNothing) {
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    int error = -1;
    ZipBuff* z = zip_open_buff(&source, 0, &error, &output);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(zip_get_num_entries(ZipBuff_Archive(z), 0), 0);
    // Nothing was added, so the close succeeds without producing even an empty end record.
    EXPECT_EQ(zip_close_buff(z), 0);
    EXPECT_EQ(source.UsedSize(), 0);
    EXPECT_EQ(output.UsedSize(), 0);
}

TEST(ZipBuff, ComposedArchiveKeepsAddOrderAndReopensWithSameBytes) {
    const std::vector<uint8_t> bytes = Compose(kEntries);
    ASSERT_FALSE(bytes.empty());
    Buffer_Standard again(0, eBuffer_Format_Grow, 1);
    Fill(again, bytes);
    int error = -1;
    // No output buffer is needed as nothing will be added. ZIP_CHECKCONS has the library compare
    // the headers with each other, a stricter test than just opening.
    ZipBuff* z = zip_open_buff(&again, ZIP_CHECKCONS, &error, nullptr);
    ASSERT_NE(z, nullptr) << error;
    EXPECT_EQ(ReadAll(ZipBuff_Archive(z)), kEntries);
    EXPECT_EQ(zip_close_buff(z), 0);
    EXPECT_EQ(Used(again), bytes);  // a read-only close leaves the buffer alone
}

TEST(ZipBuff, ComposedArchiveReadsWithFileOpenAndInfoZip) {
    const std::vector<uint8_t> bytes = Compose(kEntries);
    char path[] = "/tmp/zipbuffXXXXXX";
    // mkstemp replaces the X's in `path` with a unique name and creates the file, so the array
    // must be writable.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(ReadAll(archive), kEntries);
    // Discarding closes the archive without writing to the file, which unzip reads next.
    zip_discard(archive);
    const std::string command = std::string("unzip -tqq ") + path + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path);
}

TEST(ZipBuff, LongestCommentIsStillFound) {
    // The comment length is a 16-bit field, so 65,535 is its limit. The end record then starts 22
    // + 65,535 = 65,557 bytes before the end, and the search for it must reach back that far.
    const std::string comment(65535, 'c');
    const std::vector<uint8_t> bytes = Compose({{"k.txt", "kept"}}, comment);
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Fill(source, bytes);
    int error = -1;
    ZipBuff* z = zip_open_buff(&source, ZIP_CHECKCONS, &error, nullptr);
    ASSERT_NE(z, nullptr) << error;
    int length = 0;
    const char* found = zip_get_archive_comment(ZipBuff_Archive(z), &length, ZIP_FL_ENC_RAW);
    EXPECT_EQ(length, 65535);
    EXPECT_EQ(std::string(found, size_t(length)), comment);
    EXPECT_EQ(ReadAll(ZipBuff_Archive(z)), (Entries{{"k.txt", "kept"}}));
    zip_discard_buff(z);
}

// Byte offset of the end record in an archive without a comment.
size_t EndRecord(const std::vector<uint8_t>& bytes) { return bytes.size() - 22; }

TEST(ZipBuff, DamagedArchivesFailWithTheLibraryCodesAndLeaveTheBufferAlone) {
    const std::vector<uint8_t> good = Compose({{"name.txt", "body"}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int flags;
        int error;
    };
    std::vector<Case> cases;
    // One byte less than the smallest end record, which is 22 bytes.
    cases.push_back({"21 bytes", std::vector<uint8_t>(21, 0x50), 0, ZIP_ER_NOZIP});
    // Long enough to hold an end record, but without its signature anywhere.
    cases.push_back({"text", std::vector<uint8_t>(200, 'z'), 0, ZIP_ER_NOZIP});
    {
        std::vector<uint8_t> b = good;
        // The disk number follows the record's 4-byte signature, hence offset 4.
        b[EndRecord(b) + 4] = 1;  // number of this disk
        cases.push_back({"multi-disk", b, 0, ZIP_ER_MULTIDISK});
    }
    {
        std::vector<uint8_t> b = good;
        // A local header has 30 fixed bytes, so byte 30 is the first letter of the name:
        // "name.txt" becomes "Name.txt" here while the central directory keeps the old one.
        b[30] = 'N';  // the local header's name no longer matches the central one
        cases.push_back({"inconsistent", b, ZIP_CHECKCONS, ZIP_ER_INCONS});
    }
    {
        std::vector<uint8_t> b = good;
        b.push_back(0);  // a byte after the end record
        cases.push_back({"trailing byte", b, ZIP_CHECKCONS, ZIP_ER_INCONS});
    }
    for (const Case& c : cases) {
        Buffer_Standard source(0, eBuffer_Format_Grow, 1);
        Buffer_Standard output(0, eBuffer_Format_Grow, 1);
        Fill(source, c.bytes);
        int error = 0;
        EXPECT_EQ(zip_open_buff(&source, c.flags, &error, &output), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // A failed open must leave the source byte for byte as it was and write nothing to the
        // output.
        EXPECT_EQ(Used(source), c.bytes) << c.what;
        EXPECT_EQ(output.UsedSize(), 0) << c.what;
    }
}

TEST(ZipBuff, OtherOpenFlagsAreIgnored) {
    const std::vector<uint8_t> good = Compose({{"name.txt", "body"}});
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Fill(source, good);
    int error = -1;
    // Obeyed, ZIP_TRUNCATE would drop the entry and ZIP_EXCL would fail on an existing archive.
    // Opening with the one entry still present shows that neither takes effect.
    ZipBuff* z = zip_open_buff(&source, ZIP_TRUNCATE | ZIP_EXCL | ZIP_RDONLY, &error, nullptr);
    ASSERT_NE(z, nullptr) << error;
    EXPECT_EQ(zip_get_num_entries(ZipBuff_Archive(z), 0), 1);
    zip_discard_buff(z);
}

TEST(ZipBuff, DuplicateNameIsRefused) {
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    // The error pointer may be null when the caller does not need the code.
    ZipBuff* z = zip_open_buff(&source, 0, nullptr, &output);
    ASSERT_NE(z, nullptr);
    const uint8_t body[] = {1, 2, 3};
    EXPECT_EQ(ZipBuff_AddEntry(z, "same", body, 3), 0);
    // The refusal concerns this entry alone: the archive stays usable, and the close below still
    // writes the first "same".
    EXPECT_EQ(ZipBuff_AddEntry(z, "same", body, 3), -1);
    EXPECT_EQ(ZipBuff_Error(z), ZIP_ER_EXISTS);
    EXPECT_EQ(zip_close_buff(z), 0);
    Buffer_Standard check(0, eBuffer_Format_Grow, 1);
    Fill(check, Used(source));
    ZipBuff* r = zip_open_buff(&check, ZIP_CHECKCONS, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(ZipBuff_Archive(r)), (Entries{{"same", std::string("\x01\x02\x03")}}));
    zip_discard_buff(r);
}

TEST(ZipBuff, AddingToAnExistingArchiveKeepsItsEntries) {
    const std::vector<uint8_t> first = Compose({{"one", "1"}});
    Buffer_Standard source(0, eBuffer_Format_Fixed, 1);
    // Sized to exactly the first archive, so there is no room to spare and the close has to
    // enlarge the buffer for the second entry.
    source.Resize(int(first.size()));
    Fill(source, first);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    ZipBuff* z = zip_open_buff(&source, ZIP_CHECKCONS, nullptr, &output);
    ASSERT_NE(z, nullptr);
    const uint8_t two[] = {'2'};
    // The result is the new entry's index: "one" holds 0, so "two" gets 1.
    EXPECT_EQ(ZipBuff_AddEntry(z, "two", two, 1), 1);
    EXPECT_EQ(zip_close_buff(z), 0);
    EXPECT_EQ(Used(output), Used(source));  // the fixed source grew to hold the new archive
    // Reopened from `source` to show that the enlarged buffer is a complete archive, with the old
    // entry ahead of the new one.
    ZipBuff* r = zip_open_buff(&source, ZIP_CHECKCONS, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadAll(ZipBuff_Archive(r)), (Entries{{"one", "1"}, {"two", "2"}}));
    zip_discard_buff(r);
}

}  // namespace
