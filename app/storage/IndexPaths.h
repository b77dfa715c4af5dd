// The file index's rules over plain paths: one entry per path in the order
// first added, folders as prefixes, and the searches by folder and depth.
// Shared by the index scripts and measured on its own.
#pragma once

#include <string>
#include <vector>

namespace tovarin::storage {

// Appends the path unless it is already an entry; true when it was added.
bool IndexAdd(std::vector<std::string>& entries, const std::string& path);
// True when some entry lies inside the folder (starts with folder + "/").
bool IndexHasFolder(const std::vector<std::string>& entries, const std::string& folder);
// The names a search finds, each once, in index order: with attribute 0 the
// files whose path starts with the prefix and has as many "/" as it (their
// names after the last "/"), with 16 the first component of every entry
// starting with the prefix that lies in a folder; nothing for others.
std::vector<std::string> IndexSearch(const std::vector<std::string>& entries, const std::string& prefix, int attribute);

}  // namespace tovarin::storage
