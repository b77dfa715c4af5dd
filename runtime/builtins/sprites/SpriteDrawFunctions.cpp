// The sprite drawing built-ins: each resolves the frame and the sprite,
// refuses the sprite kinds its drawing cannot handle, and forwards to the
// sprite's own drawing.
#include "runtime/builtins/sprites/SpriteDrawFunctions.h"

#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/TiledArgs.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// Turns script arguments into calls on CSprite's drawing methods, and texture arguments into
// texture ids. A script-facing entry reads the frame first and the sprite second, stops on a
// missing or refused sprite, then converts the remaining arguments in the draw call. The ZVKTL
// entries take values already typed and do the same frame and sprite work through
// TypedEntrySprite. Skeletal drawing also depends on the shared g_pSkeletonDrawInstance, which
// must be set before CSprite::Draw runs and put back or cleared afterwards.
constexpr uint32_t kWhite = 0xFFFFFFu;

using resultset::SetNumber;

// The kind is tested before the pointer is used as an instance, because self may be null or
// another kind of object. Callers take null to mean that there is no instance state to read.
CInstance* AsInstance(CInstance* self) { return self && self->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr; }

bool IsVector(const CSprite* s) { return s->m_type == SPRITE_KIND_SWF || s->m_type == SPRITE_KIND_VECTOR; }
bool IsSkeleton(const CSprite* s) { return s->m_type == SPRITE_KIND_SKELETON; }

// Argument 1 read first; a negative frame inside an instance is its current frame.
float Frame(CInstance* self, RValue* args) {
    // Only the sign matters, so -1 and -0.25 both ask for the instance's current frame. Outside an
    // instance the negative number goes on to the drawing unchanged.
    float frame = ZVGetFloat(args, 1);
    if (frame < 0.0f) {
        if (CInstance* inst = AsInstance(self)) frame = inst->GetImageIndex();
    }
    return frame;
}

// The sprite of argument 0 (the reference error for an index outside the
// table); null, with the message raised, when the slot holds none.
CSprite* SpriteArg(RValue* args, const char* missing) {
    // An index inside the table can still name an empty slot, so the sprite pointer is tested
    // separately. The raise may return, which is why callers must test for null before they use
    // the sprite. The missing text is a format that may use the index.
    const int32_t index = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, false, false);
    CSprite* s = Sprite_Data(index);
    if (!s) ZVError(missing, index);
    return s;
}

// The kind checks of the forms that draw part of a frame or its corners.
bool Refused(const CSprite* s, const char* name) {
    // The sprite must not be null here; callers put the null test first in the same condition.
    // True means that the error has been raised and the caller must draw nothing.
    if (IsVector(s)) {
        ZVError("%s: not supported for vector sprites", name);
        return true;
    }
    if (IsSkeleton(s)) {
        ZVError("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

// Used by the stretched and tiled forms, which let vector sprites through to their drawing and
// refuse only skeletal ones.
bool RefusedSkeleton(const CSprite* s, const char* name) {
    if (!IsSkeleton(s)) return false;
    ZVError("%s: not supported for skeleton based sprites", name);
    return true;
}

// Stands in for the alpha argument in the forms that have none, so they follow the current global
// draw alpha.
float DrawAlpha() { return GR_Draw_Get_Alpha(); }

void DrawExt(CInstance* self, int sprite, const CSprite* s, float frame, float x, float y, float xscale, float yscale,
             float angle, uint32_t colour, float alpha) {
    // A skeletal sprite takes the animation state of the calling instance
    // only when it is that instance's own sprite.
    CInstance* const saved = g_pSkeletonDrawInstance;
    CInstance* inst = AsInstance(self);
    // If the caller's own sprite is 12, drawing 12 uses its animation state, while drawing 15 sets
    // the pointer to null so that the state of an unrelated skeleton is not applied.
    g_pSkeletonDrawInstance = inst && inst->i_spriteindex == sprite ? inst : nullptr;
    s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    // Puts back the earlier value instead of null, so a draw made while another skeletal draw is
    // in progress leaves that one's instance in place.
    g_pSkeletonDrawInstance = saved;
}

void Tiled(CInstance* self, RValue* args, const char* name, bool ext) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || RefusedSkeleton(s, name)) return;
    // The room's width and height bound the tiling, so without a room there is no area to cover.
    if (!Run_Room) return;
    const float x = ZVGetFloat(args, 2), y = ZVGetFloat(args, 3);
    // The look is read from argument 4 on, just after the position. The plain and the extended
    // form share this path and differ only in ext.
    const TiledLook look = TiledLookArgs(args, 4, ext);
    s->DrawTiled(frame, x, y, look.xscale, look.yscale, true, true, 0.0f, 0.0f, float(Run_Room->m_width),
                 float(Run_Room->m_height), look.colour, look.alpha);
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// The v > 0 test is needed because 0 would pass the bit test too.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

int TextureIdFromPtrOrInt(int64_t value) {
    // The comparison is made in 64 bits, so an address is ruled out as an id before anything is
    // narrowed to int. With 40 slots, 39 is returned as it is, while 40 goes to the page entry
    // lookup.
    if (value >= -1 && value < int64_t(GR_Texture_Count())) return int(value);
    return TexturePageEntry_TextureId(value);
}

// ---- draw_self --------------------------------------------------------------------

void ZVKTL_draw_self(CInstance* self) {
    CInstance* inst = AsInstance(self);
    if (!inst) {
        ZVError("draw_self() can only be called from an instance\n");
        return;
    }
    const CSprite* s = Sprite_Data(inst->i_spriteindex);
    // An instance without a sprite is no error here; it draws nothing and keeps its frame carry.
    if (!s) return;
    // The frame carried over by the animation step counts once.
    const float frame = inst->GetImageIndex() + inst->i_framecarry;
    // Cleared before drawing, so a second draw_self in the same step uses the image index alone:
    // index 2.0 with carry 0.5 draws frame 2.5 first and 2.0 after that.
    inst->i_framecarry = 0.0f;
    // No sprite comparison is needed as in DrawExt, because the sprite drawn was taken from this
    // very instance.
    g_pSkeletonDrawInstance = inst;
    s->Draw(frame, inst->i_x, inst->i_y, inst->i_imagescalex, inst->i_imagescaley, inst->i_imageangle,
            inst->i_imageblend, inst->i_imagealpha);
    // Cleared so that later skeletal draws do not pick up this instance's animation state.
    g_pSkeletonDrawInstance = nullptr;
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) { ZVKTL_draw_self(self); }

// ---- the draw_sprite family ------------------------------------------------------

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s) return;
    s->DrawSimple(frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s) return;
    // Argument 0 is read again because DrawExt needs the index, not the sprite object, to compare
    // it with the instance's own sprite. Any error for it has already been raised by SpriteArg.
    const int sprite = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, true, true);
    DrawExt(self, sprite, s, frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5),
            ZVGetFloat(args, 6), uint32_t(ZVGetInt32(args, 7)), ZVGetFloat(args, 8));
}

