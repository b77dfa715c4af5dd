// Nine-slice layout and drawing. All-stretch settings write their quads
// straight into the vertex batch; any tiled part builds a vertex cache that
// repeated draws at the same size, frame and sprite reuse.
#include "runtime/sprites/NineSlice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"

namespace {

constexpr int kTexturedFormat = 24;  // TexturedVertex
constexpr float kPi = 3.1415927f;

// An interval of one axis of a quad: drawn [d0, d1) showing source u0 at d0
// and u1 at d1 (u0 > u1 when mirrored).
struct Run {
    float d0, d1, u0, u1;
};

// Clips a run's source to [lo, hi), moving the drawn edges by the same
// fraction; false when nothing is left.
bool ClipRun(Run* r, float lo, float hi) {
    const float srcLo = std::min(r->u0, r->u1), srcHi = std::max(r->u0, r->u1);
    if (srcHi <= lo || srcLo >= hi) return false;
    if (srcLo >= lo && srcHi <= hi) return true;
    const float du = r->u1 - r->u0, dd = r->d1 - r->d0;
    auto at = [&](float u) { return r->d0 + (u - r->u0) / du * dd; };
    float u0, u1;
    if (du > 0) {
        u0 = std::max(r->u0, lo);
        u1 = std::min(r->u1, hi);
    } else {
        u0 = std::min(r->u0, hi);
        u1 = std::max(r->u1, lo);
    }
    const float d0 = at(u0), d1 = at(u1);
    r->d0 = d0;
    r->d1 = d1;
    r->u0 = u0;
    r->u1 = u1;
    return d1 > d0;
}

// The runs one region contributes along one axis for a tile mode.
void Runs(const NineSliceSpan& s, int mode, std::vector<Run>* out) {
    out->clear();
    const float n = s.srcEnd - s.srcStart, span = s.dstEnd - s.dstStart;
    if (n <= 0 || span <= 0) return;
    if (mode == NINESLICE_STRETCH) {
        out->push_back({s.dstStart, s.dstEnd, s.srcStart, s.srcEnd});
        return;
    }
    const bool tiled = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR;
    const int copies = tiled ? static_cast<int>(std::ceil(span / n)) : 1;
    for (int k = 0; k < copies; ++k) {
        const float d0 = s.dstStart + float(k) * n, d1 = std::min(d0 + n, s.dstEnd);
        if (d1 <= d0) break;
        const float len = d1 - d0;
        if (mode == NINESLICE_MIRROR && (k & 1))
            out->push_back({d0, d1, s.srcEnd, s.srcEnd - len});
        else
            out->push_back({d0, d1, s.srcStart, s.srcStart + len});
    }
}

// The texture's coordinate of a frame pixel along one axis.
struct TexAxis {
    float page, offset, scale, texel;
    float operator()(float s) const { return (page + (s - offset) * scale) * texel; }
};

struct FrameTexture {
    RTexture* texture = nullptr;
    TexAxis u{}, v{};
    NineSliceTrim trim{};
};

// The frame's texture and how its pixels map onto it; false when it cannot
// be fetched.
bool FetchFrame(const CSprite* s, int frame, FrameTexture* out) {
    const float w = float(s->m_width), h = float(s->m_height);
    if (s->m_ppTPE) {
        const ZVTPageEntry* e = frame < s->m_numTPE ? s->m_ppTPE[frame] : nullptr;
        if (!e) return false;
        RTexture* t = GR_Texture_Get(e->texture, false, false, false, true);
        if (!t || !t->pTexture) return false;
        const float cw = e->crop_width > 0 ? float(e->crop_width) : w;
        const float ch = e->crop_height > 0 ? float(e->crop_height) : h;
        out->texture = t;
        out->u = {float(e->x), float(e->x_offset), float(e->w) / cw, t->texelW};
        out->v = {float(e->y), float(e->y_offset), float(e->h) / ch, t->texelH};
        out->trim = {float(e->x_offset), float(e->y_offset), float(e->x_offset) + cw, float(e->y_offset) + ch};
        return true;
    }
    if (!s->m_pTextures || frame >= s->m_numTextures) return false;
    const int id = s->m_pTextures[frame];
    if (!GR_Texture_Exists(id, false, false, false, true)) return false;
    RTexture* t = GR_Texture_Get(id, false, false, false, true);
    if (!t || !t->pTexture) return false;
    out->texture = t;
    out->u = {0, 0, 1, t->texelW};
    out->v = {0, 0, 1, t->texelH};
    out->trim = {0, 0, w, h};
    return true;
}

uint32_t VertexColour(uint32_t colour, float alpha) {
    const float a = alpha * 255.0f;
    const uint32_t byte = !(a >= 0) ? 0u : a >= 256.0f ? 255u : std::min(255u, static_cast<uint32_t>(a));
    return (colour & 0xFFFFFFu) | byte << 24;
}

// Places local positions (already signed) in the room: minus the origin
// offset, rotated by the angle, moved to (x, y).
struct Placement {
    float x, y, ox, oy, c, s;
    bool rotated;
    void Apply(float lx, float ly, float* px, float* py) const {
        const float dx = lx - ox, dy = ly - oy;
        if (!rotated) {
            *px = x + dx;
            *py = y + dy;
        } else {
            *px = x + dx * c + dy * s;
            *py = y - dx * s + dy * c;
        }
    }
};

Placement MakePlacement(float x, float y, float ox, float oy, float angle) {
    const float a = angle * kPi / 180.0f;
    return Placement{x, y, ox, oy, std::cos(a), std::sin(a), angle != 0};
}

// The six corners (two triangles) of a quad, in winding order.
void QuadCorners(const NineSliceQuad& q, float sx, float sy, float out[6][4], const FrameTexture& ft) {
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    static constexpr int kReversed[6] = {0, 3, 2, 2, 1, 0};
    const bool reverse = (sx < 0) != (sy < 0);
    for (int i = 0; i < 6; ++i) {
        const int k = reverse ? kReversed[i] : kOrder[i];
        out[i][0] = xs[k] * sx;
        out[i][1] = ys[k] * sy;
        out[i][2] = ft.u(us[k]);
        out[i][3] = ft.v(vs[k]);
    }
}

bool AllStretch(const CNineSliceData& d) {
    for (int m : d.tilemode)
        if (m != NINESLICE_STRETCH) return false;
    return true;
}

void Generate(const CNineSliceData& d, float width, float height, int frame, const CSprite* s, const FrameTexture& ft) {
    CNineSliceCacheData& cache = d.cache;
    cache.Reset(width, height, s->m_index, frame);
    std::vector<NineSliceQuad> quads;
    NineSlice_Layout(d, float(s->m_width), float(s->m_height), width, height, ft.trim, &quads);
    const float sx = width < 0 ? -1.0f : 1.0f, sy = height < 0 ? -1.0f : 1.0f;
    for (const NineSliceQuad& q : quads) {
        float c[6][4];
        QuadCorners(q, sx, sy, c, ft);
        for (auto& v : c) cache.AddVert(v[0], v[1], v[2], v[3]);
    }
}

void DrawFromCache(const CNineSliceData& d, const Placement& at, uint32_t colour, const FrameTexture& ft) {
    const CNineSliceCacheData& cache = d.cache;
    const int total = cache.Count();
    const int perBatch = std::max(1, Graphics::GetMaxDynamicVertexCount() / 3) * 3;
    const float z = GR_Depth;
    for (int first = 0; first < total; first += perBatch) {
        const int n = std::min(perBatch, total - first);
        auto* v = static_cast<TexturedVertex*>(
            Graphics::AllocVerts(PRIM_TRIANGLELIST, ft.texture->pTexture, kTexturedFormat, n));
        if (!v) return;
        for (int i = 0; i < n; ++i) {
            const int k = first + i;
            float px, py;
            at.Apply(cache.positions[2 * k], cache.positions[2 * k + 1], &px, &py);
            v[i] = {px, py, z, colour, cache.texcoords[2 * k], cache.texcoords[2 * k + 1]};
        }
    }
}

}  // namespace

