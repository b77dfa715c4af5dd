// Placing the month view's course chips: each chip takes the first free item
// row of its day cell (two rows for a two-line chip) in the controller's row
// masks, counts as overflow below the rows its cell shows, and gets its row
// and drawing rectangle. The placing script places one chip; the month layout
// pass places a whole run of chips (no span between them) through one placer,
// which reads the controller's shape, the row globals and each course's
// height once for the run and writes the masks and overflow counts back once.
//
// Invariants: placing chips one after another through one placer, then
// finishing it, leaves the controller and the chips exactly as running the
// placing script on each chip in turn does; while a placer is open nothing
// else writes the controller, the row globals or the chips' courses.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::daysview {

class MonthChipPlacer {
public:
    explicit MonthChipPlacer(CInstance* month);
    MonthChipPlacer(const MonthChipPlacer&) = delete;
    MonthChipPlacer& operator=(const MonthChipPlacer&) = delete;
    ~MonthChipPlacer() { Finish(); }

    // Places `chip`, whose `start_date` reads `startDate` and whose `course`
    // names `course` (null for none), as the placing script does.
    void Place(CInstance* chip, const ZVRValue& startDate, CInstance* course);
    // Writes the masks and overflow counts back to the controller when a
    // chip changed them; the placer may be used again afterwards.
    void Finish();

private:
    struct CourseShape {
        CInstance* course;
        bool oneLine, barsOnly;
    };
    const CourseShape& ShapeOf(CInstance* course);

    CInstance* month_;
    double viewStart_, heightMin_, heightMax_, shown_, w_, h_, headerH_;
    int itemsMax_;
    ZVRValue fill_, overflow_;
    bool fillRead_ = false, overflowRead_ = false;
    bool fillDirty_ = false, overflowDirty_ = false;
    std::vector<CourseShape> shapes_;
};

}  // namespace tovarin::daysview