void F_DrawSpritePos(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Trying to draw non-existing sprite.");
    if (!s || Refused(s, "draw_sprite_pos")) return;
    float p[8];
    // Arguments 2 to 9 are the eight corner coordinates, passed on in script order; argument 10 is
    // the alpha.
    for (int i = 0; i < 8; ++i) p[i] = ZVGetFloat(args, 2 + i);
    s->DrawPos(frame, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFFFFu, ZVGetFloat(args, 10));
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || RefusedSkeleton(s, "draw_sprite_stretched")) return;
    // Without colour or alpha arguments the sprite is drawn in white, which leaves its colours as
    // they are, at the global alpha.
    s->DrawStretched(frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5), kWhite,
                     DrawAlpha());
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || RefusedSkeleton(s, "draw_sprite_stretched_ext")) return;
    s->DrawStretched(frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5),
                     uint32_t(ZVGetInt32(args, 6)), ZVGetFloat(args, 7));
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || Refused(s, "draw_sprite_part")) return;
    // Arguments 2 to 5 choose the rectangle within the frame and 6 and 7 the place to draw it. The
    // scale is fixed at 1, where the extended form takes it from arguments 8 and 9.
    s->DrawPart(frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5),
                ZVGetFloat(args, 6), ZVGetFloat(args, 7), 1.0f, 1.0f, kWhite, DrawAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || Refused(s, "draw_sprite_part_ext")) return;
    s->DrawPart(frame, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4), ZVGetFloat(args, 5),
                ZVGetFloat(args, 6), ZVGetFloat(args, 7), ZVGetFloat(args, 8), ZVGetFloat(args, 9),
                uint32_t(ZVGetInt32(args, 10)), ZVGetFloat(args, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float frame = Frame(self, args);
    const CSprite* s = SpriteArg(args, "Unable to render sprite %d\n");
    if (!s || Refused(s, "draw_sprite_general")) return;
    float f[9];
    // The layout is positional: nine floats from arguments 2 to 10, four corner colours from 11 to
    // 14, then the alpha at 15. Changing one loop's count means moving the start of what follows.
    for (int i = 0; i < 9; ++i) f[i] = ZVGetFloat(args, 2 + i);
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = uint32_t(ZVGetInt32(args, 11 + i));
    s->DrawGeneral(frame, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c[0], c[1], c[2], c[3],
                   ZVGetFloat(args, 15));
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Tiled(self, args, "draw_sprite_tiled", false);
}
void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Tiled(self, args, "draw_sprite_tiled_ext", true);
}

// ---- typed entries ---------------------------------------------------------------

