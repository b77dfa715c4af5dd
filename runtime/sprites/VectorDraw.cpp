// Drawing tessellated shapes: the anti-aliasing scale, colours through the
// colour transform, fringes, texture coordinates of gradient and bitmap
// fills, the immediate path through the vertex batch and the cached path
// through vertex buffers kept by the shape cache.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/graphics/BatchVertices.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorCache.h"
#include "runtime/sprites/VectorShapes.h"

// Expands tessellated fills and strokes into triangle lists, with an optional fringe that fades to
// zero alpha for anti-aliasing. The outer draw calls work out the fringe scale and a texture, then
// hand over to the long DrawVectorShape overload. That one draws from a cached vertex buffer in
// shape space when it can, and otherwise transforms points on the CPU and appends them to the
// batch. Both routes describe a fill or stroke as a Paint and produce vertices through VertexOf.
// They share one set of work buffers, so a fill or stroke has to be written out before the next
// one of its kind is prepared.
bool g_SWF_AA = false;
bool g_SVG_AA = false;
// Fringe width in pixels, as AAScale turns it into shape units; a larger value gives a softer
// edge.
float g_SWF_AA_extrascale = 1.0f;
float g_SVG_AA_extrascale = 1.0f;

namespace {

// Work buffers shared by every shape drawn: transformed points and fringe
// points of fills and strokes, and colours with and without alpha.
struct WorkBuffers {
    // Fills and strokes have separate buffers of a fixed size that never grow, so counts are
    // clamped or the sub-shape is rejected before anything is written here.
    std::vector<VectorPoint> fill, fillAA, line, lineAA;
    std::vector<uint32_t> colours, coloursAA;
    WorkBuffers()
        : fill(kVectorMaxSubShapeVerts),
          fillAA(kVectorMaxSubShapeVerts),
          line(kVectorMaxSubShapeVerts),
          lineAA(kVectorMaxSubShapeVerts),
          colours(kVectorMaxSubShapeVerts),
          coloursAA(kVectorMaxSubShapeVerts) {}
};
WorkBuffers& Work() {
    // Built on the first draw that needs it, then reused, so drawing a shape does not allocate
    // these arrays again.
    static WorkBuffers buffers;
    return buffers;
}

// Channel 0 is the lowest byte and channel 3 the highest, which NoAlpha treats as alpha.
uint32_t Channel(uint32_t c, int i) { return (c >> (8 * i)) & 0xFF; }

// The tint combined with the colour multiplier, per channel.
void Multiplied(uint32_t tint, const int32_t* mul, int32_t* out) {
    // Adding 1 makes a full tint neutral: 255 with a multiplier of 256 gives 256 * 256 >> 8 = 256,
    // so the multiplier passes through unchanged. A tint of 127 gives 128, one half.
    for (int i = 0; i < 4; ++i) out[i] = int32_t(((Channel(tint, i) + 1) * uint32_t(mul[i])) >> 8);
}

// A multiplier of 256 means one. A channel of 200 with multiplier 128 and addend 10 gives 200 *
// 128 / 256 + 10 = 110. The sum is clamped before packing, since a value outside 0 to 255 would
// spill into the neighbouring channels.
uint32_t StyleColour(uint32_t k, const int32_t* m, const int32_t* add) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int64_t c = (int64_t(m[i]) * int64_t(Channel(k, i))) / 256 + add[i];
        out |= uint32_t(std::clamp<int64_t>(c, 0, 255)) << (8 * i);
    }
    return out;
}

// The texture supplies the colour here, so the multiplier itself becomes the vertex colour. A
// neutral 256 is clamped to 255, which is full white.
uint32_t TexturedColour(const int32_t* m, const int32_t* add) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= uint32_t(std::clamp<int64_t>(int64_t(m[i]) + add[i], 0, 255)) << (8 * i);
    return out;
}

// Outer fringe points keep the colour of the edge and lose only alpha, so the interpolated edge
// fades out without shifting towards another hue.
uint32_t NoAlpha(uint32_t c) { return c & 0x00FFFFFFu; }

