// The year view controller `ob_year`: its state, its six header controls and
// its first layout (Create), the end of the selected-day mark (alarm 9), the
// surface's release (Destroy), and the shown year's change that its buttons
// and the wheel share.
//
// Invariants: after Create the fill arrays exist (the layout ends with the
// fill pass) and `view_start_date` is January's grid start of the year of the
// shared view date; Destroy frees only the view's own surface.
#include "app/yearview/YearView.h"

#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/month/YearGrid.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kStartWidth = 950, kStartHeight = 750, kStartX = 10;
constexpr double kCourseBarHeight = 6;

}  // namespace

namespace tovarin::yearview {

BlockOrigin BlockOf(CInstance* year, int month) {
    const double e = GlobalNumber("event_height_max"), g = GlobalNumber("gap");
    const double squareW = NumberField(year, "square_w"_held), squareH = NumberField(year, "square_h"_held);
    return {(month % kBlockColumns) * (squareW + g), (month / kBlockColumns) * (squareH + g + 2 * e) + 2 * e};
}

int ShownYear() { return PartsOf(NumberField(FirstInstance(kObjectPersistent), "view_date")).year; }

double ViewStartDate() { return month::YearGridStart(ShownYear(), 1); }

void ChangeYear(CInstance* self, int n) {
    CInstance* persistent = FirstInstance(kObjectPersistent);
    // Whole years on the calendar date the view shows: the built-in steps a
    // local date-time, which west of UTC is the evening before the day.
    SetField(persistent, "view_date",
             Num(tovarin::core::StepLocalMonths(NumberField(persistent, "view_date"_held), kMonthsPerYear * n)));
    SetField(self, "view_start_date", Num(ViewStartDate()));
    SetField(self, "update", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(false), ZVRValue::Bool(false)});
    RunScript(ktl_Script_sc_save_view, self);
}

}  // namespace tovarin::yearview

using namespace tovarin::yearview;

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Create_0) {
    (void)other, (void)argc, (void)args;
    const double row = GlobalNumber("event_height_max");
    const double gap = GlobalNumber("gap");
    const double squareH = kStartHeight / 3 - gap * 2 / 3 - 2 * row;
    Set(self, "header_h", Num(row));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "square_w", Num(kStartWidth / 4 - gap * 0.75));
    Set(self, "square_h", Num(squareH));
    Set(self, "x", Num(kStartX));
    Set(self, "y", Num(2 * row));
    Set(self, "surface", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "view_start_date", Num(ViewStartDate()));
    Set(self, "show_day_selection", ZVRValue::Bool(true));
    Set(self, "course_h", Num(kCourseBarHeight));
    Set(self, "max_courses_per_day", Num(std::floor(squareH / kCourseBarHeight)));
    Set(self, "calendar_fill", Num(0));
    const ZVRValue me = Me(self);
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) { SetInstanceVariable(sidebar, "object", me); });
    const double x = kStartX + kStartWidth, y = 2 * row;
    Set(self, "today_id", MakeTextButton(self, x, y, kStripLayer, "Today"));
    Set(self, "back_id", MakeImageButton(self, x, y, kStripLayer, kSpriteBack));
    Set(self, "forward_id", MakeImageButton(self, x, y, kStripLayer, kSpriteForward));
    const ZVRValue events = MakeTextButton(self, x, y, kStripLayer, "Events");
    const ZVRValue skew = MakeTextButton(self, x, y, kStripLayer, "Skew");
    Set(self, "toggle_event_count_id", events);
    Set(self, "toggle_skew_id", skew);
    Set(self, "show_courses_id",
        MakeCheckbox(self, x, y, kStripLayer, "Show courses", Global("show_year_courses"_held)));
    // The first step takes this as a press and gives the toggles their look.
    const bool counts = TextOf(Global("year_display_type"_held)) == "events";
    SetInstanceVariable(counts ? events : skew, "pressed", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    RunScript(ktl_Script_sc_rm_calendar_year_arrange_objects, self);
    CInstance* holder = FirstInstance(kObjectPersistentEvents);
    if (holder && FlagField(holder, "uninitiated"_held)) SetField(holder, "uninitiated", ZVRValue::Bool(false));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Alarm_9) {
    (void)other, (void)argc, (void)args;
    SetField(self, "show_day_selection", ZVRValue::Bool(false));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    return result;
}
