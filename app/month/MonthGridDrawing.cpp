// The month view's drawing of its grid: the draw-begin event keeps the
// controller's surface as large as the grid and its header band and, on a
// repaint request (`update`), paints the background, the hatched days off,
// the lines, today's corner mark, the day numbers, the "+N more" labels of
// full cells, the month's title and the weekday names into it. The draw
// event puts the surface on screen, marks the overflow label under the
// pointer and frames the selected day, and ends the repaint request.
//
// Invariants: the surface is only painted on request (or when it was made
// or resized); the marks that follow the pointer or the clock never go into
// it; `update` is false when the draw event ends; every repaint leaves the
// render target reset, alpha 1, `font_main` and top alignment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kHatchGap = 10;
constexpr double kHatchAlphaScale = 5;
constexpr double kOtherMonthGrey = 8421504;
constexpr double kNumberInset = 3;
constexpr double kTitleGap = 5;
constexpr double kLabelHalfWidth = 3;  // in text lines
constexpr int kWednesday = 3;

enum class LabelForm { kWords, kPlus, kCount };

// The names every frame reads, held.
const FieldName kX("x"), kY("y"), kW("w"), kH("h"), kHeaderH("header_h"), kSurface("surface"), kUpdate("update"),
    kShowDaySelection("show_day_selection"), kViewDate("view_date"), kViewStartDate("view_start_date");

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
void Colour(const ZVRValue& c) { Call(g_Func_draw_set_colour, {c}); }
void HAlign(double a) { Call(g_Func_draw_set_halign, {Num(a)}); }
void VAlign(double a) { Call(g_Func_draw_set_valign, {Num(a)}); }
void Font(const char* global) { SetDrawFont(Global(global)); }
void Line(double x1, double y1, double x2, double y2) { Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}); }
void Write(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }
double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)})); }
std::string Str(double v) { return TextOf(Call(g_Func_string, {Num(v)})); }

double MaskValue(const ZVRValue& v) { return KIND_OF(&v) == KIND_INT64 ? double(v.v64) : Number(v, 0); }
double CellMask(CInstance* month, int i) { return MaskValue(Element(FieldOf(month, "calendar_fill"_held), i)); }
double CellOverflow(CInstance* month, int i) {
    return Number(Element(FieldOf(month, "calendar_overflow_count"_held), i), 0);
}
// Some item of the cell lies in a row at or below the rows it shows.
bool Overflows(CInstance* month, int i) {
    return CellMask(month, i) >= std::pow(2.0, NumberField(month, "items_max_shown"_held));
}

// One form for every cell: the words fit, else the plus sign, else the count.
LabelForm FormFor(double columnWidth) {
    const double room = columnWidth - 2 * Number(Global("event_height_max"_held));
    if (Width("+00 more") <= room) return LabelForm::kWords;
    if (Width("+00") <= room) return LabelForm::kPlus;
    return LabelForm::kCount;
}

std::string LabelText(LabelForm form, double count) {
    switch (form) {
        case LabelForm::kWords:
            return "+" + Str(count) + " more";
        case LabelForm::kPlus:
            return "+" + Str(count);
        case LabelForm::kCount:
            break;
    }
    return Str(count);
}

// The surface, made or resized to the grid and its band; true when it
// changed (which asks for a repaint).
bool KeepSurface(CInstance* self) {
    const double w = NumberField(self, kW), height = NumberField(self, kHeaderH) + NumberField(self, kH);
    const ZVRValue surface = FieldOf(self, kSurface);
    if (!SurfaceExists(surface)) {
        SetField(self, kSurface, Call(g_Func_surface_create, {Num(w), Num(height)}));
        return true;
    }
    if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(height)) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(height)});
        return true;
    }
    return false;
}

// Lines 10 px apart at 45 degrees over the column, cut at the grid's top
// and bottom.
void HatchColumn(double c, double top, double bottom, double W) {
    for (double t = top; t < bottom + W; t += kHatchGap) {
        if (t - W < top)
            Line(W * (c + 1) - (top - (t - W)), top, W * c, t);
        else if (t <= bottom)
            Line(W * (c + 1), t - W, W * c, t);
        else
            Line(W * (c + 1), t - W, W * c + (t - bottom), bottom);
    }
}

