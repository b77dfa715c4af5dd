#include "app/core/DirectDrawState.h"

#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/text/GraphicsText.h"

namespace tovarin::rt {
namespace {

// The whole 32-bit number a plain number value holds.
bool WholeNumber(const ZVRValue& v, int32_t* out) {
    if (KIND_OF(&v) != KIND_NUMBER) return false;
    const double d = v.val;
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || double(int32_t(d)) != d) return false;
    *out = int32_t(d);
    return true;
}

}  // namespace

void SetDrawColour(const ZVRValue& colour, CInstance* self) {
    int32_t c = 0;
    if (WholeNumber(colour, &c) && CallsRoutine(g_Func_draw_set_colour, F_DrawSetColor))
        return ZVKTL_draw_set_colour(c);
    Call(g_Func_draw_set_colour, {colour}, self);
}

void SetDrawAlpha(const ZVRValue& alpha, CInstance* self) {
    if (KIND_OF(&alpha) == KIND_NUMBER && CallsRoutine(g_Func_draw_set_alpha, F_DrawSetAlpha))
        return ZVKTL_draw_set_alpha(float(alpha.val));
    Call(g_Func_draw_set_alpha, {alpha}, self);
}

void SetTextHalign(const ZVRValue& align, CInstance* self) {
    int32_t a = 0;
    if (WholeNumber(align, &a) && CallsRoutine(g_Func_draw_set_halign, F_DrawSetHAlign)) return GR_Text_Set_HAlign(a);
    Call(g_Func_draw_set_halign, {align}, self);
}

void SetTextValign(const ZVRValue& align, CInstance* self) {
    int32_t a = 0;
    if (WholeNumber(align, &a) && CallsRoutine(g_Func_draw_set_valign, F_DrawSetVAlign)) return GR_Text_Set_VAlign(a);
    Call(g_Func_draw_set_valign, {align}, self);
}

}  // namespace tovarin::rt
