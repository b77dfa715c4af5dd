// The marking view's row widgets: each assignment row of the "assignments"
// panel gets its grade field and "Completed" box only when it is first
// drawn inside the panel, so that a class of thousands of assignments
// opens with the widgets of the rows in view alone.
//
// Invariants: entry r of `assignments_grade_id_array` and of
// `assignments_completed_id_array` is either kNoInstance (the row has not
// been drawn in view since the rows were gathered) or the row's own pair,
// made together; a pair is made from the row as it stands (its grade,
// marks weight, colour, course file and student), so a mark given through
// a row's field lives on in the row's grade when its widgets are made.
#pragma once
#include "app/core/BuiltinCodes.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dashboard {

// Row r's grade field and box, made now on the panel when the row has none
// yet; `fields` and `boxes` are the panel's two widget arrays, updated in
// place (the caller stores them on the panel).
void EnsureRowWidgets(CInstance* panel, ZVRValue& fields, ZVRValue& boxes, int r);

}  // namespace tovarin::dashboard