void PaintDaysOff(double w, double h, double headerH) {
    Colour(Global("accent"_held));
    Call(g_Func_draw_set_alpha, {Num(std::clamp(Number(Global("alpha_highlight"_held)) * kHatchAlphaScale, 0.0, 1.0))});
    const ZVRValue off = Global("weekday_off_default"_held);
    for (int c = 0; c < kColumns; ++c)
        if (Truthy(Element(off, c))) HatchColumn(c, headerH, headerH + h, w / kColumns);
}

void PaintLines(double w, double h, double headerH) {
    for (int i = 1; i < kColumns; ++i) Line(w * i / kColumns, headerH, w * i / kColumns, headerH + h);
    for (int i = 1; i < kWeekRows; ++i) Line(0, headerH + h * i / kWeekRows, w, headerH + h * i / kWeekRows);
}

void PaintToday(CInstance* self, double w, double h, double headerH) {
    const double d = Number(Global("today"_held)) - NumberField(self, "view_start_date"_held);
    if (!(d >= 0 && d < kCells)) return;
    const double e2 = 2 * Number(Global("event_height_max"_held));
    const double X = std::fmod(std::trunc(d), kColumns) * w / kColumns;
    const double Y = headerH + std::trunc(d / kColumns) * h / kWeekRows;
    Colour(Global("accent"_held));
    Call(g_Func_draw_triangle, {Num(X), Num(Y), Num(X + e2), Num(Y), Num(X), Num(Y + e2), Bool(false)});
}

void PaintCells(CInstance* self, double w, double h, double headerH) {
    const double first = NumberField(self, "view_start_date"_held);
    const int shownMonth = tovarin::core::LocalDateOf(NumberField(FirstInstance(kObjectPersistent), "view_date")).month;
    const double todayCell = Number(Global("today"_held)) - first;
    const double cw = w / kColumns, ch = h / kWeekRows;
    const LabelForm form = FormFor(cw);
    for (int i = 0; i < kCells; ++i) {
        const tovarin::core::LocalDate date = tovarin::core::LocalDateOf(first + i);
        ZVRValue colour = date.month != shownMonth ? Num(kOtherMonthGrey) : Global("primary_inverse"_held);
        if (i == todayCell) colour = RunScript(ktl_Script_sc_text_color, self, {Global("accent"_held)});
        Colour(colour);
        Write(cw * (i % kColumns) + kNumberInset, headerH + ch * (i / kColumns), Str(date.day));
        if (!Overflows(self, i)) continue;
        HAlign(kAlignCentre);
        Colour(Global("blue"_held));
        Write(std::floor(cw * (i % kColumns) + cw / 2), std::floor(headerH + ch * (i / kColumns)),
              LabelText(form, CellOverflow(self, i)));
        HAlign(kAlignLeft);
    }
}

// The month and year, the short month and year, or the short month alone:
// the first that fits between the forward button and the view tabs.
void PaintTitle(CInstance* self, double headerH) {
    Colour(Global("accent"_held));
    VAlign(kAlignMiddle);
    Font("font_button_bold");
    CInstance* forward = InstanceOf(FieldOf(self, "forward_id"_held));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double nan = std::nan("");
    const double tx =
        std::floor(NumberField(forward, "x"_held, nan) - x + NumberField(forward, "w"_held, nan) + kTitleGap);
    const double room = NumberField(FirstInstance(kObjectViewPicker), "x", nan) - x - tx;
    const double ty =
        std::floor(NumberField(forward, "y"_held, nan) - y + headerH + NumberField(forward, "h"_held, nan) / 2);
    const tovarin::core::LocalDate shown =
        tovarin::core::LocalDateOf(NumberField(FirstInstance(kObjectPersistent), "view_date"));
    const std::string name = TextOf(Element(Global("month"_held), shown.month - 1));
    const std::string abbreviation = TextOf(Element(Global("month_3"_held), shown.month - 1));
    const std::string year = Str(shown.year);
    for (const std::string& title : {name + " " + year, abbreviation + " " + year, abbreviation}) {
        if (Width(title) <= room) {
            Write(tx, ty, title);
            return;
        }
    }
}

void PaintWeekdays(double w, double headerH) {
    Font("font_main");
    VAlign(kAlignTop);
    HAlign(kAlignCentre);
    Colour(Global("primary_inverse"_held));
    const bool shortNames = Width(TextOf(Element(Global("weekday"_held), kWednesday))) > w / kColumns;
    const ZVRValue names = Global(shortNames ? "weekday_3" : "weekday");
    const double y = std::floor(headerH - Number(Global("event_height_max"_held)));
    for (int c = 0; c < kColumns; ++c) Write(w * (c + 0.5) / kColumns, y, TextOf(Element(names, c)));
}

