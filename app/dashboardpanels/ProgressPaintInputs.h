// What the dashboard's progress view paints from, for the scrollable panel
// that keeps its picture between frames: every value
// `sc_draw_dashboard_progress` reads on its way to a pixel or to the field
// it leaves behind (`area_drawn`), the clock as the place of each person's
// marker at today. Two lists that are the same value for value paint the
// same surface.
#pragma once

#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::dashboard {

// Appends the values the progress view of panel `self` paints from; the
// scroll offset and the drawing state it starts in are the panel's to add.
// The view reads no pointer.
void ProgressPaintInputs(CInstance* self, std::vector<ZVRValue>* out);

}  // namespace tovarin::dashboard
