// Unpacking a zip archive into a folder of the save area: the path test every
// entry passes before anything is written, and the synchronous extraction.
#pragma once

#include <string>

// The longest full path an entry may have (a 1,024-byte buffer keeps 1,022
// characters); a longer one would be cut, so it is refused rather than written
// somewhere else.
inline constexpr size_t kUnzipPathLimit = 1022;

// True when `fullPath` (destination, "/" and the entry's name) may be written:
// it lies below `destination`, none of the name's components (split on "/" and
// "\") is "..", and it fits the path limit.
bool isValidPath(const std::string& destination, const std::string& fullPath);

// Extracts every entry of the archive at `archivePath` (a real path) into the
// folder `destination` (a real path). Returns the number of entries in the
// archive (refused, failed and empty ones included), or 0 when it cannot be
// opened. When `names` is given, the full path of each accepted entry whose
// index is below `capacity` is written at names + index * stride, cut to
// stride - 1 characters and terminated.
int Command_Unzip(const char* archivePath, const char* destination, int capacity = 0, int stride = 0,
                  char* names = nullptr);