void Repaint(CInstance* self) {
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held),
                 headerH = NumberField(self, "header_h"_held);
    Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)});
    Call(g_Func_draw_clear, {Global("primary"_held)});
    PaintDaysOff(w, h, headerH);
    Call(g_Func_draw_set_alpha, {Num(1)});
    HAlign(kAlignLeft);
    Colour(Global("primary_inverse"_held));
    PaintLines(w, h, headerH);
    PaintToday(self, w, h, headerH);
    // The numbers and labels take the main font whatever drawing ran before.
    Font("font_main");
    VAlign(kAlignTop);
    PaintCells(self, w, h, headerH);
    PaintTitle(self, headerH);
    PaintWeekdays(w, headerH);
    Call(g_Func_surface_reset_target, {});
}

// The label of cell `i` marked, when the cell overflows.
void MarkLabel(CInstance* self, int i, double middle, double top, double cw, double e, std::optional<LabelForm>& form) {
    if (!Overflows(self, i)) return;
    if (!form) form = FormFor(cw);
    HAlign(kAlignCentre);
    Font("font_main_bold");
    Colour(Global("primary"_held));
    Call(g_Func_draw_rectangle, {Num(middle - kLabelHalfWidth * e), Num(top + 2), Num(middle + kLabelHalfWidth * e),
                                 Num(top + e - 3), Bool(false)});
    Colour(Global("blue"_held));
    Write(std::floor(middle), std::floor(top), LabelText(*form, CellOverflow(self, i)));
    Font("font_main");
    HAlign(kAlignLeft);
}

// The label under the pointer, bold on a patch of the page colour.
void MarkHoveredLabel(CInstance* self) {
    const double x = NumberField(self, kX), y = NumberField(self, kY);
    const double cw = NumberField(self, kW) / kColumns, ch = NumberField(self, kH) / kWeekRows;
    const double e = Number(Global("event_height_max"_held));
    const double mx = MouseX(self), my = MouseY(self);
    // The label's form is measured only once the pointer is on a label: a
    // frame with the pointer elsewhere measures no text. Measured before the
    // first mark changes the font, it is the form the grid was painted with.
    std::optional<LabelForm> form;
    // Row by row, in the cells' order: a row the pointer is not in the
    // label band of is passed over whole.
    for (int row = 0; row < kWeekRows; ++row) {
        const double top = y + ch * row;
        if (!(my >= top && my <= top + e)) continue;
        for (int column = 0; column < kColumns; ++column) {
            const int i = row * kColumns + column;
            const double middle = x + cw * column + cw / 2;
            if (!(mx >= middle - kLabelHalfWidth * e && mx <= middle + kLabelHalfWidth * e)) continue;
            MarkLabel(self, i, middle, top, cw, e, form);
        }
    }
}

// Three nested outlines, from one pixel inside the selected day's cell to
// one pixel outside it.
void FrameSelectedDay(CInstance* self) {
    if (!FlagField(self, kShowDaySelection)) return;
    const double s =
        std::floor(NumberField(FirstInstance(kObjectPersistent), kViewDate) - NumberField(self, kViewStartDate));
    if (!(s >= 0 && s < kCells)) return;
    const double x = NumberField(self, kX), y = NumberField(self, kY);
    const double cw = NumberField(self, kW) / kColumns, ch = NumberField(self, kH) / kWeekRows;
    const double c = std::fmod(s, kColumns), r = std::trunc(s / kColumns);
    Colour(Global("accent"_held));
    for (int j = -1; j <= 1; ++j)
        Call(g_Func_draw_rectangle, {Num(x + cw * c - j), Num(y + ch * r - j), Num(x + cw * (c + 1) + j),
                                     Num(y + ch * (r + 1) + j), Bool(true)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Draw_72) {
    (void)other, (void)argc, (void)args;
    if (KeepSurface(self)) SetField(self, kUpdate, Bool(true));
    if (FlagField(self, kUpdate)) Repaint(self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Draw_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue surface = FieldOf(self, kSurface);
    if (SurfaceExists(surface))
        Call(g_Func_draw_surface,
             {surface, Num(NumberField(self, kX)), Num(NumberField(self, kY) - NumberField(self, kHeaderH))});
    MarkHoveredLabel(self);
    FrameSelectedDay(self);
    SetField(self, kUpdate, Bool(false));
    return result;
}
