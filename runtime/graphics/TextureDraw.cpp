// Texture drawing: arguments to quad corners, texture coordinates and corner
// colours, appended to the vertex batch.
#include "runtime/graphics/TextureDraw.h"

#include <algorithm>
#include <cmath>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"

namespace {

constexpr int kTexturedFormat = 24;
constexpr float kThreshold = 0.001f;         // general and part draws
constexpr float kColourThreshold = 0.0001f;  // coloured part draws

ActiveCamera3DSource s_camera3D = nullptr;

struct Point {
    float x, y;
};

// The four corners of a quad around a pivot, offsets already scaled, turned
// by the angle when it is above the threshold.
struct Quad {
    Point c[4];  // TL, TR, BR, BL
};

Quad TurnedQuad(float px, float py, float left, float top, float right, float bottom, float angle) {
    Quad q;
    const Point offsets[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const float s = std::sin(angle), c = std::cos(angle);
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i].x, dy = offsets[i].y;
        q.c[i] = {px + dx * c + dy * s, py - dx * s + dy * c};
    }
    return q;
}

// Most quads are not turned: those are made where they are drawn.
[[gnu::always_inline]] inline Quad MakeQuad(float px, float py, float left, float top, float right, float bottom,
                                            float angle, float threshold) {
    if (!(std::fabs(angle) < threshold)) return TurnedQuad(px, py, left, top, right, bottom, angle);
    return Quad{{{px + left, py + top}, {px + right, py + top}, {px + right, py + bottom}, {px + left, py + bottom}}};
}

// Six vertices TL, TR, BR, BR, BL, TL of a triangle list.
[[gnu::always_inline]] inline bool QueueQuad(Texture* texture, const Quad& q, float u0, float v0, float u1, float v1,
                                             const uint32_t* colours) {
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, kTexturedFormat, 6));
    if (!v) return true;
    const float z = GR_Depth;
    // Each corner is made once; the two shared by the triangles are copied.
    v[0] = {q.c[0].x, q.c[0].y, z, colours[0], u0, v0};
    v[1] = {q.c[1].x, q.c[1].y, z, colours[1], u1, v0};
    v[2] = {q.c[2].x, q.c[2].y, z, colours[2], u1, v1};
    v[4] = {q.c[3].x, q.c[3].y, z, colours[3], u0, v1};
    v[3] = v[2];
    v[5] = v[0];
    return true;
}

// Point sampling picks the texel under a pixel's centre. An image drawn
// one texel to a pixel but half a pixel off the grid puts every pixel centre
// exactly on the edge between two texels, and the rasteriser's rounding of
// the interpolated coordinate settles that tie one way here and the other
// way there (differently in the quad's two triangles): columns and rows of
// the image come out doubled or dropped, which cuts strokes out of text.
// Moving the coordinates by a small fraction of a texel settles every such
// tie the same way and moves no other sample across an edge. The way is
// into the image from the edge the rasteriser fills at a tie, its lower
// edge in the device's coordinates: the left one, and the top one in a
// surface but the bottom one on the window, which is drawn upside down.
// Filtered draws blend and have no tie; they are left as they are.
constexpr float kTieNudge = 1.0f / 256.0f;  // of a texel

float Towards(float from, float to) { return to < from ? -1.0f : 1.0f; }

bool QueueSlotQuad(const RTexture* t, const Quad& q, float u0, float v0, float u1, float v1, const uint32_t* colours) {
    if (g_States.GetSamplerState(0, eSS_MagFilter) != 1) {
        const float flip = g_RenderTargetActive == -1 ? 1.0f : -1.0f;  // -1 while a surface is the target
        const float du = kTieNudge * t->texelW * Towards(q.c[0].x, q.c[1].x) * Towards(u0, u1);
        const float dv = kTieNudge * t->texelH * Towards(q.c[0].y, q.c[3].y) * Towards(v0, v1) * flip;
        u0 += du, u1 += du, v0 += dv, v1 += dv;
    }
    return QueueQuad(t->pTexture, q, u0, v0, u1, v1, colours);
}

// A slot as the slot forms see it: tested, then fetched, only through its group.
RTexture* Slot(int id) {
    // A loaded texture exists and is its own slot however it is asked for:
    // the common case is answered with one look-up.
    RTexture* t = GR_Texture_Get_NoLoad(id);
    if (t && t->pTexture && !t->placeholder) return t;
    if (!GR_Texture_Exists(id, false, false, false, true)) return nullptr;
    return GR_Texture_Get(id, false, false, false, true);
}

RTexture* PageSlot(const ZVTPageEntry* entry) {
    return entry ? GR_Texture_Get(entry->texture, false, false, false, true) : nullptr;
}

