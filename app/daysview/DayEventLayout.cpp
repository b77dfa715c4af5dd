/*
 * Turns calendar events into bar records for the day or week view and carries the results between
 * instances and plain structs. ReadGeometry and ReadBox gather the input, LayoutDayBox or
 * LayoutWeekBox rebuilds a box's bars, and WriteBox stores them on the instance. Rows depend on
 * placing order: the day layout looks at the bars of the boxes handed in as earlier, while the
 * week layout reads and marks the shared column masks. ReadFill and WriteFill move those masks to
 * and from `calendar_fill`, so they bracket a run of week placements.
 */
#include "app/daysview/DayEventLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::daysview {

namespace {

constexpr int kRecordSize = 8;
// 23 * 60 + 59, the end given to a day that an event runs past.
constexpr double kLastMinute = 1439;
constexpr int kMaskBits = 64;

// The span [s, e] in minutes of the box on day d (start_date <= d <= end_date).
std::pair<double, double> SpanOn(const EventBox& box, double d) {
    // Has to be tested first: a one-day event also matches the start-date test below, which would
    // stretch 600 to 660 into 600 to 1439.
    if (box.startDate == box.endDate) return {box.startTime, box.endTime};
    if (d == box.startDate) return {box.startTime, kLastMinute};
    if (d == box.endDate) return {0, box.endTime};
    return {0, kLastMinute};
}

// The range test comes before the shift, which is undefined for a negative count or one of 64 and
// more. Rows outside the mask read as free here and give no bit in Bit, so they are never recorded
// as taken.
bool Taken(int64_t mask, double row) { return row >= 0 && row < kMaskBits && (mask >> int(row)) & 1; }
int64_t Bit(double row) { return row >= 0 && row < kMaskBits ? int64_t(1) << int(row) : 0; }

// A 64-bit integer is taken as it is, since a double holds whole numbers exactly only up to 2^53
// and would lose low rows once high ones are set.
int64_t MaskOf(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_INT64) return value.v64;
    return int64_t(Number(value, 0));
}

// The element order is a contract with ReadBox, which reads the same positions 0 to 7 back.
ZVRValue RecordValue(const Bar& bar) {
    return Array({Num(bar.x), Num(bar.y), Num(bar.width), ZVRValue::Bool(bar.startsEarlier),
                  ZVRValue::Bool(bar.continuesLater), Num(bar.row), Num(bar.firstColumn), Num(bar.lastColumn)});
}

}  // namespace

bool ReadGeometry(DaysGeometry* g) {
    CInstance* days = FirstInstance(kObjectDays);
    if (!days) return false;
    CInstance* top = FirstInstance(kObjectDaysTop);
    // A whole day number; a fraction would put day columns between the masks.
    g->viewStart = std::floor(NumberField(days, "view_start_date"_held));
    g->days = int(NumberField(days, "days"_held, 1));
    g->panelWidth = NumberField(top, "w"_held);
    g->minuteWidth = NumberField(top, "minute_w"_held);
    // Only the exact text "24" selects the whole day; any other setting gives the school hours.
    g->wholeDay = TextOf(Global("day_display_type"_held)) == "24";
    // The fallbacks are minutes of the day: 540 is 9:00 and 960 is 16:00.
    g->schoolStart = Number(Global("school_start_time_default"_held), 540);
    g->schoolEnd = Number(Global("school_end_time_default"_held), 960);
    g->heightMin = Number(Global("event_height_min"_held));
    g->heightMax = Number(Global("event_height_max"_held));
    g->itemsMax = int(Number(Global("items_max"_held), 24));
    return g->days >= 1;
}

EventBox ReadBox(CInstance* instance, bool withBars) {
    EventBox box;
    box.instance = instance;
    box.startDate = NumberField(instance, "start_date"_held, -1);
    box.endDate = NumberField(instance, "end_date"_held, -1);
    box.startTime = NumberField(instance, "start_time"_held);
    box.endTime = NumberField(instance, "end_time"_held);
    CInstance* calendar = InstanceOf(FieldOf(instance, "calendar"_held));
    box.barsOnly = FlagField(calendar, "bars_only"_held);
    const ZVRValue height = FieldOf(calendar, "event_height"_held);
    // A calendar without an `event_height` counts as not one-line, so its items take two rows in
    // the week view.
    box.oneLine = KIND_OF(&height) != KIND_UNDEFINED && Number(height) == Number(Global("event_height_min"_held));
    box.row = NumberField(instance, "offset_y"_held);
    if (withBars) {
        const ZVRValue records = FieldOf(instance, "draw_array"_held);
        for (int i = 0; i < Length(records); ++i) {
            const ZVRValue r = Element(records, i);
            if (Length(r) < kRecordSize) break;  // [-1]: not shown
            box.bars.push_back(Bar{Number(Element(r, 0)), Number(Element(r, 1)), Number(Element(r, 2)),
                                   Truthy(Element(r, 3)), Truthy(Element(r, 4)), Number(Element(r, 5)),
                                   Number(Element(r, 6)), Number(Element(r, 7))});
        }
    }
    return box;
}