namespace {

// The sprite of a typed entry, with a negative frame replaced by the calling
// instance's own; null (after the entry's error) when either is missing.
const CSprite* TypedEntrySprite(CInstance* self, int sprite, float* frame, const char* name) {
    // Unlike Frame, a negative frame without an instance is an error here and stops the draw. The
    // frame is replaced through the pointer, so the caller draws with the updated value.
    if (*frame < 0.0f) {
        CInstance* inst = AsInstance(self);
        if (!inst) {
            ZVError("%s() can only be called with a negative index from an instance\n", name);
            return nullptr;
        }
        *frame = inst->GetImageIndex();
    }
    const CSprite* s = Sprite_Data(sprite);
    if (!s) ZVError("Unable to render sprite %d\n", sprite);
    return s;
}

}  // namespace

void ZVKTL_draw_sprite(CInstance* self, int sprite, float frame, float x, float y) {
    const CSprite* s = TypedEntrySprite(self, sprite, &frame, "draw_sprite");
    if (!s) return;
    s->DrawSimple(frame, x, y);
}

void ZVKTL_draw_sprite_ext(CInstance* self, int sprite, float frame, float x, float y, float xscale, float yscale,
                           float angle, int colour, float alpha) {
    const CSprite* s = TypedEntrySprite(self, sprite, &frame, "draw_sprite_ext");
    if (!s) return;
    // Only the low 24 bits of the colour go on, so 0xFF0000FF becomes 0x0000FF; opacity travels in
    // the separate alpha.
    DrawExt(self, sprite, s, frame, x, y, xscale, yscale, angle, uint32_t(colour) & 0xFFFFFFu, alpha);
}

void ZVKTL_draw_sprite_part(CInstance* self, int sprite, float frame, float left, float top, float width, float height,
                            float x, float y) {
    const CSprite* s = TypedEntrySprite(self, sprite, &frame, "draw_sprite_part");
    if (!s) return;
    s->DrawPart(frame, left, top, width, height, x, y, 1.0f, 1.0f, kWhite, DrawAlpha());
}

// ---- textures and switches ----------------------------------------------------------

void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdFromPtrOrInt(ZVGetPtrOrInt(args, 0));
    // A missing texture answers 1 instead of 0, so a script that divides by the size does not
    // divide by zero.
    SetNumber(result, id < 0 ? 1.0 : double(GR_Texture_Get_Width(id)));
}
void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdFromPtrOrInt(ZVGetPtrOrInt(args, 0));
    SetNumber(result, id < 0 ? 1.0 : double(GR_Texture_Get_Height(id)));
}
void F_TexturePreload(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdFromPtrOrInt(ZVGetPtrOrInt(args, 0));
    if (id >= 0) GR_Texture_Preload(id);
}
void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = TextureIdFromPtrOrInt(ZVGetPtrOrInt(args, 0));
    // Read before the id is tested, so the priority argument is converted even when there is no
    // texture to set it on.
    const int priority = ZVGetInt32(args, 1);
    if (id >= 0) GR_Texture_Set_Priority(id, priority);
}
void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int scale = ZVGetInt32(args, 0);
    // The scale is replaced only after this check, so a refused value such as 0 or 6 leaves the
    // previous one in force.
    if (!PowerOfTwo(scale)) {
        ZVError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureScale = scale;
}
void F_TextureGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t value = ZVGetPtrOrInt(args, 0);
    // The range test and the lookup both come before the value is used as a pointer below; a plain
    // texture id or an unknown address must never be dereferenced.
    const bool entry = value > int64_t(GR_Texture_Count()) && TexturePageEntry_IsKnown(reinterpret_cast<void*>(value));
    const RTexture* page = entry ? GR_Texture_Get(TexturePageEntry_TextureId(value), true) : nullptr;
    // The fallback describes a whole, untrimmed texture: corners 0,0 and 1,1, no offset, and full
    // width and height ratios. It also keeps a page of zero size out of the divisions below.
    if (!page || page->width <= 0 || page->height <= 0) {
        CreateArray(&result, 8, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0);
        return;
    }
    const auto* e = reinterpret_cast<const ZVTPageEntry*>(value);
    // Pixel positions become fractions of the page. On a 1024 by 512 page, an entry at 256,128 of
    // size 64 by 32 gives corners 0.25,0.25 and 0.3125,0.3125.
    const float rw = 1.0f / float(page->width), rh = 1.0f / float(page->height);
    // The share of the original size left after cropping: 48 of 64 gives 0.75. A zero original
    // size answers 1 instead of dividing by zero.
    auto ratio = [](int a, int b) { return b != 0 ? double(float(a) / float(b)) : 1.0; };
    CreateArray(&result, 8, double(float(e->x) * rw), double(float(e->y) * rh), double(float(e->x + e->w) * rw),
                double(float(e->y + e->h) * rh), double(e->x_offset), double(e->y_offset),
                ratio(e->crop_width, e->original_width), ratio(e->crop_height, e->original_height));
}
void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int, RValue* args) { Draw_Automatic = ZVGetBool(args, 0); }
void F_DrawEnableCornerID(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_MarkVerts = ZVGetBool(args, 0) ? 1 : 0;
}
