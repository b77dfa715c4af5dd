// What the units of the course event details panel `ob_course_event_details`
// share: the item it shows (through the chip in `active_event`), the month
// view it stands over, the chip's rectangle in room coordinates, and the
// time encoding of its completion row.
//
// Invariants: the panel reads its item only while `active_event` names a
// live chip; every clamp keeps it inside the month view's rectangle.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseevents {

// The chip behind `active_event`, or null.
CInstance* Chip(CInstance* panel);
// The chip's course record (as a value) and row index.
ZVRValue ChipCourse(CInstance* chip);
int ChipItem(CInstance* chip);

// The chip's rectangle in room coordinates (from the month view's surface,
// moved with the day window when the chip is one of the window's items).
struct ChipBox {
    double top = 0, bottom = 0, middle = 0, left = 0, right = 0, centre = 0;
};
bool ChipBoxOf(CInstance* chip, ChipBox* box);

// Keeps v between low and high as the language's clamp does: min(high, max(low, v)),
// so when the bounds cross the upper one wins.
double Clamp(double v, double low, double high);

// Minutes after midnight from a 12-hour picker, and back.
double EncodeTime(double hour, double minute, bool pm);
void DecodeTime(double minutes, double* hour, double* minute, bool* pm);

// Builds the children of a panel whose chip is set (Step's opening).
void OpenPanel(CInstance* panel);
// Sets the panel's completion widgets and writes them back (Step).
void TrackCompletionRow(CInstance* panel);
void FollowCompletion(CInstance* panel);
void PressEditButton(CInstance* panel);

}  // namespace tovarin::courseevents
