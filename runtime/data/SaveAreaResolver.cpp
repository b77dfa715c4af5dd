// Save-area names, private folders and atomic whole-file writes.
#include "runtime/data/SaveAreaResolver.h"

#include "runtime/data/FileHelpers.h"
#include "runtime/data/LoadSave.h"

// Reduces a name to clean parts joined by "/", so that "a\.\b//c" gives "a/b/c", and
// SaveArea_Resolve puts the save-area folder in front of that result.
bool SaveArea_RelativePath(const char* name, std::string& path) {
    path.clear();
    if (!name || !*name) return false;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    // Refuses rooted names and drive forms such as "C:x".
    if (n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string part = n.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // Parts already collected are cleared, so a refused name never leaves half a path.
        if (part == "..") {
            path.clear();
            return false;
        }
        if (!path.empty()) path += '/';
        path += part;
    }
    return true;
}

bool SaveArea_Resolve(const char* name, std::string& full) {
    full.clear();
    std::string joined;
    if (!SaveArea_RelativePath(name, joined)) return false;
    // A name like "./." would stand for the save area itself, not a file in it.
    if (joined.empty()) return false;
    // Without a save area (no platform to find it) no name resolves, rather
    // than to a path in the working directory.
    const char* area = LoadSave_SavePrePend();
    if (!*area) return false;
    // No separator is added, so the area text must already end with one.
    full = std::string(area) + joined;
    return true;
}

bool SaveArea_MakeFolders(const std::string& folder) {
    return ForceDirectories(folder.c_str()) && DirectoryExists(folder.c_str());
}

bool SaveArea_WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
    return LoadSave::_WriteFile(path, data, size);
}
