// The month span's painting (draw begin): every shown week-row segment as a
// bar in its calendar's colour, with an arrow at each end where the event
// goes on, the start time in bold and the title cut to the segment, grey
// grips at the event's first and last day and a centre handle. A grid span
// paints into the month view's cached surface, a copy onto the screen.
//
// Invariants: a grid span paints only when its own or the month's `update`
// is set and the month's surface is live (otherwise the request stays); a
// copy paints every time; `indent` follows `end_time` at every painting; the
// drawing target is the month's surface only inside this event and is
// always reset; the draw alpha is left at 1.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/month/MonthSpanShape.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kGripGrey = 0x808080;
constexpr double kFadeToPage = 0.3;
constexpr double kLastMinute = 1439;
constexpr double kIndentOpenEnd = 0, kIndentEnd = 10;
constexpr double kTextInset = 11;       // from the segment's left
constexpr double kTextClipMargin = 22;  // both insets
constexpr double kGripFirst = 4, kGripSecond = 6, kGripInset = 2;
constexpr double kHandleHalf = 10, kHandleFirst = 1, kHandleSecond = 3;

bool Same(const ZVRValue& a, const ZVRValue& b) {
    double x = 0, y = 0;
    return NumberOf(a, &x) && NumberOf(b, &y) && x == y;
}

// Lit: the span the event panel shows, or with no panel open the dragged
// span or the hovered one while none is dragged; a copy also while the panel
// was opened from it.
bool Lit(CInstance* self, CInstance* month) {
    const ZVRValue me = Me(self);
    CInstance* panel = FirstInstance(kObjectEventDetails);
    const ZVRValue shown = FieldOf(panel, "active_event"_held);
    if (Same(shown, me)) return true;
    if (!AnyPanelOpen()) {
        const ZVRValue dragging = FieldOf(month, "dragging"_held);
        if (Same(dragging, me) || (FlagField(self, "mouse_hover"_held) && Same(dragging, Num(-1)))) return true;
    }
    return IsCopy(self) && Exists(shown) && Same(FieldOf(panel, "opened_from"_held), me);
}

// A one-pixel line over the pixels from (x1, y1) to (x2, y2), both ends
// included, as a filled rectangle: primitive lines land one pixel up and
// left on a surface.
void Line(double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2 + 1), Num(y2 + 1), ZVRValue::Bool(false)});
}

void Triangle(double x1, double y1, double x2, double y2, double x3, double y3) {
    Call(g_Func_draw_triangle, {Num(x1), Num(y1), Num(x2), Num(y2), Num(x3), Num(y3), ZVRValue::Bool(false)});
}

struct Look {
    ZVRValue fill, text, title, time;
    double height = 0, offset = 0, indent = 0;
    bool texts = true, grips = true;
};

// The body with its arrows: a continued end is an arrow half the height
// wide; the end that holds the event's last day stops `indent` short.
void Shape(const Segment& s, double Y, const Look& look) {
    const double X = s.left, W = s.width, E = look.height, a = E / 2, I = look.indent;
    Call(g_Func_draw_set_colour, {look.fill});
    if (s.before && s.after)
        Triangle(X - 1, Y + a - 1, X + a - 1, Y - 1, X + a - 1, Y + E);
    else if (s.before)
        Triangle(X, Y + a, X + a, Y, X + a, Y + E);
    if (s.after) Triangle(X + W, Y + a, X + W - a, Y, X + W - a, Y + E);
    const double left = s.before ? X + a : X, right = s.after ? X + W - a : X + W - I;
    Call(g_Func_draw_rectangle, {Num(left), Num(Y), Num(right), Num(Y + E), ZVRValue::Bool(false)});
}

