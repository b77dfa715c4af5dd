// The text and font built-ins: the current font and alignment, measuring,
// the draw_text family, and font inspection and rendering switches.
#pragma once

#include <cstdint>

// Declares the text built-ins in two forms: script functions that take boxed RValue arguments and
// write to a result, and ZVKTL_ entries that take plain C++ values. The two sets overlap for the
// font, the alignment and part of the drawing family, while measuring and font inspection have
// just the boxed form. The capped conversion at the end limits a double before the cast, so 3e9
// becomes 2147483647 and -2.7 becomes -2.
struct RValue;
class CInstance;

// One signature for the whole list, so each name matches the shape the function table stores. The
// macro is undefined after the last row and does not leak into files that include this header.
#define TEXT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
TEXT_BUILTIN(F_DrawSetFont);
TEXT_BUILTIN(F_DrawGetFont);
TEXT_BUILTIN(F_DrawSetHAlign);
TEXT_BUILTIN(F_DrawGetHAlign);
TEXT_BUILTIN(F_DrawSetVAlign);
TEXT_BUILTIN(F_DrawGetVAlign);
TEXT_BUILTIN(F_StringWidth);
TEXT_BUILTIN(F_StringHeight);
TEXT_BUILTIN(F_StringWidthExt);
TEXT_BUILTIN(F_StringHeightExt);
TEXT_BUILTIN(F_DrawText);
TEXT_BUILTIN(F_DrawTextExt);
TEXT_BUILTIN(F_DrawTextTransformed);
TEXT_BUILTIN(F_DrawTextExtTransformed);
TEXT_BUILTIN(F_DrawTextColor);
TEXT_BUILTIN(F_DrawTextTransformedColor);
TEXT_BUILTIN(F_DrawTextExtColor);
TEXT_BUILTIN(F_DrawTextExtTransformedColor);
TEXT_BUILTIN(F_FontGetTexture);
TEXT_BUILTIN(F_FontGetBaseUV);
TEXT_BUILTIN(F_FontCacheGlyph);
TEXT_BUILTIN(F_FontEnableSdf);
TEXT_BUILTIN(F_FontGetSdfEnabled);
TEXT_BUILTIN(F_FontSdfSpread);
TEXT_BUILTIN(F_FontGetSdfSpread);
TEXT_BUILTIN(F_FontEnableEffects);
TEXT_BUILTIN(F_FontGetInfo);
#undef TEXT_BUILTIN

// Entries compiled code calls directly.
void ZVKTL_draw_set_font(int font);
void ZVKTL_draw_set_halign(int align);
void ZVKTL_draw_set_valign(int align);
void ZVKTL_draw_text(float x, float y, const char* text);
void ZVKTL_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle);
// Four separate colours are passed, but one alpha applies to the whole call.
void ZVKTL_draw_text_color(float x, float y, const char* text, int c1, int c2, int c3, int c4, float alpha);
void ZVKTL_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale, float angle,
                                       int c1, int c2, int c3, int c4, float alpha);
void ZVKTL_draw_text_ext_color(float x, float y, const char* text, int separation, int width, int c1, int c2, int c3,
                               int c4, float alpha);
void ZVKTL_draw_text_ext_transformed_color(float x, float y, const char* text, int separation, int width, float xscale,
                                           float yscale, float angle, int c1, int c2, int c3, int c4, float alpha);

// A number clamped to the 32-bit range and truncated.
int32_t ToInt32Capped(double value);
