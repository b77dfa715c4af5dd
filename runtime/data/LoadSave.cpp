// Bundle and save-area files.
#include "runtime/data/LoadSave.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/platform/Platform.h"

namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint8_t* ReadWhole(const std::string& path, uint32_t* size) {
    if (size) *size = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length >= 0 && static_cast<unsigned long>(length) < std::numeric_limits<uint32_t>::max() &&
            std::fseek(f, 0, SEEK_SET) == 0) {
            // One spare zero byte so that a text file is terminated.
            data =
                static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
            if (data && std::fread(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length)) {
                if (size) *size = static_cast<uint32_t>(length);
            } else {
                MemoryManager::Free(data);
                data = nullptr;
            }
        }
    }
    std::fclose(f);
    return data;
}

// A name a script gives must stay inside the save area: not empty, not
// absolute, no backslash and no ".." component.
bool IsSaveAreaName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

namespace LoadSave {

void SetUp(IniFile*) {}

std::string _GetBundleFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return std::string(GetFilePrePend()) + name;
}

std::string _GetSaveFileName(const std::string& name) {
    if (!IsSaveAreaName(name)) return std::string();
    return std::string(GetSavePrePend()) + name;
}

bool BundleFileExists(const std::string& name) { return IsFile(_GetBundleFileName(name)); }
bool SaveFileExists(const std::string& name) {
    const std::string path = _GetSaveFileName(name);
    return !path.empty() && IsFile(path);
}
uint8_t* ReadBundleFile(const std::string& name, uint32_t* size) { return ReadWhole(_GetBundleFileName(name), size); }
uint8_t* ReadSaveFile(const std::string& name, uint32_t* size) {
    const std::string path = _GetSaveFileName(name);
    if (path.empty()) {
        if (size) *size = 0;
        return nullptr;
    }
    return ReadWhole(path, size);
}

}  // namespace LoadSave
