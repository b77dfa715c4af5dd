// The check-box grid `ob_checkboxgrid`: an optional band of column titles,
// then one row per entry of `grid_text_v`, each a label and a box per
// column, and at the right edge either a delete mark or "Decline" and
// "Accept" buttons. Row 0 stands for the whole column: its box checks or
// clears every item row and shows whether all, some or none are checked. The
// grid repaints its own surface every frame and scrolls its rows (never the
// titles) by `draw_y_offset`, which its scroll bar writes.
//
// Geometry, surface coordinates, p = `box_h` + 10: row i's top is
// T(i) = `draw_y_offset` + p i (+ p with a title band); box j's left edge is
// B(j) = `v_space` + `h_space` j + (`h_space` - `box_h`) / 2. Presses are
// tested in room coordinates, the same figures plus (`x`, `y`).
//
// Invariants: a layout (user event 0) leaves every value of rows 0 to
// `grid_h` - 1 false; a press that changes anything sets `change` (the owner
// clears it); `update` stays true. A read-only grid, and row 0 of a grid
// without item rows, take no press.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/ui/Toggles.h"

using namespace tovarin::rt;
using namespace tovarin::ui;

namespace {

constexpr const char* kScrollbarLayer = "la_10";
constexpr double kNoRow = -1;
// Row pitch beyond a box, and the margin right of the widest title or label.
constexpr double kRowGap = 10;
constexpr double kTextGap = 10;
// The right-edge controls keep this far from the grid's right edge, and the
// two buttons this far apart.
constexpr double kEdgeGap = 10;
constexpr double kDeleteMark = 7;  // sprite of the game data
constexpr double kRed = 255;
constexpr double kBarWidth = 3;
constexpr const char* kDecline = "Decline";
constexpr const char* kAccept = "Accept";

bool Flag(CInstance* self, const char* name) { return FlagField(self, name); }

// Element i with the runtime's index checks: a value that is no array, or a
// row past its end, is the script error compiled code raises.
ZVRValue Item(const ZVRValue& array, int i) {
    ZVRValue copy = array;
    return copy[i];
}

int Count(CInstance* self, const char* name) { return int(NumberField(self, name)); }

struct Layout {
    double x, y, w, box, rowPitch, headerBand, scroll, hSpace, vSpace;