// Points are row vectors with the translation in elements 12 and 13; z and w are left out, so this
// suits flat affine matrices and not perspective.
VectorPoint Transform(const zvMatrix& m, float x, float y) {
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

// Sets just the elements that differ, and so relies on a default zvMatrix being the identity, as
// does Translate.
zvMatrix Scale(float sx, float sy) {
    zvMatrix m;
    m.m[0] = sx;
    m.m[5] = sy;
    return m;
}
zvMatrix Translate(float x, float y, float z = 0) {
    zvMatrix m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}
// Callers put the transform that applies first on the left, as in shape, world, view, projection.
zvMatrix Mul(const zvMatrix& a, const zvMatrix& b) {
    zvMatrix out;
    zvMatrix::Multiply(&out, &a, &b);
    return out;
}

// Shape units per fringe width: the extra scale over half the larger screen
// length, in viewport pixels, of the shape's unit vectors.
float AAScale(const zvMatrix& m, float extrascale, bool aa) {
    // Without anti-aliasing no fringe is built, so the value has no effect on the geometry.
    if (!aa) return 1.0f;
    zvMatrix world, view, projection;
    Graphics::GetMatrix(MATRIX_WORLD, world.m);
    Graphics::GetMatrix(MATRIX_VIEW, view.m);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection.m);
    const zvMatrix f = Mul(Mul(Mul(m, world), view), projection);
    // The measurement is taken at the current draw depth, because under a perspective projection
    // the size on screen depends on it.
    const float d = GR_Depth;
    float sx[3], sy[3];
    // The origin and the ends of the two unit vectors, so both axes are measured, including any
    // rotation or skew.
    const float pts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = pts[i][0], y = pts[i][1];
        const float px = x * f.m[0] + y * f.m[4] + d * f.m[8] + f.m[12];
        const float py = x * f.m[1] + y * f.m[5] + d * f.m[9] + f.m[13];
        const float pw = x * f.m[3] + y * f.m[7] + d * f.m[11] + f.m[15];
        sx[i] = px / pw * float(g_ViewPortW);
        sy[i] = py / pw * float(g_ViewPortH);
    }
    float l = 0;
    for (int i = 1; i < 3; ++i) {
        const float dist = std::hypot(sx[i] - sx[0], sy[i] - sy[0]);
        // A distance that is not a number fails this test too, and so cannot spoil the maximum.
        if (dist > 0) l = std::max(l, dist);
    }
    // Normalised coordinates span 2 across the viewport, while the code above multiplied by its
    // full size, so lengths are twice the pixels.
    l *= 0.5f;
    // If a shape unit covers 4 pixels, an extra scale of 1 gives 0.25 shape units, one pixel on
    // screen. A shape collapsed to a point has length 0 and gets the plain extra scale instead of
    // a division by zero.
    return l > 0 ? extrascale / l : extrascale;
}

// Appends triangles to the batch in runs that fit it. `per` vertices make
// one unit (3 a triangle, 6 a fringe quad); write(i, out) fills unit i.
template <typename Write>
int Emit(size_t units, int per, void* texture, int format, Write write) {
    if (units == 0) return 0;
    // Whole units per run, so no triangle or quad is split between two allocations. Room for 1000
    // vertices holds 166 quads, and 400 quads go out as 166, 166 and 68. The lower bound of 1
    // keeps the loop advancing.
    const int capacity = std::max(1, Graphics::GetMaxDynamicVertexCount() / per);
    size_t done = 0;
    while (done < units) {
        const int run = int(std::min<size_t>(units - done, size_t(capacity)));
        auto* out = static_cast<uint8_t*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, format, run * per));
        // A refused allocation ends the drawing; the units already written still count in the
        // result.
        if (!out) break;
        // `format` doubles as the vertex size in bytes, so it serves as the stride.
        for (int i = 0; i < run; ++i) write(done + size_t(i), out + size_t(i) * size_t(per) * size_t(format));
        done += size_t(run);
    }
    // Converts units to triangles: 400 quads of 6 vertices are 800 triangles.
    return int(done) * per / 3;
}

// The format picks the vertex layout: 24 bytes with texture coordinates, otherwise 16 without.
// Each struct must be exactly as large as its format, since callers step by that number. The copy
// goes through memcpy because `out` is a plain byte pointer.
void Put(uint8_t* out, int format, VectorPoint p, float z, uint32_t colour, float u, float v) {
    if (format == 24) {
        const TexturedVertex vert{p.x, p.y, z, colour, u, v};
        std::memcpy(out, &vert, sizeof vert);
    } else {
        const ColouredVertex vert{p.x, p.y, z, colour};
        std::memcpy(out, &vert, sizeof vert);
    }
}

// What one fill or stroke is drawn with.
struct Paint {
    const VectorPoint* pts;      // transformed (or shape) points
    const VectorPoint* fringe;   // their fringe copies; null without
    const uint32_t* colours;     // per point, or null for `colour`
    const uint32_t* coloursAA;   // the same without alpha
    uint32_t colour, colourAA;   // the single colour
    const zvMatrix* uv;          // texture coordinates from the shape points; null: (u, v)
    const VectorPoint* source;   // untransformed points (for uv)
    const VectorPoint* offsets;  // fringe offsets (for uv)
    float s;
    float u, v;
    float z;
    int format;
    void* texture;
};