void WriteBox(const EventBox& box, bool week) {
    // The placeholder stays only when there are no bars; the first bar overwrites index 0. ReadBox
    // stops at it because its length of 1 is below the record size.
    ZVRValue records = Array({Array({Num(-1)})});
    for (size_t i = 0; i < box.bars.size(); ++i) SetElement(records, int(i), RecordValue(box.bars[i]));
    SetField(box.instance, "draw_array", records);
    SetField(box.instance, "offset_y", Num(box.row));
    if (!week) return;
    SetField(box.instance, "row_length", Num(box.rowLength));
    SetField(box.instance, "new_row", Num(box.newRow));
    SetField(box.instance, "obstacles", Num(box.obstacles));
}

void LayoutDayBox(EventBox& box, const std::vector<const EventBox*>& earlier, const DaysGeometry& g) {
    box.bars.clear();
    const double firstDay = std::floor(box.startDate), lastDay = std::floor(box.endDate);
    const double W = g.panelWidth, M = g.minuteWidth, S = g.schoolStart;
    // Capping at the first shown day lets the loop run at most once; an event that ended before
    // that day or starts on a later one gets no bar.
    const double last = std::min(lastDay, g.viewStart);
    for (double d = std::floor(std::max(box.startDate, g.viewStart)); d <= last; d += 1) {
        const auto [s, e] = SpanOn(box, d);
        std::vector<double> taken;
        for (const EventBox* o : earlier) {
            if (!(o->startDate <= d && o->endDate >= d)) continue;
            const auto [os, oe] = SpanOn(*o, d);
            // Both ends are inclusive, so 540 to 600 and 600 to 660 clash and go on separate rows.
            if (!(s <= oe && e >= os)) continue;
            // Its row on day d; a box without a bar there holds none.
            const double at = d - std::max(o->startDate, g.viewStart);
            // Bars are stored one per shown day, so the day distance is the index. It must be
            // whole and in range before it is cast.
            if (at < 0 || at >= double(o->bars.size()) || at != std::floor(at)) continue;
            const double row = o->bars[size_t(at)].row;
            taken.push_back(row);
            if (!o->barsOnly) taken.push_back(row + 1);
        }
        auto isTaken = [&](double r) { return std::find(taken.begin(), taken.end(), r) != taken.end(); };
        // Takes the lowest row that fits. With only row 1 taken, a bars-only box gets row 0, but a
        // two-row box fails at 0 and 1 and lands on 2.
        box.row = 0;
        while (isTaken(box.row) || (!box.barsOnly && isTaken(box.row + 1))) box.row += 1;

        Bar bar;
        double shift = 0;
        if (d > firstDay) {
            bar.x = 0;
        } else if (g.wholeDay) {
            bar.x = std::floor(M * box.startTime);
        } else {
            // An event starting before school hours is pinned to the left edge, and `shift` holds
            // the negative pixels cut off. With M = 2, S = 540 and an event from 500 to 600, x is
            // 0, shift is -80 and the width is 200 - 80 = 120, the 60 minutes after 540.
            bar.x = std::floor(std::max(M * (box.startTime - S), 0.0));
            shift = std::min(std::floor(M * (box.startTime - S)), 0.0);
        }
        const double start = g.wholeDay ? 0 : S;
        // Each width is capped at W - x or equal to it, so a bar's right edge stays within the
        // panel.
        if (d > firstDay)
            bar.width =
                d < lastDay ? std::floor(W - bar.x) : std::floor(std::min(M * (box.endTime - start), W - bar.x));
        else if (box.startDate == box.endDate)
            bar.width = std::floor(std::min(M * (box.endTime - box.startTime) + shift, W - bar.x));
        else
            bar.width = std::floor(W - bar.x);
        bar.startsEarlier = (d == g.viewStart && firstDay < g.viewStart) || d > firstDay;
        bar.continuesLater = (d == g.viewStart && lastDay >= g.viewStart + 1) || d < lastDay;
        // In school hours the marks also cover time cut off on the same day: with S = 540, a start
        // at 500 sets `startsEarlier`.
        if (!g.wholeDay) {
            bar.startsEarlier = bar.startsEarlier || box.startTime < S;
            bar.continuesLater = bar.continuesLater || box.endTime > g.schoolEnd;
        }
        bar.row = box.row;
        bar.y = std::floor(box.row * (g.heightMin + 2)) + g.heightMax;
        bar.firstColumn = bar.lastColumn = d - g.viewStart;
        box.bars.push_back(bar);
    }
}

