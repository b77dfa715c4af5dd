// Placing one course-work chip of the month view: the first free item row of
// its day cell (two rows for a two-line chip), taken first come, first served
// in the order of the month pass's item list; an item below the rows the cell
// shows counts as overflow. The chip's row and drawing rectangle follow.
#include <cmath>
#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectMonth = 51;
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

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_month_course_process_drawing) {
    (void)other, (void)argc, (void)args;
    CInstance* month = FirstInstance(kObjectMonth);
    if (!self || !month) return result;
    const double day = std::trunc(NumberField(self, kStartDate, -1) - NumberField(month, kViewStartDate));
    // A chip whose day lies before the grid (or beyond any) has no cell to take a row in.
    if (!(day >= 0 && day < kFarthestCell)) return result;
    const int cell = int(day);

    CInstance* course = InstanceOf(FieldOf(self, kCourse));
    const double heightMin = Number(Global("event_height_min"));
    const double heightMax = Number(Global("event_height_max"));
    const ZVRValue height = FieldOf(course, kEventHeight);
    const bool oneLine = KIND_OF(&height) != KIND_UNDEFINED && Number(height) == heightMin;
    const int itemsMax = int(Number(Global("items_max"), 24));

    ZVRValue fill = FieldOf(month, kCalendarFill);
    if (KIND_OF(&fill) != KIND_ARRAY) fill = Array({});
    int64_t mask = MaskOf(Element(fill, cell));
    int row = 0;
    for (int i = 0; i < itemsMax; ++i, ++row)
        if (!Taken(mask, i) && (oneLine || !Taken(mask, i + 1))) break;
    mask |= Bit(row);
    if (!oneLine) mask |= Bit(row + 1);
    SetElement(fill, cell, ZVRValue::Int64(mask));
    SetField(month, kCalendarFill, fill);

    const double shown = NumberField(month, kItemsMaxShown);
    if (row + (FlagField(course, kBarsOnly) ? 0 : 1) >= shown) {
        ZVRValue overflow = FieldOf(month, kOverflowCount);
        if (KIND_OF(&overflow) != KIND_ARRAY) overflow = Array({});
        SetElement(overflow, cell, Num(Number(Element(overflow, cell), 0) + 1));
        SetField(month, kOverflowCount, overflow);
    }

    const double w = NumberField(month, kW), h = NumberField(month, kH);
    SetField(self, kOffsetY, Num(row));
    SetField(self, kObstacles, Num(0));
    SetField(self, kDrawX, Num(std::ceil(w / kGridColumns * std::fmod(day, kGridColumns)) + 1));
    SetField(self, kDrawY,
             Num(std::floor(NumberField(month, kHeaderH) + h / kGridRows * std::trunc(day / kGridColumns) +
                            row * (heightMin + 2) + heightMax)));
    SetField(self, kW, Num(std::floor(w / kGridColumns) - 3));
    SetField(self, kDrawOrder, Num(row));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_month_course_process_drawing)