// Makes one vertex of either the shape's edge (inner) or its fringe copy (outer). The outer form
// needs `fringe`, so callers ask for it only when that is set.
void VertexOf(const Paint& p, uint16_t i, bool outer, uint8_t* out) {
    const VectorPoint pos = outer ? p.fringe[i] : p.pts[i];
    const uint32_t c = p.colours ? (outer ? p.coloursAA[i] : p.colours[i]) : (outer ? p.colourAA : p.colour);
    float u = p.u, v = p.v;
    // Texture coordinates come from the untransformed points. A fringe point is pushed out by its
    // offset in shape units first, so the texture runs on into the fringe instead of stretching.
    // Without a matrix, the vertices of the paint share the one (u, v).
    if (p.uv) {
        float x = p.source[i].x, y = p.source[i].y;
        if (outer) {
            x += p.offsets[i].x * p.s;
            y += p.offsets[i].y * p.s;
        }
        const VectorPoint t = Transform(*p.uv, x, y);
        u = t.x;
        v = t.y;
    }
    Put(out, p.format, pos, p.z, c, u, v);
}

// Draws the fringe before the interior and returns the triangles emitted for both.
int DrawPaint(const Paint& p, const std::vector<VectorIndexPair>& fringeEdges,
              const std::vector<VectorTriangle>& triangles) {
    int drawn = 0;
    const int stride = p.format;
    if (p.fringe)
        drawn += Emit(fringeEdges.size(), 6, p.texture, p.format, [&](size_t k, uint8_t* out) {
            // One edge becomes a quad between the edge and its fringe copy: triangles (a, b, outer
            // a) and (outer a, b, outer b), which share the diagonal from outer a to b.
            const VectorIndexPair e = fringeEdges[k];
            VertexOf(p, e.a, false, out);
            VertexOf(p, e.b, false, out + stride);
            VertexOf(p, e.a, true, out + 2 * stride);
            VertexOf(p, e.a, true, out + 3 * stride);
            VertexOf(p, e.b, false, out + 4 * stride);
            VertexOf(p, e.b, true, out + 5 * stride);
        });
    drawn += Emit(triangles.size(), 3, p.texture, p.format, [&](size_t k, uint8_t* out) {
        const VectorTriangle t = triangles[k];
        VertexOf(p, t.a, false, out);
        VertexOf(p, t.b, false, out + stride);
        VertexOf(p, t.c, false, out + 2 * stride);
    });
    return drawn;
}

// Indices are 16-bit, so no triangle or edge reaches past the work buffers:
// a longer array is worked out only as far as they hold.
size_t InWorkBuffers(size_t n) { return std::min<size_t>(n, kVectorMaxSubShapeVerts); }

// Points that have a fringe copy: a shape may carry fewer offsets than
// points, and its fringe edges then index only the points with one.
size_t FringeCount(const std::vector<VectorPoint>& points, const std::vector<VectorPoint>& offsets) {
    return InWorkBuffers(std::min(points.size(), offsets.size()));
}

// The first `count` points moved by M into `out`; fringe copies moved by
// their offsets times s through M's linear part.
void TransformPoints(const zvMatrix& m, const std::vector<VectorPoint>& in, size_t count, VectorPoint* out) {
    for (size_t i = 0; i < count; ++i) out[i] = Transform(m, in[i].x, in[i].y);
}
// `moved` already includes the translation, so the offset goes through the linear part alone. An
// offset of (1, 0) with s = 0.25 and a matrix scaling by 4 moves the point by exactly 1.
void FringePoints(const zvMatrix& m, float s, const VectorPoint* moved, const std::vector<VectorPoint>& offsets,
                  size_t count, VectorPoint* out) {
    for (size_t i = 0; i < count; ++i) {
        const float ox = offsets[i].x * s, oy = offsets[i].y * s;
        out[i] = {moved[i].x + ox * m.m[0] + oy * m.m[4], moved[i].y + ox * m.m[1] + oy * m.m[5]};
    }
}

// Fills both arrays in step, so index i gives the inner and the outer colour of the same point.
// The source must hold at least `count` colours.
void Colours(const std::vector<uint32_t>& source, size_t count, const int32_t* m, const int32_t* add, uint32_t* out,
             uint32_t* outAA) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = StyleColour(source[i], m, add);
        outAA[i] = NoAlpha(out[i]);
    }
}