CNineSliceData::CNineSliceData(const CNineSliceData& other)
    : left(other.left), top(other.top), right(other.right), bottom(other.bottom), enabled(other.enabled) {
    std::copy(std::begin(other.tilemode), std::end(other.tilemode), tilemode);
}

void CNineSliceData::MarkDirty() {
    cache.dirty = true;
    PictureChanged();
}

void CNineSliceData::PictureChanged() { m_generation = PictureGeneration_Next(); }

void CNineSliceData::Release(CNineSliceData* data) {
    if (data && data->m_refs.fetch_sub(1) <= 1) delete data;
}

void CNineSliceCacheData::Reset(float w, float h, int sprite, int f) {
    width = w;
    height = h;
    spriteIndex = sprite;
    frame = f;
    positions.clear();
    texcoords.clear();
    dirty = false;
}

void CNineSliceCacheData::AddVert(float x, float y, float u, float v) {
    positions.push_back(x);
    positions.push_back(y);
    texcoords.push_back(u);
    texcoords.push_back(v);
}

void NineSlice_Axis(float size, float nearBorder, float farBorder, float target, NineSliceSpan out[3]) {
    const float a = std::clamp(nearBorder, 0.0f, std::max(size, 0.0f));
    const float b = std::clamp(farBorder, 0.0f, std::max(size, 0.0f));
    const float t = std::fabs(target);
    const float farStart = size - b;
    // A centre with no pixels (borders meeting or overlapping) is never drawn.
    const float centreEnd = std::max(a, farStart);
    if (t < a) {
        out[0] = {0, t, 0, t};
        out[1] = {a, a, t, t};
        out[2] = {farStart, farStart, t, t};
    } else if (t < a + b) {
        out[0] = {0, a, 0, a};
        out[1] = {a, centreEnd, a, a};
        out[2] = {farStart, farStart + (t - a), a, t};
    } else {
        out[0] = {0, a, 0, a};
        out[1] = {a, centreEnd, a, t - b};
        out[2] = {farStart, size, t - b, t};
    }
}

