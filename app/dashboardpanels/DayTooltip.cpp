// The day tooltip (`sc_draw_tooltip_details`): the details box beside the
// mouse over a block of the dashboard's day view (or a row of its
// assignments view), drawn in room coordinates after the panel: a bold
// header with the time and the item's course or calendar, the name and
// description, and for course work its tasks with check marks.
//
// Invariants: nothing is drawn for -1, while the sidebar's settings pop-up
// exists, while the mouse is outside the panel, or while the sidebar covers
// the panel in a narrow room; the box is at most 30 text rows wide, moved
// left to stay inside the room's right edge and put above the cursor when
// it would pass the bottom. The font is `font_main` at the end.
#include <algorithm>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;

namespace {

constexpr int kPlannedValues = 14;
constexpr int kLastMinute = 1439;
constexpr double kWidestRows = 30;
constexpr double kPad = 5;
constexpr double kCursorGapX = 10, kCursorGapY = 15;
constexpr double kCheckWidth = 3, kCheckDot = 1.5;

enum LineType { kBody = 0, kTaskMore = 1, kTaskStart = 2 };

struct BoxLine {
    std::string text;
    LineType type;
};

ZVRValue ListValue(const ZVRValue& list, int i) { return Call(g_Func_ds_list_find_value, {list, Num(i)}); }

std::string TimeText(CInstance* self, const ZVRValue& m) {
    return TextOf(RunScript(ktl_Script_sc_time_to_text, self, {m}));
}
std::string DateText(CInstance* self, const ZVRValue& d) {
    return TextOf(RunScript(ktl_Script_sc_date_to_text, self, {d}));
}

// The wrapped lines of a text at a width, in the font set.
std::vector<std::string> Wrapped(CInstance* self, const std::string& text, double width) {
    RunScript(ktl_Script_sc_text_multiline, self, {Text(text), Num(width), ZVRValue::Bool(true)});
    const ZVRValue lines = InstanceVariable(Me(self), "line");
    std::vector<std::string> out;
    for (int i = 0; i < Length(lines); ++i) out.push_back(TextOf(Element(Element(lines, i), 0)));
    return out;
}

double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }

struct Texts {
    std::string header, body;
    std::vector<std::string> tasks;
};

Texts TextsOf(CInstance* self, const ZVRValue& row) {
    Texts t;
    const int kind = int(Number(Element(row, 4), -1));
    const ZVRValue record = Element(row, 5);
    const std::string label = TextOf(Element(row, 2));
    const auto value = [&](int i) { return ListValue(record, i); };
    if (kind == 0) {
        t.header =
            "Unknown Time!\nPlease go to the student's account and this will be automatically resolved when you "
            "return";
        if (Number(Call(g_Func_ds_list_size, {record})) >= kPlannedValues) {
            const double start = Number(value(12)), end = Number(value(13));
            t.header = start == 0 && end == kLastMinute ? "All day"
                                                        : TimeText(self, value(12)) + "-" + TimeText(self, value(13));
            t.header += " (" + label + ")";
        }
        // The marking list names the planned day first; a row the scheduler
        // has not planned yet has no day to name, so its header is the
        // "Unknown Time!" lines alone rather than a date of nothing.
        double planned = 0;
        if (TextOf(InstanceVariable(Me(self), "version")) == "assignments" && NumberOf(value(11), &planned))
            t.header = DateText(self, value(11)) + ", " + t.header;
        t.body = TextOf(value(0));
        if (!TextOf(value(1)).empty()) t.body += "\n" + TextOf(value(1));
        const ZVRValue names = Element(row, 6);
        for (int k = 0; k < Length(names); ++k) t.tasks.push_back(TextOf(Element(names, k)));
    } else if (kind == 1 || kind == 2) {
        CInstance* dashboard = FirstInstance(kObjectDashboard);
        const double day = dashboard ? Number(InstanceVariable(Me(dashboard), "date_showing")) : 0;
        if (Number(value(2)) == 0 && Number(value(3)) == kLastMinute) {
            t.header = "All day";
        } else {
            std::string from = TimeText(self, value(2)), to = TimeText(self, value(3));
            if (Number(value(0)) != day) from = DateText(self, value(0)) + " " + from;
            if (Number(value(1)) != day) to = DateText(self, value(1)) + " " + to;
            t.header = from + "-" + to;
        }
        if (label == "neutral_events")
            t.header += " (Notes)";
        else if (label == "impactful_events")
            t.header += " (No School Events)";
        else
            t.header += " (" + label + ")";
        t.body = TextOf(value(4));
        if (!TextOf(value(5)).empty()) t.body += "\n" + TextOf(value(5));
    }
    return t;
}

