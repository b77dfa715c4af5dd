// The marking list's own hover box (`sc_draw_dashboard_assignments_end`),
// meant for the panel's Draw End: for the row `item` of the dashboard's
// `assignments_array` it draws, right of the panel, a box with the
// assignment, its course and student, its description and its tasks. No
// event runs it (the panel shows the day tooltip instead) and `item` stays
// -1 as the application stands; it is kept callable with its own rules.
//
// Invariants: nothing is drawn for `item` -1, while the sidebar's settings
// pop-up exists, while the pointer is off the panel or while the sidebar
// covers the panel in a narrow room; the panel's `ds_list` and
// `ds_progress` are refilled only when `item` changes; the box never runs
// past the room's bottom; alpha is 1 and the font `font_main` at the end.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;

namespace {

constexpr double kNoItem = -1;
constexpr double kNarrowestBox = 100;
constexpr double kPad = 5;
constexpr double kTopNudge = 1 - 2.5;  // the box lines up with the row's grade field
constexpr double kRoomMargin = 10;

// Elements of a hovered row of the dashboard's own list.
enum HoverElement { kName = 0, kStudent = 1, kCourse = 2, kTitle = 3, kDescription = 4, kTasks = 5, kProgress = 8 };

bool Hidden(CInstance* self) {
    if (InstanceExists(Num(kObjectSidebarSettings))) return true;
    if (!tovarin::ui::PointerOnWidget(self)) return true;
    return Truthy(Global("calendar_course_selector_show"_held)) &&
           Number(BuiltinVariable("room_width"_held, self)) <
               Number(Global("calendar_course_selector_show_room_width"_held));
}

// Refills a list from a written form; a missing form leaves it empty.
void Refill(const ZVRValue& list, const ZVRValue& written) {
    Call(g_Func_ds_list_clear, {list});
    if (KIND_OF(&written) == KIND_STRING) Call(g_Func_ds_list_read, {list, written});
}

ZVRValue SidebarRow(const ZVRValue& row) {
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (!sidebar) return Array({});
    return Element(InstanceVariable(Me(sidebar), "list"), int(Number(Element(row, kStudent), -1)));
}

std::string Compose(const ZVRValue& row, const ZVRValue& tasks) {
    std::string text = TextOf(Element(row, kTitle)) + " (" + TextOf(Element(row, kCourse)) + ", " +
                       TextOf(Element(SidebarRow(row), 0)) + ")\n";
    const std::string description = TextOf(Element(row, kDescription));
    if (!description.empty()) text += "\n" + description;
    const int n = int(Number(Call(g_Func_ds_list_size, {tasks})));
    for (int k = 0; k < n; ++k) {
        const std::string task =
            tovarin::sync::SafeForServerReverse(TextOf(Call(g_Func_ds_list_find_value, {tasks, Num(k)})));
        if (!task.empty()) text += "\n- " + task;
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void Box(double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_assignments_end) {
    (void)other, (void)argc, (void)args;
    if (Hidden(self)) return result;
    const ZVRValue me = Me(self);
    const double item = Number(InstanceVariable(me, "item"), kNoItem);
    if (item == kNoItem) return result;
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    if (!dashboard) return result;
    const ZVRValue row = Element(InstanceVariable(Me(dashboard), "assignments_array"), int(item));
    if (Length(row) == 0) return result;  // no such row: nothing to show
    const ZVRValue tasks = InstanceVariable(me, "ds_list"), progress = InstanceVariable(me, "ds_progress");
    if (item != Number(InstanceVariable(me, "item_old"), kNoItem)) {
        Refill(tasks, Element(row, kTasks));
        Refill(progress, Element(row, kProgress));
        Set(self, "item_old", Num(item));
    }

    const double E = Number(Global("event_height_max"_held));
    const ZVRValue courses = InstanceVariable(Me(dashboard), "courses_id");
    const double coursesWidth = InstanceExists(courses) ? Number(InstanceVariable(courses, "w")) : 0;
    const double width = std::max(coursesWidth, kNarrowestBox);
    SetDrawFont(Global("font_main"_held));
    RunScript(ktl_Script_sc_text_multiline, self, {Text(Compose(row, tasks)), Num(width - 2 * kPad)});
    const ZVRValue lines = InstanceVariable(me, "line");
    const double height = std::floor(2 * kPad + Length(lines) * E);

    const double left = std::floor(Number(InstanceVariable(me, "x")) + Number(InstanceVariable(me, "w")) - kPad);
    const double lowest = Number(BuiltinVariable("room_height"_held, self)) - height - kRoomMargin;
    // The row's field gives the top; without one the box sits at the bottom.
    const ZVRValue field = Element(InstanceVariable(me, "grade_id"), int(item));
    double fieldY = 0;
    const bool placed = InstanceExists(field) && NumberOf(InstanceVariable(field, "y"), &fieldY);
    const double top = std::floor(placed ? std::min(fieldY + kTopNudge, lowest) : lowest);

    const ZVRValue record = Element(SidebarRow(row), 2);
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Box(left, top, left + width, top + height, false);
    if (InstanceOf(record)) {
        Call(g_Func_draw_set_colour, {InstanceVariable(record, "color")});
        Call(g_Func_draw_set_alpha, {Global("alpha_highlight"_held)});
        Box(left, top, left + width, top + height, false);
    }
    Call(g_Func_draw_set_alpha, {Num(1)});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Box(left, top, left + width, top + height, true);
    for (int k = 0; k < Length(lines); ++k)
        Call(g_Func_draw_text, {Num(left + kPad), Num(top + kPad + k * E), Element(Element(lines, k), 0)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_assignments_end)
