// The multi-line text field's drawing. When `update` is set the text is
// wrapped again to `w` and the height follows the number of lines
// (`change_h` tells the owner in that frame); the content (background, the
// selection over each line's text width, the lines with their links, or the
// placeholder) lives in a surface of exactly the field's size, repainted
// only when `update` is set or the surface had to be made again. Every frame
// the surface is drawn at the field's position, into the room or into its
// host's surface (at its room position less the host's), with the
// underline, the caret and the focus or hover highlight over it.
#include <algorithm>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/FieldDrawing.h"
#include "app/text/MultilineField.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
bool DarkMode() { return Truthy(Global("dark_mode"_held)); }

bool SurfaceExists(CInstance*, const ZVRValue& surface) { return tovarin::rt::SurfaceExists(surface); }

// With `update` the lines are rebuilt; the height is always the lines'.
void LayOut(CInstance* self, double lh) {
    if (FlagField(self, "update"_held)) Rewrap(self);
    if (!FlagField(self, "resize_auto"_held)) return;
    const double h = lh * Length(FieldOf(self, "line"_held));
    const bool changed = !ZVNumbersEqual(h, NumberField(self, "h"_held));
    if (changed) Set(self, "h"_held, Num(h));
    Set(self, "change_h"_held, Bool(changed));
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(self, surface) && Call(g_Func_surface_get_height, {surface}, self) != Num(h))
        Call(g_Func_surface_resize, {surface, FieldOf(self, "w"_held), Num(h)}, self);
}

// The selection covers, on each line it touches, only the width of the
// line's text: from its start (or the line's) to its end (or the line's).
void PaintSelection(CInstance* self, const std::vector<Row>& rows, double lh) {
    const double anchor = NumberField(self, "cursor_position_1"_held),
                 caret = NumberField(self, "cursor_position_2"_held);
    if (ZVNumbersEqual(anchor, caret)) return;
    FieldColour(self, Num(DarkMode() ? kDarkGrey : kLightGrey));
    const double lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double s = r.start, e = r.start + r.length;
        const double top = double(i) * lh, bottom = double(i + 1) * lh;
        const auto widthOf = [&](double count) { return TextWidth(Prefix(r.text, count)); };
        if (ZVNumbersLessEqual(s, lo) && ZVNumbersLessEqual(lo, e))
            FillFieldBox(self, widthOf(lo - s), top, widthOf(std::min(r.length, hi - s)), bottom);
        else if (ZVNumbersLess(lo, s) && ZVNumbersGreater(hi, e))
            FillFieldBox(self, 0, top, TextWidth(r.text), bottom);
        else if (ZVNumbersLessEqual(s, hi) && ZVNumbersLessEqual(hi, e))
            FillFieldBox(self, 0, top, widthOf(hi - s), bottom);
    }
}

void Paint(CInstance* self, const ZVRValue& surface, double lh) {
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"_held), Num(1)}, self);
    PaintSelection(self, Rows(self), lh);
    if (IsEmptyText(FieldOf(self, "text"_held))) {
        FieldColour(self, Num(DarkMode() ? kLightGrey : kDarkGrey));
        Call(g_Func_draw_text, {Num(0), Num(0), FieldOf(self, "text_initial"_held)}, self);
    } else {
        FieldColour(self, Global("primary_inverse"_held));
        RunScript(ktl_Script_sc_draw_text_links, self,
                  {Num(0), Num(0), FieldOf(self, "line"_held), FieldOf(self, "line_links"_held), Num(0), Num(0),
                   Global("blue"_held), Bool(false), Bool(false)});
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, Bool(false));
}

// The caret's line: the last whose span up to the next line's start (the
// text's end for the last) holds the caret, so a caret at a wrap is drawn
// at the start of the next line; none for a caret past the text.
void DrawCaret(CInstance* self, double x, double y, double lh) {
    const bool held = Truthy(Call(g_Func_mouse_check_button, {Num(kLeftButton)}, self));
    if (!FlagField(self, "active"_held) || !(FlagField(self, "cursor"_held) || held)) return;
    const std::vector<Row> rows = Rows(self);
    const double caret = NumberField(self, "cursor_position_2"_held);
    const double length = TextLength(FieldOf(self, "text"_held));
    int k = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double next = i + 1 < rows.size() ? rows[i + 1].start : length;
        if (ZVNumbersLessEqual(rows[i].start, caret) && ZVNumbersLessEqual(caret, next)) k = int(i);
    }
    if (k < 0) return;
    const Row& r = rows[size_t(k)];
    const double cx = x + TextWidth(Prefix(r.text, caret - r.start)) - 1;
    FieldColour(self, Global("primary_inverse"_held));
    FieldLine(self, cx, y + k * lh, cx, y + (k + 1) * lh);
}

}  // namespace

ZVRValue& ktl_Object_ob_text_multiline_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double lh = LineHeight(self);
    LayOut(self, lh);
    const ZVRValue surface = KeepFieldSurface(self);
    if (FlagField(self, "update"_held)) Paint(self, surface, lh);

    CInstance* host = FieldHost(self);
    const FieldPlace place = PlaceFieldSurface(self, surface, host);
    DrawCaret(self, place.x, place.y, lh);
    HighlightField(self, place.x, place.y, host);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
