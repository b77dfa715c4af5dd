// The placement of one calendar event box of the days view: its row and one
// bar record per shown stretch. The day view stacks boxes whose times
// overlap (touching counts) against the boxes placed before it; the week view
// finds rows through one taken-rows mask per day column. A box takes one row
// when its calendar draws bars only (day view) or one-line items (week view),
// else its row and the one below.
//
// Invariants: a box outside the shown days has no bars and takes no row nor
// mask bit; bars are rebuilt from scratch on every placement; the week view
// gives an event at most one bar (its first stretch reaches the event's end
// or the end of the shown days).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::daysview {

// What the layouts read of the days view objects and the settings.
struct DaysGeometry {
    double viewStart = 0;  // whole day number of the first shown day
    int days = 1;          // 1 (day view) or 7 (week view)
    double panelWidth = 0;
    double minuteWidth = 0;  // pixels per minute of the day view's time axis
    bool wholeDay = false;   // the whole day is shown, not the school hours
    double schoolStart = 540, schoolEnd = 960;
    double heightMin = 0, heightMax = 0;  // a one-line bar, a text line
    int itemsMax = 24;                    // rows the week view tries
};

// One bar record: the eight elements of an entry of `draw_array`.
struct Bar {
    double x = 0, y = 0, width = 0;
    bool startsEarlier = false, continuesLater = false;
    double row = 0, firstColumn = 0, lastColumn = 0;
};

struct EventBox {
    CInstance* instance = nullptr;
    double startDate = -1, endDate = -1, startTime = 0, endTime = 0;
    bool barsOnly = false;  // day view: one row
    bool oneLine = false;   // week view: one row
    double row = 0;         // `offset_y`
    std::vector<Bar> bars;  // empty: the box is not shown
    // Working values of the week layout, kept on the box.
    double rowLength = 0, newRow = -1, obstacles = 0;
};

// The geometry of the days view in the current room; false without `ob_days`.
bool ReadGeometry(DaysGeometry* geometry);
// A box's event fields and its calendar's row kind; with `withBars` also the
// bars its `draw_array` holds from an earlier placement.
EventBox ReadBox(CInstance* instance, bool withBars);
// Writes `draw_array` and `offset_y` (and the week's working values).
void WriteBox(const EventBox& box, bool week);

// Day view: places the box against the boxes placed before it.
void LayoutDayBox(EventBox& box, const std::vector<const EventBox*>& earlier, const DaysGeometry& geometry);
// Week view: places the box on the taken-rows masks, one per day column
// (`days` entries), and marks the rows it takes.
void LayoutWeekBox(EventBox& box, std::vector<int64_t>& fill, const DaysGeometry& geometry);

// The days view's masks as stored on `ob_days` (missing entries read 0), and back.
std::vector<int64_t> ReadFill(CInstance* days, int columns);
void WriteFill(CInstance* days, const std::vector<int64_t>& fill);

}  // namespace tovarin::daysview
