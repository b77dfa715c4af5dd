// The dashboard screen's controller `ob_dashboard`: its Create (the state,
// the shared room layout and the refresh button) and its user event 0,
// which gathers the course colours and, the first time, builds the four view
// buttons, the first panel and the info icon and presses "Schedule"; later
// runs gather the shown view again without building anything.
//
// Invariants: the view buttons, `list_of_buttons` and the info icon are made
// once per room; `progress_button_id` names a live button exactly when the
// screen has left its waiting state.
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;

namespace {

ZVRValue Yes() { return ZVRValue::Bool(true); }
ZVRValue No() { return ZVRValue::Bool(false); }

}  // namespace

ZVRValue& ktl_Object_ob_dashboard_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    // The sidebar of this room redraws the dashboard where it would a calendar view.
    ForEachWith(Num(kObjectSidebar), [&](CInstance* sidebar) { SetField(sidebar, "object", me); });
    for (const char* id : {"progress_button_id", "today_button_id", "assignments_button_id"})
        SetField(self, id, Num(kNoInstance));
    for (const char* list : {"filter_buttons_array", "navigation_buttons_array", "progress_array", "today_array",
                             "assignments_array", "courses_array", "list_of_buttons", "known_colors"})
        SetField(self, list, Array({}));
    RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {me});
    SetField(self, "calendar_course_selector_is_empty", No());
    SetField(self, "date_showing", Global("today"_held));
    SetField(self, "filter", Text(""));
    SetField(self, "surface_scrollable_id", Num(kNoInstance));
    const ZVRValue refresh = Make(self, kObjectButton, kRefreshLayer);
    SetField(self, "refresh_id", refresh);
    const double side = 2 * tovarin::daysview::GlobalNumber("event_height_max");
    SetInstanceVariable(refresh, "w", Num(side));
    SetInstanceVariable(refresh, "h", Num(side));
    SetInstanceVariable(refresh, "image", Yes());
    SetInstanceVariable(refresh, "sprite", Num(kSpriteRefresh));
    SetInstanceVariable(refresh, "color", Global("accent"_held));
    SetField(self, "refresh", No());
    return result;
}

ZVRValue& ktl_Object_ob_dashboard_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RunScript(ktl_Script_sc_dashboard_known_colors, self);
    if (Exists(FieldOf(self, "progress_button_id"_held))) {
        const ZVRValue panel = FieldOf(self, "surface_scrollable_id"_held);
        const ZVRValue version = Exists(panel) ? InstanceVariable(panel, "version") : Text("");
        RunScript(ktl_Script_sc_change_dashboard_view, self, {version});
        return result;
    }
    const double row = tovarin::daysview::GlobalNumber("event_height_max");
    ZVRValue buttons = Array({});
    int i = 0;
    for (const View& view : kViews) {
        const ZVRValue button = Make(self, kObjectButton, kWidgetLayer);
        SetField(self, view.buttonField, button);
        SetInstanceVariable(button, "text", Text(view.caption));
        SetInstanceVariable(button, "w", Num(tovarin::daysview::TextWidth("font_button", view.caption) + 2 * row));
        SetInstanceVariable(button, "color", Global("accent"_held));
        SetElement(buttons, i++, button);
    }
    SetField(self, "list_of_buttons", buttons);
    SetField(self, "surface_scrollable_id", Make(self, kObjectScrollable, kWidgetLayer));
    const ZVRValue info = Make(self, kObjectInfo, kWidgetLayer);
    SetField(self, "dashboard_info_id", info);
    SetInstanceVariable(info, "color", Global("primary"_held));
    // The next Step takes this as a press: the screen always opens on the day's schedule.
    SetInstanceVariable(FieldOf(self, "today_button_id"_held), "pressed", Yes());
    return result;
}
