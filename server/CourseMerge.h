// Two people writing one course file: a student and the student's teacher.
// A write changes only what its writer changed: the service merges an
// uploaded copy field by field into the stored one, against the copy the
// writer started from (its base, chosen from the versions that writer is
// known to have had).
//
// Which fields are whose, where both changed the same field since the base:
//
// | field                                        | owner   |
// |----------------------------------------------|---------|
// | row field 9, the grade                       | teacher |
// | every other row field (progress 5, completion| student |
// |   date 6 and time 7, tasks 10, the plan      |         |
// |   11-13, name, description, estimate, due    |         |
// |   date, weight, the carried text 8)          |         |
// | the rows' number, "settings", "share" and any| student |
// |   other member                               |         |
//
// The teacher's completed box on the dashboard is a grade (100, or none), so
// it lands in field 9 like any grade. A field only one of them changed takes
// that change, whoever owns it: a teacher's cleared progress lands when the
// student has not ticked anything since, a student's own grade lands when the
// teacher has not graded since.
//
// Rows are matched by their index ("0", "1", ...), as every program that
// writes the file addresses them; rows stored in an older, shorter form are
// read as fourteen fields first (the course files' own table), so a grade
// pushed into such a file lines up. The merged file's rows are numbered
// again without gaps. "sync_time" is not merged: the caller stamps the result.
#pragma once

#include "server/JsonMembers.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tovarin::server {

// Who wrote (or was handed) a copy of a student's file.
enum class Side { Student, Teacher };

using CourseJson = ServiceJson;

// The text as a course document: a JSON object; nothing when it is not one,
// or nests deeper than kMaxJsonDepth (server/BoundedJson.h), so that every
// document the functions below are given is that shallow.
std::optional<CourseJson> parseCourse(std::string_view text);

// How many fields differ between two course documents ("sync_time" left out):
// a row or member only one of them has counts each of its fields.
std::size_t courseDistance(const CourseJson& a, const CourseJson& b);

// The index of the candidate the writer most likely started from: the one
// closest to what it wrote, the later of equally close ones. Nothing when
// there are no candidates.
std::optional<std::size_t> closestBase(const CourseJson& written,
                                       const std::vector<CourseJson>& candidates);

// The stored copy with the writer's changes (written against base) applied,
// conflicts settled by the table above. "sync_time" is the stored copy's.
CourseJson mergeCourse(const CourseJson& base, const CourseJson& written, const CourseJson& stored,
                       Side writer);

// The document as one line of JSON, as the course files are kept.
std::string courseText(const CourseJson& course);

}  // namespace tovarin::server
