// The colour, clear, shape, primitive and pixel built-ins: each converts its
// arguments and hands them to one drawing-layer function.
#include "runtime/builtins/drawing/ColourFunctions.h"

#include <cstdarg>
#include <cstring>

#include "runtime/core/support/Colour.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/world/Path.h"

namespace {

using resultset::SetNumber;

// The cast keeps the bits of the signed value, so -1 becomes FFFFFFFF and later shifts and masks
// work on an unsigned number.
uint32_t Colour(RValue* args, int i) { return uint32_t(ZVGetInt32(args, i)); }
float F(RValue* args, int i) { return ZVGetFloat(args, i); }
bool B(RValue* args, int i) { return ZVGetBool(args, i); }
// Flags that count as set above zero rather than above a half.
bool AboveZero(RValue* args, int i) { return ZVGetFloat(args, i) > 0.0f; }

// The bound is tested first, so args is not read past argc. An argument passed as undefined counts
// as left out.
bool Given(int argc, RValue* args, int i) { return i < argc && KIND_OF(&args[i]) != KIND_UNDEFINED; }

// half_to_float answers the bit pattern of a 32-bit float, not a number, so the bits are copied
// into a float instead of being converted: 3C00 gives 3F800000, which is 1.0.
float HalfToFloat(uint16_t h) {
    const uint32_t bits = half_to_float(h);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Stretches 0..15 over 0..255, so 3 gives 51 and 15 gives 255. The callers mask to four bits; the
// cap matters only for larger input.
uint32_t Nibble(uint32_t n) {
    const uint32_t v = uint32_t(double(n) / 15.0 * 255.0);
    return v > 255 ? 255 : v;
}

// The pixel under room position (x, y) of the current target, converted.
void ReadPixel(RValue& result, RValue* args) {
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    int px = 0, py = 0;
    GR_Window_View_Convert_World(RoomDraw_CurrentView(), x, y, &px, &py);
    // Passed by address: the conversion below reads the pixel by whatever format the grab leaves
    // here.
    int format = 6;
    uint8_t* pixel = Graphics::GrabScreenRect(1, 1, px, py, region_width, region_height, &format);
    FREE_RValue(&result);
    // Anything but 1 means there was no pixel or its format is unknown; the script then gets a
    // plain 0.
    if (ConvertSurfColToRValue(&result, pixel, format) != 1) {
        FREE_RValue(&result);
        SetNumber(result, 0.0);
    } else if (KIND_OF(&result) == KIND_NUMBER) {
        result.val = double(uint32_t(result.val));
    }
    // The conversion copies the values out, so the buffer can go now. Deleting null is harmless
    // when nothing was grabbed.
    delete[] pixel;
}

}  // namespace

// ---- helpers shared with other families ------------------------------------

void CreateArray(RValue* result, int count, ...) {
    // The count must match the values passed, and each value must be a double: va_arg reads them
    // as such, so an int 0 in place of 0.0 would be undefined behaviour.
    FREE_RValue(result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    result->kind = KIND_ARRAY;
    result->flags = 0;
    result->pRefArray = a;
    // A count of zero or less leaves a valid empty array in the result.
    if (count <= 0) return;
    // Grow takes the highest index wanted, not the length: four values need index 3. It must run
    // before the loop writes into m_items.
    ARRAY_Grow(a, count - 1);
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) {
        RValue& e = a->m_items[i];
        e.kind = KIND_NUMBER;
        e.flags = 0;
        e.val = va_arg(list, double);
    }
    va_end(list);
}

// Answers 1 when converted, 0 without a pixel and -1 for a format it does not know; in the last
// two cases the result is the number 0. Integer formats give one number, half and float formats an
// array of four.
int ConvertSurfColToRValue(RValue* result, const uint8_t* pixel, int format) {
    FREE_RValue(result);
    result->kind = KIND_NUMBER;
    result->flags = 0;
    result->val = 0.0;
    if (!pixel) return 0;
    // Builds the value from two bytes, low byte first, so the offset need not be aligned.
    auto u16 = [&](int at) { return uint16_t(pixel[at] | pixel[at + 1] << 8); };
    // Copies the bytes instead of casting the pointer, which avoids alignment and aliasing
    // trouble. Offsets count bytes, so successive floats are 4 apart.
    auto f32 = [&](int at) {
        float f;
        std::memcpy(&f, pixel + at, sizeof f);
        return double(f);
    };
    switch (format) {
        case 6: {
            uint32_t word;
            std::memcpy(&word, pixel, sizeof word);
            result->val = double(word);
            return 1;
        }
        // A single half-float channel is padded with three zeros, so the array has four entries
        // like those of the four-channel formats.
        case 9:
            CreateArray(result, 4, double(HalfToFloat(u16(0))), 0.0, 0.0, 0.0);
            return 1;
        case 10:
            CreateArray(result, 4, f32(0), 0.0, 0.0, 0.0);
            return 1;
        // Four 4-bit channels in 16 bits are widened to a byte each and reordered: bits 8-11 go to
        // the lowest byte, 4-7 to the second, 0-3 to the third and 12-15 to the top. FF30 becomes
        // FF0033FF.
        case 11: {
            const uint32_t p = u16(0);
            result->val = double(Nibble((p >> 8) & 0xF) | Nibble((p >> 4) & 0xF) << 8 | Nibble(p & 0xF) << 16 |
                                 Nibble((p >> 12) & 0xF) << 24);
            return 1;
        }
        case 12:
            result->val = double(pixel[0]);
            return 1;
        case 13:
            result->val = double(u16(0));
            return 1;
        // Four half floats, two bytes apart, eight bytes read in all.
        case 14:
            CreateArray(result, 4, double(HalfToFloat(u16(0))), double(HalfToFloat(u16(2))),
                        double(HalfToFloat(u16(4))), double(HalfToFloat(u16(6))));
            return 1;
        case 15:
            CreateArray(result, 4, f32(0), f32(4), f32(8), f32(12));
            return 1;
        // The number 0 set at the top stays in the result.
        default:
            return -1;
    }
}

// Sets the fourth byte of each four-byte pixel to 255 and leaves the other three alone. The buffer
// must hold w * h * 4 bytes.
void SetImageALPHA(uint8_t* pixels, int w, int h) {
    if (w <= 0 || h <= 0) return;
    // The product is taken in size_t so that a large image does not overflow int. The check above
    // is needed for this, as a negative size would turn into a huge count.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) pixels[i * 4 + 3] = 255;
}

// Swaps the first and third byte of each pixel in place; the second and fourth stay. Running it
// twice restores the original, so it also converts the other way.
void ImageBGRAtoRGBA(uint8_t* pixels, int w, int h) {
    if (w <= 0 || h <= 0) return;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint8_t b = pixels[i * 4];
        pixels[i * 4] = pixels[i * 4 + 2];
        pixels[i * 4 + 2] = b;
    }
}

