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

}  // namespace

namespace LoadSave {

void SetUp(IniFile*) {}

std::string _GetBundleFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return std::string(GetFilePrePend()) + name;
}

std::string _GetSaveFileName(const std::string& name) { return std::string(GetSavePrePend()) + name; }

bool BundleFileExists(const std::string& name) { return IsFile(_GetBundleFileName(name)); }
bool SaveFileExists(const std::string& name) { return IsFile(_GetSaveFileName(name)); }
uint8_t* ReadBundleFile(const std::string& name, uint32_t* size) { return ReadWhole(_GetBundleFileName(name), size); }
uint8_t* ReadSaveFile(const std::string& name, uint32_t* size) { return ReadWhole(_GetSaveFileName(name), size); }

}  // namespace LoadSave
