// The year view's Draw: the twelve month grids painted into the view's own
// surface only when `update` is set (heat-map fills, hatched days off, grid
// lines, weekday letters and month titles, today's mark, course bars, day
// numbers), then every frame the surface, the year number, "Heat Map:" and
// the selected day's outline on the screen.
//
// Invariants: only cells of their own month get a fill, hatching, a today
// mark or course bars; the year's busiest count is taken over those cells
// only; the drawing state is left at left/top alignment, `font_main`, alpha 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/month/YearGrid.h"
#include "app/yearview/YearView.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;
using namespace tovarin::yearview;

namespace {

// The three channels are equal, so the value gives the same grey whichever order the channels are
// read in.
constexpr double kOtherMonthGrey = 0xC0C0C0;
constexpr double kHatchStep = 10;
constexpr double kHatchAlphaScale = 5;
constexpr double kLabelGap = 5;
constexpr int kCells = kDayColumns * kDayRows;

void Colour(const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}); }
void Colour(double colour) { Call(g_Func_draw_set_colour, {Num(colour)}); }
// Takes the name of the global that holds the font, not the font itself.
void Font(const char* font) { SetDrawFont(Global(font)); }
void Align(double h, double v) {
    Call(g_Func_draw_set_halign, {Num(h)});
    Call(g_Func_draw_set_valign, {Num(v)});
}
void Rect(double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)});
}
void Line(double x1, double y1, double x2, double y2) { Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}); }
void TextAt(double x, double y, const std::string& text) { Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}); }

// One month's grid on the surface: its origin, cell size, grid start and the
// month of every cell.
struct MonthGrid {
    // Positions are in the surface's pixels, while `start` is the day number of cell 0. Cell k
    // lies in column k % 7 and row k / 7, and shows day `start` + k.
    double bx = 0, by = 0, cw = 0, ch = 0, start = 0;
    int month = 0;  // 1-12, the month the grid shows
    std::array<int, kCells + 1> cellMonth{};
    bool InMonth(int k) const { return cellMonth[k] == month; }
};

// `m` counts from 0 as BlockOf does, but YearGridStart counts months from 1, hence the m + 1.
MonthGrid GridOf(CInstance* self, int year, int m) {
    MonthGrid grid;
    const BlockOrigin block = BlockOf(self, m);
    grid.bx = block.left;
    // The surface is later drawn `header_h` above the view's `y`, so adding `header_h` here puts
    // the grid at `y` + block.top on the screen, exactly where DrawSelection outlines a cell.
    grid.by = NumberField(self, "header_h"_held) + block.top;
    grid.cw = NumberField(self, "square_w"_held) / kDayColumns;
    grid.ch = NumberField(self, "square_h"_held) / kDayRows;
    grid.start = tovarin::month::YearGridStart(year, m + 1);
    // The array has kCells + 1 entries and this loop fills the last one too, so its bound and the
    // array's size must change together.
    for (int k = 0; k <= kCells; ++k) grid.cellMonth[k] = PartsOf(grid.start + k).month;
    // The first cell of the second row stands for the whole grid. This relies on the 1st lying in
    // the first row: with the 1st in cell 0 this cell is the 8th, with the 1st in cell 6 it is the
    // 2nd.
    grid.month = grid.cellMonth[kDayColumns];
    return grid;
}

// Turns a day number into a slot counted from the view's first day. A day outside the year's slots
// reads as 0, so callers need no range check of their own.
double FillAt(const ZVRValue& values, double day, double viewStart) {
    const double i = std::trunc(day - viewStart);
    if (i < 0 || i >= tovarin::month::kYearSlots) return 0;
    return Number(Element(values, int(i)));
}

