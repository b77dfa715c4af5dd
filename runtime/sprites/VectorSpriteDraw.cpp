// Frames of SWF and vector sprites: the sprite matrix, and for SWF frames the
// clip masks kept in the stencil buffer while the timeline's objects draw.
// SWF shapes are drawn only as objects of timeline frames: nothing in the
// program draws a dictionary shape on its own with masks kept between calls,
// nor tests a point against one, so neither drawer nor test exists here.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorShapes.h"

namespace {

// Stencil comparisons and operations as the state cache takes them.
constexpr uint32_t kCmpEqual = 3, kCmpAlways = 8;
constexpr uint32_t kOpKeep = 1, kOpIncr = 7, kOpDecr = 8;

// The product applies a first and b second, the order SpriteMatrix relies on when it chains its
// steps from left to right.
zvMatrix Mul(const zvMatrix& a, const zvMatrix& b) {
    zvMatrix out;
    zvMatrix::Multiply(&out, &a, &b);
    return out;
}

// Moves the origin to zero, scales, rotates, then moves to (x, y), so the origin point lands
// exactly on (x, y) at any scale or angle. With ox 10, xscale 2, angle 0 and x 100, a point at 10
// goes to 100 and one at 15 goes to 110. Changing the order would make the scale and rotation
// swing the sprite about another point.
zvMatrix SpriteMatrix(float ox, float oy, float xscale, float yscale, float angle, float x, float y) {
    zvMatrix t0, s, r, t1;
    t0.m[12] = -ox;
    t0.m[13] = -oy;
    s.m[0] = xscale;
    s.m[5] = yscale;
    zvMatrix::SetZRotation(&r, angle);
    t1.m[12] = x;
    t1.m[13] = y;
    return Mul(Mul(Mul(t0, s), r), t1);
}

// Maps -16384..16384 on both axes to 0..1 with zero at the middle: -16384 / 32768 + 0.5 = 0, and
// 16384 gives 1.
zvMatrix FillSpace() {
    zvMatrix g;
    g.m[0] = g.m[5] = 1.0f / 32768.0f;
    g.m[12] = g.m[13] = 0.5f;
    return g;
}

uint32_t VertexColour(uint32_t colour, float alpha) {
    const float a = alpha * 255.0f;
    const int ia = a < 0 ? 0 : a >= 256.0f ? 255 : int(a);
    return (colour & 0xFFFFFFu) | uint32_t(ia) << 24;
}

// The states a vector or SWF frame changes, saved and put back around it.
class SavedStates {
public:
    // Reads the states on construction and writes them back on destruction, so an instance has to
    // exist before the first state change of a draw and live until its last one.
    SavedStates() {
        m_addressU = g_States.GetSamplerState(0, eSS_AddressU);
        m_addressV = g_States.GetSamplerState(0, eSS_AddressV);
        for (size_t i = 0; i < kStates.size(); ++i) m_values[i] = g_States.GetRenderState(kStates[i]);
    }
    ~SavedStates() {
        g_States.SetSamplerState(0, eSS_AddressU, m_addressU);
        g_States.SetSamplerState(0, eSS_AddressV, m_addressV);
        for (size_t i = 0; i < kStates.size(); ++i) g_States.SetRenderState(kStates[i], m_values[i]);
    }
    uint32_t ColourWrite() const { return m_values[4]; }
    uint32_t ZWrite() const { return m_values[5]; }

private:
    // The order matters: ColourWrite() and ZWrite() read positions 4 and 5 of the values saved in
    // this order.
    static constexpr std::array<eRenderState, 6> kStates = {eRS_StencilRef,  eRS_StencilEnable,    eRS_StencilFunc,
                                                            eRS_StencilPass, eRS_ColorWriteEnable, eRS_ZWriteEnable};
    uint32_t m_addressU, m_addressV;
    uint32_t m_values[6];
};

// The stencil test passes everywhere, so op counts a mask up or down regardless of the other
// masks, while colour and depth writes are off to keep the mask itself invisible.
void MaskWriting(uint32_t op) {
    g_States.SetRenderState(eRS_StencilFunc, kCmpAlways);
    g_States.SetRenderState(eRS_StencilPass, op);
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
}

// Lets a pixel through only when its stencil count equals the number of active masks. With two
// masks, a pixel inside both holds 2 and is drawn, and one inside a single mask holds 1 and is
// not. The count is kept, so drawn objects leave the masks intact.
void MaskTesting(const SavedStates& saved, size_t active) {
    g_States.SetRenderState(eRS_StencilRef, uint32_t(active));
    g_States.SetRenderState(eRS_StencilFunc, kCmpEqual);
    g_States.SetRenderState(eRS_StencilPass, kOpKeep);
    g_States.SetRenderState(eRS_ColorWriteEnable, saved.ColourWrite());
    g_States.SetRenderState(eRS_ZWriteEnable, saved.ZWrite());
}

}  // namespace