void Texts(CInstance* self, const Segment& s, double Y, const Look& look) {
    const double X = s.left + kTextInset, W = s.width;
    Call(g_Func_draw_set_colour, {look.text});
    double tw = 0;
    if (!TextOf(look.time).empty()) {
        SetDrawFont(Global("font_main_bold"_held));
        Call(g_Func_draw_text, {Num(X), Num(Y), look.time});
        tw = Number(Call(g_Func_string_width, {Text(TextOf(look.time) + " ")}));
    }
    // Our rule: the title is always in the main font, also without a time.
    SetDrawFont(Global("font_main"_held));
    const ZVRValue title = RunScript(ktl_Script_sc_text_clip, self, {look.title, Num(W - kTextClipMargin - tw)});
    Call(g_Func_draw_text, {Num(X + tw), Num(Y), title});
}

void Grips(const Segment& s, double Y, const Look& look) {
    const double X = s.left, W = s.width, E = look.height, I = look.indent;
    Call(g_Func_draw_set_colour, {Num(kGripGrey)});
    const double top = Y + kGripInset, bottom = Y + E - kGripInset;
    if (!s.before) {
        Line(X + kGripFirst, top, X + kGripFirst, bottom);
        Line(X + kGripSecond, top, X + kGripSecond, bottom);
    }
    if (!s.after) {
        Line(X + W - I - kGripFirst, top, X + W - I - kGripFirst, bottom);
        Line(X + W - I - kGripSecond, top, X + W - I - kGripSecond, bottom);
    }
    const double mid = X + W / 2;
    Line(mid - kHandleHalf, Y + E - kHandleFirst, mid + kHandleHalf, Y + E - kHandleFirst);
    Line(mid - kHandleHalf, Y + E - kHandleSecond, mid + kHandleHalf, Y + E - kHandleSecond);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_calendar_event_Draw_72) {
    (void)other, (void)argc, (void)args;
    const std::vector<Segment> segments = SegmentsOf(self);
    CInstance* month = MonthView();
    if (segments.empty() || !month) return result;
    const bool copy = IsCopy(self);
    if (!copy && !FlagField(self, "update"_held) && !FlagField(month, "update"_held)) return result;
    const ZVRValue surface = FieldOf(month, "surface"_held);
    // The month makes its surface in its own draw begin, before the spans;
    // until it is live the request stays.
    if (!copy && !SurfaceExists(surface)) return result;
    SetField(self, "update", ZVRValue::Bool(false));
    const double startTime = NumberField(self, "start_time"_held), endTime = NumberField(self, "end_time"_held);
    SetField(self, "indent", Num(endTime == kLastMinute ? kIndentOpenEnd : kIndentEnd));

    CInstance* calendar = InstanceOf(FieldOf(self, "calendar"_held));
    const ZVRValue colour = FieldOf(calendar, "color"_held);
    ZVRValue base = colour;
    if (NumberField(self, "end_date"_held) < Number(Global("today"_held)))
        base = Call(g_Func_merge_colour, {colour, Global("primary"_held), Num(kFadeToPage)});
    Look look;
    look.fill = Lit(self, month) ? RunScript(ktl_Script_sc_color_selected, self, {base}) : base;
    look.text = RunScript(ktl_Script_sc_text_color, self, {colour});
    look.title = FieldOf(self, "title"_held);
    const bool allDay = startTime == 0 && endTime == kLastMinute;
    look.time = allDay ? Text("") : RunScript(ktl_Script_sc_time_to_text, self, {Num(startTime)});
    look.height = NumberField(calendar, "event_height"_held);
    look.offset = NumberField(self, "day_window_y_offset"_held);
    look.indent = NumberField(self, "indent"_held);
    const bool barsOnly = FlagField(calendar, "bars_only"_held);
    look.texts = !barsOnly;
    look.grips = !FlagField(self, "readonly"_held);

    if (!copy) Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    const double shown = NumberField(month, "items_max_shown"_held);
    for (const Segment& s : segments) {
        if (!copy && !(barsOnly ? s.row < shown : s.row + 1 < shown)) continue;
        const double Y = s.top + look.offset;
        Shape(s, Y, look);
        if (look.texts) Texts(self, s, Y, look);
        if (look.grips) Grips(s, Y, look);
    }
    Call(g_Func_draw_set_alpha, {Num(1)});
    if (!copy) Call(g_Func_surface_reset_target, {});
    return result;
}