void PaintFills(CInstance* self, const MonthGrid& g, double busiest, double viewStart) {
    const bool events = TextOf(Global("year_display_type"_held)) == "events";
    const ZVRValue counts = FieldOf(self, "calendar_fill_1"_held), skew = FieldOf(self, "calendar_fill_2"_held);
    const ZVRValue primary = Global("primary"_held);
    // The strongest fill is only halfway to the accent colour, because the amounts below blend
    // between `primary` and this mix. An amount of 0.25 therefore gives one eighth accent.
    const ZVRValue halfMix = Call(g_Func_merge_colour, {primary, Global("accent"_held), Num(0.5)});
    for (int k = 0; k < kCells; ++k) {
        if (!g.InMonth(k)) continue;
        double amount = 0;
        if (events) {
            // Counts are scaled to the year's busiest day: with a busiest count of 8, a day with 2
            // gets 0.25. A year without events would divide by zero, so it stays plain.
            amount = busiest == 0 ? 0 : FillAt(counts, g.start + k, viewStart) / busiest;
        } else {
            const double v = FillAt(skew, g.start + k, viewStart);
            // Skew values are shifted down by a half, so 1.5 gives the full amount of 1. A slot of
            // 0 is kept apart and stays plain instead of becoming -0.5.
            amount = v == 0 ? 0 : v - 0.5;
        }
        Colour(Call(g_Func_merge_colour, {primary, halfMix, Num(amount)}));
        const int c = k % kDayColumns, r = k / kDayColumns;
        // Edges are rounded up to whole pixels so that neighbours meet without a seam: with a cell
        // width of 33.2 and an origin of 0, the first cell ends at 34 and the second starts there.
        Rect(std::ceil(g.bx + g.cw * c), std::ceil(g.by + g.ch * r), std::ceil(g.bx + g.cw * c + g.cw),
             std::ceil(g.by + g.ch * r + g.ch), false);
    }
}

// The bottom of a column's in-month rows: a column whose first-row day lies
// in the month stops above the fifth row when its fifth-row day does not, or
// above the sixth when its sixth-row day does not.
double ColumnBottom(const MonthGrid& g, int c, double squareH, int topCellMonth) {
    // Both callers' month of reference is the second row's, which is the shown month. The fifth
    // row is tested first, because a column that has left the month there has also left it in the
    // sixth; two of six rows are then cut, a third of the height.
    if (topCellMonth != g.cellMonth[c + 28]) return g.by + squareH - squareH / 3;
    if (topCellMonth != g.cellMonth[c + 35]) return g.by + squareH - g.ch;
    return g.by + squareH;
}

void PaintHatching(CInstance* self, const MonthGrid& g) {
    const double squareH = NumberField(self, "square_h"_held);
    Call(g_Func_draw_set_alpha, {Num(std::clamp(kHatchAlphaScale * GlobalNumber("alpha_highlight"), 0.0, 1.0))});
    Colour(Global("accent"_held));
    const ZVRValue off = Global("weekday_off_default"_held);
    for (int c = 0; c < kDayColumns; ++c) {
        if (!Truthy(Element(off, c))) continue;
        const int columnMonth = g.cellMonth[c + kDayColumns];
        // The hatching starts one row lower when the column's first cell still belongs to the
        // previous month.
        const double t = g.by + (columnMonth != g.cellMonth[c] ? g.ch : 0);
        const double b = ColumnBottom(g, c, squareH, columnMonth);
        const double xr = g.bx + g.cw * (c + 1), xl = g.bx + g.cw * c;
        // Each stroke rises at 45 degrees from (xl, u) to (xr, u - cw), and u runs one cell width
        // past the bottom so that the lower right corner is covered too. The first case cuts the
        // stroke at the top: with t = 0, cw = 30 and u = 10 it ends 10 pixels right of xl. The
        // last case cuts it at the bottom, starting u - b right of xl. The first case does not cut
        // at the bottom, so it relies on the column being at least one cell width tall.
        for (double u = t; u < b + g.cw; u += kHatchStep) {
            if (u - g.cw < t)
                Line(xr - (t - (u - g.cw)), t, xl, u);
            else if (u <= b)
                Line(xr, u - g.cw, xl, u);
            else
                Line(xr, u - g.cw, xl + (u - b), b);
        }
    }
    // Everything painted after this, including the following months, would be translucent without
    // the reset.
    Call(g_Func_draw_set_alpha, {Num(1)});
}

