#include "runtime/data/ZipUnzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/SaveAreaResolver.h"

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
        std::vector<uint8_t> bytes(size_t(st.size));
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        size_t got = 0;
        while (file && got < bytes.size()) {
            const zip_int64_t r = zip_fread(file, bytes.data() + got, bytes.size() - got);
            if (r <= 0) break;
            if (size_t(r) < bytes.size() - got) dbg_csol.Output("read underflow detected");
            got += size_t(r);
        }
        // The checksum is only compared once the end is read: one more read
        // must find the end cleanly.
        uint8_t extra = 0;
        const bool whole = file && got == bytes.size() && zip_fread(file, &extra, 1) == 0;
        if (file) zip_fclose(file);
        // A damaged entry is not written: half a file would pass for a whole one.
        if (!whole) {
            dbg_csol.Output("UNZIP: Failed to read compressed file entry %s\n", full.c_str());
            continue;
        }
        const size_t slash = full.find_last_of('/');
        if (!SaveArea_MakeFolders(full.substr(0, slash)) || !SaveArea_WriteWhole(full, bytes.data(), bytes.size())) {
            dbg_csol.Output("UNZIP: Failed to write compressed file entry :o\n");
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
