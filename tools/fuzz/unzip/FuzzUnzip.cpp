// One run of the synchronous unzip over arbitrary bytes, to disk: what it
// writes stays inside the destination, whole files only, bounded by the
// archive's size.
#include "tools/fuzz/unzip/FuzzUnzip.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "runtime/data/ZipUnzip.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Scratch() {
    static const fs::path scratch = fs::temp_directory_path() / ("kestova-fuzz-unzip-" + std::to_string(::getpid()));
    return scratch;
}

}  // namespace

int FuzzUnzipOnce(const uint8_t* data, size_t size) {
    const fs::path root = Scratch();
    const fs::path archive = root / "in.zip";
    const fs::path box = root / "box";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(box, ec);
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const int count = Command_Unzip(archive.c_str(), box.c_str());
    int written = 0;
    uintmax_t bytes = 0;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& p = it->path();
        if (p == archive) continue;
        // Everything written lies in the destination.
        const fs::path rel = fs::relative(p, box, ec);
        if (ec || rel.empty() || *rel.begin() == "..") __builtin_trap();
        bytes += it->file_size(ec);
        ++written;
    }
    // Deflate makes at most 1,032 bytes of one: more on disk than that came
    // from a declared size that was never checked.
    if (bytes > uintmax_t(size) * kDeflateMostBytesPerByte + 1) __builtin_trap();
    fs::remove_all(root, ec);
    (void)count;
    return written;
}
