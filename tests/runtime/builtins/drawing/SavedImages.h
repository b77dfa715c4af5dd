// For the drawing built-in tests that save images: a save area of the test's
// own under the temporary folder, and a PNG a built-in saved there read back.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/graphics/images/PngReader.h"
#include "runtime/platform/Platform.h"
#include "tests/support/core/TestEnvironment.h"

// The data home made "kestova-NAME-PID" under the temporary folder, emptied,
// until Close puts it back.
class TemporarySaveArea {
public:
    void Open(const std::string& name) {
        m_root = std::filesystem::temp_directory_path() / ("kestova-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        test_env::Set("XDG_DATA_HOME", m_root.c_str());
        Platform_ResetPrePends();
    }
    void Close() {
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
    }

private:
    std::filesystem::path m_root;
};

// The pixels of the PNG saved under the name, as red-lowest words, and its
// size; none when it is not there or does not read.
inline std::vector<uint32_t> ReadSavedPng(const char* name, int* w, int* h) {
    std::ifstream in(std::string(GetSavePrePend()) + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool bad = false;
    *w = *h = 0;
    if (bytes.empty() || !ReadPNGSize(bytes.data(), int(bytes.size()), w, h, &bad)) return {};
    std::vector<uint32_t> pixels(size_t(*w) * size_t(*h));
    zvPNGFile file;
    file.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    const bool ok = ReadPNGFileCustomContext(&file, bytes.data(), int(bytes.size()), w, h, false) != nullptr;
    FreePNG(&file, false);
    return ok ? pixels : std::vector<uint32_t>{};
}
