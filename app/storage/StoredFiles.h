// What the stored-file scripts share: the file index as a list of paths,
// whole-file writes that never leave half a file behind, and reading a
// stored file's one line.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

namespace tovarin::storage {

inline constexpr const char* kIndexFile = "list_of_files.txt";

// The entries of `list_of_files` (non-text entries read as "").
std::vector<std::string> IndexEntries();
// Makes `list_of_files` hold the entries and rewrites the index file.
void SetIndex(const std::vector<std::string>& entries);
// Enters a path once (an indexed path keeps its place) and rewrites the file.
void AddToIndex(const std::string& path);
// Removes the first entry equal to the path; false when there was none.
bool RemoveFromIndex(const std::string& path);
// While held (for the rest of the run at most), changes of the index reach
// `list_of_files` at once and the index file only when released; releasing
// writes it once if anything changed.
void HoldIndexWrites();
void ReleaseIndexWrites();
// Holds the index file's writes while it lives, unless they are held
// already (that hold then keeps its own end): for a run of changes made in
// one go, such as the account scan's pictures.
class IndexWriteBatch {
public:
    IndexWriteBatch();
    ~IndexWriteBatch();
    IndexWriteBatch(const IndexWriteBatch&) = delete;
    IndexWriteBatch& operator=(const IndexWriteBatch&) = delete;

private:
    bool m_holds;
};

// Writes the text as the file's whole content: written beside it, then
// renamed over it, so a failed write leaves the earlier file whole. False
// when nothing could be written.
bool StoreText(const std::string& path, const std::string& text);
// Removes what a run killed inside StoreText(path) left beside the file: the
// text written beside it ("<path>.part") and the file layer's temporary copy
// of that ("<path>.part." and six letters or digits). Nothing else is
// touched, and nothing at all while a StoreText is running. Returns how many
// files were removed.
int RemoveStoreLeftovers(const std::string& path);
// The file's first line (the whole of a stored file); false when it cannot
// be opened.
bool ReadFirstLine(const std::string& path, std::string* line);
// The same line as the runtime's text: a reader that hands it straight to
// the JSON decoder holds the file once, not as copies (a large account file
// took three times its size before it was decoded).
bool ReadFirstLineText(const std::string& path, ZVRValue* line);

}  // namespace tovarin::storage
