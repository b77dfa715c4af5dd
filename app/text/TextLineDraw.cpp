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
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/FieldDrawing.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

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

// The placeholder's grey contrasts with the background the text colour implies.
double PlaceholderGrey(CInstance* self) {
    const bool usualText = FieldOf(self, "color_text"_held) == Global("primary_inverse"_held);
    const bool dark = Truthy(Global("dark_mode"_held));
    return dark == usualText ? kLightGrey : kDarkGrey;
}

void Paint(CInstance* self, const ZVRValue& surface, CInstance* host) {
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    const ZVRValue text = FieldOf(self, "text_actual"_held);
    const bool password = TextOf(FieldOf(self, "type"_held)) == "password";
    const ZVRValue drawn = password ? Call(g_Func_string_repeat, {Text("*"), Num(TextLength(text))}, self) : text;
    Set(self, "text_drawn"_held, drawn);

    Call(g_Func_surface_set_target, {surface}, self);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    if (host)
        Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"_held), Num(1)}, self);
    else
        Call(g_Func_surface_copy_part,
             {surface, Num(0), Num(0), BuiltinVariable("application_surface"_held, self), FieldOf(self, "x"_held),
              FieldOf(self, "y"_held), Num(w), Num(h)},
             self);

    const double textX = NumberField(self, "text_x"_held);
    const double anchor = NumberField(self, "cursor_position_1"_held),
                 caret = NumberField(self, "cursor_position_2"_held);
    if (!ZVNumbersEqual(anchor, caret)) {
        FieldColour(self, Num(Truthy(Global("dark_mode"_held)) ? kDarkGrey : kLightGrey));
        FillFieldBox(self, textX + TextWidth(Prefix(drawn, anchor)), 0, textX + TextWidth(Prefix(drawn, caret)), h);
    }
    if (!IsEmptyText(drawn)) {
        const double y = password ? std::floor(Number(Global("event_height_max"_held)) / 4) : 0;
        FieldColour(self, FieldOf(self, "color_text"_held));
        Call(g_Func_draw_text, {Num(textX), Num(y), drawn}, self);
    } else {
        FieldColour(self, Num(PlaceholderGrey(self)));
        Call(g_Func_draw_text, {Num(textX), Num(0), FieldOf(self, "text_initial"_held)}, self);
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, Bool(false));
}

}  // namespace

ZVRValue& ktl_Object_ob_text_line_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (FlagField(self, "disabled"_held)) return result;
    const ZVRValue surface = KeepFieldSurface(self);
    SetDrawFont(FieldOf(self, "font"_held), self);
    CInstance* host = FieldHost(self);
    // A field without a host copies what lies beneath it, and in the frame a
    // relayout (a window resize, full screen) moves it the application
    // surface may still hold the last layout: each such paint is made once
    // more in the next frame, over what that frame drew beneath.
    // The application surface is sized to the window some frames after the
    // window changes: a paint made before that is made again once it is.
    double beneathW = 0, beneathH = 0;
    if (!host) {
        const ZVRValue beneath = BuiltinVariable("application_surface"_held, self);
        beneathW = SurfaceWidth(beneath);
        beneathH = SurfaceHeight(beneath);
    }
    const bool resized = !host && (!ZVNumbersEqual(beneathW, NumberField(self, "painted_beneath_w"_held)) ||
                                   !ZVNumbersEqual(beneathH, NumberField(self, "painted_beneath_h"_held)));
    const bool again = !host && FlagField(self, "paint_again"_held);
    if (!g_drawingAtEnd && (FlagField(self, "update"_held) || again || resized)) {
        Paint(self, surface, host);
        Set(self, "paint_again"_held, Bool(!host && !again));
        Set(self, "painted_beneath_w"_held, Num(beneathW));
        Set(self, "painted_beneath_h"_held, Num(beneathH));
    }

    const auto [x, y, w, h] = PlaceFieldSurface(self, surface, host);
    const bool held = Truthy(Call(g_Func_mouse_check_button, {Num(kLeftButton)}, self));
    if (FlagField(self, "active"_held) && (FlagField(self, "cursor"_held) || held)) {
        const double cx =
            x + NumberField(self, "text_x"_held) +
            TextWidth(Prefix(FieldOf(self, "text_drawn"_held), NumberField(self, "cursor_position_2"_held))) - 1;
        FieldColour(self, FieldOf(self, "color_text"_held));
        FieldLine(self, cx, y, cx, y + h);
    }
    // Behind a message window only a field of a question window is tinted.
    if (WindowGatePasses(self)) HighlightField(self, x, y, host);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    SetDrawFont(Global("font_main"_held), self);
    return result;
}

// Drawn once more over whatever was drawn after the field; the content is
// not painted again in that pass.
ZVRValue& ktl_Object_ob_text_line_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TextOf(FieldOf(self, "draw_rule"_held)) == "draw_end") {
        const AtEnd atEnd;
        Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, self);
    }
    return result;
}