// ---- colour state and values ------------------------------------------------

void F_DrawSetColor(RValue&, CInstance*, CInstance*, int, RValue* args) { ZVKTL_draw_set_colour(ZVGetInt32(args, 0)); }
// Draw_Color keeps the alpha in its top byte, which is masked off here, so the script sees only
// the 24 colour bits.
void F_DrawGetColor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, double(Draw_Color & 0xFFFFFFu));
}
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) { ZVKTL_draw_set_alpha(ZVGetFloat(args, 0)); }
// The alpha is held as one byte, so what is read back comes in steps of 1/255: a stored 128 reads
// as about 0.50196.
void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, double(Draw_Color >> 24) / 255.0);
}

// Red goes in the lowest byte, then green, then blue. For example red 300 with green and blue 0
// gives 300, which reads back as red 44 and green 1.
int ZVKTL_make_color_rgb(int red, int green, int blue) {
    // Unclamped and wrapping as a 32-bit sum: a channel out of range spills over.
    return int(uint32_t(red) + uint32_t(green) * 256u + (uint32_t(blue) << 16));
}
// The three getters mask after shifting, so bits above the channel, alpha included, do not affect
// the answer.
int ZVKTL_color_get_red(long long colour) { return int(colour & 0xFF); }
int ZVKTL_color_get_green(long long colour) { return int((colour >> 8) & 0xFF); }
int ZVKTL_color_get_blue(long long colour) { return int((colour >> 16) & 0xFF); }

