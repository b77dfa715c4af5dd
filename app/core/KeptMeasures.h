// What the bars along the top of the signed-in screens ask again in every
// frame about labels that rarely change: how wide a label is in the current
// font, and which base colour reads on a background. Both answers stay the
// same while what they are made of stays the same, so they are kept between
// frames and taken again only when one of their inputs moved.
//
// Invariants: every answer is the one the general call gives at that moment.
// A width is kept only for a text value, in the font current now, while no
// texture's pixels changed (a font's glyph pages among them), in the same
// run of the program, and while `string_width` still runs its own routine; a
// colour only for plain numbers (the background and the theme's two base
// colours, compared bit for bit). Anything else is asked as before.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::rt {

// string_width of the text, as Call(g_Func_string_width, {text}, self) gives it.
double KeptStringWidth(const ZVRValue& text, CInstance* self);

// sc_text_color of the background, as RunScript(ktl_Script_sc_text_color,
// self, {background}) gives it.
ZVRValue KeptTextColour(const ZVRValue& background, CInstance* self);

// Forgets every kept answer, as if none had been asked yet.
void ForgetKeptMeasures();

}  // namespace tovarin::rt
