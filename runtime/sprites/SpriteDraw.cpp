// Sprite drawing: an image index becomes a frame, the sprite is tested
// against the view, and the frame goes to the drawer of its kind.
#include <algorithm>
#include <cmath>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"

// Resolves a possibly fractional image index to a frame through SelectFrame, then branches on the
// sprite's kind. Draw and DrawInstance meet in DrawScaled, DrawSimple and DrawSimpleInstance in
// DrawUnscaled; the remaining forms run on their own. Bitmap frames pass through FrameImage, which
// yields a page entry or a plain texture id, and go on to a function of g_SpriteDraw. A null
// function there means the frame is skipped in silence, while one that returns false leads to a
// console message from Failed. DrawScaled, DrawUnscaled and DrawGeneral test the view first; the
// other forms hand their frame on without that test.
SpriteTextureDrawHooks g_SpriteDraw;
// A reference, not a copy: a write through either name switches culling for the whole module.
bool& CSprite::ms_ignoreCull = g_SpriteIgnoreCull;

namespace {

constexpr const char* kNineSliceError =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// The public draws take degrees and the bitmap drawers take radians, so the conversion belongs at
// the bitmap calls. The SWF, vector, skeleton and nine-slice drawers receive the degrees
// unchanged.
float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// Printing a null pointer through %s is undefined, so an unnamed sprite prints as empty text.
const char* NameOf(const CSprite* s) { return s->m_pName ? s->m_pName : ""; }

// The frame's page entry, or null with the texture id in `texture`. False
// (with the message printed) when the sprite has entries but not this one.
bool FrameImage(const CSprite* s, int frame, const ZVTPageEntry** entry, int* texture) {
    *entry = nullptr;
    *texture = -1;
    // Once the sprite has an entry array its texture ids are not consulted, even when the wanted
    // entry is missing. Just the upper bound is tested, so frame must not be negative.
    if (s->m_ppTPE) {
        *entry = frame < s->m_numTPE ? s->m_ppTPE[frame] : nullptr;
        if (!*entry) {
            dbg_csol.Output("Error: Texture page for %s is not loaded\n", NameOf(s));
            return false;
        }
        return true;
    }
    // A frame beyond the texture array still returns true with texture -1; the drawer then has
    // neither entry nor texture and is left to report the failure.
    if (s->m_pTextures && frame < s->m_numTextures) *texture = s->m_pTextures[frame];
    return true;
}

// The stretched and tiled forms hand an SWF timeline the image index cut
// toward zero, not rounded down and wrapped by the sprite's frame count: the
// timeline wraps it by its own count (-0.5 shows its first frame).
int TruncatedIndex(float imageIndex) {
    // Cuts toward zero: 2.9 gives 2 and -1.7 gives -1.
    const float t = std::trunc(imageIndex);
    // NaN is the one value unequal to itself, and converting it to int is undefined, so it becomes
    // frame 0.
    if (!(t == t)) return 0;
    // As a float the upper limit rounds to 2147483648, so whatever passes the test below it fits
    // an int. The lower limit is written as a subtraction because 2147483648 itself is no int
    // literal.
    return t >= 2147483647.0f ? 2147483647 : t <= -2147483648.0f ? int(-2147483647 - 1) : int(t);
}

// The code tells which draw form failed and, in most forms, whether it had a page entry or a bare
// texture id. Null prints the shorter message.
void Failed(const CSprite* s, const char* code) {
    if (code)
        dbg_csol.Output("Error attempting to draw sprite (%s) %s\n", code, NameOf(s));
    else
        dbg_csol.Output("Error attempting to draw sprite %s\n", NameOf(s));
}

}  // namespace

// Leaves *frame untouched when it returns false, so callers must stop there. An empty sprite is
// refused before its frame count is used to wrap the index.
bool CSprite::SelectFrame(float imageIndex, bool instanceForm, int* frame) const {
    if (m_numFrames <= 0) return false;
    // A sprite with a sequence shows nothing for a negative index, except when drawn for an
    // instance.
    if (!instanceForm && imageIndex < 0 && m_pSequence) return false;
    *frame = GetIndexFromImageIndex(imageIndex, m_numFrames);
    return true;
}

