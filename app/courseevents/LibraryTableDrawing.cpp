// The library table's Draw event: the header cells straight into the room
// every frame (stronger highlight on the sorted column, a sort arrow in
// each), the rows into the table's own surface only when something changed
// or the pointer is over them, the surface, the turning spinner with
// "Loading..." while no list has arrived, and the frame around it all.
//
// Invariants: the drawing target, colour, alpha and alignments are left as
// the application keeps them (the room, alpha 1, top-left); `update` is
// cleared only by a finished row redraw, `hover` only by a redraw after the
// pointer has left; a picked row is found by its key, not its position.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/Library.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

// The sort arrow's artwork is 128 px: scaled to one line.
constexpr double kSortArtwork = 128;
constexpr double kSpinnerScale = 0.5;
constexpr double kCellTextIndent = 5;
constexpr double kPickedStrength = 2, kSortedStrength = 3;
constexpr double kFrameCurrent = -1;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }
void Rect(CInstance* self, double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(outline)}, self);
}
ZVRValue Highlight(CInstance* self, double strength) {
    return Call(g_Func_merge_colour,
                {Global("primary"_held), Global("accent"_held), Num(Number(Global("alpha_highlight"_held)) * strength)},
                self);
}

bool Loading(CInstance* self) { return Number(FieldOf(self, "ds_grid_library"_held), kNoGrid) == kNoGrid; }

void DrawHeader(CInstance* self, double line) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const ZVRValue titles = FieldOf(self, "columns"_held), widths = FieldOf(self, "columns_width"_held);
    const ZVRValue ascending = FieldOf(self, "columns_ascending"_held);
    const double sorted = NumberField(self, "columns_ascending_current"_held);
    const double strength = Number(Global("alpha_highlight"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    double cx = x;
    for (int i = 0; i < Length(widths); ++i) {
        const double cw = Number(Element(widths, i));
        Colour(self, Global("primary"_held));
        Rect(self, cx, y - line, cx + cw, y, false);
        Call(g_Func_draw_set_alpha, {Num(strength * (sorted == i ? kSortedStrength : 1))}, self);
        Colour(self, Global("accent"_held));
        Rect(self, cx, y - line, cx + cw, y, false);
        Call(g_Func_draw_set_alpha, {Num(1)}, self);
        Colour(self, Global("primary_inverse"_held));
        Rect(self, cx, y - line, cx + cw, y, true);
        Call(g_Func_draw_text, {Num(cx + cw / 2 - line / 2), Num(y - line), Element(titles, i)}, self);
        Call(g_Func_draw_sprite_ext,
             {Num(kSpriteSort), Num(kFrameCurrent), Num(cx + cw - line / 2), Num(y - line / 2),
              Num(line / kSortArtwork), Num(line / kSortArtwork), Num(Truthy(Element(ascending, i)) ? 180 : 0),
              Global("primary_inverse"_held), Num(1)},
             self);
        cx += cw;
    }
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
}

void DrawRows(CInstance* self, const ZVRValue& surface, double line) {
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    const double offset = NumberField(self, "draw_y_offset"_held);
    double ry = offset;
    if (!Loading(self) && !FlagField(self, "no_search_results"_held)) {
        const ZVRValue grid = FieldOf(self, "ds_grid_displayed"_held);
        const ZVRValue widths = FieldOf(self, "columns_width"_held);
        const int rows = int(Number(Call(g_Func_ds_grid_height, {grid}, self)));
        const int key = RoomOf(self) == kRoomAddCalendars ? int(kCalFile) : int(kLibId);
        const ZVRValue picked = FieldOf(self, "selection_id_text"_held);
        const bool over = tovarin::ui::PointerOnWidget(self);
        const double y = NumberField(self, "y"_held), my = MouseY(self);
        const ZVRValue pickedColour = Highlight(self, kPickedStrength), hoverColour = Highlight(self, 1);
        double cx = 0;
        for (int i = 0; i < Length(widths); ++i) {
            const double cw = Number(Element(widths, i));
            ry = offset;
            for (int r = 0; r < rows; ++r) {
                const ZVRValue id = Call(g_Func_ds_grid_get, {grid, Num(key), Num(r)}, self);
                if (id == picked)
                    Colour(self, pickedColour);
                else if (over && y + ry <= my && my <= y + ry + line)
                    Colour(self, hoverColour);
                else
                    Colour(self, Global("primary"_held));
                Rect(self, cx, ry, cx + cw, ry + line, false);
                Colour(self, Global("primary_inverse"_held));
                Rect(self, cx, ry, cx + cw, ry + line, true);
                const ZVRValue cell = Call(g_Func_ds_grid_get, {grid, Num(i), Num(r)}, self);
                Call(g_Func_draw_text, {Num(cx + kCellTextIndent), Num(ry), Text(CellText(self, cell))}, self);
                ry += line;
            }
            cx += cw;
        }
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "surface_total_h", Num(ry - offset));
    if (!tovarin::ui::PointerOnWidget(self)) Set(self, "hover", Bool(false));
    Set(self, "update", Bool(false));
}

void DrawSpinner(CInstance* self) {
    const double cx = NumberField(self, "x"_held) + NumberField(self, "w"_held) / 2;
    const double cy = NumberField(self, "y"_held) + NumberField(self, "h"_held) / 2;
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteLoading), Num(0), Num(cx), Num(cy), Num(kSpinnerScale), Num(kSpinnerScale),
          Num(-Number(Global("angle"_held))), Global("accent"_held), Num(1)},
         self);
    Call(g_Func_draw_set_valign, {Num(kAlignCentre)}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    Colour(self, Global("primary_inverse"_held));
    Call(g_Func_draw_text, {Num(cx), Num(cy), Text("Loading...")}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_data_viewer_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = Number(Global("event_height_max"_held));
    const ZVRValue surface = KeepSurface(self);
    if (!Loading(self)) DrawHeader(self, line);
    if (FlagField(self, "update"_held) || FlagField(self, "hover"_held)) DrawRows(self, surface, line);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
    Colour(self, Global("primary_inverse"_held));
    if (Loading(self)) DrawSpinner(self);
    Colour(self, Global("primary_inverse"_held));
    Rect(self, x, y - line - 1, x + NumberField(self, "w"_held), y + NumberField(self, "h"_held), true);
    return result;
}
