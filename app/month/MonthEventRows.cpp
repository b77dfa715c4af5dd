// The rows of the month grid's calendar event spans: `sc_ob_month_event_process`
// cuts one span into week-row segments, puts each on the topmost row free in
// all of its day cells, counts the cells where it lands below the shown rows,
// and writes each segment's geometry into the span's `draw_array`. The
// month's layout pass runs it for each span in the order of their keys.
//
// Invariants: a span outside the 42 cells keeps the single row holding -1 and
// changes no cell; masks and counts only grow within one pass; a row is a bit
// position of a 64-bit mask, taken modulo 64.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr int kMaskBits = 64;
constexpr int kDefaultItemsMax = 24;

int64_t MaskOf(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_INT64) return value.v64;
    return int64_t(Number(value, 0));
}
int64_t Bit(long row) { return int64_t(uint64_t(1) << (((row % kMaskBits) + kMaskBits) % kMaskBits)); }
bool Taken(int64_t mask, long row) { return (mask & Bit(row)) != 0; }

ZVRValue CellArray(CInstance* month, const char* name) {
    ZVRValue cells = FieldOf(month, name);
    if (KIND_OF(&cells) != KIND_ARRAY) cells = Array({});
    return cells;
}

// Whether the span needs two rows: its calendar's height is not one row's.
bool Tall(CInstance* calendar) {
    const ZVRValue height = FieldOf(calendar, "event_height"_held);
    return !(KIND_OF(&height) != KIND_UNDEFINED && Number(height) == Number(Global("event_height_min"_held)));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_month_event_process) {
    (void)other, (void)argc, (void)args;
    CInstance* month = MonthView();
    ZVRValue segments = Array({Array({Num(-1)})});
    SetField(self, "draw_array", segments);
    SetField(self, "offset_y", Num(0));
    SetField(self, "new_row", Num(-1));
    if (!self || !month) return result;

    const double first = NumberField(month, "view_start_date"_held);
    const double start = NumberField(self, "start_date"_held), end = std::floor(NumberField(self, "end_date"_held));
    CInstance* calendar = InstanceOf(FieldOf(self, "calendar"_held));
    const bool tall = Tall(calendar);
    const double k = FlagField(calendar, "bars_only"_held) ? 0 : 1;
    const double shown = NumberField(month, "items_max_shown"_held);
    const long itemsMax = long(Number(Global("items_max"_held), kDefaultItemsMax));
    const double w = NumberField(month, "w"_held), h = NumberField(month, "h"_held),
                 headerH = NumberField(month, "header_h"_held);
    const double heightMin = Number(Global("event_height_min"_held)),
                 heightMax = Number(Global("event_height_max"_held));
    ZVRValue fill = CellArray(month, "calendar_fill");
    ZVRValue overflow = CellArray(month, "calendar_overflow_count");

    double d = std::floor(std::max(start, first));
    double newRow = -1, offsetY = 0, length = 0;
    int i = 0;
    bool placed = false;
    while (d <= end && d < first + kCells) {
        const int c0 = int(d - first), col = c0 % kColumns, week = c0 / kColumns;
        length = std::min(end - d + 1, double(kColumns - col));
        const int last = c0 + int(length) - 1;
        if (week != newRow) {
            offsetY = 0;
            newRow = week;
            for (long r = 0; r < itemsMax; ++r) {
                int obstacles = 0;
                for (int c = c0; c <= last; ++c) {
                    const int64_t mask = MaskOf(Element(fill, c));
                    if (Taken(mask, r) || (tall && !Taken(mask, r) && Taken(mask, r + 1))) ++obstacles;
                }
                if (obstacles == 0) break;
                ++offsetY;
            }
        }
        for (int c = c0; c <= last; ++c) {
            int64_t mask = MaskOf(Element(fill, c)) | Bit(long(offsetY));
            if (tall) mask |= Bit(long(offsetY) + 1);
            SetElement(fill, c, ZVRValue::Int64(mask));
            if (offsetY + k >= shown) SetElement(overflow, c, Num(Number(Element(overflow, c), 0) + 1));
        }
        SetElement(segments, i,
                   Array({Num(std::ceil(w / kColumns * col) + 1),
                          Num(std::floor(headerH + h / kWeekRows * week + offsetY * (heightMin + 2) + heightMax)),
                          Num(std::floor(w / kColumns * length) - 2), ZVRValue::Bool(d > std::floor(start)),
                          ZVRValue::Bool(end > d + length - 1), Num(offsetY), Num(c0), Num(last)}));
        placed = true;
        ++i;
        d += length;
    }
    SetField(self, "draw_array", segments);
    SetField(self, "offset_y", Num(offsetY));
    SetField(self, "new_row", Num(newRow));
    SetField(self, "row_length", Num(length));
    SetField(self, "obstacles", Num(0));
    if (placed) {
        SetField(month, "calendar_fill", fill);
        SetField(month, "calendar_overflow_count", overflow);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_month_event_process)