// The result has three cases. A missing page entry returns null with a null entry; an entry whose
// texture is not usable returns null but still sets the entry; otherwise both are set. The
// textured fills use the difference to decide whether to skip one fill or leave the style group.
RTexture* PageTexture(const CSprite* sprite, int index, const ZVTPageEntry** entry) {
    *entry = nullptr;
    if (!sprite->m_ppTPE || index < 0 || index >= sprite->m_numTPE || !sprite->m_ppTPE[index]) return nullptr;
    *entry = sprite->m_ppTPE[index];
    RTexture* t = GR_Texture_Get((*entry)->texture);
    return t && t->pTexture && t->textureWidth > 0 && t->textureHeight > 0 ? t : nullptr;
}

// The texture of the sprite's first page entry and the entry's place on it.
RTexture* FirstFrameTexture(const CSprite* sprite, float* u, float* v) {
    const ZVTPageEntry* e = nullptr;
    RTexture* t = PageTexture(sprite, 0, &e);
    *u = *v = 0;
    if (!t) return nullptr;
    *u = float(e->x) / float(t->textureWidth);
    *v = float(e->y) / float(t->textureHeight);
    return t;
}

void* BackEnd(RTexture* t) { return t ? t->pTexture : nullptr; }

}  // namespace

void VectorShapes_ResetForTest() {
    g_SWF_AA = g_SVG_AA = false;
    g_SWF_AA_extrascale = g_SVG_AA_extrascale = 1.0f;
    VectorShapeCache_Reset();
}

// Builds the whole shape in its own space at depth 0, with colours and fringe width baked in; that
// is why the cache tells buffers apart by colour key and scale. `vertexCount` is an upper bound,
// and `*written` reports the vertices really stored. The caller owns the new buffer and must check
// that it is valid, as the return value is true either way.
bool CSprite::ConstructVectorShapeVB(VertexBuffer** out, int vertexCount, int* written, const Vector_Shape* shape,
                                     float s, bool aa, bool texcoords, const int32_t* mul, const int32_t* add, float u,
                                     float v) {
    *out = nullptr;
    *written = 0;
    const int format = texcoords ? 24 : 16;
    std::vector<uint8_t> block(size_t(std::max(vertexCount, 0)) * size_t(format));
    WorkBuffers& w = Work();
    size_t at = 0;  // vertices written
    // Checked for a whole quad or triangle at a time, so the vertices written form complete
    // triangles even when the bound is reached.
    auto room = [&](size_t n) { return at + n <= size_t(vertexCount); };
    auto write = [&](const Paint& p, const std::vector<VectorIndexPair>& edges,
                     const std::vector<VectorTriangle>& tris) {
        if (p.fringe)
            for (const VectorIndexPair& e : edges) {
                if (!room(6)) return;
                uint8_t* o = block.data() + at * size_t(format);
                VertexOf(p, e.a, false, o);
                VertexOf(p, e.b, false, o + format);
                VertexOf(p, e.a, true, o + 2 * format);
                VertexOf(p, e.a, true, o + 3 * format);
                VertexOf(p, e.b, false, o + 4 * format);
                VertexOf(p, e.b, true, o + 5 * format);
                at += 6;
            }
        // Interior triangles follow the fringe, the same order as in DrawPaint.
        for (const VectorTriangle& t : tris) {
            if (!room(3)) return;
            uint8_t* o = block.data() + at * size_t(format);
            VertexOf(p, t.a, false, o);
            VertexOf(p, t.b, false, o + format);
            VertexOf(p, t.c, false, o + 2 * format);
            at += 3;
        }
    };
    for (const Vector_StyleGroup& g : shape->styleGroups)
        for (const Vector_SubShape& sub : g.subShapes) {
            Paint p{};
            p.s = s;
            p.u = u;
            p.v = v;
            p.z = 0;  // the draw places the buffer at its depth
            p.format = format;
            const Vector_FillStyleData* style = g.FillStyle(sub.fillStyle);
            // Fills that would need a texture are passed over here. A gradient qualifies when its
            // points carry their own colours.
            if (sub.fillStyle >= 0 && !sub.fillTriangles.empty() && style &&
                (style->type == VECTOR_FILL_SOLID ||
                 (style->type == VECTOR_FILL_GRADIENT && !sub.pointColours.empty()))) {
                // The points are written as they are: only their fringe
                // copies and colours go through the work buffers.
                const bool fringe = aa && !sub.fillFringeOffsets.empty();
                if (fringe && sub.fillFringeOffsets.size() > kVectorMaxSubShapeVerts) {
                    dbg_csol.Output("SWF/Vector subshape has too many aa verts!!");
                    // Skips the stroke of this sub-shape as well as its fill.
                    continue;
                }
                p.pts = sub.points.data();
                if (fringe) {
                    // The fringe is widened in shape units without a matrix, since the transform
                    // is applied when the buffer is drawn. Only the offset's length depends on s,
                    // which is what ties the buffer to a scale.
                    for (size_t i = 0; i < FringeCount(sub.points, sub.fillFringeOffsets); ++i)
                        w.fillAA[i] = {sub.points[i].x + sub.fillFringeOffsets[i].x * s,
                                       sub.points[i].y + sub.fillFringeOffsets[i].y * s};
                    p.fringe = w.fillAA.data();
                }
                if (style->type == VECTOR_FILL_SOLID) {
                    p.colour = StyleColour(static_cast<const Vector_SolidFillStyleData*>(style)->colour, mul, add);
                    p.colourAA = NoAlpha(p.colour);
                } else {
                    Colours(sub.pointColours, InWorkBuffers(sub.points.size()), mul, add, w.colours.data(),
                            w.coloursAA.data());
                    p.colours = w.colours.data();
                    p.coloursAA = w.coloursAA.data();
                }
                write(p, sub.fillFringeEdges, sub.fillTriangles);
            }
            if (sub.lineStyle >= 0 && size_t(sub.lineStyle) < g.lineStyles.size() && !sub.lineTriangles.empty() &&
                !sub.linePoints.empty()) {
                Paint l{};
                l.s = s;
                l.u = u;
                l.v = v;
                l.z = 0;
                l.format = format;
                l.pts = sub.linePoints.data();
                if (aa && !sub.lineFringeOffsets.empty()) {
                    // Strokes have no size check of their own; FringeCount limits the loop to what
                    // the work buffer holds.
                    for (size_t i = 0; i < FringeCount(sub.linePoints, sub.lineFringeOffsets); ++i)
                        w.lineAA[i] = {sub.linePoints[i].x + sub.lineFringeOffsets[i].x * s,
                                       sub.linePoints[i].y + sub.lineFringeOffsets[i].y * s};
                    l.fringe = w.lineAA.data();
                }
                l.colour = StyleColour(g.lineStyles[size_t(sub.lineStyle)], mul, add);
                l.colourAA = NoAlpha(l.colour);
                write(l, sub.lineFringeEdges, sub.lineTriangles);
            }
        }
    auto* vb = new VertexBuffer();
    // Sized by the vertices written, which may be fewer than the block was allocated for.
    vb->Init(format, int(at), 0);
    vb->UpdateFromBuffer(block.data(), int(at * size_t(format)));
    *out = vb;
    *written = int(at);
    return true;
}

