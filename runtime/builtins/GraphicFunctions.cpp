// The graphics built-in table. Its blocks, in order: display, window and
// screen; pixel reads, colours, clears, shapes and primitives; sprite and font
// information with the convex hull; texture functions and texture groups;
// fonts and text; sprite drawing; surfaces; skeletal sprites; vector
// anti-aliasing and its cache; debug references and views. A family's rows
// join the table in their block's place as the family is built.
#include "runtime/builtins/GraphicFunctions.h"

#include "runtime/builtins/ColourFunctions.h"
#include "runtime/builtins/SpriteDrawFunctions.h"
#include "runtime/builtins/TextFunctions.h"
#include "runtime/builtins/TextureGroupFunctions.h"

namespace {

// Each row gives the script name, the handler and the argument count. The color and colour
// spellings are separate rows with the same handler, so a changed count or handler has to be
// changed in both. Handler names do not always follow script names: draw_point_color runs
// F_DrawPointExt, and font_get_uvs runs F_FontGetBaseUV. A count of -1, as for draw_clear_ext,
// names no fixed number. The coloured text rows each take five arguments more than their plain
// forms: draw_text has 3 and draw_text_color 8, draw_text_ext_transformed has 8 and its coloured
// form 13.
const GraphicFunctionRow kRows[] = {
    // Display, window and screen.
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    // Pixel reads, colours, clears, shapes and primitives.
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    {"draw_set_color", F_DrawSetColor, 1},
    {"draw_set_colour", F_DrawSetColor, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColor, 0},
    {"draw_get_colour", F_DrawGetColor, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColorRGB, 3},
    {"make_colour_rgb", F_MakeColorRGB, 3},
    {"make_color_hsv", F_MakeColorHSV, 3},
    {"make_colour_hsv", F_MakeColorHSV, 3},
    {"color_get_red", F_ColorGetRed, 1},
    {"colour_get_red", F_ColorGetRed, 1},
    {"color_get_green", F_ColorGetGreen, 1},
    {"colour_get_green", F_ColorGetGreen, 1},
    {"color_get_blue", F_ColorGetBlue, 1},
    {"colour_get_blue", F_ColorGetBlue, 1},
    {"color_get_hue", F_ColorGetHue, 1},
    {"colour_get_hue", F_ColorGetHue, 1},
    {"color_get_saturation", F_ColorGetSaturation, 1},
    {"colour_get_saturation", F_ColorGetSaturation, 1},
    {"color_get_value", F_ColorGetValue, 1},
    {"colour_get_value", F_ColorGetValue, 1},
    {"merge_color", F_MergeColor, 3},
    {"merge_colour", F_MergeColor, 3},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_clear_depth", F_DrawClearDepth, 1},
    {"draw_clear_stencil", F_DrawClearStencil, 1},
    {"draw_clear_ext", F_DrawClearExt, -1},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRect_EXT, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointExt, 3},
    {"draw_point_colour", F_DrawPointExt, 3},
    {"draw_line_color", F_DrawLineExt, 6},
    {"draw_line_colour", F_DrawLineExt, 6},
    {"draw_line_width_color", F_DrawLineWidthExt, 7},
    {"draw_line_width_colour", F_DrawLineWidthExt, 7},
    {"draw_rectangle_color", F_DrawRectangleExt, 9},
    {"draw_rectangle_colour", F_DrawRectangleExt, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColour_EXT, 9},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColour_EXT, 9},
    {"draw_triangle_color", F_DrawTriangleExt, 10},
    {"draw_triangle_colour", F_DrawTriangleExt, 10},
    {"draw_circle_color", F_DrawCircleExt, 6},
    {"draw_circle_colour", F_DrawCircleExt, 6},
    {"draw_ellipse_color", F_DrawEllipseExt, 7},
    {"draw_ellipse_colour", F_DrawEllipseExt, 7},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColor, 4},
    {"draw_vertex_colour", F_DrawVertexColor, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColor, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColor, 6},
    // Sprite and font information with the convex hull (the font rows).
    {"font_get_uvs", F_FontGetBaseUV, 2},
    {"font_get_info", F_FontGetInfo, 1},
    {"font_cache_glyph", F_FontCacheGlyph, 2},
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_enable_sdf", F_FontEnableSdf, 2},
    {"font_get_sdf_enabled", F_FontGetSdfEnabled, 1},
    {"font_sdf_spread", F_FontSdfSpread, 2},
    {"font_get_sdf_spread", F_FontGetSdfSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, 2},
    // Texture functions and texture groups (the group rows).
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"texturegroup_add", F_TextureGroup_Add, 3},
    {"texturegroup_delete", F_TextureGroup_Delete, 1},
    // Fonts and text.
    {"draw_get_font", F_DrawGetFont, 0},
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_get_halign", F_DrawGetHAlign, 0},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_get_valign", F_DrawGetVAlign, 0},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColor, 8},
    {"draw_text_colour", F_DrawTextColor, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColor, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColor, 11},
    {"draw_text_ext_color", F_DrawTextExtColor, 10},
    {"draw_text_ext_colour", F_DrawTextExtColor, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColor, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColor, 13},
    // Sprite drawing.
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"shader_enable_corner_id", F_DrawEnableCornerID, 1},
};

}  // namespace

// Gives other code a read-only view of the table, which has internal linkage and cannot be named
// from outside. The span takes its length from the array, so a new row shows up here and in the
// registration loop without a count to update. It copies nothing and owns nothing; the array has
// static storage, so a caller may keep the span for as long as the program runs. Reading the rows
// does not register them, which is left to InitGraphicFunctions.
std::span<const GraphicFunctionRow> GraphicFunctionRows() { return kRows; }

// Makes the table's built-ins known to the function table; a handler that is declared but has no
// row is not registered here. The last argument is false for the whole table, whereas the
// collision and instance built-ins pass true. A row has no field for it, so a built-in that needs
// the other value must either be registered outside this loop or have the row type extended.
void InitGraphicFunctions() {
    // Rows are registered from top to bottom, and the count is handed over unchanged, -1 included.
    // Nothing here looks for a repeated name, so a name entered twice reaches Function_Add twice;
    // keep names unique when adding rows. The names are string literals and the handlers plain
    // functions, so both outlive this call.
    for (const GraphicFunctionRow& row : kRows) Function_Add(row.name, row.handler, row.argc, false);
}
