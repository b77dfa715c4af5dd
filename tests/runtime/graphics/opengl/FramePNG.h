// Writes a read-back frame as PNG into a save area under the temporary
// folder (never the user's own) and prints where, to look at it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/platform/Platform.h"
#include "tests/support/core/TestEnvironment.h"

inline bool WriteFramePNG(const char* name, const std::vector<uint8_t>& pixels, int width, int height) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-gl-frames";
    std::filesystem::create_directories(folder);
    test_env::Set("XDG_DATA_HOME", folder.c_str());
    Platform_ResetPrePends();
    const bool ok = WritePNG32(name, pixels.data(), width, height, -1);
    std::cout << "frame written to " << GetSavePrePend() << name << "\n";
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    return ok;
}

// The top-left w x h corner of a frame `frameWidth` pixels wide, written as
// with WriteFramePNG.
inline bool WriteCornerPNG(const char* name, const std::vector<uint8_t>& frame, int frameWidth, int w, int h) {
    std::vector<uint8_t> corner(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&corner[size_t(y) * size_t(w) * 4], &frame[size_t(y) * size_t(frameWidth) * 4], size_t(w) * 4);
    return WriteFramePNG(name, corner, w, h);
}
