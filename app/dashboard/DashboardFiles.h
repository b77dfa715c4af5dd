// What the dashboard's data passes share about a student's files: the
// course files of a folder in the file index's order, and the colour the
// dashboard knows for a course path.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dashboard {

// The folder's ".course" files (folder + name), in the order the file
// index yields them; `folder` ends with the separator.
std::vector<std::string> CourseFiles(CInstance* self, const std::string& folder);
// The colour of the first [path, colour] pair of `knownColors` naming the
// path, else `fallback`.
ZVRValue KnownPathColour(const ZVRValue& knownColors, const std::string& path, const ZVRValue& fallback);

}  // namespace tovarin::dashboard
