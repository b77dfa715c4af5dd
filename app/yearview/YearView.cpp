// The year view controller `ob_year`, as far as its room layout needs it: its
// size, its navigation buttons, the "Events" and "Skew" toggles and the "Show
// courses" check box, then the layout. The heat map's values, its drawing and
// the controls' handling are not built here.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kStartWidth = 950, kStartHeight = 750, kStartX = 10;

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Create_0) {
    (void)other, (void)argc, (void)args;
    const double row = GlobalNumber("event_height_max");
    const double gap = GlobalNumber("gap");
    Set(self, "header_h", Num(row));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "square_w", Num(kStartWidth / 4 - gap * 0.75));
    Set(self, "square_h", Num(kStartHeight / 3 - gap * 2 / 3 - 2 * row));
    Set(self, "x", Num(kStartX));
    Set(self, "y", Num(2 * row));
    Set(self, "surface", Num(-1));
    Set(self, "update", ZVRValue::Bool(true));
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
    Set(self, "show_courses_id", MakeCheckbox(self, x, y, kStripLayer, "Show courses", Global("show_year_courses")));
    // The first step takes this as a press and gives the toggles their look.
    const bool counts = TextOf(Global("year_display_type")) == "events";
    SetInstanceVariable(counts ? events : skew, "pressed", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_rm_calendar_year_arrange_objects, self);
    return result;
}