void F_MakeColorRGB(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_make_color_rgb(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2)));
}
void F_MakeColorHSV(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const THSV hsv = Color_HSV(ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2));
    SetNumber(result, double(Color_HSVToColor(hsv)));
}
void F_ColorGetRed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_color_get_red(ZVGetInt32(args, 0)));
}
void F_ColorGetGreen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_color_get_green(ZVGetInt32(args, 0)));
}
void F_ColorGetBlue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_color_get_blue(ZVGetInt32(args, 0)));
}
void F_ColorGetHue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, double(Color_ColorToHSV(Colour(args, 0)).h));
}
void F_ColorGetSaturation(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, double(Color_ColorToHSV(Colour(args, 0)).s));
}
void F_ColorGetValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, double(Color_ColorToHSV(Colour(args, 0)).v));
}
// The amount is read as a double, unlike most fractions here, which go through float.
void F_MergeColor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t c1 = Colour(args, 0);
    const uint32_t c2 = Colour(args, 1);
    SetNumber(result, double(Color_Merge(c1, c2, ZVGetReal(args, 2))));
}

// ---- clears ------------------------------------------------------------------

void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Clear(Colour(args, 0) | 0xFF000000u); }
// The alpha travels as its own argument here instead of being packed into the colour.
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Clear_Alpha(Colour(args, 0), ZVGetFloat(args, 1));
}
// The count is checked before args is read, so a call without arguments raises an error instead of
// reading past the end.
void F_DrawClearDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        ZVError("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    GR_Draw_Clear_Depth(ZVGetFloat(args, 0));
}
void F_DrawClearStencil(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        ZVError("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    GR_Draw_Clear_Stencil(ZVGetInt32(args, 0));
}
// Each of the four arguments can be left out or passed as undefined to leave that part uncleared:
// undefined, undefined, 1, 0 clears depth to 1 and stencil to 0 and keeps the colour.
void F_DrawClearExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        GR_Draw_Clear_Ext(false, 0, false, 0.0f, false, 0);
        return;
    }
    const bool colourOn = Given(argc, args, 0);
    const bool alphaOn = Given(argc, args, 1);
    const bool depthOn = Given(argc, args, 2);
    const bool stencilOn = Given(argc, args, 3);
    // Values are converted only for arguments that were given; the zeros are placeholders passed
    // along with a flag that is off.
    const uint32_t colour = colourOn ? Colour(args, 0) : 0u;
    const float alpha = alphaOn ? ZVGetFloat(args, 1) : 0.0f;
    const float depth = depthOn ? ZVGetFloat(args, 2) : 0.0f;
    const int stencil = stencilOn ? ZVGetInt32(args, 3) : 0;
    // Colour and alpha are cleared as one packed value under a single flag, so one without the
    // other is refused. Nothing has been cleared by then, not even a depth or stencil that was
    // given.
    if (colourOn && !alphaOn) {
        ZVError("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (alphaOn && !colourOn) {
        ZVError("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    // Past the two checks colourOn and alphaOn are equal, so colourOn stands for both. The
    // converted alpha goes into the top byte.
    GR_Draw_Clear_Ext(colourOn, colour | (uint32_t(ConvertAlpha(alpha)) << 24), depthOn, depth, stencilOn, stencil);
}

// ---- shapes ------------------------------------------------------------------

void F_DrawPoint(RValue&, CInstance*, CInstance*, int, RValue* args) { ZVKTL_draw_point(F(args, 0), F(args, 1)); }
void F_DrawPointExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_draw_point_ext(F(args, 0), F(args, 1), Colour(args, 2));
}
void F_DrawLine(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
void F_DrawLineExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Line_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), Colour(args, 5));
}
void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Line_Width(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_DrawLineWidthExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Line_Width_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5),
                           Colour(args, 6));
}
void F_DrawRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ZVKTL_draw_rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
void F_DrawRectangleExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Rectangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), Colour(args, 5),
                          Colour(args, 6), Colour(args, 7), B(args, 8));
}
// Passes a fixed 10 by 10 where the _EXT form takes arguments 4 and 5, which is why the flag sits
// at index 4 here and at 6 there.
void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, B(args, 4));
}
// The flag is tested above zero, while the plain form uses the boolean conversion, so a value such
// as 0.3 can count differently in the two.
void F_DrawRoundRect_EXT(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), AboveZero(args, 6));
}
// The fixed 10 by 10 again, so the colours start at index 4 instead of 6.
void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, Colour(args, 4),
                          Colour(args, 5), B(args, 6));
}
void F_DrawRoundRectColour_EXT(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6),
                          Colour(args, 7), B(args, 8));
}
// Uses the above-zero test for its flag; the coloured triangle below uses the boolean conversion.
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), AboveZero(args, 6));
}
void F_DrawTriangleExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Triangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6),
                         Colour(args, 7), Colour(args, 8), B(args, 9));
}
void F_DrawCircle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}
void F_DrawCircleExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Circle_Ext(F(args, 0), F(args, 1), F(args, 2), Colour(args, 3), Colour(args, 4), B(args, 5));
}
void F_DrawEllipse(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
void F_DrawEllipseExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Ellipse_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), Colour(args, 5), B(args, 6));
}
void F_DrawArrow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
void F_DrawButton(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}
// Arguments are read into locals first, which fixes their order of conversion; inside a call's
// argument list C++ leaves that order open.
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float x1 = F(args, 0), y1 = F(args, 1), x2 = F(args, 2), y2 = F(args, 3), amount = F(args, 4);
    const uint32_t back = Colour(args, 5), cMin = Colour(args, 6), cMax = Colour(args, 7);
    const int direction = ZVGetInt32(args, 8);
    const bool showBack = B(args, 9), showBorder = B(args, 10);
    // The script gives only the two end colours; the middle one is their even mix.
    const uint32_t cMid = Color_Merge(cMin, cMax, 0.5);
    GR_Draw_Healthbar(x1, y1, x2, y2, amount, back, cMin, cMid, cMax, direction, showBack, showBorder);
}
void F_DrawPath(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = Path_Data(ZVGetInt32(args, 0));
    // The return is needed as well as the raise, which comes back while errors are suppressed and
    // would leave a null path to draw.
    if (!path) {
        ZVError("Trying to drawn non-existing path.");
        return;
    }
    // With the flag set the path is drawn with no offset and arguments 1 and 2 are not even read;
    // without it they are passed as the position.
    if (B(args, 3)) {
        path->Draw(0.0f, 0.0f, true);
    } else {
        path->Draw(F(args, 1), F(args, 2), false);
    }
}

