// The account icon `ob_account`: its sprite tinted in `color` and, while the
// pointer rests on it, a framed box beside it with `description` wrapped at
// `w` - 10. Rooms place it; no script changes it after Create.
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// The wrap margin is twice the text inset, so the text keeps 5 free on both sides: with `w` 250
// and x 100 the box runs from 110 to 360 and the text from 115 to at most 355.
constexpr double kOffset = 10, kTextInset = 5, kWrapMargin = 10;
// A separation of -1 makes the runtime use the font's own line height.
constexpr double kFontSpacing = -1;
constexpr double kBoxWidth = 250;

void Box(CInstance* self, double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)}, self);
}

}  // namespace

// `color` takes the accent as it is at creation; the icon does not follow a later change of the
// global.
ZVRValue& ktl_Object_ob_account_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "description", Text(""));
    Set(self, "show_description", ZVRValue::Bool(false));
    Set(self, "w", Num(kBoxWidth));
    Set(self, "color", Global("accent"_held));
    return result;
}

ZVRValue& ktl_Object_ob_account_Mouse_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "show_description", ZVRValue::Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_account_Mouse_11(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "show_description", ZVRValue::Bool(false));
    return result;
}

// Draw End runs after the ordinary Draw events of the instances, so the box lies over what they
// drew.
ZVRValue& ktl_Object_ob_account_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_sprite_ext,
         {BuiltinVariable("sprite_index"_held, self), BuiltinVariable("image_index"_held, self), Num(x), Num(y), Num(1),
          Num(1), Num(0), FieldOf(self, "color"_held), Num(1)},
         self);
    if (!FlagField(self, "show_description"_held)) return result;
    const ZVRValue description = FieldOf(self, "description"_held);
    const double w = NumberField(self, "w"_held);
    // Measured with the same spacing and wrap width as the drawing below; if the two differ, the
    // box no longer fits its text.
    const double h =
        Number(Call(g_Func_string_height_ext, {description, Num(kFontSpacing), Num(w - kWrapMargin)}, self));
    // Alignment is draw state shared by all instances, and the text's x below is meant as its left
    // edge.
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    const double left = x + kOffset, top = y + kOffset;
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    // The fill comes before the outline on the same corners, or it would cover the frame.
    Box(self, left, top, left + w, top + h, false);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color"_held)}, self);
    Box(self, left, top, left + w, top + h, true);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    Call(g_Func_draw_text_ext, {Num(left + kTextInset), Num(top), description, Num(kFontSpacing), Num(w - kWrapMargin)},
         self);
    return result;
}