// Days from the fifth row's first day to the 1st of the next month.
double FifthRowDays(const MonthGrid& g, int year) {
    const int next = g.month % 12 + 1;
    const double firstOfNext = tovarin::core::LocalDayNumber({g.month == 12 ? year + 1 : year, next, 1});
    // A month of 31 days whose 1st is in cell 0 has 31 - 28 = 3 days in the fifth row. With the
    // 1st in cell 6 the difference is 9, which is capped at 7; a 28-day month starting in cell 0
    // gives 0.
    return std::min(7.0, std::max(0.0, firstOfNext - (g.start + 28)));
}

void PaintLines(CInstance* self, const MonthGrid& g, int year) {
    const double squareW = NumberField(self, "square_w"_held), squareH = NumberField(self, "square_h"_held);
    for (int i = 1; i < kDayColumns; ++i) {
        const double x = g.bx + squareW * i / kDayColumns;
        const int rightMonth = g.cellMonth[i + kDayColumns];
        const double y1 = g.by + (rightMonth != g.cellMonth[i] ? g.ch : 0);
        double y2 = g.by + squareH;
        // At the lower end the month runs out from the right, so here the left-hand column, i - 1,
        // decides how far down the line goes.
        if (rightMonth != g.cellMonth[i - 1 + 28])
            y2 -= squareH / 3;
        else if (rightMonth != g.cellMonth[i - 1 + 35])
            y2 -= g.ch;
        Line(x, y1, x, y2);
    }
    for (int i = 1; i < kDayRows; ++i) {
        const double y = g.by + squareH * i / kDayRows;
        // Only the line below the fifth row is shortened, to the days of the month above it: 3
        // such days give 3/7 of the width.
        const double right =
            i == kDayRows - 1 ? g.bx + std::ceil(FifthRowDays(g, year)) * squareW / kDayColumns : g.bx + squareW;
        Line(g.bx, y, right, y);
    }
}

// Relies on the centre/middle alignment set by KeepSurface, so the coordinates are text centres.
// With e = 20 and the grid's top at 100, the letters are centred at 90 and the title at 70. The
// bold font stays set, and the caller puts `font_main` back.
void PaintTitles(CInstance* self, const MonthGrid& g) {
    const double e = GlobalNumber("event_height_max"), squareW = NumberField(self, "square_w"_held);
    Font("font_main_bold");
    const ZVRValue letters = Global("weekday_letter"_held);
    for (int c = 0; c < kDayColumns; ++c)
        TextAt(g.bx + squareW * c / kDayColumns + g.cw / 2, g.by - e / 2, TextOf(Element(letters, c)));
    TextAt(g.bx + squareW / 2, std::floor(g.by - 1.5 * e), TextOf(Element(Global("month"_held), g.month - 1)));
}

void PaintToday(CInstance* self, const MonthGrid& g) {
    const double today = GlobalNumber("today");
    const double offset = today - g.start;
    // Neighbouring grids overlap, so today can lie within 42 days of this grid's start and still
    // belong to another month. The month test keeps the mark in one grid only.
    if (offset < 0 || offset >= kCells || PartsOf(today).month != g.month) return;
    const double e = GlobalNumber("event_height_max");
    const double l = std::min({2 * e, NumberField(self, "square_w"_held) / 7, NumberField(self, "square_h"_held) / 7});
    const int cell = int(offset);
    const double p = g.bx + (cell % kDayColumns) * g.cw, q = g.by + (cell / kDayColumns) * g.ch;
    Colour(Global("accent"_held));
    Call(g_Func_draw_triangle, {Num(p), Num(q), Num(p + l), Num(q), Num(p), Num(q + l), ZVRValue::Bool(false)});
}