// A frame outside the range draws nothing here, whereas DrawSWF wraps it round.
void CSprite::DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) const {
    if (!m_ppVectorShapes || !m_pVectorFrameShapes || frame < 0 || frame >= m_numFrames) return;
    Vector_Shape* shape = Vector_GetShape(this, m_pVectorFrameShapes[frame]);
    if (!shape) return;
    const zvMatrix m = SpriteMatrix(xorigin, yorigin, xscale, yscale, angle, x, y);
    const zvMatrix fill = FillSpace();
    SavedStates saved;
    DrawVectorShape(shape, &m, &fill, VertexColour(colour, alpha), g_SVG_AA);
}

void CSprite::DrawSWF(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha) const {
    const SWF_Timeline* tl = SWF_GetTimeline(this);
    if (!m_ppSWFDictionary || !tl || tl->numFrames <= 0 || tl->frames.empty()) return;
    // The remainder keeps the sign of frame, hence the correction below: with 10 frames, -1
    // becomes 9 and 12 becomes 2.
    int f = frame % tl->numFrames;
    if (f < 0) f += tl->numFrames;
    if (size_t(f) >= tl->frames.size()) return;
    const SWF_TimelineFrame& tf = tl->frames[size_t(f)];
    // Shape points are in twips, so the origin is scaled up to them and the scale takes them down
    // to pixels. With xorigin 10 and xscale 2, a point at 300 twips lands (300 - 200) * 0.1 = 10
    // pixels right of x.
    const zvMatrix m = SpriteMatrix(xorigin * g_inv_SWF_twipscale, yorigin * g_inv_SWF_twipscale,
                                    xscale * g_SWF_twipscale, yscale * g_SWF_twipscale, angle, x, y);
    const zvMatrix fill = FillSpace();
    const uint32_t vc = VertexColour(colour, alpha);
    SavedStates saved;

    float u = 0, v = 0;
    RTexture* texture = nullptr;
    if (m_ppTPE && m_numTPE > 0 && m_ppTPE[0]) {
        RTexture* t = GR_Texture_Get(m_ppTPE[0]->texture);
        if (t && t->pTexture && t->textureWidth > 0 && t->textureHeight > 0) {
            texture = t;
            u = float(m_ppTPE[0]->x) / float(t->textureWidth);
            v = float(m_ppTPE[0]->y) / float(t->textureHeight);
        }
    }
    const bool texcoords = texture && g_ActiveUserShader != nullptr;
    // Takes a mask's shape back out of the stencil buffer.
    auto unmask = [&](const SWF_TimelineObject* mask) {
        // Draws the same shape with the same matrix and no fringe, as when the mask was added, so
        // that the same pixels are counted down. The stencil is still enabled here because it is
        // only switched off once no masks are left.
        MaskWriting(kOpDecr);
        SWF_DictionaryItem* item = SWF_Item(this, mask->dictIndex);
        if (mask->hasCharacter && item && item->kind == SWF_ITEM_SHAPE)
            DrawVectorShape(&static_cast<SWF_ShapeItem*>(item)->shape, Mul(mask->matrix, m), 1.0f, false, texcoords,
                            &fill, vc, mask->colourMul, mask->colourAdd, texture, u, v);
    };

    std::vector<const SWF_TimelineObject*> masks;
    masks.reserve(tf.objects.size());
    for (const SWF_TimelineObject& o : tf.objects) {
        for (size_t i = 0; i < masks.size();) {
            // A mask still covers objects at its own clipDepth: with clipDepth 5 it clips depth 5
            // and is removed before depth 6. Masks may leave in any order, since each only takes
            // its own count away.
            if (masks[i]->clipDepth < o.depth) {
                unmask(masks[i]);
                masks.erase(masks.begin() + std::ptrdiff_t(i));
                // Needed even when no masks remain, because unmasking left colour and depth writes
                // off.
                MaskTesting(saved, masks.size());
            } else {
                ++i;
            }
        }
        const bool isMask = o.clipDepth > 0;
        if (isMask) {
            masks.push_back(&o);
            g_States.SetRenderState(eRS_StencilEnable, 1);
            MaskWriting(kOpIncr);
        }
        if (masks.empty()) g_States.SetRenderState(eRS_StencilEnable, 0);
        // Masks are drawn without the anti-aliasing fringe, matching the way unmask draws them.
        DrawSWFObject(&o, m, &fill, vc, isMask ? false : g_SWF_AA);
        if (isMask) MaskTesting(saved, masks.size());
    }
    // Takes out masks that last to the end of the frame, so their counts don't clip whatever is
    // drawn next, such as the following tile. The saved states return after this.
    for (const SWF_TimelineObject* mask : masks) unmask(mask);
}

