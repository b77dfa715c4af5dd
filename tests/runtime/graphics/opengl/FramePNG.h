// Writes a read-back frame as PNG into a save area under the temporary
// folder (never the user's own) and prints where, to look at it.
#pragma once

#include <cstdint>
#include <cstdlib>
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