void PaintCourseBars(CInstance* self, const MonthGrid& g, int k, const ZVRValue& lanes) {
    const double courseH = NumberField(self, "course_h"_held);
    const int shown = std::min(int(NumberField(self, "max_courses_per_day"_held)), Length(lanes));
    const int c = k % kDayColumns, r = k / kDayColumns;
    const double bottom = g.by + g.ch * r + g.ch - 1;
    for (int j = 0; j < shown; ++j) {
        CInstance* course = InstanceOf(Element(lanes, j));
        // An empty lane holds -1. It is skipped but keeps its height, so the bars above it do not
        // move down.
        if (Number(Element(lanes, j), -1) == -1 || !course) continue;
        Colour(FieldOf(course, "color"_held));
        // Bars stack upwards from the cell's bottom, inset by a pixel at each side. With
        // `course_h` 6 and a bottom of 99, lane 0 spans 95 to 99 and lane 1 spans 89 to 93, which
        // leaves a gap between them.
        Rect(std::ceil(g.bx + g.cw * c + 1), std::ceil(bottom - courseH * (j + 1) + 2),
             std::ceil(g.bx + g.cw * c + g.cw - 1), std::ceil(bottom - courseH * j), false);
    }
}

void PaintCells(CInstance* self, const MonthGrid& g, double viewStart) {
    const ZVRValue fill = FieldOf(self, "calendar_fill"_held);
    // `calendar_fill` starts as the number 0 in Create, so its kind is checked before it is
    // indexed as an array.
    const bool bars = Truthy(Global("show_year_courses"_held)) && KIND_OF(&fill) == KIND_ARRAY;
    Font("font_main");
    for (int k = 0; k < kCells; ++k) {
        const double day = g.start + k;
        if (!g.InMonth(k)) {
            Colour(kOtherMonthGrey);
        } else {
            const double i = std::trunc(day - viewStart);
            // The bars go down before the day number so that the number stays readable on top.
            // They also change the drawing colour, which is why the text colour is set afterwards.
            if (bars && i >= 0 && i < tovarin::month::kYearSlots) PaintCourseBars(self, g, k, Element(fill, int(i)));
            Colour(Global("primary_inverse"_held));
        }
        const int c = k % kDayColumns, r = k / kDayColumns;
        TextAt(g.bx + g.cw * c + g.cw / 2, g.by + g.ch * r + g.ch / 2, std::to_string(PartsOf(day).day));
    }
}

void Repaint(CInstance* self) {
    const double courseH = NumberField(self, "course_h"_held);
    // A bar height of zero or less keeps the former limit and avoids a division by zero.
    if (courseH > 0)
        SetField(self, "max_courses_per_day", Num(std::floor(NumberField(self, "square_h"_held) / courseH)));
    const int year = ShownYear();
    const double viewStart = NumberField(self, "view_start_date"_held);
    std::array<MonthGrid, kMonths> grids;
    double busiest = 0;
    const ZVRValue counts = FieldOf(self, "calendar_fill_1"_held);
    // All twelve grids are built before anything is painted, because each fill depends on the
    // busiest count of the whole year.
    for (int m = 0; m < kMonths; ++m) {
        grids[m] = GridOf(self, year, m);
        for (int k = 0; k < kCells; ++k)
            if (grids[m].InMonth(k)) busiest = std::max(busiest, FillAt(counts, grids[m].start + k, viewStart));
    }
    Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)});
    Call(g_Func_draw_clear, {Global("primary"_held)});
    Colour(Global("primary_inverse"_held));
    // Later layers cover earlier ones, so fills come first and day numbers last. The hatching and
    // today's mark leave the accent colour set, hence the return to `primary_inverse` after each
    // of them.
    for (const MonthGrid& g : grids) {
        PaintFills(self, g, busiest, viewStart);
        PaintHatching(self, g);
        Colour(Global("primary_inverse"_held));
        PaintLines(self, g, year);
        PaintTitles(self, g);
        Font("font_main");
        PaintToday(self, g);
        Colour(Global("primary_inverse"_held));
        PaintCells(self, g, viewStart);
    }
    Align(kAlignLeft, kAlignTop);
    // Until the target is reset, drawing goes to the surface rather than the screen, so this must
    // run before Draw paints the surface itself.
    Call(g_Func_surface_reset_target, {});
    SetField(self, "update", ZVRValue::Bool(false));
}