// The shared core of the draw calls; returns the number of triangles drawn. It tries the cached
// route first and falls through to the immediate one when the shape cannot be cached or the budget
// has no room.
int CSprite::DrawVectorShape(Vector_Shape* shape, zvMatrix m, float s, bool aa, bool texcoords,
                             const zvMatrix* fillMatrix, uint32_t tint, const int32_t* mul, const int32_t* add,
                             RTexture* texture, float u, float v) const {
    if (!shape) return 0;
    int32_t mc[4];
    // The tint is folded into the multipliers once, so the cache key, the cached colours and the
    // immediate colours agree.
    Multiplied(tint, mul, mc);

    // A cached buffer is drawn in one call with one texture, so shapes whose fills each need their
    // own go the immediate way.
    if (g_VectorShapeLRUSizeLimit > 0 && !shape->hasTexturedFill) {
        const VectorShapeCacheGroupKey key(texcoords, mc, add);
        VectorShapeCacheGroup* group = VectorShapeCache_FindOrAdd(shape, key);
        // Scale 0 stands for a buffer without fringes and matches no positive scale.
        const float wanted = aa ? s : 0.0f;
        // A buffer built at 0.25 serves scales from 0.2 to 0.3125, so a slow zoom rebuilds it now
        // and then, not each frame.
        VectorShapeCacheEntry* entry = group->FindMatchingEntry(wanted, 1.25f, true);
        if (!entry) {
            const int count = int(aa ? shape->numVertsWithAA : shape->numVerts);
            const int bytes = count * (texcoords ? 24 : 16);
            bool room = true;
            if (int64_t(g_VectorShapeLRUCurrSize) + bytes + kVectorShapeCacheEntryBytes > g_VectorShapeLRUSizeLimit)
                room = FreeSpaceFromVectorShapeLRU(bytes + kVectorShapeCacheEntryBytes, group, true, -1, -1);
            if (room) {
                VertexBuffer* vb = nullptr;
                int written = 0;
                ConstructVectorShapeVB(&vb, count, &written, shape, s, aa, texcoords, mc, add, u, v);
                // Without buffer objects nothing can be cached: drawn immediately.
                if (!vb->IsValid()) {
                    delete vb;
                    goto immediate;
                }
                entry = new VectorShapeCacheEntry();
                entry->scale = wanted;
                entry->vb = vb;
                entry->numVerts = written;
                // Records the bound asked for, the same amount that room was made for, not the
                // vertices written.
                entry->dataSize = bytes;
                group->AddEntry(entry);
                // Must follow the line that sets dataSize, because the list adds that size to its
                // total.
                AddVectorShapeToLRU(entry);
            }
        }
        if (entry) {
            // The frame stamp and the move to the front belong together: freeing stops at the
            // first recent entry and so depends on the list being sorted by this stamp.
            entry->lastUsedFrame = g_GlobalGameFrame;
            MoveVectorShapeToFrontOfLRU(entry);
            zvMatrix world;
            Graphics::GetMatrix(MATRIX_WORLD, world.m);
            // Built at depth 0: the depth of this draw goes in through the world.
            const zvMatrix placed = Mul(Mul(m, Translate(0, 0, GR_Depth)), world);
            Graphics::SetMatrix(MATRIX_WORLD, placed.m);
            // Vertices waiting in the batch go out before the buffer does, which keeps shapes in
            // their drawing order.
            Graphics::Flush();
            if (entry->numVerts > 0)
                Graphics::DrawArrayFromVB(PRIM_TRIANGLELIST, entry->numVerts, 0, texcoords ? 24 : 16,
                                          texcoords ? BackEnd(texture) : nullptr, entry->vb);
            // Puts back the world matrix read above, so later draws do not inherit this shape's
            // placement.
            Graphics::SetMatrix(MATRIX_WORLD, world.m);
            return entry->numVerts / 3;
        }
    }

// Sub-shapes are drawn in stored order, each fill before its stroke, so the stroke lies on top.
immediate:
    // Immediate: transformed on the CPU into the batch.
    WorkBuffers& w = Work();
    int drawn = 0;
    const float z = GR_Depth;
    // Depends on nothing in the shape, so it is worked out once for all textured fills.
    const uint32_t texturedColour = TexturedColour(mc, add);
    for (const Vector_StyleGroup& g : shape->styleGroups) {
        for (const Vector_SubShape& sub : g.subShapes) {
            if (sub.fillStyle >= 0 && !sub.fillTriangles.empty()) {
                // The transform below covers all points, so a sub-shape larger than the work
                // buffers has to be refused first. The stroke is skipped with it.
                if (sub.points.size() > kVectorMaxSubShapeVerts) {
                    dbg_csol.Output("SWF/Vector subshape has too many verts!!");
                    continue;
                }
                TransformPoints(m, sub.points, sub.points.size(), w.fill.data());
                const bool fringe = aa && !sub.fillFringeOffsets.empty();
                if (fringe) {
                    if (sub.fillFringeOffsets.size() > kVectorMaxSubShapeVerts) {
                        dbg_csol.Output("SWF/Vector subshape has too many aa verts!!");
                        continue;
                    }
                    FringePoints(m, s, w.fill.data(), sub.fillFringeOffsets,
                                 FringeCount(sub.points, sub.fillFringeOffsets), w.fillAA.data());
                }
                const Vector_FillStyleData* style = g.FillStyle(sub.fillStyle);
                Paint p{};
                p.pts = w.fill.data();
                p.fringe = fringe ? w.fillAA.data() : nullptr;
                p.s = s;
                p.u = u;
                p.v = v;
                p.z = z;
                // The untransformed points and offsets matter only for textured fills, where
                // VertexOf derives texture coordinates from them.
                p.source = sub.points.data();
                p.offsets = sub.fillFringeOffsets.data();
                const bool coloured = style && (style->type == VECTOR_FILL_SOLID ||
                                                (style->type == VECTOR_FILL_GRADIENT && !sub.pointColours.empty()));
                if (coloured) {
                    if (style->type == VECTOR_FILL_SOLID) {
                        p.colour = StyleColour(static_cast<const Vector_SolidFillStyleData*>(style)->colour, mc, add);
                        p.colourAA = NoAlpha(p.colour);
                    } else {
                        Colours(sub.pointColours, sub.points.size(), mc, add, w.colours.data(), w.coloursAA.data());
                        p.colours = w.colours.data();
                        p.coloursAA = w.coloursAA.data();
                    }
                    // Plain colours need no texture. With `texcoords` set they still carry the
                    // larger vertex and the single (u, v), so that a user shader has a texture to
                    // read.
                    p.format = texcoords ? 24 : 16;
                    p.texture = texcoords ? BackEnd(texture) : nullptr;
                    drawn += DrawPaint(p, sub.fillFringeEdges, sub.fillTriangles);
                } else if (style) {
                    // Textured fills: a gradient without point colours, or a bitmap.
                    zvMatrix uv;
                    RTexture* t = nullptr;
                    bool stopGroup = false;
                    uint32_t address = 1;
                    if (style->type == VECTOR_FILL_GRADIENT) {
                        const auto* gr = static_cast<const Vector_GradientFillStyleData*>(style);
                        // An optional extra matrix from the caller follows the gradient's own;
                        // bitmap fills ignore it.
                        const zvMatrix fg = fillMatrix ? Mul(gr->matrix, *fillMatrix) : gr->matrix;
                        if (gr->tpeIndex < 0) {
                            // A texture of its own is covered edge to edge, so the gradient matrix
                            // gives the final coordinates.
                            t = gr->pTexture;
                            uv = fg;
                        } else {
                            const ZVTPageEntry* e = nullptr;
                            t = PageTexture(this, gr->tpeIndex, &e);
                            if (!t)
                                stopGroup = e != nullptr;
                            else {
                                const float tw = float(t->textureWidth), th = float(t->textureHeight);
                                // Squeezes the range 0 to 1 into the entry's place on the page.
                                // For x = 64 and w = 33 on a texture 256 wide, 0 maps to 64 / 256
                                // = 0.25 and 1 to 96 / 256 = 0.375. Using w - 1 keeps the far end
                                // within the entry, away from its neighbour on the page.
                                uv = Mul(Mul(fg, Scale(float(e->w - 1) / tw, float(e->h - 1) / th)),
                                         Translate(float(e->x) / tw, float(e->y) / th));
                            }
                        }
                    } else if (style->type == VECTOR_FILL_BITMAP) {
                        const auto* bf = static_cast<const Vector_BitmapFillStyleData*>(style);
                        const SWF_DictionaryItem* item = SWF_Item(this, bf->dictIndex);
                        const auto* bitmap =
                            item && item->kind == SWF_ITEM_BITMAP ? static_cast<const SWF_Bitmap*>(item) : nullptr;
                        // Modes 0 and 2 give address mode 0; other modes give 1, the value
                        // gradients use.
                        address = (bf->mode & ~2) != 0 ? 1 : 0;
                        if (bitmap && bitmap->tpeIndex < 0) {
                            t = bitmap->pTexture;
                            // The bitmap matrix yields pixels, which the scale turns into
                            // fractions; the size test keeps the division valid.
                            if (t && t->textureWidth > 0 && t->textureHeight > 0)
                                uv = Mul(bf->matrix,
                                         Scale(1.0f / float(t->textureWidth), 1.0f / float(t->textureHeight)));
                            else
                                t = nullptr;
                        } else if (bitmap) {
                            const ZVTPageEntry* e = nullptr;
                            t = PageTexture(this, bitmap->tpeIndex, &e);
                            if (!t)
                                stopGroup = e != nullptr;
                            else if (e->w > 0 && e->h > 0 && e->original_width > 0 && e->original_height > 0) {
                                const float tw = float(t->textureWidth), th = float(t->textureHeight);
                                const float ow = e->original_width, oh = e->original_height;
                                // The entry may hold the bitmap at a reduced size, so its position
                                // is first expressed in original pixels and all is then scaled
                                // down together. With x = 100, w = 50, an original width of 200
                                // and a texture 1000 wide, pixel 80 becomes 80 + 400 = 480, and
                                // 480 * 0.25 / 1000 = 0.12, which is texel 120.
                                uv = Mul(Mul(bf->matrix,
                                             Translate(float(e->x) * ow / float(e->w), float(e->y) * oh / float(e->h))),
                                         Scale((float(e->w) / ow) / tw, (float(e->h) / oh) / th));
                            } else {
                                t = nullptr;
                            }
                        }
                    }
                    // The page entry exists but its texture cannot be used: the rest of this style
                    // group is left out, strokes included, and the next group goes on. With no
                    // entry at all, just this fill is skipped.
                    if (stopGroup) break;
                    if (t && t->pTexture) {
                        // Set ahead of the vertices because the addressing mode varies from fill
                        // to fill.
                        g_States.SetSamplerState(0, eSS_AddressU, address);
                        g_States.SetSamplerState(0, eSS_AddressV, address);
                        p.colour = texturedColour;
                        p.colourAA = NoAlpha(texturedColour);
                        p.uv = &uv;
                        // Textured fills need coordinates whatever `texcoords` says, so the larger
                        // vertex is used regardless.
                        p.format = 24;
                        p.texture = t->pTexture;
                        drawn += DrawPaint(p, sub.fillFringeEdges, sub.fillTriangles);
                    }
                }
            }
            if (sub.lineStyle >= 0 && !sub.lineTriangles.empty() && !sub.linePoints.empty() &&
                size_t(sub.lineStyle) < g.lineStyles.size()) {
                // Strokes are clamped to the work buffers where fills are refused; 16-bit indices
                // cannot reach beyond them.
                TransformPoints(m, sub.linePoints, InWorkBuffers(sub.linePoints.size()), w.line.data());
                const bool fringe = aa && !sub.lineFringeOffsets.empty();
                if (fringe)
                    FringePoints(m, s, w.line.data(), sub.lineFringeOffsets,
                                 FringeCount(sub.linePoints, sub.lineFringeOffsets), w.lineAA.data());
                Paint l{};
                l.pts = w.line.data();
                l.fringe = fringe ? w.lineAA.data() : nullptr;
                l.s = s;
                l.u = u;
                l.v = v;
                l.z = z;
                // A stroke has one colour throughout, so the per-point colour arrays stay null.
                l.colour = StyleColour(g.lineStyles[size_t(sub.lineStyle)], mc, add);
                l.colourAA = NoAlpha(l.colour);
                l.format = texcoords ? 24 : 16;
                l.texture = texcoords ? BackEnd(texture) : nullptr;
                drawn += DrawPaint(l, sub.lineFringeEdges, sub.lineTriangles);
            }
        }
    }
    return drawn;
}

