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

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/MultilineField.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

// The greys of the selection and the placeholder.
constexpr double kDarkGrey = 4210752;    // 64, 64, 64
constexpr double kLightGrey = 12632256;  // 192, 192, 192
constexpr double kAlignLeft = 0, kAlignTop = 0;
constexpr double kLineWidth = 2;
constexpr double kNoSurface = -1;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
bool DarkMode() { return Truthy(Global("dark_mode")); }

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }

void FillRectangle(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)}, self);
}

void Line(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_line_width, {Num(x1), Num(y1), Num(x2), Num(y2), Num(kLineWidth)}, self);
}

bool SurfaceExists(CInstance* self, const ZVRValue& surface) {
    return Truthy(Call(g_Func_surface_exists, {surface}, self));
}

// The host the field draws into, when it names one that exists.
CInstance* Host(CInstance* self) {
    const ZVRValue host = FieldOf(self, "draw_to_surface");
    return Exists(host) ? InstanceOf(host) : nullptr;
}

// With `update` the lines are rebuilt; the height is always the lines'.
void LayOut(CInstance* self, double lh) {
    if (FlagField(self, "update")) Rewrap(self);
    if (!FlagField(self, "resize_auto")) return;
    const double h = lh * Length(FieldOf(self, "line"));
    const bool changed = !ZVNumbersEqual(h, NumberField(self, "h"));
    if (changed) Set(self, "h", Num(h));
    Set(self, "change_h", Bool(changed));
    const ZVRValue surface = FieldOf(self, "surface");
    if (SurfaceExists(self, surface) && Call(g_Func_surface_get_height, {surface}, self) != Num(h))
        Call(g_Func_surface_resize, {surface, FieldOf(self, "w"), Num(h)}, self);
}

// A surface of the field's size, made again when it is missing or of
// another size; a new one must be painted.
ZVRValue KeepSurface(CInstance* self) {
    ZVRValue surface = FieldOf(self, "surface");
    const ZVRValue w = FieldOf(self, "w"), h = FieldOf(self, "h");
    if (SurfaceExists(self, surface) && (Call(g_Func_surface_get_width, {surface}, self) != w ||
                                         Call(g_Func_surface_get_height, {surface}, self) != h)) {
        Call(g_Func_surface_free, {surface}, self);
        surface = Num(kNoSurface);
        Set(self, "surface", surface);
    }
    if (!SurfaceExists(self, surface)) {
        surface = Call(g_Func_surface_create, {w, h}, self);
        Set(self, "surface", surface);
        Set(self, "update", Bool(true));
    }
    return surface;
}

// The selection covers, on each line it touches, only the width of the
// line's text: from its start (or the line's) to its end (or the line's).
void PaintSelection(CInstance* self, const std::vector<Row>& rows, double lh) {
    const double anchor = NumberField(self, "cursor_position_1"), caret = NumberField(self, "cursor_position_2");
    if (ZVNumbersEqual(anchor, caret)) return;
    Colour(self, Num(DarkMode() ? kDarkGrey : kLightGrey));
    const double lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double s = r.start, e = r.start + r.length;
        const double top = double(i) * lh, bottom = double(i + 1) * lh;
        const auto widthOf = [&](double count) { return TextWidth(Prefix(r.text, count)); };
        if (ZVNumbersLessEqual(s, lo) && ZVNumbersLessEqual(lo, e))
            FillRectangle(self, widthOf(lo - s), top, widthOf(std::min(r.length, hi - s)), bottom);
        else if (ZVNumbersLess(lo, s) && ZVNumbersGreater(hi, e))
            FillRectangle(self, 0, top, TextWidth(r.text), bottom);
        else if (ZVNumbersLessEqual(s, hi) && ZVNumbersLessEqual(hi, e))
            FillRectangle(self, 0, top, widthOf(hi - s), bottom);
    }
}

void Paint(CInstance* self, const ZVRValue& surface, double lh) {
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"), Num(1)}, self);
    PaintSelection(self, Rows(self), lh);
    if (IsEmptyText(FieldOf(self, "text"))) {
        Colour(self, Num(DarkMode() ? kLightGrey : kDarkGrey));
        Call(g_Func_draw_text, {Num(0), Num(0), FieldOf(self, "text_initial")}, self);
    } else {
        Colour(self, Global("primary_inverse"));
        RunScript(ktl_Script_sc_draw_text_links, self,
                  {Num(0), Num(0), FieldOf(self, "line"), FieldOf(self, "line_links"), Num(0), Num(0), Global("blue"),
                   Bool(false), Bool(false)});
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update", Bool(false));
}

// The caret's line: the last whose span up to the next line's start (the
// text's end for the last) holds the caret, so a caret at a wrap is drawn
// at the start of the next line; none for a caret past the text.
void DrawCaret(CInstance* self, double x, double y, double lh) {
    const bool held = Truthy(Call(g_Func_mouse_check_button, {Num(kLeftButton)}, self));
    if (!FlagField(self, "active") || !(FlagField(self, "cursor") || held)) return;
    const std::vector<Row> rows = Rows(self);
    const double caret = NumberField(self, "cursor_position_2");
    const double length = TextLength(FieldOf(self, "text"));
    int k = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double next = i + 1 < rows.size() ? rows[i + 1].start : length;
        if (ZVNumbersLessEqual(rows[i].start, caret) && ZVNumbersLessEqual(caret, next)) k = int(i);
    }
    if (k < 0) return;
    const Row& r = rows[size_t(k)];
    const double cx = x + TextWidth(Prefix(r.text, caret - r.start)) - 1;
    Colour(self, Global("primary_inverse"));
    Line(self, cx, y + k * lh, cx, y + (k + 1) * lh);
}

// The focus, or the pointer over a field that can be edited, tints the field.
void Highlight(CInstance* self, double x, double y, CInstance* host) {
    const bool hovered = !FlagField(self, "readonly") && PointerOnField(self, false);
    if (!FlagField(self, "active") && !hovered) return;
    Call(g_Func_draw_set_alpha, {Global("alpha_highlight")}, self);
    Colour(self, FieldOf(self, "color_accent"));
    FillRectangle(self, x, y, x + NumberField(self, "w"), y + NumberField(self, "h"));
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    // A course editor rebuilds its surface, which holds this field.
    if (host && Exists(Num(kObjectCourseEditor)))
        ForEachInstance(kObjectCourseEditor,
                        [](const ZVRValue& editor) { SetInstanceVariable(editor, "update", ZVRValue::Bool(true)); });
}

}  // namespace

ZVRValue& ktl_Object_ob_text_multiline_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double lh = LineHeight(self);
    LayOut(self, lh);
    const ZVRValue surface = KeepSurface(self);
    if (FlagField(self, "update")) Paint(self, surface, lh);

    CInstance* host = Host(self);
    if (host) Call(g_Func_surface_set_target, {FieldOf(host, "surface")}, self);
    Set(self, "draw_to_surface_x", Num(host ? -NumberField(host, "x") : 0));
    Set(self, "draw_to_surface_y", Num(host ? -NumberField(host, "y") : 0));
    const double x = NumberField(self, "x") + NumberField(self, "draw_to_surface_x");
    const double y = NumberField(self, "y") + NumberField(self, "draw_to_surface_y");
    const double w = NumberField(self, "w"), h = NumberField(self, "h");
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);

    Colour(self, FieldOf(self, "color_accent"));
    Line(self, x, y + h, x + w, y + h);
    DrawCaret(self, x, y, lh);
    Highlight(self, x, y, host);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
