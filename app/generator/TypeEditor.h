// What the units of the assignment type editor (`ob_assignment_generator`)
// share: the five values of a type record and the widget that edits each,
// the editor's operations that more than one event runs (adding a type,
// telling the previews the type count), and the small reads its events make.
//
// Invariants: a type record is an array of exactly five values in the order
// of `TypeField`; `list`[i] holds the ids of type i's five widgets in the
// same order; the editor never shows fewer than one type.
#pragma once

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"

namespace tovarin::generator {

// The values of a type record, and the widgets of a row of `list`.
enum TypeField : int { kTypeName = 0, kTypeDescription = 1, kTypeTasks = 2, kTypeTime = 3, kTypeWeight = 4 };
constexpr int kTypeFields = 5;

// The editor's user events: layout, rebuild, delete `tier_to_delete`.
constexpr double kEditorLayout = 0, kEditorRebuild = 1, kEditorDelete = 2;
// The preview's build, the task list's layout, rebuild and write-back.
constexpr double kPreviewBuild = 0;
constexpr double kTasksLayout = 0, kTasksRebuild = 1, kTasksWriteBack = 2;
// The steps after an add at which the panel scrolls to its end.
constexpr double kScrollToEndSteps = 2;

// Adds a type at the end: the panel scrolls to its end two steps later, the
// widgets are rebuilt with a new empty type and the previews follow.
void AddType(CInstance* self);

// Every preview's `tiers` set to the editor's, and its list built again.
void TellPreviewsTypeCount(CInstance* self);

// The widget of row `type`, field `field` of `list`, while it exists.
CInstance* TypeWidget(CInstance* self, int type, TypeField field);

}  // namespace tovarin::generator