    double RowTop(int i) const { return scroll + rowPitch * i + headerBand; }
    double BoxLeft(int j) const { return vSpace + hSpace * j + (hSpace - box) / 2; }
};

Layout LayoutOf(CInstance* self) {
    Layout l{};
    l.x = NumberField(self, "x"_held);
    l.y = NumberField(self, "y"_held);
    l.w = NumberField(self, "w"_held);
    l.box = NumberField(self, "box_h"_held);
    l.rowPitch = l.box + kRowGap;
    const ZVRValue titles = FieldOf(self, "grid_text_h"_held);
    l.headerBand = Truthy(Call(g_Func_is_array, {titles}, self)) ? l.rowPitch : 0;
    l.scroll = NumberField(self, "draw_y_offset"_held);
    l.hSpace = NumberField(self, "h_space"_held);
    l.vSpace = NumberField(self, "v_space"_held);
    return l;
}

double Width(CInstance* self, const ZVRValue& text) { return Number(Call(g_Func_string_width, {text}, self)); }

// The right-edge controls of a row, as x spans of the surface.
struct Span {
    double left, right;
};
struct EdgeControls {
    Span deleteMark, decline, accept;
    double declineText, acceptText;
};

EdgeControls EdgeControlsOf(CInstance* self, const Layout& l) {
    const double line = Number(Global("event_height_max"_held)), half = Number(Global("event_height_min"_held));
    const double both = Width(self, Text(std::string(kDecline) + kAccept)), accept = Width(self, Text(kAccept));
    EdgeControls c{};
    c.deleteMark = {l.w - l.box - kEdgeGap, l.w - kEdgeGap};
    c.decline = {l.w - kEdgeGap - both - 2 * line, l.w - kEdgeGap - accept - line};
    c.accept = {l.w - accept - line, l.w};
    c.declineText = l.w - kEdgeGap - both - line - half;
    c.acceptText = l.w - accept - half;
    return c;
}

bool RowHasControls(CInstance* self, int row) {
    return Flag(self, "delete_var") && (!Flag(self, "default_row") || row > 0);
}

bool PointerIn(CInstance* self, double left, double top, double width, double height) {
    return PointerInRect(self, Num(left), Num(top), Num(width), Num(height));
}

// Row 0's box: a column at least half checked is cleared, else checked
// throughout; row 0's own value follows.
void ToggleColumn(CInstance* self, ZVRValue& grid, int column, int rows) {
    double sum = 0;
    for (int i = 1; i < rows; ++i) sum += Number(Item(Item(grid, i), column));
    const bool check = !(Num(sum / (rows - 1)) >= Num(0.5));
    for (int i = 0; i < rows; ++i) {
        ZVRValue row = Item(grid, i);
        SetElement(row, column, ZVRValue::Bool(check));
        SetElement(grid, i, row);
    }
    Set(self, "grid"_held, grid);
}

// The first box of the row under the pointer, if any: toggled.
void PressBoxes(CInstance* self, const Layout& l, int row, double top) {
    const int columns = Count(self, "grid_w"), rows = Count(self, "grid_h");
    for (int j = 0; j < columns; ++j) {
        if (!PointerIn(self, l.x + l.BoxLeft(j), top, l.box, l.box)) continue;
        ZVRValue grid = FieldOf(self, "grid"_held);
        if (row == 0) {
            if (rows < 2) return;  // no item rows to stand for
            ToggleColumn(self, grid, j, rows);
        } else {
            ZVRValue values = Item(grid, row);
            SetElement(values, j, ZVRValue::Bool(!Truthy(Item(values, j))));
            SetElement(grid, row, values);
            Set(self, "grid"_held, grid);
        }
        Set(self, "change"_held, ZVRValue::Bool(true));
        Set(self, "delete_item"_held, Num(kNoRow));
        return;
    }
}

// The row's delete mark or buttons under the pointer: true when one was hit.
bool PressEdgeControls(CInstance* self, const Layout& l, const EdgeControls& c, int row, double top) {
    auto hit = [&](const Span& s) { return PointerIn(self, l.x + s.left, top, s.right - s.left, l.box); };
    if (Flag(self, "accept_decline")) {
        for (const bool accept : {false, true}) {
            if (!hit(accept ? c.accept : c.decline)) continue;
            Set(self, "change"_held, ZVRValue::Bool(true));
            Set(self, "ad_item"_held, Num(row));
            Set(self, "ad_value"_held, ZVRValue::Bool(accept));
            return true;
        }
        return false;
    }
    if (!hit(c.deleteMark)) return false;
    Set(self, "change"_held, ZVRValue::Bool(true));
    Set(self, "delete_item"_held, Num(row));
    return true;
}

void DrawBar(CInstance* self, double left, double top, double b) {
    Call(g_Func_draw_line_width,
         {Num(left + 0.1 * b), Num(top + 0.5 * b), Num(left + 0.9 * b), Num(top + 0.5 * b), Num(kBarWidth)}, self);
}

// Row 0 shows the state of the item rows, never its own value.
void DrawMark(CInstance* self, const ZVRValue& grid, const Layout& l, int row, int column) {
    const double left = l.BoxLeft(column), top = l.RowTop(row);
    if (row > 0) {
        if (Truthy(Item(Item(grid, row), column))) DrawTick(self, left, l.box, top);
        return;
    }
    const int items = Count(self, "grid_h") - 1;
    int checked = 0;
    for (int i = 1; i <= items; ++i) checked += Truthy(Item(Item(grid, i), column)) ? 1 : 0;
    if (checked == 0) return;
    if (checked == items)
        DrawTick(self, left, l.box, top);
    else
        DrawBar(self, left, top, l.box);
}

void DrawEdgeControls(CInstance* self, const Layout& l, const EdgeControls& c, double top) {
    if (!Flag(self, "accept_decline")) {
        Call(g_Func_draw_sprite_stretched_ext,
             {Num(kDeleteMark), Num(kCurrentFrame), Num(c.deleteMark.left), Num(top), Num(l.box), Num(l.box), Num(kRed),
              Num(1)},
             self);
        return;
    }
    const ZVRValue colour = FieldOf(self, "color"_held);
    for (const Span& s : {c.decline, c.accept})
        Call(g_Func_draw_rectangle, {Num(s.left), Num(top), Num(s.right), Num(top + l.box), ZVRValue::Bool(false)},
             self);
    Call(g_Func_draw_set_colour, {RunScript(ktl_Script_sc_text_color, self, {colour})}, self);
    Call(g_Func_draw_text, {Num(c.declineText), Num(top), Text(kDecline)}, self);
    Call(g_Func_draw_text, {Num(c.acceptText), Num(top), Text(kAccept)}, self);
    Call(g_Func_draw_set_colour, {colour}, self);
}

void Repaint(CInstance* self, const ZVRValue& surface) {
    const Layout l = LayoutOf(self);
    const int columns = Count(self, "grid_w"), rows = Count(self, "grid_h");
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    Call(g_Func_draw_set_alpha, {FieldOf(self, "alpha"_held)}, self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color"_held)}, self);

    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    const ZVRValue titles = FieldOf(self, "grid_text_h"_held);
    for (int j = 0; j < columns; ++j)
        Call(g_Func_draw_text, {Num(l.vSpace + l.hSpace * (j + 0.5)), Num(0), Item(titles, j)}, self);

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    const ZVRValue labels = FieldOf(self, "grid_text_v"_held), grid = FieldOf(self, "grid"_held);
    const EdgeControls controls = EdgeControlsOf(self, l);
    for (int i = 0; i < rows; ++i) {
        const double top = l.RowTop(i);
        Call(g_Func_draw_text, {Num(0), Num(top), Item(labels, i)}, self);
        for (int j = 0; j < columns; ++j) {
            const double left = l.BoxLeft(j);
            Call(g_Func_draw_rectangle,
                 {Num(left), Num(top), Num(left + l.box), Num(top + l.box), ZVRValue::Bool(true)}, self);
            DrawMark(self, grid, l, i, j);
        }
        if (RowHasControls(self, i)) DrawEdgeControls(self, l, controls, top);
    }
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    Call(g_Func_surface_reset_target, {}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_checkboxgrid_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "readonly"_held, ZVRValue::Bool(false));
    Set(self, "color"_held, Num(0));
    Set(self, "grid"_held, Num(0));
    Set(self, "grid_w"_held, Num(5));
    Set(self, "grid_h"_held, Num(9));
    Set(self, "grid_text_h"_held, Num(0));
    Set(self, "grid_text_v"_held, Num(0));
    Set(self, "w"_held, Num(0));
    Set(self, "h"_held, Num(0));
    Set(self, "box_h"_held, Global("event_height_max"_held));
    Set(self, "h_space"_held, Num(10));
    Set(self, "v_space"_held, Num(10));
    Set(self, "alpha"_held, Num(1));
    Set(self, "change"_held, Num(-1));
    const ZVRValue bar =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kScrollbarLayer), Num(kObjectScrollbar)}, self);
    Set(self, "scrollbar_id"_held, bar);
    SetInstanceVariable(bar, "parent_id"_held, Me(self));
    Set(self, "surface"_held, Num(kNoSurface));
    Set(self, "surface_total_h"_held, Num(0));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "draw_y_offset"_held, Num(0));
    Set(self, "delete_var"_held, ZVRValue::Bool(false));
    Set(self, "delete_item"_held, Num(kNoRow));
    Set(self, "default_row"_held, ZVRValue::Bool(true));
    Set(self, "accept_decline"_held, ZVRValue::Bool(false));
    Set(self, "ad_item"_held, Num(kNoRow));
    Set(self, "ad_value"_held, ZVRValue::Bool(false));
    return result;
}

