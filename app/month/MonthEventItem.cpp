// The month view's event item `ob_month_calendar_event` (and its day-window
// copy) as far as new events and the details panel need it: its defaults.
// And the month view's deferred re-layout, which the panel's delete asks for.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr double kIndent = 10;  // the item's right-hand indentation

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Create_0) {
    (void)other, (void)argc, (void)args;
    Set(self, "start_date", Num(-1));
    Set(self, "end_date", Num(-1));
    Set(self, "start_time", Num(0));
    Set(self, "end_time", Num(0));
    Set(self, "title", Text(""));
    Set(self, "description", Text(""));
    Set(self, "save", ZVRValue::Bool(true));
    Set(self, "readonly", ZVRValue::Bool(false));
    Set(self, "mouse_hover", ZVRValue::Bool(false));
    Set(self, "change_start", ZVRValue::Bool(false));
    Set(self, "change_middle", ZVRValue::Bool(false));
    Set(self, "change_end", ZVRValue::Bool(false));
    Set(self, "change_from", Num(0));
    Set(self, "calendar", Num(-1));
    Set(self, "calendar_event_index", Num(-1));
    Set(self, "link_id", Num(kNoInstance));
    Set(self, "indent", Num(kIndent));
    Set(self, "day_window_y_offset", Num(0));
    Set(self, "draw_array", Array({Array({Num(-1), Num(0), Num(0)})}));
    Set(self, "update", ZVRValue::Bool(true));
    return result;
}

// Whoever arms the alarm sets `only_redraw` first.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Alarm_10) {
    (void)other, (void)argc, (void)args;
    if (Truthy(InstanceVariable(Me(self), "only_redraw")))
        RunScript(ktl_Script_sc_ob_month_process_drawing, self);
    else
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    return result;
}
