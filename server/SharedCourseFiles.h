// Uploads of the course files that a student and the student's teacher both
// write (a student's ".course" files once the student has a teacher): what
// each upload stores, merged against the copy its writer started from.
//
// The writer names that copy (its base): the application sends, with each
// upload of such a file, the digest of the copy it last took in or had
// acknowledged ("base"), and, when the service does not hold that copy any
// more, the copy itself ("base_text"). An upload by one side (the teacher,
// by a link credential, or the student, by the own password):
// - with no stored file, or a stored file or upload that is no course
//   document, the stamp rule decides as for every other file;
// - with a base named and found (the stored copy or one remembered), or
//   sent whole, the stored file becomes the stored copy with the changes
//   from the base to the upload merged in (server/CourseMerge.h says which
//   fields are whose). Stamps decide nothing here: a field put back as it
//   was is a change, and two programs of one side writing from one copy
//   both land;
// - with a base named that the service does not hold, nothing is stored
//   and the writer is asked for it (PutResult::BaseUnknown);
// - with none named (programs from before the base was sent): a copy older
//   (by its stamp) than one the same side sent before is kept out, and the
//   base is the remembered copy this side has had that is closest to the
//   upload; without one, the stamp rule decides.
// An upload that merges to itself (what is stored already among them) is
// stored byte for byte with its own stamp unless that stamp is older than
// the stored copy's, when the stored file stays as it is; otherwise the
// stored file gets a stamp newer than both, so that a program judging by
// stamps takes it in place of its own copy.
//
// What is remembered: every copy a side sends (as sent and had by it), the
// merged file (had by no one yet) and every copy a side is handed by a GET:
// each is a copy a writer may name as its base.
#pragma once

#include "server/CourseMerge.h"
#include "server/Store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarin::server {

// What an upload says of the copy its edit began from.
struct UploadBase {
  std::optional<std::string> digest;  // the copy's digest (shared/ContentDigest.h)
  std::optional<std::string> text;    // the copy itself
};

// Whether uploads of this file name are merged (for accounts with a teacher).
bool isSharedFileName(std::string_view name);

// The CopySides bit of a side.
int copySide(Side side);

SharedPut decideSharedUpload(Side side, std::string_view content, std::optional<double> stamp,
                             const UploadBase& base, const std::optional<StoredFile>& current,
                             const std::vector<FileCopy>& copies);

}  // namespace tovarin::server
