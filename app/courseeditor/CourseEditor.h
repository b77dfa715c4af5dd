// What the course editor's events share: the objects it makes and reads,
// the slots of an assignment row, and the reading of a row back from its
// widgets.
//
// Invariants: every row of the editor's `list` has 14 values (a shorter
// row gets the new row's values in its missing slots, 0 at 11 to 13), and
// the six widget arrays (`title_id`, `description_id`, `tasks_id`,
// `weight_time_id`, `weight_mark_id`, `due_date_id`) hold one widget per
// row of `list`, in the same order.
#pragma once

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseeditor {

constexpr double kNoDate = -1;

// The slots of an assignment row.
enum Slot : int {
    kName = 0,
    kDescription = 1,
    kTime = 2,
    kDue = 3,
    kMark = 4,
    kProgress = 5,
    kCompletedDate = 6,
    kCompletedTime = 7,
    kCarried = 8,
    kGrade = 9,
    kTasks = 10,
    kPlannedDate = 11,
    kPlannedStart = 12,
    kPlannedEnd = 13,
};
constexpr int kRowSlots = 14;

// The editor's user events.
constexpr double kEventSave = 0, kEventInsert = 1, kEventDelete = 2, kEventBuild = 3, kEventWidths = 5,
                 kEventClick = 11;
// The task checklist's user events.
constexpr double kChecklistLayout = 0, kChecklistBuild = 1, kChecklistWriteBack = 2;

// A widget id that names a live (active) instance.
bool Exists(const ZVRValue& id);

// The row an insert makes at `index`: "Assignment <index + 1>", one empty task.
ZVRValue NewRow(int index);
// A copy of a row with 14 values; a missing value takes the new row's.
ZVRValue CompleteRow(const ZVRValue& row);

// The six widget arrays of the editor's rows, read once.
struct RowArrays {
    explicit RowArrays(CInstance* editor);
    ZVRValue title, description, tasks, time, mark, due;
};
// Row `row`'s widgets woken and placed with its detail area at room y
// `top`; and put to sleep (the checklist's task items before it).
void ActivateRow(CInstance* editor, const RowArrays& arrays, int row, double top);
void DeactivateRow(CInstance* editor, const RowArrays& arrays, int row);
// A row's widgets as instances, null for an id that names none. Valid
// while no instance is destroyed (within one pass of the Step).
struct RowWidgets {
    CInstance *title, *description, *tasks, *time, *mark, *due;
};
RowWidgets ResolveRow(const RowArrays& arrays, int row);
void DeactivateRow(CInstance* editor, const RowArrays& arrays, int row, const RowWidgets& widgets);

// The persistent controller, null when there is none.
CInstance* Controller();

// Gives a text field of the editor the keys without a press on it (an insert,
// Tab, a row opened, a task added): `active`, and an empty `keyboard_string`,
// since keys typed while no field had them wait there and would land in it.
void FocusField(CInstance* field);

// The tasks of a checklist's two list texts: empty names dropped while a
// named task exists, at least one task kept.
struct ReadTasks {
    ZVRValue names, progress;
    bool allDone = true;
};
ReadTasks ReadChecklistTasks(CInstance* editor, const ZVRValue& names, const ZVRValue& progress);

// Row i of the editor read back from its widgets, the due date limited to
// [start, end] (to start alone while the editor's schedule is "manual");
// slots 6 to 13 but 10 copied from `list[i]`.
ZVRValue ReadBackRow(CInstance* editor, int i, double start, double end, bool* allDone);

}  // namespace tovarin::courseeditor
