// Test support: what a zip file holds, read back with libzip for the tests of
// the code that writes one. Each entry in the archive's order: its name, how
// it was stored (ZIP_CM_STORE, ZIP_CM_DEFLATE) and its contents.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    int method = 0;
    std::string body;
    bool operator==(const ZipEntry&) const = default;
};

// The entries of the zip at `path`; none where it does not open as one, and
// an empty body for an entry that does not open.
inline std::vector<ZipEntry> ReadZipEntries(const std::string& path) {
    std::vector<ZipEntry> out;
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        std::string body(size_t(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, body.data(), body.size());
            zip_fclose(f);
        }
        out.push_back({st.name, int(st.comp_method), body});
    }
    zip_discard(z);
    return out;
}
