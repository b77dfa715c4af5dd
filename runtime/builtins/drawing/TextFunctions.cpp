// The text and font built-ins over the text module and the font table.
#include "runtime/builtins/drawing/TextFunctions.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"

using namespace assetresults;

namespace {

// The font of argument i, checked against the table (the reference error when
// out of range); null for an empty slot.
int FontArg(RValue* args, int i) { return ZVGetRef(args, i, reftag::kFont, Font_Number(), nullptr, false, false); }

void SetPointer(RValue& result, void* pointer) {
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_PTR;
    result.ptr = pointer;
}

void NewStruct(RValue& result) {
    FREE_RValue(&result);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
}

float PageX(const CFontKT* f) { return f->m_pTPE ? float(f->m_pTPE->x) : 0.0f; }
float PageY(const CFontKT* f) { return f->m_pTPE ? float(f->m_pTPE->y) : 0.0f; }

uint32_t Colour(RValue* args, int i) { return uint32_t(ZVGetInt32(args, i)); }

}  // namespace

int32_t ToInt32Capped(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return int32_t(value);
}

// ---- font and alignment ----------------------------------------------------

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GR_Text_Set_Font(ZVGetRef(args, 0, reftag::kFont, Font_Number(), nullptr, true, false));
}
void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetRef(result, reftag::kFont, GR_Text_Get_Font());
}
void F_DrawSetHAlign(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_Text_Set_HAlign(ZVGetInt32(args, 0)); }
void F_DrawGetHAlign(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, GR_Text_Get_HAlign()); }
void F_DrawSetVAlign(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_Text_Set_VAlign(ZVGetInt32(args, 0)); }
void F_DrawGetVAlign(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, GR_Text_Get_VAlign()); }

void ZVKTL_draw_set_font(int font) { GR_Text_Set_Font(font); }
void ZVKTL_draw_set_halign(int align) { GR_Text_Set_HAlign(align); }
void ZVKTL_draw_set_valign(int align) { GR_Text_Set_VAlign(align); }

// ---- measuring ---------------------------------------------------------------

void F_StringWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    SetNumber(result, GR_Text_Width(text.c_str(), -1, -1, 0));
}
void F_StringHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    SetNumber(result, GR_Text_Height(text.c_str(), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    const int separation = ToInt32Capped(ZVGetReal(args, 1)), width = ToInt32Capped(ZVGetReal(args, 2));
    SetNumber(result, GR_Text_Width(text, separation, width, 0));
}
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    const int separation = ToInt32Capped(ZVGetReal(args, 1)), width = ToInt32Capped(ZVGetReal(args, 2));
    SetNumber(result, GR_Text_Height(text, separation, width));
}

// ---- drawing -------------------------------------------------------------------

void F_DrawText(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, -1, -1);
}
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, ZVGetInt32(args, 3), ZVGetInt32(args, 4));
}
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Transformed(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, -1, -1, ZVGetFloat(args, 3),
                             ZVGetFloat(args, 4), ZVGetFloat(args, 5));
}
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Transformed(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, ZVGetInt32(args, 3), ZVGetInt32(args, 4),
                             ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7));
}
void F_DrawTextColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Color(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, -1, -1, Colour(args, 3), Colour(args, 4),
                       Colour(args, 5), Colour(args, 6), ZVGetFloat(args, 7));
}
void F_DrawTextTransformedColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Transformed_Color(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, -1, -1, ZVGetFloat(args, 3),
                                   ZVGetFloat(args, 4), ZVGetFloat(args, 5), Colour(args, 6), Colour(args, 7),
                                   Colour(args, 8), Colour(args, 9), ZVGetFloat(args, 10));
}
void F_DrawTextExtColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Color(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, ZVGetInt32(args, 3), ZVGetInt32(args, 4),
                       Colour(args, 5), Colour(args, 6), Colour(args, 7), Colour(args, 8), ZVGetFloat(args, 9));
}
void F_DrawTextExtTransformedColor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 2);
    GR_Text_Draw_Transformed_Color(ZVGetFloat(args, 0), ZVGetFloat(args, 1), text, ZVGetInt32(args, 3),
                                   ZVGetInt32(args, 4), ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7),
                                   Colour(args, 8), Colour(args, 9), Colour(args, 10), Colour(args, 11),
                                   ZVGetFloat(args, 12));
}