// alpha x 255 truncated, clamped to a byte.
uint32_t AlphaByteTruncated(float alpha) {
    const float a = alpha * 255.0f;
    if (!(a >= 0.0f)) return 0;
    if (a >= 256.0f) return 255;
    return std::min<uint32_t>(static_cast<uint32_t>(a), 255u);
}

uint32_t AlphaByteNearest(float alpha) {
    const float a = alpha * 255.0f;
    if (!(a >= 0.0f)) return 0;
    if (a >= 255.0f) return 255;
    return static_cast<uint32_t>(std::lround(a));
}

// The four colours of a coloured part draw, with the corner numbers in the
// lowest red and blue bits while corner marking is on.
void FourColours(uint32_t* out, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t alphaByte) {
    const uint32_t in[4] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; ++i) out[i] = (in[i] & 0xFFFFFFu) | alphaByte << 24;
    if (g_MarkVerts) {
        static constexpr uint32_t kMarks[4] = {0x0u, 0x1u, 0x10000u, 0x10001u};
        for (int i = 0; i < 4; ++i) out[i] = (out[i] & ~0x10001u) | kMarks[i];
    }
}

void CopyColours(uint32_t* out, const uint32_t* in) { std::copy(in, in + 4, out); }

// A zero crop is taken as one pixel (and written back by the members that own that rule).
int CropW(const ZVTPageEntry* e) { return e->crop_width == 0 ? 1 : e->crop_width; }
int CropH(const ZVTPageEntry* e) { return e->crop_height == 0 ? 1 : e->crop_height; }

void FixZeroCrop(ZVTPageEntry* e) {
    if (e->crop_width == 0) e->crop_width = 1;
    if (e->crop_height == 0) e->crop_height = 1;
}

// A part rectangle of a trimmed entry clipped to the trimmed image, with the
// pivot moved along the quad's turned axes by what was cut at the near edges.
struct ClippedPart {
    float px, py;
    float l, t;  // where the part starts inside the trimmed image
    float width, height;
};

bool ClipPart(const ZVTPageEntry* e, float left, float top, float width, float height, float x, float y, float xscale,
              float yscale, float angle, float threshold, ClippedPart* out) {
    float s = 0.0f, c = 1.0f;
    if (std::fabs(angle) >= threshold) {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    ClippedPart p{x, y, 0.0f, 0.0f, width, height};
    if (e->x_offset > left) {
        const float d = e->x_offset - left;
        p.px += d * xscale * c;
        p.py -= d * xscale * s;
        p.width -= d;
    } else {
        p.l = left - e->x_offset;
    }
    if (e->y_offset > top) {
        const float d = e->y_offset - top;
        p.px += d * yscale * s;
        p.py += d * yscale * c;
        p.height -= d;
    } else {
        p.t = top - e->y_offset;
    }
    if (p.l + p.width > CropW(e)) p.width = CropW(e) - p.l;
    if (p.t + p.height > CropH(e)) p.height = CropH(e) - p.t;
    *out = p;
    return p.width > 0.0f && p.height > 0.0f;
}

// The first tile position of a slot-form tiled draw on one axis: the tile
// covering the area's near edge, never stepped before (-step, 0].
int FirstTile(int p, int step, float areaStart) {
    const int r = p % step;
    int g = r > 0 ? r - step : r;
    while (areaStart > static_cast<float>(g + step)) g += step;
    return g;
}

}  // namespace

void TextureDraw_SetActiveCamera3DSource(ActiveCamera3DSource source) { s_camera3D = source; }

bool GR_Texture_Draw_Simple(int texture, float x, float y) {
    RTexture* t = Slot(texture);
    if (!t) return false;
    const uint32_t c = 0xFFFFFFu | std::min<uint32_t>(Draw_Alpha, 255u) << 24;
    const uint32_t colours[4] = {c, c, c, c};
    const Quad q = MakeQuad(x, y, 0, 0, t->width, t->height, 0, kThreshold);
    return QueueSlotQuad(t, q, 0, 0, t->width * t->texelW, t->height * t->texelH, colours);
}

bool GR_Texture_Draw_Simple(ZVTPageEntry* entry, float x, float y) {
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    FixZeroCrop(entry);
    const uint32_t c = 0xFFFFFFu | std::min<uint32_t>(Draw_Alpha, 255u) << 24;
    const uint32_t colours[4] = {c, c, c, c};
    const Quad q =
        MakeQuad(x + entry->x_offset, y + entry->y_offset, 0, 0, entry->crop_width, entry->crop_height, 0, kThreshold);
    return QueueSlotQuad(t, q, entry->x * t->texelW, entry->y * t->texelH, (entry->x + entry->w) * t->texelW,
                         (entry->y + entry->h) * t->texelH, colours);
}

bool GR_Texture_Draw_Pos(const ZVTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha) {
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    const Quad q{{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}};
    return QueueSlotQuad(t, q, entry->x * t->texelW, entry->y * t->texelH, (entry->x + entry->w) * t->texelW,
                         (entry->y + entry->h) * t->texelH, colours);
}

