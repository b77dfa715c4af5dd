// The font built-ins of the resource family: queries on the font table,
// fonts added from font files and sprites, sprite fonts put in place of a
// font, deletion, and the antialias switch of fonts added from files.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_FONT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_FONT_BUILTIN(F_FontExists);
KESTOVA_FONT_BUILTIN(F_FontGetName);
KESTOVA_FONT_BUILTIN(F_FontGetFontName);
KESTOVA_FONT_BUILTIN(F_FontGetSize);
KESTOVA_FONT_BUILTIN(F_FontGetBold);
KESTOVA_FONT_BUILTIN(F_FontGetItalic);
KESTOVA_FONT_BUILTIN(F_FontGetFirst);
KESTOVA_FONT_BUILTIN(F_FontGetLast);
KESTOVA_FONT_BUILTIN(F_FontAddEnableAA);
KESTOVA_FONT_BUILTIN(F_FontAddGetEnableAA);
KESTOVA_FONT_BUILTIN(F_FontAdd);
KESTOVA_FONT_BUILTIN(F_FontAddSprite);
KESTOVA_FONT_BUILTIN(F_FontAddSpriteExt);
KESTOVA_FONT_BUILTIN(F_FontReplaceSprite);
KESTOVA_FONT_BUILTIN(F_FontReplaceSpriteExt);
KESTOVA_FONT_BUILTIN(F_FontDelete);

#undef KESTOVA_FONT_BUILTIN

// Registers the font built-ins in the resource family's order.
void InitFontFunctions();
