// The single-line text field's drawing. Its content (background, selection,
// text or placeholder) lives in a surface of exactly the field's size,
// repainted only when `update` is set, so text past the edges is cut off and
// `text_x` picks the part that shows. Every frame the surface is drawn at the
// field's position, into the room or into its host's surface (at its room
// position less the host's), with the underline, the caret and the focus or
// hover highlight over it. A disabled field draws nothing at all.
//
// Without a host the background is what was drawn beneath the field this
// frame (copied from the application surface), painted again the frame
// after; in a host it is `color`.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"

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

// While the draw-end pass draws the field once more: that pass paints no
// content. Painted then, a field without a host would copy a background
// that already holds the field itself, its highlight baked into it.
bool g_drawingAtEnd = false;
struct AtEnd {
    bool before = g_drawingAtEnd;
    AtEnd() { g_drawingAtEnd = true; }
    ~AtEnd() { g_drawingAtEnd = before; }
    AtEnd(const AtEnd&) = delete;
    AtEnd& operator=(const AtEnd&) = delete;
};

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }

void FillRectangle(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)}, self);
}

void Line(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_line_width, {Num(x1), Num(y1), Num(x2), Num(y2), Num(kLineWidth)}, self);
}

// The host the field draws into, when it names one that exists.
CInstance* Host(CInstance* self) {
    const ZVRValue host = FieldOf(self, "draw_to_surface");
    return Exists(host) ? InstanceOf(host) : nullptr;
}

// A surface of the field's size, made again when it is missing or of
// another size; a new one must be painted.
ZVRValue KeepSurface(CInstance* self) {
    ZVRValue surface = FieldOf(self, "surface");
    const ZVRValue w = FieldOf(self, "w"), h = FieldOf(self, "h");
    if (Truthy(Call(g_Func_surface_exists, {surface}, self)) &&
        (Call(g_Func_surface_get_width, {surface}, self) != w ||
         Call(g_Func_surface_get_height, {surface}, self) != h)) {
        Call(g_Func_surface_free, {surface}, self);
        surface = Num(kNoSurface);
        Set(self, "surface", surface);
    }
    if (!Truthy(Call(g_Func_surface_exists, {surface}, self))) {
        surface = Call(g_Func_surface_create, {w, h}, self);
        Set(self, "surface", surface);
        Set(self, "update", Bool(true));
    }
    return surface;
}

// The placeholder's grey contrasts with the background the text colour implies.
double PlaceholderGrey(CInstance* self) {
    const bool usualText = FieldOf(self, "color_text") == Global("primary_inverse");
    const bool dark = Truthy(Global("dark_mode"));
    return dark == usualText ? kLightGrey : kDarkGrey;
}

void Paint(CInstance* self, const ZVRValue& surface, CInstance* host) {
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    const ZVRValue text = FieldOf(self, "text_actual");
    const bool password = TextOf(FieldOf(self, "type")) == "password";
    const ZVRValue drawn = password ? Call(g_Func_string_repeat, {Text("*"), Num(TextLength(text))}, self) : text;
    Set(self, "text_drawn", drawn);

    Call(g_Func_surface_set_target, {surface}, self);
    const double w = NumberField(self, "w"), h = NumberField(self, "h");
    if (host)
        Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"), Num(1)}, self);
    else
        Call(g_Func_surface_copy_part,
             {surface, Num(0), Num(0), BuiltinVariable("application_surface", self), FieldOf(self, "x"),
              FieldOf(self, "y"), Num(w), Num(h)},
             self);

    const double textX = NumberField(self, "text_x");
    const double anchor = NumberField(self, "cursor_position_1"), caret = NumberField(self, "cursor_position_2");
    if (!ZVNumbersEqual(anchor, caret)) {
        Colour(self, Num(Truthy(Global("dark_mode")) ? kDarkGrey : kLightGrey));
        FillRectangle(self, textX + TextWidth(Prefix(drawn, anchor)), 0, textX + TextWidth(Prefix(drawn, caret)), h);
    }
    if (!IsEmptyText(drawn)) {
        const double y = password ? std::floor(Number(Global("event_height_max")) / 4) : 0;
        Colour(self, FieldOf(self, "color_text"));
        Call(g_Func_draw_text, {Num(textX), Num(y), drawn}, self);
    } else {
        Colour(self, Num(PlaceholderGrey(self)));
        Call(g_Func_draw_text, {Num(textX), Num(0), FieldOf(self, "text_initial")}, self);
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update", Bool(false));
}

// The focus, or the pointer over a field that can be edited, tints the
// field; behind a message window only a field of a question window does.
void Highlight(CInstance* self, double x, double y, CInstance* host) {
    if (!WindowGatePasses(self)) return;
    const bool hovered = !FlagField(self, "readonly") && PointerOnField(self, false);
    if (!FlagField(self, "active") && !hovered) return;
    Colour(self, FieldOf(self, "color_accent"));
    Call(g_Func_draw_set_alpha, {Global("alpha_highlight")}, self);
    FillRectangle(self, x, y, x + NumberField(self, "w"), y + NumberField(self, "h"));
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    // A course editor rebuilds its surface, which holds this field.
    if (host && Exists(Num(kObjectCourseEditor)))
        ForEachInstance(kObjectCourseEditor,
                        [](const ZVRValue& editor) { SetInstanceVariable(editor, "update", ZVRValue::Bool(true)); });
}

}  // namespace

