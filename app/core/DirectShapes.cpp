/*
 * Draws shapes, text, surfaces and stretched sprites and mixes colours, directly where the
 * arguments and the function table allow it. Each function tests its arguments first, then
 * CallsRoutine, and returns from the direct path, so the Call below it runs only when a test
 * failed and nothing is drawn twice. `self` matters only on that second path.
 */
#include "app/core/DirectShapes.h"

#include <cstdint>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/drawing/TextFunctions.h"
#include "runtime/builtins/sprites/SpriteDrawFunctions.h"
#include "runtime/core/support/Colour.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace tovarin::rt {

void DrawRectangle(double x1, double y1, double x2, double y2, bool outline, CInstance* self) {
    // The coordinates are already doubles, so no value kind needs testing and the table entry
    // alone picks the path.
    if (CallsRoutine(g_Func_draw_rectangle, F_DrawRectangle))
        return ZVKTL_draw_rectangle(float(x1), float(y1), float(x2), float(y2), outline);
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)}, self);
}

void DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline, CInstance* self) {
    if (CallsRoutine(g_Func_draw_triangle, F_DrawTriangle))
        return GR_Draw_Triangle(float(x1), float(y1), float(x2), float(y2), float(x3), float(y3), outline);
    Call(g_Func_draw_triangle, {Num(x1), Num(y1), Num(x2), Num(y2), Num(x3), Num(y3), ZVRValue::Bool(outline)}, self);
}

void DrawLine(double x1, double y1, double x2, double y2, CInstance* self) {
    if (CallsRoutine(g_Func_draw_line, F_DrawLine)) return GR_Draw_Line(float(x1), float(y1), float(x2), float(y2));
    Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}, self);
}

void DrawText(double x, double y, const ZVRValue& text, CInstance* self) {
    // Only a string value is drawn directly. A number such as 5 must first become text, which is
    // left to the built-in.
    if (KIND_OF(&text) == KIND_STRING && CallsRoutine(g_Func_draw_text, F_DrawText))
        return GR_Text_Draw(float(x), float(y), RValueStringText(&text), -1, -1);
    Call(g_Func_draw_text, {Num(x), Num(y), text}, self);
}

void DrawSurface(const ZVRValue& surface, double x, double y, CInstance* self) {
    // A surface that is gone goes to the built-in, which reports it.
    int id = -1;
    // SurfaceIdOf has to come first: it fills `id`, which the existence test then reads.
    if (SurfaceIdOf(surface, &id) && GR_Surface_Exists(id) && CallsRoutine(g_Func_draw_surface, F_DrawSurface))
        return GR_Surface_DrawSimple(id, float(x), float(y));
    Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
}

void DrawSpriteStretched(const ZVRValue& sprite, double frame, double x, double y, double w, double h,
                         const ZVRValue& colour, double alpha, CInstance* self) {
    // A negative frame is the drawing instance's own, and a sprite that is
    // missing or skeletal is reported: both are left to the built-in.
    int32_t index = -1, tint = 0;
    // The index is checked against the table's bounds before Sprite_Data uses it. The frame is
    // compared as a float, the type DrawStretched receives, so frame -1 takes the built-in call.
    if (ZVPlainRefId(&sprite, reftag::kSprite, &index) && index >= 0 && index < Sprite_Number() &&
        !(float(frame) < 0.0f) && WholeInt32(colour, &tint) &&
        CallsRoutine(g_Func_draw_sprite_stretched_ext, F_DrawSpriteStretchedExt)) {
        const CSprite* s = Sprite_Data(index);
        // An empty table slot or a skeleton sprite leaves this block without returning and reaches
        // the Call below.
        if (s && s->m_type != SPRITE_KIND_SKELETON)
            return s->DrawStretched(float(frame), float(x), float(y), float(w), float(h), uint32_t(tint), float(alpha));
    }
    Call(g_Func_draw_sprite_stretched_ext, {sprite, Num(frame), Num(x), Num(y), Num(w), Num(h), colour, Num(alpha)},
         self);
}

ZVRValue MergeColour(const ZVRValue& a, const ZVRValue& b, double amount, CInstance* self) {
    int32_t ca = 0, cb = 0;
    // Both colours must be whole numbers, as one fractional colour sends the pair to the built-in.
    // The amount stays a double, and the mix is wrapped as a number value.
    if (WholeInt32(a, &ca) && WholeInt32(b, &cb) && CallsRoutine(g_Func_merge_colour, F_MergeColor))
        return Num(double(Color_Merge(uint32_t(ca), uint32_t(cb), amount)));
    return Call(g_Func_merge_colour, {a, b, Num(amount)}, self);
}

}  // namespace tovarin::rt
