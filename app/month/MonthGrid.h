// The month grid's shared shape: its objects, the 42 day cells of six week
// rows, the day of cell 0, and the reads of the controller the month units
// share.
//
// Invariants: cell 0 is always the Sunday on or before the 1st of the shown
// month, whatever the local zone; a cell's day is cell 0's day plus its index.
#pragma once

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::month {

constexpr int kColumns = 7;
constexpr int kWeekRows = 6;
constexpr int kCells = kColumns * kWeekRows;
constexpr double kNoCell = -1;
// The event list's starting height; the layout pass grows it.
constexpr double kEventListRows = 420;
// The user event the details panel opens on.
constexpr int kPanelOpenEvent = 2;
constexpr int kDayWindowClose = 0;

// The day number of cell 0 for a view date: the Sunday on or before the 1st
// of the date's local month.
double FirstCellDay(double viewDate);

// The one controller of the month room, or null.
CInstance* MonthView();
// Whether the id names a live instance.
bool Exists(const ZVRValue& instance);
// The object an instance is of (-1 for none).
int ObjectOf(CInstance* instance);
// The pointer in room coordinates.
double MouseX(CInstance* self);
double MouseY(CInstance* self);
// Whether a details panel of the object shows an item that exists.
bool PanelOpen(int panelObject);
bool AnyPanelOpen();

}  // namespace tovarin::month