ZVRValue& ktl_Object_ob_text_line_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "disabled")) return result;
    const ZVRValue surface = KeepSurface(self);
    Call(g_Func_draw_set_font, {FieldOf(self, "font")}, self);
    CInstance* host = Host(self);
    // A field without a host copies what lies beneath it, and in the frame a
    // relayout (a window resize, full screen) moves it the application
    // surface may still hold the last layout: each such paint is made once
    // more in the next frame, over what that frame drew beneath.
    // The application surface is sized to the window some frames after the
    // window changes: a paint made before that is made again once it is.
    double beneathW = 0, beneathH = 0;
    if (!host) {
        const ZVRValue beneath = BuiltinVariable("application_surface", self);
        beneathW = Number(Call(g_Func_surface_get_width, {beneath}, self));
        beneathH = Number(Call(g_Func_surface_get_height, {beneath}, self));
    }
    const bool resized = !host && (!ZVNumbersEqual(beneathW, NumberField(self, "painted_beneath_w")) ||
                                   !ZVNumbersEqual(beneathH, NumberField(self, "painted_beneath_h")));
    const bool again = !host && FlagField(self, "paint_again");
    if (!g_drawingAtEnd && (FlagField(self, "update") || again || resized)) {
        Paint(self, surface, host);
        Set(self, "paint_again", Bool(!host && !again));
        Set(self, "painted_beneath_w", Num(beneathW));
        Set(self, "painted_beneath_h", Num(beneathH));
    }

    if (host) Call(g_Func_surface_set_target, {FieldOf(host, "surface")}, self);
    Set(self, "draw_to_surface_x", Num(host ? -NumberField(host, "x") : 0));
    Set(self, "draw_to_surface_y", Num(host ? -NumberField(host, "y") : 0));
    const double x = NumberField(self, "x") + NumberField(self, "draw_to_surface_x");
    const double y = NumberField(self, "y") + NumberField(self, "draw_to_surface_y");
    const double w = NumberField(self, "w"), h = NumberField(self, "h");
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);

    Colour(self, FieldOf(self, "color_accent"));
    Line(self, x, y + h, x + w, y + h);
    const bool held = Truthy(Call(g_Func_mouse_check_button, {Num(kLeftButton)}, self));
    if (FlagField(self, "active") && (FlagField(self, "cursor") || held)) {
        const double cx = x + NumberField(self, "text_x") +
                          TextWidth(Prefix(FieldOf(self, "text_drawn"), NumberField(self, "cursor_position_2"))) - 1;
        Colour(self, FieldOf(self, "color_text"));
        Line(self, cx, y, cx, y + h);
    }
    Highlight(self, x, y, host);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    Call(g_Func_draw_set_font, {Global("font_main")}, self);
    return result;
}

// Drawn once more over whatever was drawn after the field; the content is
// not painted again in that pass.
ZVRValue& ktl_Object_ob_text_line_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TextOf(FieldOf(self, "draw_rule")) == "draw_end") {
        const AtEnd atEnd;
        Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    }
    return result;
}