bool GR_Texture_Draw_Stretched(int texture, float x, float y, float width, float height, uint32_t colour, float alpha) {
    RTexture* t = Slot(texture);
    if (!t) return false;
    const uint32_t c = (colour & 0xFFFFFFu) | AlphaByteTruncated(alpha) << 24;
    const uint32_t colours[4] = {c, c, c, c};
    const Quad q = MakeQuad(x, y, 0, 0, width, height, 0, kThreshold);
    return QueueSlotQuad(t, q, 0, 0, t->width * t->texelW, t->height * t->texelH, colours);
}

bool GR_Texture_Draw(int texture, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha) {
    RTexture* t = Slot(texture);
    if (!t) return false;
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    if (t->width == 0 || t->height == 0) {
        // A slot with no size would draw nothing visible and divide by zero
        // elsewhere; it becomes an 8 x 8 image.
        t->width = t->height = 8;
        t->texelW = t->texelH = 0.125f;
        t->textureWidth = t->textureHeight = 8;
    }
    const Quad q = MakeQuad(x, y, -xorig * xscale, -yorig * yscale, (t->width - xorig) * xscale,
                            (t->height - yorig) * yscale, angle, kThreshold);
    return QueueSlotQuad(t, q, 0, 0, t->width * t->texelW, t->height * t->texelH, colours);
}

bool GR_Texture_Draw(ZVTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha) {
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    FixZeroCrop(entry);
    const float left = (entry->x_offset - xorig) * xscale;
    const float top = (entry->y_offset - yorig) * yscale;
    const float right = (entry->x_offset + entry->crop_width - xorig) * xscale;
    const float bottom = (entry->y_offset + entry->crop_height - yorig) * yscale;
    const Quad q = MakeQuad(x, y, left, top, right, bottom, angle, kThreshold);
    return QueueSlotQuad(t, q, entry->x * t->texelW, entry->y * t->texelH, (entry->x + entry->w) * t->texelW,
                         (entry->y + entry->h) * t->texelH, colours);
}

bool GR_Texture_Draw_Part(int texture, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha) {
    RTexture* t = Slot(texture);
    if (!t) return false;
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    const Quad q = MakeQuad(x, y, 0, 0, width * xscale, height * yscale, angle, kThreshold);
    return QueueSlotQuad(t, q, left * t->texelW, top * t->texelH, (left + width) * t->texelW,
                         (top + height) * t->texelH, colours);
}

bool GR_Texture_Draw_Part(const ZVTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    ClippedPart p;
    if (!ClipPart(entry, left, top, width, height, x, y, xscale, yscale, angle, kThreshold, &p)) return true;
    const Quad q = MakeQuad(p.px, p.py, 0, 0, p.width * xscale, p.height * yscale, angle, kThreshold);
    const float rx = static_cast<float>(entry->w) / CropW(entry);
    const float ry = static_cast<float>(entry->h) / CropH(entry);
    const float u0 = entry->x + p.l * rx, v0 = entry->y + p.t * ry;
    return QueueSlotQuad(t, q, u0 * t->texelW, v0 * t->texelH, (u0 + p.width * rx) * t->texelW,
                         (v0 + p.height * ry) * t->texelH, colours);
}

bool GR_Texture_Draw_Part_Color(int texture, float left, float top, float width, float height, float x, float y,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    RTexture* t = Slot(texture);
    if (!t) return false;
    uint32_t colours[4];
    FourColours(colours, c1, c2, c3, c4, AlphaByteTruncated(alpha));
    const Quad q = MakeQuad(x, y, 0, 0, width * xscale, height * yscale, angle, kColourThreshold);
    return QueueSlotQuad(t, q, left * t->texelW, top * t->texelH, (left + width) * t->texelW,
                         (top + height) * t->texelH, colours);
}

bool GR_Texture_Draw_Part_Color(const ZVTPageEntry* entry, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha) {
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    uint32_t colours[4];
    FourColours(colours, c1, c2, c3, c4, AlphaByteNearest(alpha));
    ClippedPart p;
    if (!ClipPart(entry, left, top, width, height, x, y, xscale, yscale, angle, kColourThreshold, &p)) return true;
    const Quad q = MakeQuad(p.px, p.py, 0, 0, p.width * xscale, p.height * yscale, angle, kColourThreshold);
    const float u0 = entry->x + p.l, v0 = entry->y + p.t;
    return QueueSlotQuad(t, q, u0 * t->texelW, v0 * t->texelH, (u0 + p.width) * t->texelW, (v0 + p.height) * t->texelH,
                         colours);
}

