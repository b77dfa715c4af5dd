// The shapes, texts, surfaces and colour mixes the widgets draw in every
// frame, drawn straight by the routine the built-in draws them with. Through
// the general call each one makes its argument values, goes through the
// function table and copies them once more, a hundred and more instructions
// before the drawing, some eighty times in a resting frame.
//
// Invariants: what is drawn (and the colour given back) is always the
// built-in's. The routine is called straight only with arguments the
// built-in reads as they are, with no conversion that could raise an error
// (plain numbers; a text value for a text; a surface reference to a
// surface that exists; a sprite in the table that is not a skeleton's, at
// a frame of its own), and only while the function table's entry for the
// built-in still holds its own routine (CallsRoutine). Anything else goes
// through the built-in call, as before.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// draw_rectangle, draw_triangle and draw_line of the coordinates, as
// Call(g_Func_draw_..., {Num(x1), ..., Bool(outline)}, self) draws them.
void DrawRectangle(double x1, double y1, double x2, double y2, bool outline, CInstance* self = nullptr);
void DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline,
                  CInstance* self = nullptr);
void DrawLine(double x1, double y1, double x2, double y2, CInstance* self = nullptr);

// draw_text of the value at (x, y), as Call(g_Func_draw_text, {Num(x), Num(y), text}, self) draws it.
void DrawText(double x, double y, const ZVRValue& text, CInstance* self = nullptr);

// draw_surface of the value at (x, y), as Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self) draws it.
void DrawSurface(const ZVRValue& surface, double x, double y, CInstance* self = nullptr);

// draw_sprite_stretched_ext of the sprite's frame stretched over (x, y, w, h)
// in `colour` at `alpha`, as Call(g_Func_draw_sprite_stretched_ext, {sprite,
// Num(frame), Num(x), Num(y), Num(w), Num(h), colour, Num(alpha)}, self) draws it.
void DrawSpriteStretched(const ZVRValue& sprite, double frame, double x, double y, double w, double h,
                         const ZVRValue& colour, double alpha, CInstance* self = nullptr);

// merge_colour of the two colours by `amount`, as Call(g_Func_merge_colour, {a, b, Num(amount)}, self) gives it.
ZVRValue MergeColour(const ZVRValue& a, const ZVRValue& b, double amount, CInstance* self = nullptr);

}  // namespace tovarin::rt
