// Save-area names, private folders and atomic whole-file writes.
#include "runtime/data/SaveAreaResolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "runtime/platform/Platform.h"

bool SaveArea_Resolve(const char* name, std::string& full) {
    full.clear();
    if (!name || !*name) return false;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return false;
    std::string joined;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string part = n.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) return false;
    full = std::string(GetSavePrePend()) + joined;
    return true;
}

bool SaveArea_MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string path;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SaveArea_WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            ok = false;
            break;
        }
        done += size_t(w);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.data(), path.c_str()) == 0;
    if (!ok) unlink(temp.data());
    return ok;
}
