// What the task checklist's units share: its two list texts read as equal
// lists, the wrapped height of a task, and the course it ticks for.
//
// Invariants: Tasks() is never empty (no task entry reads as one empty
// task); Progress(n) has exactly n flags, padded with false or cut.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseevents {

// The entries of a `ds_list_write` text; none for a value that is no such text.
std::vector<ZVRValue> ReadList(const ZVRValue& text);
// The task texts of the checklist's `ds_list_string`.
std::vector<ZVRValue> Tasks(CInstance* list);
// The done flags of `ds_progress_string`, one per task.
std::vector<bool> Progress(CInstance* list, size_t count);
// Wraps the text for the width on the checklist (`line`, `line_links`) and
// gives its line count, at least one.
int WrapLines(CInstance* list, const ZVRValue& text, double width);
// The course record whose row the checklist shows: the panel's chip's in
// the month room, else its host block's or row's.
ZVRValue HostCourse(CInstance* list);
ZVRValue HostItemHolder(CInstance* list);

}  // namespace tovarin::courseevents