// Tests a sphere around (x, y) at the current depth, after moving it by the world matrix. The
// radius is expected unsigned and before world scaling.
bool CSprite::Culled(float x, float y, float radius) const {
    if (ms_ignoreCull || m_type == SPRITE_KIND_SKELETON) return false;
    const float* m = Graphics::GetMatrixPtr(MATRIX_WORLD);
    const float z = GR_Depth;
    // The matrix holds its translation in elements 12 to 14, so the point is multiplied as a row
    // vector.
    const float centre[3] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                             x * m[2] + y * m[6] + z * m[10] + m[14]};
    // The radius grows by the largest stretch along the three output axes. A matrix scaling x by 2
    // and y and z by 1 gives 2, so a radius of 10 is tested as 20. A NaN length leaves the scale
    // as it was.
    float scale = 0;
    for (int j = 0; j < 3; ++j) {
        const float len = std::sqrt(m[j] * m[j] + m[4 + j] * m[4 + j] + m[8 + j] * m[8 + j]);
        if (len == len && len > scale) scale = len;
    }
    return !Graphics::GetViewFrustum().IntersectsSphere(centre, scale * radius);
}

void CSprite::DrawScaled(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha, bool instanceForm, CInstance* inst) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, instanceForm, &frame)) return;
    // Mirrored sprites have negative scales, hence the absolute values: radius 10 with xscale -2
    // and yscale 1 tests 20.
    const float r = float(m_cullRadius);
    if (Culled(x, y, std::max(std::fabs(xscale * r), std::fabs(yscale * r)))) return;
    switch (m_type) {
        case SPRITE_KIND_SWF:
            DrawSWF(frame, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, angle, colour, alpha);
            return;
        case SPRITE_KIND_VECTOR:
            DrawVector(frame, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, angle, colour, alpha);
            return;
        case SPRITE_KIND_SKELETON:
            // The skeleton drawer receives the raw image index, not the wrapped frame.
            if (m_pSkeleton && g_SkeletonSpriteHooks.draw)
                g_SkeletonSpriteHooks.draw(m_pSkeleton, imageIndex, x, y, xscale, yscale, angle, colour, alpha, this,
                                           inst);
            return;
        default:
            break;
    }
    if (NineSliceEnabled()) {
        // This drawer wants a final size instead of a scale: a sprite 32 wide at xscale 3 is
        // passed as 96.
        if (g_SpriteDraw.nineSlice)
            g_SpriteDraw.nineSlice(m_pNineSlice, x, y, float(m_width) * xscale, float(m_height) * yscale, angle, colour,
                                   alpha, frame, this, false);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    // FrameImage runs before the hook test, so a missing page is reported even when no drawer is
    // installed.
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.draw) return;
    if (!g_SpriteDraw.draw(entry, texture, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, Radians(angle),
                           colour, alpha))
        Failed(this, instanceForm ? (entry ? "3" : "4") : nullptr);
}

void CSprite::Draw(float imageIndex, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) const {
    DrawScaled(imageIndex, x, y, xscale, yscale, angle, colour, alpha, false, nullptr);
}

void CSprite::DrawInstance(const InstancePose& p) const {
    DrawScaled(p.imageIndex, p.x, p.y, p.xscale, p.yscale, p.angle, p.colour, p.alpha, true, p.inst);
}

void CSprite::DrawUnscaled(float imageIndex, float x, float y, bool instanceForm, CInstance* inst) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, instanceForm, &frame)) return;
    // With no scaling the stored radius is used directly.
    if (Culled(x, y, float(m_cullRadius))) return;
    switch (m_type) {
        case SPRITE_KIND_SWF:
            DrawSWF(frame, float(m_xOrigin), float(m_yOrigin), x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
            return;
        case SPRITE_KIND_VECTOR:
            DrawVector(frame, float(m_xOrigin), float(m_yOrigin), x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
            return;
        case SPRITE_KIND_SKELETON:
            if (m_pSkeleton && g_SkeletonSpriteHooks.draw)
                g_SkeletonSpriteHooks.draw(m_pSkeleton, imageIndex, x, y, 1, 1, 0, 0xFFFFFFFFu, 1, this, inst);
            return;
        default:
            break;
    }
    if (NineSliceEnabled()) {
        if (g_SpriteDraw.nineSlice)
            g_SpriteDraw.nineSlice(m_pNineSlice, x, y, float(m_width), float(m_height), 0, 0xFFFFFFFFu, 1, frame, this,
                                   false);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.drawSimple) return;
    // The simple drawer has no origin parameters, so the origin is taken off here: x 100 with
    // origin 16 puts the left edge at 84.
    if (!g_SpriteDraw.drawSimple(entry, texture, x - float(m_xOrigin), y - float(m_yOrigin)))
        Failed(this, instanceForm ? (entry ? "9" : "8") : (entry ? "7" : "6"));
}

void CSprite::DrawSimple(float imageIndex, float x, float y) const { DrawUnscaled(imageIndex, x, y, false, nullptr); }

void CSprite::DrawSimpleInstance(const InstancePose& p) const { DrawUnscaled(p.imageIndex, p.x, p.y, true, p.inst); }

void CSprite::DrawPos(float imageIndex, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, false, &frame)) return;
    if (NineSliceEnabled()) {
        ZVError("%s", kNineSliceError);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    // The corner drawer accepts page entries alone, so a sprite with bare texture ids draws
    // nothing and prints nothing.
    if (!FrameImage(this, frame, &entry, &texture) || !entry || !g_SpriteDraw.drawPos) return;
    if (!g_SpriteDraw.drawPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) Failed(this, "5");
}