void NineSlice_Layout(const CNineSliceData& d, float frameWidth, float frameHeight, float width, float height,
                      const NineSliceTrim& trim, std::vector<NineSliceQuad>* out) {
    out->clear();
    NineSliceSpan xs[3], ys[3];
    NineSlice_Axis(frameWidth, float(d.left), float(d.right), width, xs);
    NineSlice_Axis(frameHeight, float(d.top), float(d.bottom), height, ys);
    // Modes by row then column; the corners always stretch at their own size.
    const int modes[3][3] = {{NINESLICE_STRETCH, d.tilemode[1], NINESLICE_STRETCH},
                             {d.tilemode[0], d.tilemode[4], d.tilemode[2]},
                             {NINESLICE_STRETCH, d.tilemode[3], NINESLICE_STRETCH}};
    // Both the direct (all-stretch) and the cached draws use this one layout:
    // a region cut by the trimmed image keeps its drawn edges where the cut
    // falls at the region's own scale, so a trimmed frame draws as the same
    // frame untrimmed would (shifting a stretched centre's visible part to
    // the region's start would move its pixels by the trimmed-away width).
    std::vector<Run> cols, rows;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int mode = modes[r][c];
            if (mode == NINESLICE_HIDE) continue;
            Runs(xs[c], mode, &cols);
            Runs(ys[r], mode, &rows);
            for (Run row : rows) {
                if (!ClipRun(&row, trim.top, trim.bottom)) continue;
                for (Run col : cols) {
                    if (!ClipRun(&col, trim.left, trim.right)) continue;
                    out->push_back({col.d0, row.d0, col.d1, row.d1, col.u0, row.u0, col.u1, row.u1});
                }
            }
        }
}

void NineSlice_Draw(const CNineSliceData* data, float x, float y, float width, float height, float angle,
                    uint32_t colour, float alpha, int frame, const CSprite* sprite, bool ignoreOrigin) {
    if (!data || !sprite || sprite->m_type != SPRITE_KIND_BITMAP || sprite->m_numFrames <= 0) return;
    frame %= sprite->m_numFrames;
    if (frame < 0) frame += sprite->m_numFrames;
    FrameTexture ft;
    if (!FetchFrame(sprite, frame, &ft)) return;
    // The origin moves with the overall stretch, not with the slicing.
    float ox = 0, oy = 0;
    if (!ignoreOrigin) {
        ox = std::fabs(width) / float(sprite->m_width) * float(sprite->m_xOrigin) * (width < 0 ? -1.0f : 1.0f);
        oy = std::fabs(height) / float(sprite->m_height) * float(sprite->m_yOrigin) * (height < 0 ? -1.0f : 1.0f);
    }
    const Placement at = MakePlacement(x, y, ox, oy, angle);
    const uint32_t c = VertexColour(colour, alpha);
    if (AllStretch(*data)) {
        std::vector<NineSliceQuad> quads;
        NineSlice_Layout(*data, float(sprite->m_width), float(sprite->m_height), width, height, ft.trim, &quads);
        if (quads.empty()) return;
        auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(
            PRIM_TRIANGLELIST, ft.texture->pTexture, kTexturedFormat, static_cast<int>(quads.size()) * 6));
        if (!v) return;
        const float sx = width < 0 ? -1.0f : 1.0f, sy = height < 0 ? -1.0f : 1.0f, z = GR_Depth;
        for (const NineSliceQuad& q : quads) {
            float corners[6][4];
            QuadCorners(q, sx, sy, corners, ft);
            for (auto& k : corners) {
                float px, py;
                at.Apply(k[0], k[1], &px, &py);
                *v++ = {px, py, z, c, k[2], k[3]};
            }
        }
        return;
    }
    const CNineSliceCacheData& cache = data->cache;
    if (cache.dirty || cache.width != width || cache.height != height || cache.frame != frame ||
        cache.spriteIndex != sprite->m_index)
        Generate(*data, width, height, frame, sprite, ft);
    data->cache.originX = ox;
    data->cache.originY = oy;
    DrawFromCache(*data, at, c, ft);
}

void NineSlice_InstallDrawer() { g_SpriteDraw.nineSlice = NineSlice_Draw; }