namespace {

// Tile positions along one axis: the first tile's position and the count.
void TileAxis(bool tiled, float pos, float areaStart, float areaSize, float tile, float originOffset, float* first,
              int* count) {
    if (!tiled) {
        *first = pos;
        *count = 1;
        return;
    }
    // Finds the tile, in step with pos, whose edge lies at or just before the area's start. With
    // pos 10, area 0 to 100, tile 32 and no offset, e is 10, the first tile is at -22 and the
    // count is 4 + 1 = 5, reaching 138. The extra tile makes up for the part lost before the
    // start.
    float e = std::fmod(pos - areaStart - originOffset, tile);
    if (e < 0) e += tile;
    *first = areaStart + originOffset + (e > 0 ? e - tile : e);
    *count = int(std::ceil(areaSize / tile)) + 1;
}

template <typename DrawOne>
void DrawTiles(const CSprite* s, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaX,
               float areaY, float areaW, float areaH, DrawOne draw) {
    if (xscale == 0 || yscale == 0) return;
    const float tw = float(s->m_width) * std::fabs(xscale), th = float(s->m_height) * std::fabs(yscale);
    // A tile of no size (or a broken one) would never cover the area.
    if (!(tw > 0) || !(th > 0) || !std::isfinite(tw) || !std::isfinite(th)) return;
    // Turns the origin into its distance from the tile's left or top edge on screen. Mirroring
    // swaps the sides: width 32, origin 8 and xscale -1 give -8 + 32 = 24.
    float ox = float(s->m_xOrigin) * xscale, oy = float(s->m_yOrigin) * yscale;
    if (ox < 0) ox += tw;
    if (oy < 0) oy += th;
    float firstX = 0, firstY = 0;
    int cols = 0, rows = 0;
    TileAxis(tileX, x, areaX, areaW, tw, ox, &firstX, &cols);
    TileAxis(tileY, y, areaY, areaH, th, oy, &firstY, &rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) draw(firstX + float(c) * tw, firstY + float(r) * th);
}

}  // namespace

void CSprite::DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaX,
                           float areaY, float areaW, float areaH, uint32_t colour, float alpha) const {
    // Tile positions are where the sprite's origin goes, so the origin is passed along with each
    // one.
    DrawTiles(this, x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW, areaH, [&](float px, float py) {
        DrawSWF(frame, float(m_xOrigin), float(m_yOrigin), px, py, xscale, yscale, 0, colour, alpha);
    });
}

void CSprite::DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                              float areaX, float areaY, float areaW, float areaH, uint32_t colour, float alpha) const {
    DrawTiles(this, x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW, areaH, [&](float px, float py) {
        DrawVector(frame, float(m_xOrigin), float(m_yOrigin), px, py, xscale, yscale, 0, colour, alpha);
    });
}
