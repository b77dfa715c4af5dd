// What the dashboard's day view paints from, for the scrollable panel that
// keeps its picture between frames: every value `sc_draw_dashboard_today`
// reads on its way to a pixel or to the two fields it leaves behind
// (`area_drawn`, `tooltip_array`), in the order it reads them. Two lists
// that are the same value for value paint the same surface.
#pragma once

#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dashboard {

// Appends the values the day view of panel `self` paints from, the pointer
// and the clock included; the scroll offset and the drawing state it starts
// in are the panel's to add.
void TodayPaintInputs(CInstance* self, std::vector<ZVRValue>* out);

}  // namespace tovarin::dashboard
