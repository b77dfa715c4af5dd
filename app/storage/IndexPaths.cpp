/*
 * Keeps and searches an ordered list of paths by comparing plain text, with no access to the disk.
 * Adding a path scans the whole list for an equal one, and that scan is what keeps entries unique
 * as long as additions come through here. The folder test and the search work on prefixes of the
 * same list, so folders exist only through the entries inside them.
 */
#include "app/storage/IndexPaths.h"

#include <algorithm>
#include <unordered_set>

namespace tovarin::storage {

bool IndexAdd(std::vector<std::string>& entries, const std::string& path) {
    if (std::find(entries.begin(), entries.end(), path) != entries.end()) return false;
    entries.push_back(path);
    return true;
}

bool IndexHasFolder(const std::vector<std::string>& entries, const std::string& folder) {
    // The added slash keeps neighbours apart: "ab/x" lies in "ab" but must not count as lying in
    // "a".
    const std::string prefix = folder + "/";
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
}

std::vector<std::string> IndexSearch(const std::vector<std::string>& entries, const std::string& prefix,
                                     int attribute) {
    constexpr int kFiles = 0, kFolders = 16;
    std::vector<std::string> names;
    if (attribute != kFiles && attribute != kFolders) return names;
    // Equal slash counts mean the same level: prefix "a/b" finds "a/bc.txt" as "bc.txt", but not
    // "a/b/c.txt", which has one slash more.
    const auto depth = std::count(prefix.begin(), prefix.end(), '/');
    std::unordered_set<std::string> seen;
    for (const std::string& entry : entries) {
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        const auto slashes = std::count(entry.begin(), entry.end(), '/');
        std::string name;
        if (attribute == kFiles && slashes == depth) {
            const size_t last = entry.rfind('/');
            name = last == std::string::npos ? entry : entry.substr(last + 1);
        } else if (attribute == kFolders && slashes > 0) {
            // The folder named is the first component, however deep the prefix reaches:
            // "a/b/c.txt" gives "a" for the prefix "a/b" as well.
            name = entry.substr(0, entry.find('/'));
        } else {
            continue;
        }
        // The set keeps its own copy of the name, so moving the name into the result afterwards is
        // fine. The vector, not the set, gives the order.
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace tovarin::storage