bool Hidden(CInstance* self, const ZVRValue& row) {
    if (Length(row) == 0) return true;
    if (InstanceExists(Num(kObjectSidebarSettings))) return true;
    if (!tovarin::ui::PointerOnWidget(self)) return true;
    return Truthy(Global("calendar_course_selector_show"_held)) &&
           Number(BuiltinVariable("room_width"_held, self)) <
               Number(Global("calendar_course_selector_show_room_width"_held));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_tooltip_details) {
    (void)other;
    const ZVRValue row = Argument(argc, args, 0);
    if (Hidden(self, row)) return result;
    const Texts t = TextsOf(self, row);
    const double E = Number(Global("event_height_max"_held));
    const double widest = kWidestRows * E;

    SetDrawFont(Global("font_main_bold"_held));
    const double headerWidth = Number(Call(g_Func_string_width_ext, {Text(t.header), Num(-1), Num(widest - 10)}));
    const double headerHeight = Number(Call(g_Func_string_height_ext, {Text(t.header), Num(-1), Num(widest - 10)}));
    double content = headerWidth;
    SetDrawFont(Global("font_main"_held));
    std::vector<BoxLine> lines;
    for (const std::string& l : Wrapped(self, t.body, widest - 10)) {
        lines.push_back({l, kBody});
        content = std::max(content, Width(l));
    }
    for (const std::string& task : t.tasks) {
        const std::vector<std::string> parts = Wrapped(self, task, widest - 10 - E - 5);
        for (size_t k = 0; k < parts.size(); ++k) {
            lines.push_back({parts[k], k == 0 ? kTaskStart : kTaskMore});
            content = std::max(content, Width(parts[k]) + E + 5);
        }
    }
    const bool courseWork = Number(Element(row, 4), -1) == 0;
    const double w = std::min(widest, content + 10);
    const double h = headerHeight + double(lines.size()) * E + 15 + (courseWork ? kPad * Length(Element(row, 6)) : 0);
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double x = std::min(mx + kCursorGapX, Number(BuiltinVariable("room_width"_held, self)) - w);
    double y = std::min(my + kCursorGapY, Number(BuiltinVariable("room_height"_held, self)) - h);
    if (y != my + kCursorGapY) y = my - h - kCursorGapY;

    const ZVRValue colour = Element(row, 3);
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + h), ZVRValue::Bool(false)});
    Call(g_Func_draw_set_colour, {colour});
    Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + h), ZVRValue::Bool(true)});

    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    SetDrawFont(Global("font_main_bold"_held));
    y += kPad;
    Call(g_Func_draw_text_ext, {Num(x + kPad), Num(y), Text(t.header), Num(-1), Num(w - 10)});
    y += Number(Call(g_Func_string_height_ext, {Text(t.header), Num(-1), Num(w - 10)})) + kPad;

    SetDrawFont(Global("font_main"_held));
    const ZVRValue flags = Element(row, 7);
    int task = 0;
    for (const BoxLine& l : lines) {
        if (l.type == kBody) Call(g_Func_draw_text, {Num(x + kPad), Num(y), Text(l.text)});
        if (l.type == kTaskStart) {
            y += kPad;
            const double bx = x + kPad;
            Call(g_Func_draw_set_colour, {Global("primary"_held)});
            Call(g_Func_draw_rectangle, {Num(bx), Num(y), Num(bx + E), Num(y + E), ZVRValue::Bool(false)});
            Call(g_Func_draw_set_colour, {colour});
            Call(g_Func_draw_rectangle, {Num(x + 6), Num(y + 1), Num(x + 4 + E), Num(y + E - 1), ZVRValue::Bool(true)});
            if (Truthy(Element(flags, task))) {
                const double cx = bx + 0.3 * E, cy = y + 0.7 * E;
                Call(g_Func_draw_line_width, {Num(bx + 0.1 * E), Num(y + 0.5 * E), Num(cx), Num(cy), Num(kCheckWidth)});
                Call(g_Func_draw_circle, {Num(cx), Num(cy), Num(kCheckDot), ZVRValue::Bool(false)});
                Call(g_Func_draw_line_width, {Num(cx), Num(cy), Num(bx + 0.9 * E), Num(y + 0.1 * E), Num(kCheckWidth)});
            }
            ++task;
        }
        if (l.type != kBody) {
            Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
            Call(g_Func_draw_text, {Num(x + kPad + E + 5), Num(y), Text(l.text)});
        }
        y += E;
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_tooltip_details)
