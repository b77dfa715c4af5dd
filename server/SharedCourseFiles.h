// Uploads of the course files that a student and the student's teacher both
// write (a student's ".course" files once the student has a teacher): what
// each upload stores, merged against the copy its writer started from.
//
// The rule, for an upload by one side (the teacher, by a link credential, or
// the student, by the own password):
// - a copy older (by its stamp) than one the same side sent before is kept
//   out, as the stamp rule keeps any older upload out;
// - with no stored file, or a stored file or upload that is no course
//   document, or no copy remembered that this side has had, the stamp rule
//   decides as for every other file;
// - otherwise the base is the remembered copy this side has had that is
//   closest to the upload, and the stored file becomes the stored copy with
//   the writer's changes merged in (server/CourseMerge.h says which fields
//   are whose). An upload that merges to itself is stored byte for byte
//   with its own stamp; a merged file gets a stamp newer than both the
//   upload's and the stored copy's, so that each side's next download takes
//   it in place of its own copy.
//
// What is remembered: every copy a side sends (as sent and had by it), the
// merged file (had by no one yet) and every copy a side is handed by a GET.
#pragma once

#include "server/CourseMerge.h"
#include "server/Store.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tovarin::server {

// Whether uploads of this file name are merged (for accounts with a teacher).
bool isSharedFileName(std::string_view name);

// The CopySides bit of a side.
int copySide(Side side);

SharedPut decideSharedUpload(Side side, std::string_view content, std::optional<double> stamp,
                             const std::optional<StoredFile>& current,
                             const std::vector<FileCopy>& copies);

}  // namespace tovarin::server
