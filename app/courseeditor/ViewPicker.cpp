// The view tab bar `ob_view_picker`, as far as the room layouts and the
// course editor need it: its state, the Edit page's widget ids, the extra height the calendar layouts read (`h_visual`)
// and, in the calendar rooms, a size for the calendar views' tabs so the shared layout can place it at the room's
// right. Choosing the offered views by window width and account, and the tabs' drawing and clicks, are not built here.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using tovarin::courseeditor::kNoInstance;

namespace {

constexpr double kVisualHeight = 7;
constexpr int kRoomCourseEditor = 8;
constexpr const char* kCalendarViews[] = {"Day", "Week", "Month", "Year"};

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Create_0) {
    (void)other, (void)argc, (void)args;
    // The Edit page's list buttons and its "Allow changes to modify completed
    // assignments" box: none until the page makes them.
    for (const char* id : {"expand_all_button_id", "collapse_all_button_id", "add_item_button_id", "publish_button_id",
                           "course_change_past_id"})
        Set(self, id, Num(kNoInstance));
    Set(self, "selection", Num(0));
    Set(self, "selection_was", Num(-1));
    Set(self, "h_visual", Num(kVisualHeight));
    if (Number(BuiltinVariable("room", self), -1) == kRoomCourseEditor) return result;
    // One tab per calendar view, each its label's width plus a gap.
    const double gap = Number(Global("height_mid"));
    ZVRValue menu = Array({});
    double w = 0;
    Call(g_Func_draw_set_font, {Global("font_button")});
    for (const char* view : kCalendarViews) {
        SetElement(menu, Length(menu), Text(view));
        w += Number(Call(g_Func_string_width, {Text(view)})) + gap;
    }
    Call(g_Func_draw_set_font, {Global("font_main")});
    Set(self, "menu", menu);
    Set(self, "gap", Num(gap));
    Set(self, "w", Num(w));
    Set(self, "h", Num(2 * Number(Global("event_height_max"))));
    return result;
}
