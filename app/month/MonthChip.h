// Where a course chip of the month grid lies and what it stands for: its
// day's place in the open day window, its rectangle in room coordinates,
// the reset box at its right end, whether its row is below the rows its
// cell shows, and the cells of its item's row. Shared by the chip's input
// and its painting.
//
// Invariants: every rectangle includes both of its edges; a value that
// cannot be compared (an unset field) puts every point outside; nothing
// here changes an instance.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::month {

// Columns of an item's row in its course's `course_content`.
constexpr int kItemName = 0;
constexpr int kItemPinned = 3;
constexpr int kItemProgress = 5;
constexpr int kItemCompleted = 6;
constexpr double kNoDate = -1;

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // False for any bound that cannot be compared (NaN).
    bool Holds(double px, double py) const { return px >= x0 && px <= x1 && py >= y0 && py <= y1; }
};

struct ChipFrame {
    CInstance* month = nullptr;
    CInstance* course = nullptr;
    bool windowDay = false;  // the chip's day is the one open in the day window
    double offset = 0;       // how far the day window sits from where it opened
    double height = 0;       // the course's `event_height`
    Box rect;                // the chip, room coordinates
    Box reset;               // the reset box at its right end (room coordinates)
};

// The frame of a chip as it stands now (all NaN without a month view).
ChipFrame FrameOf(CInstance* chip);
// The chip's row lies at or below the rows its cell shows.
bool HiddenByOverflow(const ChipFrame& frame, CInstance* chip);
// A cell of the chip's item row (`fallback` when the row or cell is missing).
double ItemCell(CInstance* chip, int column, double fallback = kNoDate);
ZVRValue ItemValue(CInstance* chip, int column);
// Makes a chip a re-plan keeps in place what a new chip would be once the
// re-plan has set its course, row, day and title: its surface freed as the
// chip's end frees it, a new chip's fields with those four, no alarm.
void RenewChip(CInstance* chip, const ZVRValue& course, double row, double day, const ZVRValue& title);
// Whether RenewChip with these would change nothing but what the month's
// layout pass and its next painting set again anyway (the chip's place,
// `update` and its surface, which a kept chip keeps): the same course, row,
// day and title, and a new chip's state in every other field, no alarm set.
bool ChipAlreadyRenewed(CInstance* chip, const ZVRValue& course, double row, double day, const ZVRValue& title);
// Writes one cell of the item's row back into the course's `course_content`.
void SetItemCell(CInstance* chip, int column, const ZVRValue& value);

}  // namespace tovarin::month