// Runs before each frame's painting, since a surface is volatile and can vanish between frames. A
// new or resized surface has no valid picture, so both paths set `update`.
void KeepSurface(CInstance* self) {
    // Surface sizes are whole numbers. Comparing them with an unrounded width would differ on
    // every frame and force a repaint each time.
    const double w = std::floor(NumberField(self, "w"_held));
    const double h = std::floor(NumberField(self, "header_h"_held) + NumberField(self, "h"_held));
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) {
        if (SurfaceWidth(surface) != w || SurfaceHeight(surface) != h) {
            Call(g_Func_surface_resize, {surface, Num(w), Num(h)});
            SetField(self, "update", ZVRValue::Bool(true));
        }
    } else {
        SetField(self, "surface", Call(g_Func_surface_create, {Num(std::max(w, 1.0)), Num(std::max(h, 1.0))}));
        SetField(self, "update", ZVRValue::Bool(true));
    }
    Align(kAlignCentre, kAlignMiddle);
}

void DrawLabels(CInstance* self) {
    const ZVRValue forward = FieldOf(self, "forward_id"_held), today = FieldOf(self, "today_id"_held);
    const ZVRValue events = FieldOf(self, "toggle_event_count_id"_held);
    Align(kAlignLeft, kAlignMiddle);
    Font("font_button_bold");
    Colour(Global("accent"_held));
    Call(g_Func_draw_set_alpha, {Num(1)});
    TextAt(std::floor(Get(forward, "x") + Get(forward, "w") + kLabelGap),
           std::floor(Get(forward, "y") + Get(forward, "h") / 2), std::to_string(ShownYear()));
    Font("font_button");
    // The width depends on the current font, so `font_button` has to be set before measuring. The
    // label then ends `kLabelGap` left of the toggle.
    const double label = Number(Call(g_Func_string_width, {Text("Heat Map:")}));
    TextAt(Get(events, "x") - label - kLabelGap, Get(events, "y") + Get(today, "h") / 2, "Heat Map:");
    Align(kAlignLeft, kAlignTop);
    Font("font_main");
}

// Drawn straight on the screen, so the mark can appear or be ended by the alarm without repainting
// the surface.
void DrawSelection(CInstance* self) {
    if (!FlagField(self, "show_day_selection"_held)) return;
    const auto shown = PartsOf(NumberField(FirstInstance(kObjectPersistent), "view_date"));
    const int m = shown.month - 1;
    const double start = tovarin::month::YearGridStart(shown.year, shown.month);
    const double first = tovarin::core::LocalDayNumber({shown.year, shown.month, 1});
    // The cell is the day's offset in the month plus the cell of the 1st: for the 15th, with the
    // 1st in cell 3, it is 14 + 3 = 17, which is column 3, row 2.
    const int d = int(shown.day - 1 + first - start);
    const BlockOrigin block = BlockOf(self, m);
    const double X = NumberField(self, "x"_held) + block.left, Y = NumberField(self, "y"_held) + block.top;
    const double cw = NumberField(self, "square_w"_held) / kDayColumns,
                 ch = NumberField(self, "square_h"_held) / kDayRows;
    const int c = d % kDayColumns, r = d / kDayColumns;
    Colour(Global("accent"_held));
    // Three nested outlines, one pixel inside, on and outside the cell's edge, make a thicker
    // border.
    for (int u = -1; u <= 1; ++u)
        Rect(std::ceil(X + cw * c) - u, std::ceil(Y + ch * r) - u, std::ceil(X + cw * c + cw) + u,
             std::ceil(Y + ch * r + ch) + u, true);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_year_Draw_0) {
    (void)other, (void)argc, (void)args;
    // Has to come before the `update` test, because it may set that flag and it provides the
    // surface and alignment Repaint needs.
    KeepSurface(self);
    if (FlagField(self, "update"_held)) Repaint(self);
    Align(kAlignLeft, kAlignTop);
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), FieldOf(self, "x"_held),
                               Num(NumberField(self, "y"_held) - NumberField(self, "header_h"_held))});
    DrawLabels(self);
    DrawSelection(self);
    return result;
}
