#include "runtime/data/ZipUnzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/SaveAreaResolver.h"

namespace {

// An entry is read and written this many bytes at a time.
constexpr size_t kUnzipPiece = 64 * 1024;

uint64_t ArchiveBytes(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

// Streams the entry into a temporary file beside `full` and renames it over
// `full` once its end is read cleanly: false (nothing written) when the read
// stops early, yields more than declared, fails its checksum, or the write
// fails (`writeFailed` then says so).
bool ExtractEntry(zip_t* archive, zip_uint64_t index, uint64_t size, const std::string& full, bool& writeFailed) {
    writeFailed = false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    LoadSave::WholeFileWriter writer(full);
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(size, kUnzipPiece)));
    uint64_t got = 0;
    bool written = true;
    while (got < size) {
        const size_t want = size_t(std::min<uint64_t>(size - got, piece.size()));
        const zip_int64_t r = zip_fread(file, piece.data(), want);
        if (r <= 0) break;
        if (!writer.Append(piece.data(), size_t(r))) {
            written = false;
            break;
        }
        got += uint64_t(r);
    }
    // The checksum is only compared once the end is read: one more read
    // must find the end cleanly.
    uint8_t extra = 0;
    const bool whole = written && got == size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    // A damaged entry is not written: half a file would pass for a whole one.
    if (!whole) {
        writeFailed = !written;
        return false;
    }
    if (!writer.Commit()) {
        writeFailed = true;
        return false;
    }
    return true;
}

}  // namespace

bool ZipEntrySizesPlausible(uint64_t size, uint64_t compressedSize, uint16_t method, uint64_t archiveBytes) {
    if (compressedSize > archiveBytes) return false;
    if (method == kZipMethodStored) return size == compressedSize;
    if (method == kZipMethodDeflated) return size / kDeflateMostBytesPerByte <= compressedSize;
    return true;
}

bool isValidPath(const std::string& destination, const std::string& fullPath) {
    const size_t n = destination.size();
    if (fullPath.size() <= n || fullPath.size() > kUnzipPathLimit) return false;
    if (fullPath[n] != '/' && fullPath[n] != '\\') return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(fullPath[i])) !=
            std::tolower(static_cast<unsigned char>(destination[i])))
            return false;
    }
    // Every component of the rest, whichever separator ends it, is checked:
    // "a/..", "..\x" and a trailing ".." all climb out of the folder.
    size_t start = n + 1;
    while (start <= fullPath.size()) {
        size_t end = fullPath.find_first_of("/\\", start);
        if (end == std::string::npos) end = fullPath.size();
        if (fullPath.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

int Command_Unzip(const char* archivePath, const char* destination, int capacity, int stride, char* names) {
    const char* path = archivePath ? archivePath : "";
    int error = 0;
    zip_t* archive = zip_open(path, 0, &error);
    if (!archive) {
        dbg_csol.Output("Unable to open %s for decompression\n", path);
        return 0;
    }
    const std::string folder = destination ? destination : "";
    const uint64_t archiveBytes = ArchiveBytes(path);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = zip_uint64_t(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_UNCHANGED | ZIP_FL_ENC_RAW);
        const std::string full = folder + "/" + (name ? name : "");
        if (!name || !isValidPath(folder, full)) {
            dbg_csol.Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", full.c_str());
            continue;
        }
        if (names && stride > 0 && i < capacity) {
            char* slot = names + i * stride;
            const size_t keep = std::min(full.size(), size_t(stride - 1));
            std::memcpy(slot, full.data(), keep);
            slot[keep] = '\0';
        }
        // Entries are opened by index: a lookup by name ignoring case could
        // pick another entry that differs only in case.
        zip_stat_t st;
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size == 0) continue;
        const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : archiveBytes + 1;
        const uint16_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : kZipMethodStored;
        if (!ZipEntrySizesPlausible(st.size, compressed, method, archiveBytes)) {
            dbg_csol.Output("UNZIP: Failed to read compressed file entry %s (it declares %llu bytes)\n", full.c_str(),
                            static_cast<unsigned long long>(st.size));
            continue;
        }
        const size_t slash = full.find_last_of('/');
        bool writeFailed = false;
        if (!SaveArea_MakeFolders(full.substr(0, slash))) {
            dbg_csol.Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        if (!ExtractEntry(archive, index, st.size, full, writeFailed)) {
            if (writeFailed)
                dbg_csol.Output("UNZIP: Failed to write compressed file entry :o\n");
            else
                dbg_csol.Output("UNZIP: Failed to read compressed file entry %s\n", full.c_str());
            continue;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
            const mode_t mode = mode_t((attributes >> 16) & 0777);
            if (mode != 0) chmod(full.c_str(), mode);
        }
    }
    zip_discard(archive);
    return int(count);
}
