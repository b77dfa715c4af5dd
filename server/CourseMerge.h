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
// | "settings", "share" and any other member     | student |
//
// Rows themselves are no one's: what either side deleted or inserted is
// deleted or inserted (below).
//
// The teacher's completed box on the dashboard is a grade (100, or none), so
// it lands in field 9 like any grade. A field only one of them changed takes
// that change, whoever owns it: a teacher's cleared progress lands when the
// student has not ticked anything since, a student's own grade lands when the
// teacher has not graded since.
//
// Rows are paired with the base's by what they hold, not by their index
// (server/RowAlignment.h), as a text merge pairs lines: every program
// addresses a row by its place, so a row deleted or inserted by one side
// moves the places of the rows after it, and a write by the other side
// from its older copy belongs to the row it was made on, wherever that row
// now stands. So:
// - a row both sides still hold is merged field by field (the table above);
// - a row one side deleted is deleted, unless the other side changed it
//   (beyond its plan, which re-planning rewrites in every row): a write is
//   never dropped, so the row stays, and the log says so;
// - a row one side inserted (or dragged elsewhere) is put at its place among
//   its neighbours, with the fields the other side changed since;
// - where rows are so alike that they could be paired in more than one way,
//   the pairing that meets no write with a deletion is taken, and the log
//   says so when the choice changed what was merged.
// Rows stored in an older, shorter form are read as fourteen fields first
// (the course files' own table), so a grade pushed into such a file lines
// up. The merged file's rows are numbered again without gaps, in the file's
// own format. "sync_time" is not merged: the caller stamps the result.
#pragma once

#include "server/JsonMembers.h"

#include <optional>
#include <string>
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
// What the merge could not settle with certainty is added to `doubts`, one
// line each, for the log (row numbers only, never what the rows hold).
CourseJson mergeCourse(const CourseJson& base, const CourseJson& written, const CourseJson& stored,
                       Side writer, std::vector<std::string>* doubts = nullptr);

// The document as one line of JSON, as the course files are kept.
std::string courseText(const CourseJson& course);

}  // namespace tovarin::server