void CSprite::DrawStretched(float imageIndex, float x, float y, float width, float height, uint32_t colour,
                            float alpha) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, false, &frame)) return;
    // Besides dropping empty areas, this keeps the divisions below from dividing by zero.
    if (width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    // A sprite 64 wide stretched to 160 gets xscale 2.5. The origin is passed as 0, so (x, y) is
    // the top-left corner.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_type == SPRITE_KIND_SWF)
        return DrawSWF(TruncatedIndex(imageIndex), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (m_type == SPRITE_KIND_VECTOR) return DrawVector(frame, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (NineSliceEnabled()) {
        if (g_SpriteDraw.nineSlice)
            g_SpriteDraw.nineSlice(m_pNineSlice, x, y, width, height, 0, colour, alpha, frame, this, true);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.draw) return;
    if (!g_SpriteDraw.draw(entry, texture, 0, 0, x, y, xscale, yscale, 0, colour, alpha))
        Failed(this, entry ? "10" : "11");
}

void CSprite::DrawPart(float imageIndex, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, false, &frame)) return;
    if (m_type != SPRITE_KIND_BITMAP) return;
    if (NineSliceEnabled()) {
        ZVError("%s", kNineSliceError);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.drawPart) return;
    if (!g_SpriteDraw.drawPart(entry, texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha))
        Failed(this, entry ? "12" : "13");
}

void CSprite::DrawGeneral(float imageIndex, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, false, &frame)) return;
    const float w = width * xscale, h = height * yscale, a = Radians(angle);
    // Centre of the part after turning about (x, y). For w 20, h 10 and 90 degrees it is (x + 5, y
    // - 10), because the width then runs up the screen.
    const float cx = x + (w * std::cos(a) + h * std::sin(a)) / 2, cy = y + (h * std::cos(a) - w * std::sin(a)) / 2;
    // Half the diagonal encloses the part at whatever angle; the sprite's own radius describes the
    // whole frame around its origin and would not fit here.
    if (Culled(cx, cy, std::sqrt(w * w + h * h) / 2)) return;
    if (m_type != SPRITE_KIND_BITMAP) return;
    if (NineSliceEnabled()) {
        ZVError("%s", kNineSliceError);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.drawPartColour) return;
    if (!g_SpriteDraw.drawPartColour(entry, texture, left, top, width, height, x, y, xscale, yscale, a, c1, c2, c3, c4,
                                     alpha))
        Failed(this, entry ? "14" : "15");
}

void CSprite::DrawTiled(float imageIndex, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                        float areaX, float areaY, float areaW, float areaH, uint32_t colour, float alpha) const {
    int frame = 0;
    if (!SelectFrame(imageIndex, false, &frame)) return;
    // SWF and vector sprites have their own tiling, so they must leave before the bitmap path.
    if (m_type == SPRITE_KIND_SWF)
        return DrawSWFTiled(TruncatedIndex(imageIndex), x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW, areaH,
                            colour, alpha);
    if (m_type == SPRITE_KIND_VECTOR)
        return DrawVectorTiled(frame, x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW, areaH, colour, alpha);
    if (NineSliceEnabled()) {
        ZVError("%s", kNineSliceError);
        return;
    }
    const ZVTPageEntry* entry;
    int texture;
    if (!FrameImage(this, frame, &entry, &texture) || !g_SpriteDraw.drawTiled) return;
    if (!g_SpriteDraw.drawTiled(entry, texture, float(m_xOrigin), float(m_yOrigin), x, y, xscale, yscale, tileX, tileY,
                                areaX, areaY, areaW, areaH, colour, alpha))
        Failed(this, entry ? "16" : "17");
}