bool GR_Texture_Draw_Tiled(int texture, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                           uint32_t colour, float alpha) {
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    RTexture* t = Slot(texture);
    if (!t) return false;
    const int tw = static_cast<int>(xscale * t->width);
    const int th = static_cast<int>(yscale * t->height);
    if (tw <= 0 || th <= 0) return false;
    int p = static_cast<int>(std::lround(x));
    if (tileH) p = FirstTile(p, tw, areaLeft);
    if (areaLeft + areaWidth <= static_cast<float>(p)) return true;
    const float w = xscale * t->width, h = yscale * t->height;
    const float u1 = t->width * t->texelW, v1 = t->height * t->texelH;
    for (;;) {
        int q = static_cast<int>(std::lround(y));
        if (tileV) q = FirstTile(q, th, areaTop);
        while (areaTop + areaHeight > static_cast<float>(q)) {
            auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLEFAN, t->pTexture, 24, 4));
            if (v) {
                const float x0 = p - xscale * xorig, y0 = q - yscale * yorig, z = GR_Depth;
                v[0] = {x0, y0, z, colours[0], 0, 0};
                v[1] = {x0 + w, y0, z, colours[1], u1, 0};
                v[2] = {x0 + w, y0 + h, z, colours[2], u1, v1};
                v[3] = {x0, y0 + h, z, colours[3], 0, v1};
            }
            if (!tileV) break;
            q += th;
        }
        if (!tileH) break;
        p += tw;
        if (!(areaLeft + areaWidth > static_cast<float>(p))) break;
    }
    return true;
}

bool GR_Texture_Draw_Tiled(const ZVTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool tileH, bool tileV, float, float, float, float, uint32_t colour,
                           float alpha) {
    if (!entry) return false;
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return true;
    RTexture* t = PageSlot(entry);
    if (!t) return false;
    if (s_camera3D && s_camera3D()) tileH = tileV = false;
    if (!tileH && !tileV) {
        return GR_Texture_Draw(const_cast<ZVTPageEntry*>(entry), xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);
    }
    uint32_t colours[4];
    CopyColours(colours, Graphics::GetColourArray(colour, alpha));
    const float tw = entry->original_width * std::fabs(xscale);
    const float th = entry->original_height * std::fabs(yscale);
    if (!(tw > 0.0f) || !(th > 0.0f)) return true;
    const float roomL = g_roomExtents[0], roomT = g_roomExtents[1], roomR = g_roomExtents[2], roomB = g_roomExtents[3];
    float spanX = tw, x0 = x, spanY = th, y0 = y;
    if (tileH) {
        spanX = ((tw - 1.0f + roomR - roomL) / tw + 2.0f) * tw;
        x0 = std::fmod(x - roomL, tw) + roomL - tw;
    }
    if (tileV) {
        spanY = ((th - 1.0f + roomB - roomT) / th + 2.0f) * th;
        y0 = std::fmod(y - roomT, th) + roomT - th;
    }
    const int columns = static_cast<int>(spanX / tw), rows = static_cast<int>(spanY / th);
    if (columns <= 0 || rows <= 0) return true;
    const float u0 = entry->x * t->texelW, v0 = entry->y * t->texelH;
    const float u1 = (entry->x + entry->w) * t->texelW, v1 = (entry->y + entry->h) * t->texelH;
    const float w = CropW(entry) * xscale, h = CropH(entry) * yscale;
    const float ox = entry->x_offset * std::fabs(xscale), oy = entry->y_offset * std::fabs(yscale);
    const float z = GR_Depth;
    int64_t remaining = int64_t(columns) * rows * 6;
    TexturedVertex* v = nullptr;
    int left = 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            if (left == 0) {
                int run = static_cast<int>(std::min<int64_t>(remaining, Graphics::GetMaxDynamicVertexCount()));
                if (run >= 7) run -= run % 6;
                v = static_cast<TexturedVertex*>(
                    Graphics::AllocVerts(PRIM_TRIANGLELIST, t->pTexture, kTexturedFormat, run));
                if (!v) return true;
                left = run;
            }
            const float tx = x0 + ox + col * tw, ty = y0 + oy + row * th;
            v[0] = {tx, ty, z, colours[0], u0, v0};
            v[1] = {tx + w, ty, z, colours[1], u1, v0};
            v[2] = {tx + w, ty + h, z, colours[2], u1, v1};
            v[3] = {tx, ty, z, colours[0], u0, v0};
            v[4] = {tx + w, ty + h, z, colours[2], u1, v1};
            v[5] = {tx, ty + h, z, colours[3], u0, v1};
            v += 6;
            left -= 6;
            remaining -= 6;
        }
    }
    return true;
}

bool DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                  float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    const Quad q{{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}};
    const uint32_t colours[4] = {c1, c2, c3, c4};
    return QueueQuad(texture, q, u0, v0, u1, v1, colours);
}
