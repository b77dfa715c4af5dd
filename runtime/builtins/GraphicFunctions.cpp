// The graphics built-in table. Its blocks, in order: display, window and
// screen; pixel reads, colours, clears, shapes and primitives; sprite and font
// information with the convex hull; texture functions and texture groups;
// fonts and text; sprite drawing; surfaces; skeletal sprites; vector
// anti-aliasing and its cache; debug references and views. A family's rows
// join the table in their block's place as the family is built.
#include "runtime/builtins/GraphicFunctions.h"

#include "runtime/builtins/TextFunctions.h"
#include "runtime/builtins/TextureGroupFunctions.h"

namespace {

const GraphicFunctionRow kRows[] = {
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
};

}  // namespace

std::span<const GraphicFunctionRow> GraphicFunctionRows() { return kRows; }

void InitGraphicFunctions() {
    for (const GraphicFunctionRow& row : kRows) Function_Add(row.name, row.handler, row.argc, false);
}
