// What the question window's events share: the `type` texts its creators
// set, and its day-count field.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::pickers {

// The `type` of each question a screen opens (the publish and the
// remove-from-library questions leave it empty).
inline constexpr const char* kTypeImportCourse = "import_course";
inline constexpr const char* kTypeGenerateAssignments = "generate_assignments";
inline constexpr const char* kTypeShiftCourse = "shift_course";
inline constexpr const char* kTypeDeleteCourse = "delete_course";
inline constexpr const char* kTypeUpdate = "update";
inline constexpr const char* kTypeDeleteStudent = "delete student";

// The window's day-count field in `field`; false when it has none (or it is gone).
bool ShiftFieldOf(CInstance* window, ZVRValue* field);

}  // namespace tovarin::pickers
