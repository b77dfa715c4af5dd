// Where a course-work block of the days view lies on screen: the course-work
// area's rectangle, and the block's rectangle, title band and corner button
// drawn from the block's `x`, `y` (area content) and `w`, `h`. Shared by the
// block's click, drag and drawing events.
//
// Invariants: every rectangle includes both of its edges; the pointer is over
// a block only where it also lies inside the area, so a block scrolled out of
// the area never reacts; nothing here changes an instance.
#pragma once

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/days/EventBoxGeometry.h"

class CInstance;

namespace tovarin::days {

// Columns of an item's row in its course's `course_content`.
constexpr int kColumnName = 0;
constexpr int kColumnEstimate = 2;
constexpr int kColumnDue = 3;
constexpr int kColumnMarkWeight = 4;
constexpr int kColumnProgress = 5;
constexpr int kColumnSecondDate = 6;
constexpr int kColumnGrade = 9;
constexpr double kNoDate = -1;

// The area `ob_days_bottom` as the blocks read it (all zero without one).
struct AreaFrame {
    CInstance* area = nullptr;
    double x = 0, y = 0, w = 0, h = 0, dayW = 0;
    bool Holds(double px, double py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};
AreaFrame ReadArea();

Rect BlockRect(const AreaFrame& a, CInstance* block);
// The top `height_mid` pixels of the block.
Rect TitleBand(const AreaFrame& a, CInstance* block);
// The square of side `height_mid` in the block's top-right corner.
Rect CornerButton(const AreaFrame& a, CInstance* block);

double PointerX(CInstance* self);
double PointerY(CInstance* self);
// The pointer lies in the block and in the area.
bool PointerOverBlock(const AreaFrame& a, CInstance* block);

// The item's row of the block's course, and one of its cells (`fallback`
// when the row or cell is missing).
double ItemCell(CInstance* block, int column, double fallback = kNoDate);
// The re-plan a corner click or an applied drag move runs with (true, true);
// the real one from the start, a measuring stand-in that calls through in
// a benchmark.
void SetCourseBlockReplan(rt::ScriptFn replan);
rt::ScriptFn CourseBlockReplan();

// Writes one cell of the item's row back into the course's `course_content`.
void SetItemCell(CInstance* block, int column, const ZVRValue& value);

}  // namespace tovarin::days