// Forwards shape items and returns their triangle count; null or another kind of item draws
// nothing and gives 0.
int CSprite::DrawDictionaryItem(SWF_DictionaryItem* item, zvMatrix m, float s, bool aa, bool texcoords,
                                const zvMatrix* fillMatrix, uint32_t colour, const int32_t* mul, const int32_t* add,
                                RTexture* texture, float u, float v) const {
    if (!item || item->kind != SWF_ITEM_SHAPE) return 0;
    return DrawVectorShape(&static_cast<SWF_ShapeItem*>(item)->shape, m, s, aa, texcoords, fillMatrix, colour, mul, add,
                           texture, u, v);
}

// Draws one timeline object with its own matrix applied before the sprite's and its own colour
// transform. The triangle count is not passed on: the result is 0 whether or not something was
// drawn.
int CSprite::DrawSWFObject(const SWF_TimelineObject* o, const zvMatrix& spriteMatrix, const zvMatrix* fillMatrix,
                           uint32_t colour, bool aa) const {
    if (!o) return 0;
    const zvMatrix m = Mul(o->matrix, spriteMatrix);
    const float s = AAScale(m, g_SWF_AA_extrascale, aa);
    float u = 0, v = 0;
    RTexture* texture = FirstFrameTexture(this, &u, &v);
    // Texture coordinates on plain fills are of use only to a user shader; without one the smaller
    // vertex is enough.
    const bool texcoords = texture && g_ActiveUserShader != nullptr;
    if (o->hasCharacter == 0) return 0;
    SWF_DictionaryItem* item = SWF_Item(this, o->dictIndex);
    if (!item || item->kind != SWF_ITEM_SHAPE) return 0;
    DrawVectorShape(&static_cast<SWF_ShapeItem*>(item)->shape, m, s, aa, texcoords, fillMatrix, colour, o->colourMul,
                    o->colourAdd, texture, u, v);
    return 0;
}