// Layout: every value cleared, the columns and the label column as wide as
// their widest text (in the font current now) plus 10, the content's height
// for the scroll bar, and the bar against the right edge.
ZVRValue& ktl_Object_ob_checkboxgrid_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const int columns = Count(self, "grid_w"), rows = Count(self, "grid_h");
    ZVRValue grid = FieldOf(self, "grid"_held);
    for (int i = 0; i < rows; ++i) {
        ZVRValue values = Element(grid, i);
        for (int j = 0; j < columns; ++j) SetElement(values, j, ZVRValue::Bool(false));
        SetElement(grid, i, values);
    }
    Set(self, "grid"_held, grid);

    const ZVRValue titles = FieldOf(self, "grid_text_h"_held), labels = FieldOf(self, "grid_text_v"_held);
    double hSpace = 0, vSpace = 0;
    for (int j = 0; j < columns; ++j) hSpace = std::max(hSpace, Width(self, Item(titles, j)));
    for (int i = 0; i < rows; ++i) vSpace = std::max(vSpace, Width(self, Item(labels, i)));
    Set(self, "h_space"_held, Num(hSpace + kTextGap));
    Set(self, "v_space"_held, Num(vSpace + kTextGap));

    const double pitch = NumberField(self, "box_h"_held) + kRowGap;
    const bool header = Truthy(Call(g_Func_is_array, {titles}, self));
    Set(self, "surface_total_h"_held, Num((header ? rows + 1 : rows) * pitch - kRowGap));

    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    if (InstanceExists(bar, self)) {
        SetInstanceVariable(bar, "h"_held, FieldOf(self, "h"_held));
        SetInstanceVariable(bar, "x"_held, Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)));
        SetInstanceVariable(bar, "y"_held, FieldOf(self, "y"_held));
    }
    return result;
}

