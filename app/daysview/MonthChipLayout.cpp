// Placing one course-work chip of the month view: the first free item row of
// its day cell (two rows for a two-line chip), taken first come, first served
// in the order of the month pass's item list; an item below the rows the cell
// shows counts as overflow. The chip's row and drawing rectangle follow.
#include <cmath>
#include <cstdint>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/OwnCells.h"
#include "app/core/Scripts.h"
#include "app/daysview/MonthChipLayout.h"

using namespace tovarin::rt;

namespace {

constexpr int kGridColumns = 7;
constexpr int kGridRows = 6;
constexpr int kMaskBits = 64;
constexpr double kFarthestCell = 1e6;

int64_t MaskOf(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_INT64) return value.v64;
    return int64_t(Number(value, 0));
}
bool Taken(int64_t mask, int row) { return row < kMaskBits && (mask >> row) & 1; }
int64_t Bit(int row) { return row < kMaskBits ? int64_t(1) << row : 0; }

// Read and written for every chip of the month at each layout pass.
const FieldName kStartDate("start_date"), kViewStartDate("view_start_date"), kCourse("course"),
    kEventHeight("event_height"), kCalendarFill("calendar_fill"), kItemsMaxShown("items_max_shown"),
    kBarsOnly("bars_only"), kOverflowCount("calendar_overflow_count"), kW("w"), kH("h"), kOffsetY("offset_y"),
    kObstacles("obstacles"), kDrawX("draw_x"), kDrawY("draw_y"), kHeaderH("header_h"), kDrawOrder("draw_order");

}  // namespace

namespace tovarin::daysview {

MonthChipPlacer::MonthChipPlacer(CInstance* month)
    : month_(month),
      viewStart_(NumberField(month, kViewStartDate)),
      heightMin_(Number(Global("event_height_min"_held))),
      heightMax_(Number(Global("event_height_max"_held))),
      shown_(NumberField(month, kItemsMaxShown)),
      w_(NumberField(month, kW)),
      h_(NumberField(month, kH)),
      headerH_(NumberField(month, kHeaderH)),
      itemsMax_(int(Number(Global("items_max"_held), 24))) {}

const MonthChipPlacer::CourseShape& MonthChipPlacer::ShapeOf(CInstance* course) {
    for (const CourseShape& s : shapes_)
        if (s.course == course) return s;
    const ZVRValue height = FieldOf(course, kEventHeight);
    const bool oneLine = KIND_OF(&height) != KIND_UNDEFINED && Number(height) == heightMin_;
    shapes_.push_back({course, oneLine, FlagField(course, kBarsOnly)});
    return shapes_.back();
}

void MonthChipPlacer::Place(CInstance* chip, const ZVRValue& startDate, CInstance* course) {
    if (!chip || !month_) return;
    const double day = std::trunc(Number(startDate, -1) - viewStart_);
    // A chip whose day lies before the grid (or beyond any) has no cell to take a row in.
    if (!(day >= 0 && day < kFarthestCell)) return;
    const int cell = int(day);
    const CourseShape& shape = ShapeOf(course);

    if (!fillRead_) {
        fill_ = FieldOf(month_, kCalendarFill);
        fillRead_ = true;
    }
    if (KIND_OF(&fill_) != KIND_ARRAY) fill_ = Array({});
    int64_t mask = MaskOf(Element(fill_, cell));
    int row = 0;
    for (int i = 0; i < itemsMax_; ++i, ++row)
        if (!Taken(mask, i) && (shape.oneLine || !Taken(mask, i + 1))) break;
    mask |= Bit(row);
    if (!shape.oneLine) mask |= Bit(row + 1);
    SetElement(fill_, cell, ZVRValue::Int64(mask));
    fillDirty_ = true;

    if (row + (shape.barsOnly ? 0 : 1) >= shown_) {
        if (!overflowRead_) {
            overflow_ = FieldOf(month_, kOverflowCount);
            overflowRead_ = true;
        }
        if (KIND_OF(&overflow_) != KIND_ARRAY) overflow_ = Array({});
        SetElement(overflow_, cell, Num(Number(Element(overflow_, cell), 0) + 1));
        overflowDirty_ = true;
    }

    // The cell's column: the day is a whole number below kFarthestCell, whose
    // remainder the integers give exactly as fmod would.
    const double column = double(cell % kGridColumns);
    OwnCellRun cells(chip);
    cells.SetNumber(kOffsetY, row);
    cells.SetNumber(kObstacles, 0);
    cells.SetNumber(kDrawX, std::ceil(w_ / kGridColumns * column) + 1);
    cells.SetNumber(kDrawY, std::floor(headerH_ + h_ / kGridRows * std::trunc(day / kGridColumns) +
                                       row * (heightMin_ + 2) + heightMax_));
    cells.SetNumber(kW, std::floor(w_ / kGridColumns) - 3);
    cells.SetNumber(kDrawOrder, row);
}

void MonthChipPlacer::Finish() {
    if (fillDirty_) SetField(month_, kCalendarFill, fill_);
    if (overflowDirty_) SetField(month_, kOverflowCount, overflow_);
    fill_ = ZVRValue{};
    overflow_ = ZVRValue{};
    fillRead_ = overflowRead_ = fillDirty_ = overflowDirty_ = false;
}

}  // namespace tovarin::daysview

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_month_course_process_drawing) {
    (void)other, (void)argc, (void)args;
    CInstance* month = FirstInstance(kObjectMonth);
    if (!self || !month) return result;
    tovarin::daysview::MonthChipPlacer placer(month);
    placer.Place(self, FieldOf(self, kStartDate), InstanceOf(FieldOf(self, kCourse)));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_month_course_process_drawing)
