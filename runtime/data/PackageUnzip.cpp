// Unpacking a zip archive with libzip.
#include "runtime/data/PackageUnzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/SaveAreaResolver.h"

namespace {

// Walks a zip archive in index order and writes its files below one folder, stopping at the first
// entry that cannot be sized, read or written. Each name passes through SafeEntryPath, and an
// unusable name or a Unix link is skipped without failing the run. Entry data is read whole into
// memory before the save-area layer makes the parent folders and writes the file. The size limit
// kept here is shared by every call and applies to one archive's running total.
int64_t g_maxExpanded = int64_t(1) << 30;

// The entry's name as a relative path below the folder, or empty when it
// would leave it.
std::string SafeEntryPath(const char* name, bool* isFolder) {
    // The folder mark is taken from the raw name because SaveArea_RelativePath drops a trailing
    // slash: "maps/" becomes "maps".
    const size_t length = name ? std::strlen(name) : 0;
    *isFolder = length > 0 && (name[length - 1] == '/' || name[length - 1] == '\\');
    std::string out;
    // The result can be ignored, since a refused name leaves `out` empty.
    SaveArea_RelativePath(name, out);
    return out;
}

bool IsLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as no link. For a Unix entry the upper 16 bits hold the
    // file mode: 0xA1FF0000 gives 0xA1FF, a symbolic link.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

}  // namespace

// Zero or a negative value restores the 1 GiB default.
void Package_SetMaxExpandedBytes(int64_t bytes) { g_maxExpanded = bytes > 0 ? bytes : int64_t(1) << 30; }

int Package_ExpandZip(const std::string& folder, const std::string& zipPath) {
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        dbg_csol.Output("Unable to open %s for decompression\n", zipPath.c_str());
        return -1;
    }
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    int written = 0;
    int64_t total = 0;
    bool failed = false;
    for (zip_int64_t i = 0; i < count && !failed; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        bool isFolder = false;
        const std::string relative = SafeEntryPath(name, &isFolder);
        // A name made only of "." parts also ends here, as its relative path is empty.
        if (relative.empty() || IsLink(archive, zip_uint64_t(i))) {
            dbg_csol.Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", name ? name : "");
            continue;
        }
        const std::string target = base + relative;
        if (isFolder) {
            SaveArea_MakeFolders(target);
            continue;
        }
        zip_stat_t st;
        // With a limit of 100 and 70 bytes already unpacked, an entry of 30 passes and one of 31
        // ends the run.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            int64_t(st.size) > g_maxExpanded - total) {
            dbg_csol.Output("UNZIP: entry %s is too large or unreadable\n", relative.c_str());
            failed = true;
            break;
        }
        std::vector<uint8_t> bytes(size_t(st.size));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t got = file ? zip_fread(file, bytes.data(), bytes.size()) : -1;
        if (file) zip_fclose(file);
        // An entry not read whole is not written.
        if (got != zip_int64_t(bytes.size())) {
            dbg_csol.Output("UNZIP: unable to read entry %s\n", relative.c_str());
            failed = true;
            break;
        }
        total += int64_t(bytes.size());
        // Parent folders are made per file, because an archive need not hold entries for its
        // folders.
        const size_t slash = target.find_last_of('/');
        if ((slash != std::string::npos && !SaveArea_MakeFolders(target.substr(0, slash))) ||
            !SaveArea_WriteWhole(target, bytes.data(), bytes.size())) {
            dbg_csol.Output("UNZIP: unable to write %s\n", target.c_str());
            failed = true;
            break;
        }
        ++written;
    }
    // Files written before a failure stay on disk, though the result is then -1.
    zip_discard(archive);
    return failed ? -1 : written;
}
