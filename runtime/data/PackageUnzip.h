// The least unzip the package download needs: every entry of a zip archive
// written below one folder, never outside it.
#pragma once

#include <cstdint>
#include <string>

// Unpacks `zipPath` into `folder`: returns the number of files written, 0 or
// less on failure. Entries with an absolute name, a ".." part or a link are
// skipped with a message; each file replaces its target atomically.
int Package_ExpandZip(const std::string& folder, const std::string& zipPath);
// The most bytes one archive may unpack to (default 1 GiB).
void Package_SetMaxExpandedBytes(int64_t bytes);
