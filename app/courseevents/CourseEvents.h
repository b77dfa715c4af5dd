// What the course event details panel and the task checklist share: the
// objects and rooms they name, the item row they read and write, and the
// re-plan after which the panel follows its item to the rebuilt chip.
//
// Invariants: a row cell is written back into the course record whole (the
// row, then the content), so no other holder of the arrays sees half a
// change; every handle that names nothing holds kNoInstance.
#pragma once

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseevents {

// Columns of a course row.
constexpr int kColumnName = 0;
constexpr int kColumnDescription = 1;
constexpr int kColumnEstimate = 2;
constexpr int kColumnMarkWeight = 4;
constexpr int kColumnProgress = 5;
constexpr int kColumnCompletedDate = 6;
constexpr int kColumnCompletedTime = 7;
constexpr int kColumnGrade = 9;
constexpr int kColumnTasks = 10;
constexpr int kColumnPlannedDate = 11;

// User events of the checklist and the panel.
constexpr int kUserLayout = 0;     // checklist: place the boxes; panel: close
constexpr int kUserRebuild = 1;    // checklist: rebuild; panel: connector
constexpr int kUserScrollbar = 2;  // checklist
constexpr int kUserRelayout = 3;   // panel
constexpr int kPanelClose = 0;
constexpr int kPanelConnector = 1;

double Ehm();
double Hm();
int Room(CInstance* self);

// The instance is alive and active (a sleeping one counts as absent).
bool Active(const ZVRValue& id);
void UserEvent(CInstance* target, int number);
void UserEvent(const ZVRValue& target, int number);
void Destroy(const ZVRValue& id);

// Row `item` of the course record's content, undefined when absent.
ZVRValue ItemRow(const ZVRValue& course, int item);
ZVRValue ItemCell(const ZVRValue& course, int item, int column);
void SetItemCell(const ZVRValue& course, int item, int column, const ZVRValue& value);

// A tick outside the month view's details panel (the days view's blocks, the
// catch-up window) follows the item into or out of its completed state as
// the panel's widgets record it: once every task is ticked, the completion
// date (today within the course's dates) and the time it is now; once a task
// is unticked again, no date and a time of 0. The grade is left as it is:
// it is the teacher's to give, and an item a student ticked off still waits
// for marking. An item already in the state its ticks say is left as it is,
// so a date or time set in the panel stays.
void FollowTicks(const ZVRValue& course, int item, bool doneAll);

// Writes every course file (through the re-plan's save, which tests may watch).
void SaveCourses(CInstance* self);

// The panel's instance in this room, or null.
CInstance* Panel();

// Re-plans with the days' free time kept, then points the panel at the
// rebuilt chip of the same course and row; with none, closes the panel.
// True when the panel still shows its item.
bool ReplanAndRepoint(CInstance* panel, const ZVRValue& course, double item);

}  // namespace tovarin::courseevents