// ---- circle precision and primitives ------------------------------------------

void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GR_Draw_Get_Circle_Precision());
}
void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Circle_Precision(ZVGetInt32(args, 0));
}
// Passes -1 in the place where the textured form passes its texture.
void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Primitive_Begin(ZVGetInt32(args, 0), -1);
}
// The texture may come as a pointer or as a plain number, hence the wider conversion.
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Primitive_Begin(ZVGetInt32(args, 0), ZVGetPtrOrInt(args, 1));
}
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Draw_Primitive_End(); }
void F_DrawVertex(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }
void F_DrawVertexColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Vertex_Color(F(args, 0), F(args, 1), Colour(args, 2), F(args, 3));
}
void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
void F_DrawVertexTextureColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Vertex_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), F(args, 5));
}

// ---- pixels --------------------------------------------------------------------

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Works on what ReadPixel answers, which can be a number or an array depending on the
    // surface's format, so both kinds are handled.
    ReadPixel(result, args);
    if (KIND_OF(&result) == KIND_NUMBER) {
        // Drops the top byte of a packed colour: FF0033FF becomes 0033FF.
        result.val = double(uint32_t(result.val) & 0xFFFFFFu);
    } else if (KIND_OF(&result) == KIND_ARRAY && result.pRefArray->m_length > 3) {
        // Only numbers are dropped: nothing to release.
        result.pRefArray->m_length = 3;
    }
}
// Keeps what the plain form cuts off: the top byte of a number and the fourth entry of an array.
void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) { ReadPixel(result, args); }
