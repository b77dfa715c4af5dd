// What the course library's two widgets share: the library table
// `ob_data_viewer` (published courses, or ready-made calendars in the
// calendars page) and the course preview `ob_course_preview`, with the
// objects, rooms and grid columns they name.
//
// Invariants: the library grid has kLibraryColumns columns in the order of
// LibraryColumn, the calendar grid kCalendarColumns in the order of
// CalendarColumn; the shown columns are the first Length(`columns_width`)
// of them; `ds_grid_library` is -1 exactly while the table is loading.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::courseevents {

constexpr double kNoGrid = -1;

// The columns of the library grid (one row per published course).
enum LibraryColumn : int {
    kLibName = 0,
    kLibDownloads = 1,
    kLibUploader = 2,
    kLibId = 3,
    kLibAccount = 4,
    kLibDescription = 5,
};
constexpr int kLibraryColumns = 6;
// The columns of the calendar grid (one row per ready-made calendar).
enum CalendarColumn : int { kCalName = 0, kCalTags = 1, kCalFile = 2 };
constexpr int kCalendarColumns = 3;

// The table's user events, and the preview's and the scroll bar's.
constexpr double kEventLoad = 0, kEventClick = 11, kEventDoubleClick = 12;

// The current room of the instance.
double RoomOf(CInstance* self);
// The pointer in room coordinates.
double MouseX(CInstance* self);
double MouseY(CInstance* self);
// A value as the table searches and draws it: a text as it is, a number
// as `string` writes it.
std::string CellText(CInstance* self, const ZVRValue& value);
// A live instance that an id names (woken first: a sleeping one is kept).
bool Alive(const ZVRValue& id);
// Destroys the instance an id names, asleep or not.
void DestroyWidget(CInstance* self, const ZVRValue& id);
// Keeps the widget's surface at floor(w) x floor(h), made when missing;
// either sets `update`. The surface.
ZVRValue KeepSurface(CInstance* self);
// min(hi, max(lo, v)): a scroll offset between the content's end and 0,
// and 0 when the content is shorter than the view.
double ClampScroll(double v, double lo, double hi);

}  // namespace tovarin::courseevents
