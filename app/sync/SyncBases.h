// The copy of each course file that this program last exchanged with the
// service (its base): the copy it last took in from a download, or the one
// it sent whose upload the service acknowledged. An edit of the file begins
// from it, so:
// - each upload names it by its digest, and sends it whole when the
//   service answers that it no longer holds that copy;
// - a local copy that differs from it holds changes the service has not
//   seen: no download replaces it, and it is sent (also at the next start of
//   a program killed before sending it).
// A teacher and a student both write a student's course files, and one
// person may write them from two computers: the service merges each upload
// against the base it names (docs/service.md).
//
// Invariants: a base is kept only for course files, on disk beside the
// account folders ("sync_bases/" + the file's local path), outside the
// file index (no account folder lists it, nothing uploads it); its bytes
// are the bytes the service stored or served, as the upload reads a file
// (ReadWholeFile), so both sides digest the same text.
#pragma once

#include <string>
#include <string_view>

namespace tovarin::sync {

inline constexpr const char* kBasesFolder = "sync_bases";

// Whether the file at the local path (account name, separator, file name)
// keeps a base.
bool KeepsBase(std::string_view localPath);

// Records the text as the file's base.
void RememberBase(const std::string& localPath, const std::string& text);
// The file's base; false when it has none.
bool ReadBase(const std::string& localPath, std::string* text);

// Element 0 of a text's "sync_time"; 0 when it has none.
double StampOfText(const std::string& text);

// Whether two texts hold the same document but for their "sync_time" (a
// save that changed nothing, under another stamp); false when either is no
// JSON object.
bool SameButStamp(const std::string& a, const std::string& b);

}  // namespace tovarin::sync