void ZVKTL_draw_text(float x, float y, const char* text) { GR_Text_Draw(x, y, text, -1, -1); }
void ZVKTL_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle) {
    GR_Text_Draw_Transformed(x, y, text, -1, -1, xscale, yscale, angle);
}
void ZVKTL_draw_text_color(float x, float y, const char* text, int c1, int c2, int c3, int c4, float alpha) {
    GR_Text_Draw_Color(x, y, text, -1, -1, uint32_t(c1), uint32_t(c2), uint32_t(c3), uint32_t(c4), alpha);
}
void ZVKTL_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale, float angle,
                                       int c1, int c2, int c3, int c4, float alpha) {
    GR_Text_Draw_Transformed_Color(x, y, text, -1, -1, xscale, yscale, angle, uint32_t(c1), uint32_t(c2), uint32_t(c3),
                                   uint32_t(c4), alpha);
}
void ZVKTL_draw_text_ext_color(float x, float y, const char* text, int separation, int width, int c1, int c2, int c3,
                               int c4, float alpha) {
    GR_Text_Draw_Color(x, y, text, separation, width, uint32_t(c1), uint32_t(c2), uint32_t(c3), uint32_t(c4), alpha);
}
void ZVKTL_draw_text_ext_transformed_color(float x, float y, const char* text, int separation, int width, float xscale,
                                           float yscale, float angle, int c1, int c2, int c3, int c4, float alpha) {
    GR_Text_Draw_Transformed_Color(x, y, text, separation, width, xscale, yscale, angle, uint32_t(c1), uint32_t(c2),
                                   uint32_t(c3), uint32_t(c4), alpha);
}

// ---- font inspection and switches --------------------------------------------------

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("trying to get texture from non-existing font");
        return;
    }
    if (f->m_pTPE)
        SetPointer(result, const_cast<ZVTPageEntry*>(f->m_pTPE));
    else
        SetPointer(result, reinterpret_cast<void*>(intptr_t(f->m_ownTexture)));
}

void F_FontGetBaseUV(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("trying to get texture from non-existing font");
        return;
    }
    double uv[4] = {0, 0, 1, 1};
    if (f->m_pTPE) {
        if (const RTexture* t = GR_Texture_Get_NoLoad(f->m_pTPE->texture); t && t->width > 0 && t->height > 0) {
            const double w = t->width, h = t->height;
            uv[0] = f->m_pTPE->x / w;
            uv[1] = f->m_pTPE->y / h;
            uv[2] = (f->m_pTPE->x + f->m_pTPE->w) / w;
            uv[3] = (f->m_pTPE->y + f->m_pTPE->h) / h;
        }
    }
    RefDynamicArrayOfRValue* a = SetNewArray(result, 4);
    for (int i = 0; i < 4; ++i) {
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = uv[i];
    }
}

void F_FontCacheGlyph(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("trying to get texture from non-existing font");
        return;
    }
    const ZVGlyph2* g = f->GetGlyph(uint32_t(ZVGetInt32(args, 1)), true);
    if (!g) return;
    NewStruct(result);
    if (!result.pObj) return;
    result.pObj->Add("x", double(g->x + PageX(f)), 0);
    result.pObj->Add("y", double(g->y + PageY(f)), 0);
}

void F_FontEnableSdf(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("font_enable_sdf() - font not found");
        return;
    }
    if (!f->IsUsingFreetype()) {
        ZVError(
            "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
            "added using font_add()");
        return;
    }
    f->EnableSDFRendering(ZVGetBool(args, 1));
}

void F_FontGetSdfEnabled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("font_get_sdf_enabled() - font not found");
        return;
    }
    SetNumber(result, f->IsSDFRenderingEnabled() ? 1 : 0);
}