// The overload for a shape that has no timeline object, so it supplies a neutral colour transform
// and leaves the colouring to `colour`. Returns the triangles drawn.
int CSprite::DrawVectorShape(Vector_Shape* shape, const zvMatrix* matrix, const zvMatrix* fillMatrix, uint32_t colour,
                             bool aa) const {
    if (!shape || !matrix) return 0;
    const float s = AAScale(*matrix, g_SVG_AA_extrascale, aa);
    // 256 is a multiplier of one; with a full tint of 255 the colours come out unchanged.
    static const int32_t kMul[4] = {256, 256, 256, 256}, kAdd[4] = {0, 0, 0, 0};
    float u = 0, v = 0;
    RTexture* texture = nullptr;
    bool texcoords = false;
    // A sprite with page entries uses its first one, and if that texture is unavailable the shape
    // is drawn without coordinates. The white texture steps in just for sprites that have no
    // entries, and u and v then stay 0.
    if (m_ppTPE && m_numTPE > 0) {
        texture = FirstFrameTexture(this, &u, &v);
        texcoords = texture && g_ActiveUserShader != nullptr;
    } else if (g_SolidWhiteTexturePtr) {
        texture = g_SolidWhiteTexturePtr;
        texcoords = g_ActiveUserShader != nullptr;
    }
    return DrawVectorShape(shape, *matrix, s, aa, texcoords, fillMatrix, colour, kMul, kAdd, texture, u, v);
}