// Changes `fill` as well as the box, so each box must be placed once per set of masks; a second
// pass would collide with its own bits.
void LayoutWeekBox(EventBox& box, std::vector<int64_t>& fill, const DaysGeometry& g) {
    box.bars.clear();
    box.row = 0;
    box.newRow = -1;
    const double days = g.days, lastDay = std::floor(box.endDate), firstDay = std::floor(box.startDate);
    if (fill.size() < size_t(g.days)) fill.resize(size_t(g.days), 0);
    for (double d = std::floor(std::max(box.startDate, g.viewStart)); d <= lastDay && d < g.viewStart + days;) {
        const double column = d - g.viewStart;
        const double inRow = std::fmod(column, days);
        // Cuts the stretch at the event's end or the last column. With viewStart 100, 7 days and
        // an event on days 104 to 110, column is 4 and the length is min(7, 3) = 3. It is at least
        // 1, so the loop always advances.
        box.rowLength = std::min(lastDay - d + 1, days - inRow);
        const int first = int(column), count = int(box.rowLength);
        const double weekRow = std::floor(column / days);
        if (box.newRow != weekRow) {
            box.row = 0;
            box.newRow = weekRow;
            box.obstacles = 0;
            // A row fits when no column of the stretch blocks it. If all `itemsMax` rows are
            // blocked, the box ends on row `itemsMax`, which is not tested.
            for (int r = 0; r < g.itemsMax; ++r) {
                for (int c = 0; c < count; ++c) {
                    const int64_t mask = fill[size_t(first + c)];
                    if (Taken(mask, r) || (!box.oneLine && Taken(mask, r + 1))) box.obstacles += 1;
                }
                if (box.obstacles == 0) break;
                box.row += 1;
                box.obstacles = 0;
            }
        }
        // Marks every covered column, not just the first, so later boxes see the whole stretch. A
        // two-row box on row 1 sets bits 1 and 2, adding 6 to each mask.
        for (int c = 0; c < count; ++c) {
            fill[size_t(first + c)] |= Bit(box.row);
            if (!box.oneLine) fill[size_t(first + c)] |= Bit(box.row + 1);
        }
        Bar bar;
        // Leaves a pixel free on both sides: with a panel of 700, column 4 and length 3, x is 401
        // and the width 298, ending at 699.
        bar.x = std::ceil(g.panelWidth / days * inRow) + 1;
        bar.y = box.row * (g.heightMin + 2) + g.heightMax;
        bar.width = std::floor(g.panelWidth / days * box.rowLength) - 2;
        bar.startsEarlier = (d == g.viewStart && firstDay < g.viewStart) || d > firstDay;
        bar.continuesLater = d + box.rowLength - 1 < lastDay;
        bar.row = box.row;
        bar.firstColumn = column;
        bar.lastColumn = column + box.rowLength - 1;
        box.bars.push_back(bar);
        d += box.rowLength;
    }
}

std::vector<int64_t> ReadFill(CInstance* days, int columns) {
    const ZVRValue stored = FieldOf(days, "calendar_fill"_held);
    std::vector<int64_t> fill(size_t(std::max(columns, 0)), 0);
    for (int c = 0; c < columns && c < Length(stored); ++c) fill[size_t(c)] = MaskOf(Element(stored, c));
    return fill;
}

void WriteFill(CInstance* days, const std::vector<int64_t>& fill) {
    ZVRValue stored = FieldOf(days, "calendar_fill"_held);
    // Create stores a plain 0 in this field, so the first write has to start an array. Entries
    // past the size of `fill` are left as they were.
    if (KIND_OF(&stored) != KIND_ARRAY) stored = Array({});
    for (size_t c = 0; c < fill.size(); ++c) SetElement(stored, int(c), ZVRValue::Int64(fill[c]));
    SetField(days, "calendar_fill", stored);
}

}  // namespace tovarin::daysview
