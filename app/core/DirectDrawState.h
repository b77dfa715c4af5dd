// The drawing state the widgets set many times a frame (the colour, the
// alpha, the text's alignment and font), set straight by the routine the
// built-in sets it with. Through the general call each setting makes its
// argument value and goes through the function table, a hundred and more
// instructions before a store of a few bytes.
//
// Invariants: the state set is always the built-in's. It is set straight
// only from a value the built-in reads as it is (for the colour and the
// alignments a whole number within 32 bits; for the font a font reference
// or a number within 32 bits, which the built-in takes unchecked), and only
// while the function table's entry for the built-in still holds its own
// routine (CallsRoutine); anything else goes through the built-in call, as
// before.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// draw_set_colour, draw_set_alpha, draw_set_halign, draw_set_valign and
// draw_set_font of the value, as Call(g_Func_draw_set_..., {value}, self) sets them.
void SetDrawColour(const ZVRValue& colour, CInstance* self = nullptr);
void SetDrawAlpha(const ZVRValue& alpha, CInstance* self = nullptr);
void SetTextHalign(const ZVRValue& align, CInstance* self = nullptr);
void SetTextValign(const ZVRValue& align, CInstance* self = nullptr);
void SetDrawFont(const ZVRValue& font, CInstance* self = nullptr);

}  // namespace tovarin::rt
