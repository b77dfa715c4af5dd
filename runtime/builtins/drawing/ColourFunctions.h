// The colour, clear, shape, primitive and pixel built-ins: the draw colour and
// alpha, building and taking colours apart, clearing the target, the shapes,
// user primitives and reading a pixel back.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define COLOUR_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
COLOUR_BUILTIN(F_DrawGetPixel);
COLOUR_BUILTIN(F_DrawGetPixelExt);
COLOUR_BUILTIN(F_DrawSetColor);
COLOUR_BUILTIN(F_DrawSetAlpha);
COLOUR_BUILTIN(F_DrawGetColor);
COLOUR_BUILTIN(F_DrawGetAlpha);
COLOUR_BUILTIN(F_MakeColorRGB);
COLOUR_BUILTIN(F_MakeColorHSV);
COLOUR_BUILTIN(F_ColorGetRed);
COLOUR_BUILTIN(F_ColorGetGreen);
COLOUR_BUILTIN(F_ColorGetBlue);
COLOUR_BUILTIN(F_ColorGetHue);
COLOUR_BUILTIN(F_ColorGetSaturation);
COLOUR_BUILTIN(F_ColorGetValue);
COLOUR_BUILTIN(F_MergeColor);
COLOUR_BUILTIN(F_DrawClear);
COLOUR_BUILTIN(F_DrawClearAlpha);
COLOUR_BUILTIN(F_DrawClearDepth);
COLOUR_BUILTIN(F_DrawClearStencil);
COLOUR_BUILTIN(F_DrawClearExt);
COLOUR_BUILTIN(F_DrawPoint);
COLOUR_BUILTIN(F_DrawPointExt);
COLOUR_BUILTIN(F_DrawLine);
COLOUR_BUILTIN(F_DrawLineExt);
COLOUR_BUILTIN(F_DrawLineWidth);
COLOUR_BUILTIN(F_DrawLineWidthExt);
COLOUR_BUILTIN(F_DrawRectangle);
COLOUR_BUILTIN(F_DrawRectangleExt);
COLOUR_BUILTIN(F_DrawRoundRect);
COLOUR_BUILTIN(F_DrawRoundRect_EXT);
COLOUR_BUILTIN(F_DrawRoundRectColour);
COLOUR_BUILTIN(F_DrawRoundRectColour_EXT);
COLOUR_BUILTIN(F_DrawTriangle);
COLOUR_BUILTIN(F_DrawTriangleExt);
COLOUR_BUILTIN(F_DrawCircle);
COLOUR_BUILTIN(F_DrawCircleExt);
COLOUR_BUILTIN(F_DrawEllipse);
COLOUR_BUILTIN(F_DrawEllipseExt);
COLOUR_BUILTIN(F_DrawArrow);
COLOUR_BUILTIN(F_DrawButton);
COLOUR_BUILTIN(F_DrawHealthbar);
COLOUR_BUILTIN(F_DrawPath);
COLOUR_BUILTIN(F_DrawGetCirclePrecision);
COLOUR_BUILTIN(F_DrawSetCirclePrecision);
COLOUR_BUILTIN(F_DrawPrimitiveBegin);
COLOUR_BUILTIN(F_DrawPrimitiveBeginTexture);
COLOUR_BUILTIN(F_DrawPrimitiveEnd);
COLOUR_BUILTIN(F_DrawVertex);
COLOUR_BUILTIN(F_DrawVertexColor);
COLOUR_BUILTIN(F_DrawVertexTexture);
COLOUR_BUILTIN(F_DrawVertexTextureColor);
#undef COLOUR_BUILTIN

// Entries compiled code calls directly, on plain integers.
int ZVKTL_make_color_rgb(int red, int green, int blue);
int ZVKTL_color_get_red(long long colour);
int ZVKTL_color_get_green(long long colour);
int ZVKTL_color_get_blue(long long colour);

// Makes result an array of count numbers, taken in order from the doubles
// that follow.
void CreateArray(RValue* result, int count, ...);

// One read-back pixel of the given surface format as a script value: a
// number for the packed formats, an array of four numbers for the float
// ones. 1 on success; 0 with no pixel; -1 for a format that cannot be
// converted. The result is the number 0 unless converted.
int ConvertSurfColToRValue(RValue* result, const uint8_t* pixel, int format);

// In place on w x h four-byte pixels: the fourth byte set to 255, or the
// first and third bytes swapped. Nothing when w or h is not positive.
void SetImageALPHA(uint8_t* pixels, int w, int h);
void ImageBGRAtoRGBA(uint8_t* pixels, int w, int h);