void F_FontSdfSpread(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("font_sdf_spread() - font not found");
        return;
    }
    if (!f->IsUsingFreetype()) {
        ZVError("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
        return;
    }
    const int spread = ZVGetInt32(args, 1);
    if (spread < 2 || spread > 32) {
        dbg_csol.Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                        spread, 2, 32);
        return;
    }
    f->SetSDFSpread(spread);
}

void F_FontGetSdfSpread(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) {
        ZVError("font_get_sdf_spread() - font not found");
        return;
    }
    SetNumber(result, f->GetSDFSpread());
}

void F_FontEnableEffects(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CFontKT* f = Font_Data(ZVGetInt32(args, 0));
    if (!f) {
        ZVError("font_enable_effects() - font not found");
        return;
    }
    f->m_effectParams.enabled = ZVGetBool(args, 1);
    if (argc > 2 && KIND_OF(&args[2]) == KIND_STRUCT) f->SetEffectParams(args[2].pObj);
}

void F_FontGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CFontKT* f = Font_Data(FontArg(args, 0));
    if (!f) return;
    NewStruct(result);
    ZVObjectBase* info = result.pObj;
    if (!info) return;
    info->Add("ascenderOffset", int32_t(f->m_ascenderOffset), 0);
    info->Add("ascender", int32_t(f->m_ascender), 0);
    info->Add("size", double(f->m_size), 0);
    info->AddRef("spriteIndex", int64_t((uint64_t(reftag::kSprite) << 32) | uint32_t(f->m_spriteIndex)), 0);
    info->Add("texture", double(f->TextureId()), 0);
    info->Add("name", f->m_pName ? f->m_pName : "", 0);
    info->Add("bold", f->m_bold, 0);
    info->Add("italic", f->m_italic, 0);
    info->Add("freetype", f->IsUsingFreetype(), 0);
    info->Add("sdfSpread", int32_t(f->m_sdfSpread), 0);
    info->Add("sdfEnabled", f->m_sdfEnabled, 0);
    info->Add("effectsEnabled", f->m_effectParams.enabled, 0);
    RValue effects{};
    f->GetEffectParams(&effects);
    info->Add("effectParams", effects, 0);
    FREE_RValue(&effects);
    RValue glyphs{};
    JS_StandardBuiltInObjectConstructor(glyphs, nullptr, nullptr, 0, nullptr);
    for (int i = 0; glyphs.pObj && i < f->m_numGlyphs; ++i) {
        const ZVGlyph2* g = f->m_pGlyphs[i];
        char name[16] = {};
        char* out = name;
        if (g->ch) utf8_add_char(&out, g->ch);
        const std::string key = name[0] ? std::string(name) : "NP" + std::to_string(i);
        RValue entry{};
        JS_StandardBuiltInObjectConstructor(entry, nullptr, nullptr, 0, nullptr);
        if (ZVObjectBase* e = entry.pObj) {
            if (f->m_spriteIndex >= 0) {
                e->Add("char", double(g->w), 0);
            } else {
                e->Add("char", double(g->ch), 0);
                e->Add("x", double(g->x + PageX(f)), 0);
                e->Add("y", double(g->y + PageY(f)), 0);
                e->Add("w", double(g->w), 0);
                e->Add("h", double(g->h), 0);
                e->Add("shift", double(g->shift), 0);
                e->Add("offset", double(g->offset), 0);
                e->Add("yoffset", double(g->yoffset), 0);
                if (g->kerningCount > 0) {
                    RValue kerning{};
                    RefDynamicArrayOfRValue* a = SetNewArray(kerning, 2 * g->kerningCount);
                    for (int k = 0; k < 2 * g->kerningCount; ++k) {
                        a->m_items[k].kind = KIND_NUMBER;
                        // The previous character is a 16-bit code, the adjustment signed.
                        const int16_t v = g->Kerning()[k];
                        a->m_items[k].val = (k & 1) ? double(v) : double(uint16_t(v));
                    }
                    e->Add("kerning", kerning, 0);
                    FREE_RValue(&kerning);
                }
            }
        }
        glyphs.pObj->Add(key.c_str(), entry, 0);
        FREE_RValue(&entry);
    }
    info->Add("glyphs", glyphs, 0);
    FREE_RValue(&glyphs);
}
