/*
 * Opens the bytes as a zip archive held in a buffer, reads its entries whole, then adds one entry,
 * closes the archive and opens it again to count. ReadWhole judges single entries, and its
 * successes make up the result; -1 means the input was too large or did not open.
 */
#include "tools/fuzz/zipbuff/FuzzZipBuff.h"

#include <zip.h>

#include <vector>

#include "runtime/data/Buffer.h"
#include "runtime/data/ZipBuff.h"

namespace {

// Entries larger than this are stat'ed but not inflated: a tiny input may
// announce gigabytes.
constexpr zip_uint64_t kMaxEntryBytes = 1 << 20;

bool ReadWhole(zip_t* archive, zip_uint64_t index) {
    zip_stat_t st;
    // The size may be used only when its valid flag is set.
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes)
        return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    std::vector<uint8_t> bytes(size_t(st.size) + 1);
    // Asking for one byte more reads to the end, where the checksum is compared.
    const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
    // A 10-byte entry must give exactly 10 and then 0; after a short or long first read the second
    // is skipped.
    const zip_int64_t end = got == zip_int64_t(st.size) ? zip_fread(file, bytes.data(), 1) : -1;
    zip_fclose(file);
    return got == zip_int64_t(st.size) && end == 0;
}

}  // namespace

int FuzzZipBuffOnce(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return -1;
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    if (size) source.Write(data, 1, int(size));
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    int error = 0;
    ZipBuff* z = zip_open_buff(&source, ZIP_CHECKCONS, &error, &output);
    if (!z) {
        if (source.UsedSize() != int(size)) __builtin_trap();  // a failed open changes nothing
        return -1;
    }
    zip_t* archive = ZipBuff_Archive(z);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    int whole = 0;
    for (zip_int64_t i = 0; i < count; ++i) whole += ReadWhole(archive, zip_uint64_t(i)) ? 1 : 0;
    const uint8_t added[] = "added by the fuzzer";
    const bool isNew = ZipBuff_AddEntry(z, "\x01fuzz-added", added, sizeof added) >= 0;
    if (zip_close_buff(z) != 0) {
        // A failed close leaves the archive open, so it still has to be discarded.
        zip_discard_buff(z);
        return whole;
    }
    ZipBuff* again = zip_open_buff(&source, ZIP_CHECKCONS, &error, nullptr);
    // The count is checked only if the add succeeded: 3 entries must become 4.
    if (isNew && (!again || zip_get_num_entries(ZipBuff_Archive(again), 0) != count + 1)) __builtin_trap();
    if (again) zip_discard_buff(again);
    return whole;
}
