/*
 * Sets the current draw colour, alpha, text alignment and font, each by one of two paths. A setter
 * checks that the value has a plain form and, through CallsRoutine, that the function table still
 * holds the expected routine; then it sets the state directly. Otherwise it hands the untouched
 * value to Call along with `self`, which leaves conversion and errors to the built-in.
 */
#include "app/core/DirectDrawState.h"

#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/text/GraphicsText.h"

namespace tovarin::rt {

void SetDrawColour(const ZVRValue& colour, CInstance* self) {
    int32_t c = 0;
    if (WholeInt32(colour, &c) && CallsRoutine(g_Func_draw_set_colour, F_DrawSetColor)) return ZVKTL_draw_set_colour(c);
    Call(g_Func_draw_set_colour, {colour}, self);
}

void SetDrawAlpha(const ZVRValue& alpha, CInstance* self) {
    // There is no whole-number test here because fractions such as 0.5 are ordinary alphas; the
    // number is only narrowed to float.
    if (KIND_OF(&alpha) == KIND_NUMBER && CallsRoutine(g_Func_draw_set_alpha, F_DrawSetAlpha))
        return ZVKTL_draw_set_alpha(float(alpha.val));
    Call(g_Func_draw_set_alpha, {alpha}, self);
}

void SetTextHalign(const ZVRValue& align, CInstance* self) {
    int32_t a = 0;
    if (WholeInt32(align, &a) && CallsRoutine(g_Func_draw_set_halign, F_DrawSetHAlign)) return GR_Text_Set_HAlign(a);
    Call(g_Func_draw_set_halign, {align}, self);
}

void SetTextValign(const ZVRValue& align, CInstance* self) {
    int32_t a = 0;
    if (WholeInt32(align, &a) && CallsRoutine(g_Func_draw_set_valign, F_DrawSetVAlign)) return GR_Text_Set_VAlign(a);
    Call(g_Func_draw_set_valign, {align}, self);
}

void SetDrawFont(const ZVRValue& font, CInstance* self) {
    int32_t id = -1;
    if (ZVPlainRefId(&font, reftag::kFont, &id) && CallsRoutine(g_Func_draw_set_font, F_DrawSetFont))
        return GR_Text_Set_Font(id);
    Call(g_Func_draw_set_font, {font}, self);
}

}  // namespace tovarin::rt