// Drops the row the last delete mark (or, with buttons, the last Decline or
// Accept) chose, moving later labels up, and lays out again.
ZVRValue& ktl_Object_ob_checkboxgrid_Other_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue chosen = FieldOf(self, Flag(self, "accept_decline") ? "ad_item" : "delete_item");
    const ZVRValue labels = FieldOf(self, "grid_text_v"_held);
    ZVRValue kept = Array({});
    int count = 0;
    for (int i = 0; i < Count(self, "grid_h"); ++i)
        if (!(chosen == Num(i))) SetElement(kept, count++, Item(labels, i));
    Set(self, "grid_h"_held, Num(count));
    Set(self, "grid_text_v"_held, kept);
    Call(g_Func_event_user, {Num(0)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_checkboxgrid_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FieldOf(self, "h"_held) == Num(0) || Flag(self, "readonly")) return result;
    if (!PointerInRect(self, FieldOf(self, "x"_held), FieldOf(self, "y"_held), FieldOf(self, "w"_held),
                       FieldOf(self, "h"_held)))
        return result;
    const Layout l = LayoutOf(self);
    const EdgeControls controls = EdgeControlsOf(self, l);
    for (int i = 0; i < Count(self, "grid_h"); ++i) {
        const double top = l.y + l.RowTop(i);
        PressBoxes(self, l, i, top);
        if (RowHasControls(self, i) && PressEdgeControls(self, l, controls, i, top)) return result;
    }
    return result;
}

ZVRValue& ktl_Object_ob_checkboxgrid_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue w = FieldOf(self, "w"_held), h = FieldOf(self, "h"_held);
    if (h <= Num(0)) return result;
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {w, h}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, ZVRValue::Bool(true));
    } else if (!(Call(g_Func_surface_get_width, {surface}, self) == Num(std::floor(Number(w)))) ||
               !(Call(g_Func_surface_get_height, {surface}, self) == Num(std::floor(Number(h))))) {
        Call(g_Func_surface_resize, {surface, w, h}, self);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    if (Flag(self, "update")) Repaint(self, surface);
    Call(g_Func_draw_surface, {surface, FieldOf(self, "x"_held), FieldOf(self, "y"_held)}, self);
    return result;
}

ZVRValue& ktl_Object_ob_checkboxgrid_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    Call(g_Func_instance_destroy, {FieldOf(self, "scrollbar_id"_held)}, self);
    return result;
}
