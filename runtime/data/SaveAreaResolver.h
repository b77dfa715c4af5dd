// The save-area names downloads and packages use: a script's or an archive's
// file name resolved strictly inside the save area (any ".." refused), with
// the file layer's private folders and atomic whole-file writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A name as a relative path: "\" read as "/", empty and "." parts dropped.
// False (and `path` empty) for an empty or absolute name and for any ".."
// part; a name of "." parts alone gives true with an empty path.
bool SaveArea_RelativePath(const char* name, std::string& path);
// The full save-area path of a relative name ("\" read as "/", "." parts
// dropped). False for an empty or absolute name and for any ".." part.
bool SaveArea_Resolve(const char* name, std::string& full);
// Creates `folder` and every missing folder above it, mode 0700.
bool SaveArea_MakeFolders(const std::string& folder);
// Writes the bytes to a temporary file beside `path` (mode 0600), flushes it
// and renames it over `path`; the old file stays whole on any failure.
bool SaveArea_WriteWhole(const std::string& path, const uint8_t* data, size_t size);
