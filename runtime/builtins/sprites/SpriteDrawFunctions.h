// The sprite drawing built-ins (draw_self and the draw_sprite family), the
// texture built-ins and the draw-event and corner-id switches.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define SPRITE_DRAW_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
SPRITE_DRAW_BUILTIN(F_DrawSelf);
SPRITE_DRAW_BUILTIN(F_DrawSprite);
SPRITE_DRAW_BUILTIN(F_DrawSpriteExt);
SPRITE_DRAW_BUILTIN(F_DrawSpritePos);
SPRITE_DRAW_BUILTIN(F_DrawSpriteStretched);
SPRITE_DRAW_BUILTIN(F_DrawSpriteStretchedExt);
SPRITE_DRAW_BUILTIN(F_DrawSpritePart);
SPRITE_DRAW_BUILTIN(F_DrawSpritePartExt);
SPRITE_DRAW_BUILTIN(F_DrawSpriteGeneral);
SPRITE_DRAW_BUILTIN(F_DrawSpriteTiled);
SPRITE_DRAW_BUILTIN(F_DrawSpriteTiledExt);
SPRITE_DRAW_BUILTIN(F_TextureGetWidth);
SPRITE_DRAW_BUILTIN(F_TextureGetHeight);
SPRITE_DRAW_BUILTIN(F_TexturePreload);
SPRITE_DRAW_BUILTIN(F_TextureSetPriority);
SPRITE_DRAW_BUILTIN(F_TextureGlobalScale);
SPRITE_DRAW_BUILTIN(F_TextureGetUVs);
SPRITE_DRAW_BUILTIN(F_DrawEnableDrawEvent);
SPRITE_DRAW_BUILTIN(F_DrawEnableCornerID);
#undef SPRITE_DRAW_BUILTIN

// Entries compiled code calls directly, the calling self first.
void ZVKTL_draw_self(CInstance* self);
void ZVKTL_draw_sprite(CInstance* self, int sprite, float frame, float x, float y);
void ZVKTL_draw_sprite_ext(CInstance* self, int sprite, float frame, float x, float y, float xscale, float yscale,
                           float angle, int colour, float alpha);
void ZVKTL_draw_sprite_part(CInstance* self, int sprite, float frame, float left, float top, float width, float height,
                            float x, float y);

// A texture argument as a texture id: -1, 0 and ids below the slot count are
// ids; a larger value is taken as a page entry only when it is a live one,
// and anything else names no texture (-1).
int TextureIdFromPtrOrInt(int64_t value);
