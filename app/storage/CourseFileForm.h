// The form of a course file, shared by the account's course files and the
// course file kept at a path of its own: the JSON map made from a course
// record, and a course record made from a file's text.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::storage {

// The file's map for the course record: rows of 11, 12 or 14 values by the
// row's own length, or always 14 with `fullRows`. The caller destroys it.
ZVRValue CourseFileMap(CInstance* self, const ZVRValue& course, bool fullRows);

struct CourseReading {
    std::string label;         // names the course in reports: its id or its path
    std::string uniqueId;      // given to the record when the file has rows
    bool legacyRows = true;    // rows of 9, 10 and 11 values take the older layouts
    bool storedTimes = false;  // the day's start and end times come from the file
};
// Decodes the text and makes a course record from it; false (reported) when
// the text does not decode and no record is made.
bool ReadCourseFile(CInstance* self, const std::string& text, const CourseReading& how);
// The same into an existing record (its sharing flag, rows and settings),
// so that whatever holds the record keeps it; false (reported) when the
// text does not decode or holds no rows, and the record is left as it was.
bool RereadCourseFile(CInstance* self, const ZVRValue& course, const std::string& text, const CourseReading& how);

}  // namespace tovarin::storage
