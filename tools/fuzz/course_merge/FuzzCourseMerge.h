// Feeds three course documents to the service's merge of a course file that
// a student and the student's teacher both write: the copy the writer
// started from (its base), the writer's upload and the stored copy. Used by
// the fuzzer and by its corpus test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte's lowest bit chooses the writer (0 the student, 1 the
// teacher); the rest is the three texts, base, upload and stored, apart at
// NUL bytes (which no JSON text holds; missing texts are empty). Traps when
// the merge breaks a rule the service relies on: a writer that changed
// nothing (its upload is its base) must leave the stored copy as it was, a
// stored copy still the base must take the upload whole, and what a merge
// gives must be a course document the service reads back as it is. Returns
// 1 when all three texts are course documents (and so were merged), else 0.
int FuzzCourseMergeOnce(const uint8_t* data, size_t size);
