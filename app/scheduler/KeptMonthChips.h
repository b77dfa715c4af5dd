// The month view's course chips a re-plan keeps instead of destroying and
// making again: the chips are taken over in the runtime's order for as long
// as each is the one the new plan makes next (same course, row and day),
// oldest first, so the chips end up in the same order as chips all made
// anew, and a kept
// chip is renewed to what a new one would be (its surface freed as before).
//
// Invariants: outside a re-plan nothing is kept; a chip is kept only while
// nothing else holds it (no drag, no alarm, not shown in the details panel);
// from the first chip not taken over, every chip left is destroyed before any new chip is made, so a dragged chip hands
// its drag on as before.
#pragma once

#include "runtime/core/values/ZVRValue.h"

namespace tovarin::replan {

// Starts keeping the month chips that exist now; destroys, as the re-plan
// always did, those from the first one that cannot be kept on.
void KeepMonthChips();
// The chip for the course's row on its day: the next kept chip, renewed with
// that course, row, day and title, when it is that one; else every kept chip
// left is destroyed and a new one is made, which the caller fills in.
struct TakenChip {
    ZVRValue id;
    bool renewed = false;  // its course, row, day and title are written
};
TakenChip TakeMonthChip(const ZVRValue& course, int row, double day, const ZVRValue& title);
// Destroys the kept chips the new plan did not take and stops keeping.
void DropKeptMonthChips();

}  // namespace tovarin::replan
