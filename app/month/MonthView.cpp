// The month and year views as far as their room layouts need them: the month
// view's state and navigation buttons, and the least of the two views' layout
// passes, which ask their view to redraw. Building the month's bars and the
// year's heat map is not done here.
#include <cmath>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kStartWidth = 950, kStartHeight = 750, kStartX = 10;
constexpr double kHeaderRows = 2.5;
constexpr int kObjectCalendarEventDetails = 7;
constexpr int kObjectCourseEventDetails = 18;
constexpr int kObjectMonthDayWindow = 50;

void RequestRedraw(int object) {
    ForEachWith(Num(object), [](CInstance* view) { Set(view, "update", ZVRValue::Bool(true)); });
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Create_0) {
    (void)other, (void)argc, (void)args;
    const double row = GlobalNumber("event_height_max");
    Set(self, "header_h", Num(kHeaderRows * row));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "x", Num(kStartX));
    Set(self, "y", Num(row + kHeaderRows * row));
    Set(self, "surface", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "only_redraw", ZVRValue::Bool(false));
    Set(self, "items_max_shown", Num(std::floor((kStartHeight / 6 - row) / (GlobalNumber("event_height_min") + 2))));
    const ZVRValue me = Me(self);
    for (int panel : {kObjectCalendarEventDetails, kObjectCourseEventDetails})
        ForEachInstance(panel, [&](const ZVRValue& details) {
            SetInstanceVariable(details, "object", me);
            SetInstanceVariable(details, "object_window", Num(kObjectMonthDayWindow));
        });
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) { SetInstanceVariable(sidebar, "object", me); });
    const double x = kStartX + kStartWidth, y = Get(me, "y");
    Set(self, "today_id", MakeTextButton(self, x, y, kControlLayer, "Today"));
    Set(self, "back_id", MakeImageButton(self, x, y, kControlLayer, kSpriteBack));
    Set(self, "forward_id", MakeImageButton(self, x, y, kControlLayer, kSpriteForward));
    RunScript(ktl_Script_sc_rm_calendar_month_arrange_objects, self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_month_process_drawing) {
    (void)self, (void)other, (void)argc, (void)args;
    RequestRedraw(kObjectMonthView);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_month_process_drawing)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_year_process_drawing) {
    (void)self, (void)other, (void)argc, (void)args;
    RequestRedraw(kObjectYearView);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_year_process_drawing)
