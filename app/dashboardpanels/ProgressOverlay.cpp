// The progress view's hover box (`sc_draw_dashboard_progress_end`), drawn
// in room coordinates after the panel: over a course strip, a box beside
// the pointer with the course's name and, on a second line, "From <start>
// to <end>" (the end being the stored day after the course's last day).
//
// Invariants: nothing is drawn while the sidebar's settings pop-up exists,
// while the pointer is outside the panel, while the sidebar covers the
// panel in a narrow room, or over anything but a course strip (overall
// strips and gaps show nothing); the box is at most 25 text rows wide and
// is moved left or up to stay inside the room. It draws with the font and
// alignments in effect and changes none of them.
#include <algorithm>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;

namespace {

constexpr int kCourseEntry = 5;  // elements of a course strip's area entry
constexpr int kEntryIndex = 4;
constexpr double kWidestRows = 25;
constexpr double kPad = 5;
constexpr double kPointerGap = 10;

bool Hidden(CInstance* self) {
    if (InstanceExists(Num(kObjectSidebarSettings))) return true;
    if (!tovarin::ui::PointerOnWidget(self)) return true;
    return Truthy(Global("calendar_course_selector_show"_held)) &&
           Number(BuiltinVariable("room_width"_held, self)) <
               Number(Global("calendar_course_selector_show_room_width"_held));
}

// The index into the progress arrays of the first course strip under the
// point (room coordinates, edges included), or -1. Compared in single
// precision, as the runtime's point test compares.
int HoveredEntry(const ZVRValue& area, double px, double py, double mx, double my) {
    const float x = float(mx), y = float(my);
    for (int i = 0; i < Length(area); ++i) {
        const ZVRValue entry = Element(area, i);
        if (Length(entry) != kCourseEntry) continue;
        const float x1 = float(px + Number(Element(entry, 0))), y1 = float(py + Number(Element(entry, 1)));
        const float x2 = float(px + Number(Element(entry, 2))), y2 = float(py + Number(Element(entry, 3)));
        if (x1 <= x && x <= x2 && y1 <= y && y <= y2) return int(Number(Element(entry, kEntryIndex), -1));
    }
    return -1;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_progress_end) {
    (void)other, (void)argc, (void)args;
    if (Hidden(self)) return result;
    const ZVRValue me = Me(self);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const int k = HoveredEntry(InstanceVariable(me, "area_drawn"), Number(InstanceVariable(me, "x")),
                               Number(InstanceVariable(me, "y")), mx, my);
    const ZVRValue rows = InstanceVariable(me, "progress_array");
    if (k < 0 || k >= Length(rows)) return result;

    const auto date = [&](const char* array) {
        return TextOf(RunScript(ktl_Script_sc_date_to_text, self, {Element(InstanceVariable(me, array), k)}));
    };
    const ZVRValue text =
        Text(TextOf(Element(Element(rows, k), 0)) + "\nFrom " + date("progress_start") + " to " + date("progress_end"));
    const double tw = std::min(Number(Call(g_Func_string_width, {text})) + 2 * kPad,
                               Number(Global("event_height_max"_held)) * kWidestRows);
    const double th = Number(Call(g_Func_string_height_ext, {text, Num(-1), Num(tw)}));
    const double tx = std::min(mx + kPointerGap, Number(BuiltinVariable("room_width"_held, self)) - tw);
    const double ty = std::min(my + kPointerGap, Number(BuiltinVariable("room_height"_held, self)) - th);

    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Call(g_Func_draw_rectangle, {Num(tx), Num(ty), Num(tx + tw), Num(ty + th), ZVRValue::Bool(false)});
    Call(g_Func_draw_set_colour, {Element(InstanceVariable(me, "progress_color"), k)});
    Call(g_Func_draw_rectangle, {Num(tx), Num(ty), Num(tx + tw), Num(ty + th), ZVRValue::Bool(true)});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Call(g_Func_draw_text_ext, {Num(tx + kPad), Num(ty), text, Num(-1), Num(tw)});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_progress_end)
