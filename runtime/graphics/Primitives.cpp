// Simple shapes.
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/BatchVertices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"

// Builds points, lines, rectangles, ellipses, arrows, bars and user-made vertex lists straight
// into memory obtained from Graphics::AllocVerts. A typical call works out corner positions, adds
// the coordinate fixes, combines colours with the shared alpha and writes the vertices at the
// current GR_Depth; if the allocation returns null, that piece is not drawn. The draw colour and
// alpha, the circle tables and the primitive being built are file-wide state that later calls
// read. User primitives need an order: Begin, then vertices, then End, which copies the collected
// array into the batch. The clears bypass vertices altogether: they flush the batch first, then
// clear.
uint32_t Draw_Color = kStartDrawColour;
// The same alpha also sits in the top byte of Draw_Color, and ZVKTL_draw_set_alpha updates both.
// Writing this one alone would leave shapes that use Draw_Color unconverted, such as
// ZVKTL_draw_point, on the old alpha.
uint32_t Draw_Alpha = kStartDrawAlpha;
// One pixel while the legacy option is on; the options reader clears them when it is off.
float g_CoordFixScaleX = 1.0f, g_CoordFixScaleY = 1.0f;
float g_GLCoordFixScaleY = 1.0f;
int g_circle_steps = 24;
uint8_t g_MarkVerts = 0;
// Counts the vertices stored in prim_v, not finished primitives, and is also the index of the next
// free element.
int g_NumPrims = 0;

namespace {

// Unit-circle tables of g_circle_steps + 1 entries, built by GR_Draw_Circle_Precision. The last
// entry repeats the first angle, so code may read i + 1 for the last step without wrapping.
std::vector<float> g_circle_cos, g_circle_sin;
uint32_t s_white[4], s_whiteMarked[4], s_colours[4];
// The alpha the two white arrays were last filled for. It starts outside 0-1 so that the first
// white request with an ordinary alpha fills them.
float ColArrayAlpha = -1.0f;

// A hundredth of a unit, scaled, added to y by most shapes here; ellipses and rounded rectangles
// do without it.
float GY() { return 0.01f * g_GLCoordFixScaleY; }
uint32_t WithAlpha(uint32_t c) { return GR_Color_To_D3DColor(c, Draw_Alpha); }
void* White() { return g_SolidWhiteTexturePtr ? g_SolidWhiteTexturePtr->pTexture : nullptr; }

// 16 is the vertex size in bytes: three floats and a packed colour. The returned memory must be
// filled for all n vertices, and null means nothing may be written.
ColouredVertex* Alloc16(ePrimType prim, int n) {
    return static_cast<ColouredVertex*>(Graphics::AllocVerts(prim, White(), 16, n));
}
// As Alloc16, but with two more floats for texture coordinates, which makes 24 bytes a vertex.
TexturedVertex* Alloc24(ePrimType prim, int n) {
    return static_cast<TexturedVertex*>(Graphics::AllocVerts(prim, White(), 24, n));
}

// GR_Depth is read as each vertex is written, so a depth change affects later shapes and not those
// already in the batch.
void Put(ColouredVertex& v, float x, float y, uint32_t c) { v = {x, y, GR_Depth, c}; }
void Put(TexturedVertex& v, float x, float y, uint32_t c) { v = {x, y, GR_Depth, c, 0.0f, 0.0f}; }

constexpr int kMaxPrimVerts = 1001;
TexturedVertex prim_v[kMaxPrimVerts];
int g_PrimType = 0;
int g_PrimTexture = -1;
const void* g_pPrimTPE = nullptr;
float g_PrimTexturewidth = 1.0f, g_PrimTextureheight = 1.0f;
// Null until a source is registered; GR_Draw_Clear then clears with the viewport as it stands.
ClearSurfaceSource s_clearSurface = nullptr;

// Copies the two bytes out instead of casting the pointer, so the read doesn't depend on the
// alignment or the declared type of the entry.
int16_t EntryField(const void* entry, int offset) {
    int16_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(entry) + offset, sizeof v);
    return v;
}

void AddPrimVertex(float x, float y, uint32_t colour, float u, float v) {
    // Keeps the write inside prim_v: the vertex that would be number 1,002 is dropped without an
    // error and the earlier ones stay.
    if (g_NumPrims >= kMaxPrimVerts) return;
    prim_v[g_NumPrims++] = {x, y, GR_Depth, colour, u, v};
}

// Texture coordinates within the page entry's image, when there is one.
void AddPrimTexturedVertex(float x, float y, uint32_t colour, float u, float v) {
    // Maps 0-1 within the entry to 0-1 within the whole texture. With a crop width of 64, an x
    // offset of 32 and a texture 128 wide, u = 1 becomes (64 + 32) / 128 = 0.75. The entry is read
    // again for each vertex, so it has to stay alive from Begin to the last textured vertex.
    if (g_pPrimTPE) {
        u = (u * EntryField(g_pPrimTPE, kPageEntryCropWidthOffset) + EntryField(g_pPrimTPE, kPageEntryXOffset)) /
            g_PrimTexturewidth;
        v = (v * EntryField(g_pPrimTPE, kPageEntryCropHeightOffset) + EntryField(g_pPrimTPE, kPageEntryYOffset)) /
            g_PrimTextureheight;
    }
    AddPrimVertex(x, y, colour, u, v);
}

// Primitives a user primitive of n vertices makes; 0 for an unknown type.
int PrimCount(int prim, int n) {
    // The result can be negative, such as -1 for a triangle strip of one vertex, so the caller
    // tests for <= 0. Lists round down: two vertices make 0 triangles.
    switch (prim) {
        case PRIM_POINTLIST:
            return n;
        case PRIM_LINELIST:
            return n / 2;
        case PRIM_LINESTRIP:
            return n - 1;
        case PRIM_TRIANGLELIST:
            return n / 3;
        case PRIM_TRIANGLESTRIP:
        case PRIM_TRIANGLEFAN:
            return n - 2;
        default:
            return 0;
    }
}

// Ellipse in a box, colours as given (already with their alpha).
void DrawEllipse(float x1, float y1, float x2, float y2, uint32_t cCentre, uint32_t cEdge, bool outline) {
    // Builds the tables on first use. This has to come before steps is read below, because the
    // build may round g_circle_steps.
    if (g_circle_cos.empty()) GR_Draw_Circle_Precision(g_circle_steps);
    x1 += g_CoordFixScaleX, x2 += g_CoordFixScaleX, y1 += g_CoordFixScaleY, y2 += g_CoordFixScaleY;
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // The absolute value lets the box corners come in either order.
    const float rx = std::fabs(x2 - x1) * 0.5f, ry = std::fabs(y2 - y1) * 0.5f;
    const int steps = g_circle_steps;
    auto edge = [&](int i, float* x, float* y) {
        *x = cx + g_circle_cos[size_t(i)] * rx;
        *y = cy + g_circle_sin[size_t(i)] * ry;
    };
    float x, y;
    if (outline) {
        // One vertex more than the steps, so that the strip ends where it began. With 24 steps
        // that is 25 vertices.
        ColouredVertex* v = Alloc16(PRIM_LINESTRIP, steps + 1);
        if (!v) return;
        for (int i = 0; i <= steps; ++i) edge(i, &x, &y), Put(v[i], x, y, cEdge);
        return;
    }
    // The fill is a separate triangle per step, from the centre to two neighbouring edge points:
    // 24 steps take 72 vertices. The centre and edge colours blend across each one.
    ColouredVertex* v = Alloc16(PRIM_TRIANGLELIST, 3 * steps);
    if (!v) return;
    for (int i = 0; i < steps; ++i) {
        Put(v[3 * i], cx, cy, cCentre);
        edge(i, &x, &y), Put(v[3 * i + 1], x, y, cEdge);
        edge(i + 1, &x, &y), Put(v[3 * i + 2], x, y, cEdge);
    }
}

// A rounded rectangle over an ordered box; colours already with their alpha.
void DrawRoundRect(float left, float top, float right, float bottom, float cornerW, float cornerH, uint32_t cCentre,
                   uint32_t cEdge, bool outline) {
    if (g_circle_cos.empty()) GR_Draw_Circle_Precision(g_circle_steps);
    left += g_CoordFixScaleX, right += g_CoordFixScaleX, top += g_CoordFixScaleY, bottom += g_CoordFixScaleY;
    const float W = right - left, H = bottom - top;
    // A corner wider or taller than the box is cut to it. At the full size hx or hy becomes 0, the
    // arc centres meet, and the shape turns into an ellipse along that axis.
    const float cw = std::min(cornerW, W), ch = std::min(cornerH, H);
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    // Distance from the box centre to the arc centres. A box 100 wide with corners 20 wide gives
    // 50 - 10 = 40, and the arc's own radius of 10 reaches the edge at 50.
    const float hx = W * 0.5f - cw * 0.5f, hy = H * 0.5f - ch * 0.5f;
    // The table's own length bounds every index and the scratch array.
    const int steps = std::min(static_cast<int>(g_circle_cos.size()) - 1, 64), q = steps / 4;
    // Four arcs, each starting where the last ended, then the first point again.
    struct Point {
        float x, y;
    };
    // The largest case is 64 steps: four arcs of 17 points make 68, and the closing point makes
    // 69.
    Point pts[64 + 6];
    int n = 0;
    // The order follows the quarters of the circle table: right-bottom, left-bottom, left-top,
    // right-top, with y growing downwards. Changing it would pair an arc with the wrong centre.
    const float ax[4] = {cx + hx, cx - hx, cx - hx, cx + hx}, ay[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
    // Both ends of each quarter are included, so neighbouring arcs use the same table entry around
    // different centres. The line between those two points is the straight side of the box. With
    // 24 steps, q is 6 and n ends as 28.
    for (int arc = 0; arc < 4; ++arc)
        for (int i = arc * q; i <= (arc + 1) * q; ++i)
            pts[n++] = {ax[arc] + g_circle_cos[size_t(i)] * cw * 0.5f, ay[arc] + g_circle_sin[size_t(i)] * ch * 0.5f};
    pts[n] = pts[0];
    if (outline) {
        TexturedVertex* v = Alloc24(PRIM_LINESTRIP, n + 1);
        if (!v) return;
        for (int k = 0; k <= n; ++k) Put(v[k], pts[k].x, pts[k].y, cEdge);
        return;
    }
    // One triangle per outline point, fanned from the centre; the copy of the first point at
    // pts[n] closes the last one.
    TexturedVertex* v = Alloc24(PRIM_TRIANGLELIST, 3 * n);
    if (!v) return;
    for (int k = 0; k < n; ++k) {
        Put(v[3 * k], cx, cy, cCentre);
        Put(v[3 * k + 1], pts[k].x, pts[k].y, cEdge);
        Put(v[3 * k + 2], pts[k + 1].x, pts[k + 1].y, cEdge);
    }
}

// Whether floor(v) == v, without the library call: every float of magnitude
// 2^23 or more is whole (infinities included), and below that truncation is exact.
bool Whole(float v) {
    // Written as a negated comparison so that NaN also lands here and gives false. It also keeps
    // values too large for int32_t away from the cast below.
    if (!(std::fabs(v) < 8388608.0f)) return !std::isnan(v);
    return float(int32_t(v)) == v;
}

}  // namespace

void INITIALIZE_Graphics_Draw() {
    GR_Draw_Circle_Precision(kStartCirclePrecision);
    // The drawing module starts whole: the colour and alpha a previous game
    // (or test) left behind would tint everything drawn before the first
    // draw_set_colour.
    Draw_Color = kStartDrawColour;
    Draw_Alpha = kStartDrawAlpha;
}

// Each component keeps its low 8 bits, so 256 becomes 0 and -1 becomes 255. As an example, (255,
// 128, 0) gives 255 + 32768 = 33023.
int GR_Draw_Create_Color(int r, int g, int b) { return (r & 255) + (g & 255) * 256 + (b & 255) * 65536; }

void ZVKTL_draw_set_colour(int colour) { Draw_Color = WithAlpha(static_cast<uint32_t>(colour)); }

void ZVKTL_draw_set_alpha(float alpha) {
    // Truncated, not rounded.
    Draw_Alpha = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    // Replaces the top byte only, so the colour survives an alpha change. An alpha of 0.5 is
    // stored as 127.
    Draw_Color = (Draw_Color & 0xFFFFFFu) | Draw_Alpha << 24;
}

void GR_Draw_Set_Color3(int c1, int c2, int c3) { Draw_Color = GR_RGBA_To_D3DColor(c1, c2, c3, Draw_Alpha); }

void GR_Draw_Set_Color4(int c1, int c2, int c3, float alpha) {
    // The alpha goes first because GR_Draw_Set_Color3 packs the current Draw_Alpha into the
    // colour.
    ZVKTL_draw_set_alpha(alpha);
    GR_Draw_Set_Color3(c1, c2, c3);
}

uint32_t GR_Draw_Get_Color() { return Draw_Color; }
uint32_t GR_Draw_Get_D3DColor() { return Draw_Color; }
int GR_Draw_Get_Color_Red() { return static_cast<int>(Draw_Color & 0xFF); }
int GR_Draw_Get_Color_Green() { return static_cast<int>(Draw_Color >> 8 & 0xFF); }
int GR_Draw_Get_Color_Blue() { return static_cast<int>(Draw_Color >> 16 & 0xFF); }
// Returns the stored byte scaled back, not the float that was set: 0.5 reads back as 127 / 255,
// about 0.498.
float GR_Draw_Get_Alpha() { return static_cast<float>(Draw_Alpha) / 255.0f; }

// Returns a pointer to static arrays, not a fresh copy. A later call may overwrite them, so
// callers should use the four values before asking again and must not free them.
uint32_t* Graphics::GetColourArray(uint32_t colour, float alpha) {
    colour &= 0xFFFFFFu;
    int a = static_cast<int>(alpha * 255.0f);
    a = a >= 256 ? 255 : (a < 0 ? 0 : a);
    const uint32_t c = colour | uint32_t(a) << 24;
    if (colour == 0xFFFFFFu) {
        // White is cached by alpha and refilled only when the alpha moves by more than 0.0001.
        // Both versions are filled together, so switching g_MarkVerts needs no refill.
        if (std::fabs(alpha - ColArrayAlpha) > 0.0001f) {
            ColArrayAlpha = alpha;
            std::fill(s_white, s_white + 4, c);
            // White has bits 0 and 16 set already, so the corner number is made by clearing bits:
            // both for corner 0, bit 16 for 1, bit 0 for 2 and neither for 3.
            s_whiteMarked[0] = c & ~0x10001u;
            s_whiteMarked[1] = c & ~0x10000u;
            s_whiteMarked[2] = c & ~0x1u;
            s_whiteMarked[3] = c;
        }
        return g_MarkVerts ? s_whiteMarked : s_white;
    }
    if (g_MarkVerts) {
        // Other colours may have either bit set or clear, so both are cleared first and the corner
        // number is then put in.
        const uint32_t base = c & ~0x10001u;
        s_colours[0] = base;
        s_colours[1] = base | 0x1u;
        s_colours[2] = base | 0x10000u;
        s_colours[3] = base | 0x10001u;
    } else {
        std::fill(s_colours, s_colours + 4, c);
    }
    return s_colours;
}

void GR_Draw_Clear(uint32_t colour) {
    Graphics::Flush();
    int w = 0, h = 0, tw = 0, th = 0;
    // The wider clear applies only when the viewport covers exactly the whole surface and the
    // texture is larger than it. A smaller viewport is respected and cleared as it is.
    if (s_clearSurface && s_clearSurface(&w, &h, &tw, &th) && g_ViewPortX == 0 && g_ViewPortY == 0 &&
        g_ViewPortW == w && g_ViewPortH == h && (tw > w || th > h)) {
        // The column and row past the surface's edge are sampled by filtering: clear them too.
        Graphics::SetViewPort(0, 0, std::min(w + 1, tw), std::min(h + 1, th));
        Graphics::Clear(colour, 1.0f, 0, 7);
        // Puts back the viewport the condition above has just confirmed, so later drawing is not
        // one pixel too large.
        Graphics::SetViewPort(0, 0, w, h);
        return;
    }
    Graphics::Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
    // The alpha is ORed in, so the colour is expected with an empty top byte; bits already set
    // there would stay set.
    GR_Draw_Clear(colour | static_cast<uint32_t>(ConvertAlpha(alpha)) << 24);
}

void GR_Draw_Clear_Depth(float depth) {
    Graphics::Flush();
    Graphics::Clear(0, depth, 0, 2);
}

void GR_Draw_Clear_Stencil(int value) {
    Graphics::Flush();
    Graphics::Clear(0, 1.0f, value, 4);
}

void Primitives_SetClearSurfaceSource(ClearSurfaceSource source) { s_clearSurface = source; }

void GR_Draw_Clear_Ext(bool colourOn, uint32_t colour, bool depthOn, float depth, bool stencilOn, int stencil) {
    Graphics::Flush();
    // Bit 1 is colour, 2 is depth and 4 is stencil; the clears above use the same values, with 7
    // for all three. With none chosen the batch is still flushed but nothing is cleared.
    const int flags = (colourOn ? 1 : 0) | (depthOn ? 2 : 0) | (stencilOn ? 4 : 0);
    if (flags) Graphics::Clear(colour, depth, stencil, flags);
}

void ZVKTL_draw_point(float x, float y) {
    ColouredVertex* v = Alloc16(PRIM_POINTLIST, 1);
    if (v) Put(v[0], x + g_CoordFixScaleX, y + GY() + g_CoordFixScaleY, Draw_Color);
}

void ZVKTL_draw_point_ext(float x, float y, uint32_t colour) {
    ColouredVertex* v = Alloc16(PRIM_POINTLIST, 1);
    if (v) Put(v[0], x + g_CoordFixScaleX, y + GY() + g_CoordFixScaleY, WithAlpha(colour));
}

void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    ColouredVertex* v = Alloc16(PRIM_LINELIST, 2);
    if (!v) return;
    const float fy = GY() + g_CoordFixScaleY;
    Put(v[0], x1 + g_CoordFixScaleX, y1 + fy, WithAlpha(c1));
    Put(v[1], x2 + g_CoordFixScaleX, y2 + fy, WithAlpha(c2));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) { GR_Draw_Line_Ext(x1, y1, x2, y2, Draw_Color, Draw_Color); }

void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Without a length there is no direction to widen along, and the divisions below would be by
    // zero.
    if (len == 0.0f) return;
    const float fy = GY() + g_CoordFixScaleY;
    const float p1x = x1 + g_CoordFixScaleX, p1y = y1 + fy, p2x = x2 + g_CoordFixScaleX, p2y = y2 + fy;
    // Half the width along the line; the corners use it turned by a right angle, as (-dy, dx) and
    // (dy, -dx). From (0, 0) to (10, 0) with w = 4, dx is 2 and dy is 0, so the corners lie 2
    // above and 2 below the line.
    const float dx = w * 0.5f * (p2x - p1x) / len, dy = w * 0.5f * (p2y - p1y) / len;
    ColouredVertex* v = Alloc16(PRIM_TRIANGLELIST, 6);
    if (!v) return;
    c1 = WithAlpha(c1), c2 = WithAlpha(c2);
    Put(v[0], p1x - dy, p1y + dx, c1);
    Put(v[1], p2x - dy, p2y + dx, c2);
    Put(v[2], p2x + dy, p2y - dx, c2);
    Put(v[3], p2x + dy, p2y - dx, c2);
    Put(v[4], p1x + dy, p1y - dx, c1);
    Put(v[5], p1x - dy, p1y + dx, c1);
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float w) {
    GR_Draw_Line_Width_Ext(x1, y1, x2, y2, w, Draw_Color, Draw_Color);
}

void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           bool outline) {
    // The fix is added before the corners are sorted, so it belongs to the second corner as passed
    // in. With a fix of 1, x from 10 to 20 becomes 10 to 21, which takes in pixel column 20.
    x2 += g_CoordFixScaleX;
    y2 += g_CoordFixScaleY;
    const float left = std::min(x1, x2), top0 = std::min(y1, y2);
    float right = std::max(x1, x2), bottom = std::max(y1, y2);
    // A far edge on a whole coordinate is moved slightly past it: 21 becomes 21.01 with a fix of
    // 1. A fix of 0 makes this step do nothing.
    if (Whole(right)) right += 0.01f * g_CoordFixScaleX;
    if (Whole(bottom)) bottom += 0.01f * g_CoordFixScaleY;
    const float top = top0 + GY();
    bottom += GY();
    c1 = WithAlpha(c1), c2 = WithAlpha(c2), c3 = WithAlpha(c3), c4 = WithAlpha(c4);
    if (!outline) {
        TexturedVertex* v = Alloc24(PRIM_TRIANGLELIST, 6);
        if (!v) return;
        // The depth read once: the stores below could be its own, as far as
        // the compiler knows.
        const float z = GR_Depth;
        v[0] = TexturedVertex{left, top, z, c1, 0.0f, 0.0f};
        v[1] = TexturedVertex{right, top, z, c2, 0.0f, 0.0f};
        v[2] = TexturedVertex{right, bottom, z, c3, 0.0f, 0.0f};
        v[3] = v[2];
        v[4] = TexturedVertex{left, bottom, z, c4, 0.0f, 0.0f};
        v[5] = v[0];
        return;
    }
    TexturedVertex* s = Alloc24(PRIM_LINESTRIP, 5);
    if (!s) return;
    Put(s[0], left, top, c1);
    Put(s[1], right, top, c2);
    Put(s[2], right, bottom, c3);
    Put(s[3], left, bottom, c4);
    Put(s[4], left, top, c1);
    // Line rasterisation can leave out a pixel at the end of a segment, so the four corners are
    // also drawn as points. If this allocation fails, the strip written above remains.
    TexturedVertex* p = Alloc24(PRIM_POINTLIST, 4);
    if (!p) return;
    Put(p[0], left, top, c1);
    Put(p[1], right, top, c2);
    Put(p[2], right, bottom, c3);
    Put(p[3], left, bottom, c4);
}

void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                          uint32_t c3, bool outline) {
    const float fx = g_CoordFixScaleX, fy = GY() + g_CoordFixScaleY;
    c1 = WithAlpha(c1), c2 = WithAlpha(c2), c3 = WithAlpha(c3);
    // An outline takes a fourth vertex, which repeats the first to close the strip.
    TexturedVertex* v = Alloc24(outline ? PRIM_LINESTRIP : PRIM_TRIANGLELIST, outline ? 4 : 3);
    if (!v) return;
    Put(v[0], x1 + fx, y1 + fy, c1);
    Put(v[1], x2 + fx, y2 + fy, c2);
    Put(v[2], x3 + fx, y3 + fy, c3);
    if (outline) Put(v[3], x1 + fx, y1 + fy, c1);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    GR_Draw_Triangle_Ext(x1, y1, x2, y2, x3, y3, Draw_Color, Draw_Color, Draw_Color, outline);
}

void ZVKTL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_Rectangle_Ext(x1, y1, x2, y2, Draw_Color, Draw_Color, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Circle_Precision(int steps) {
    // Limits to 4-64, then rounds down to a multiple of 4, so 30 becomes 28 and 7 becomes 4. The
    // rounded rectangle relies on this to split the table into four equal quarters.
    steps = std::clamp(steps, 4, 64) / 4 * 4;
    g_circle_steps = steps;
    g_circle_cos.resize(size_t(steps) + 1);
    g_circle_sin.resize(size_t(steps) + 1);
    // Runs through i == steps, the full turn, to fill the extra closing entry. The angle is
    // computed in double from i each time, so no rounding error builds up.
    for (int i = 0; i <= steps; ++i) {
        const double a = 2.0 * M_PI * i / steps;
        g_circle_cos[size_t(i)] = static_cast<float>(std::cos(a));
        g_circle_sin[size_t(i)] = static_cast<float>(std::sin(a));
    }
}

int GR_Draw_Get_Circle_Precision() { return g_circle_steps; }

void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t cCentre, uint32_t cEdge, bool outline) {
    DrawEllipse(x1, y1, x2, y2, WithAlpha(cCentre), WithAlpha(cEdge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    DrawEllipse(x1, y1, x2, y2, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
    DrawEllipse(x - r, y - r, x + r, y + r, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Circle_Ext(float x, float y, float r, uint32_t cCentre, uint32_t cEdge, bool outline) {
    GR_Draw_Ellipse_Ext(x - r, y - r, x + r, y + r, cCentre, cEdge, outline);
}

void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float cornerW, float cornerH, uint32_t cCentre,
                           uint32_t cEdge, bool outline) {
    const float left = std::min(x1, x2), top = std::min(y1, y2);
    float right = std::max(x1, x2), bottom = std::max(y1, y2);
    // As in the rectangle, a whole far edge is moved on by a hundredth. The full coordinate fix is
    // added later, in DrawRoundRect, and to all four sides.
    if (Whole(right)) right += 0.01f * g_CoordFixScaleX;
    if (Whole(bottom)) bottom += 0.01f * g_CoordFixScaleY;
    DrawRoundRect(left, top, right, bottom, cornerW, cornerH, WithAlpha(cCentre), WithAlpha(cEdge), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerW, float cornerH, bool outline) {
    GR_Draw_RoundRect_Ext(x1, y1, x2, y2, cornerW, cornerH, Draw_Color, Draw_Color, outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    // A head longer than the line is cut so that its base does not fall behind the start.
    const float s = std::min(size, len);
    // The vector from the base of the head to its tip. For (0, 0) to (30, 0) and size 12 it is
    // (12, 0): the base centre is at x = 18 and the base corners are 4 either side, a third of the
    // size each way.
    const float ux = (x2 - x1) * s / len, uy = (y2 - y1) * s / len;
    // Gets the raw coordinates because the line adds the coordinate fixes itself; the head's
    // vertices add them separately below.
    GR_Draw_Line(x1, y1, x2, y2);
    const float bx = x2 - ux, by = y2 - uy;
    const float fx = g_CoordFixScaleX, fy = GY() + g_CoordFixScaleY;
    TexturedVertex* v = Alloc24(PRIM_TRIANGLELIST, 3);
    if (!v) return;
    Put(v[0], bx - uy / 3.0f + fx, by + ux / 3.0f + fy, Draw_Color);
    Put(v[1], x2 + fx, y2 + fy, Draw_Color);
    Put(v[2], bx + uy / 3.0f + fx, by - ux / 3.0f + fy, Draw_Color);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = WithAlpha(up ? 0xFFFFFFu : 0x808080u), dark = WithAlpha(up ? 0x808080u : 0xFFFFFFu);
    const float fx = g_CoordFixScaleX, fy = GY() + g_CoordFixScaleY;
    TexturedVertex* v = Alloc24(PRIM_TRIANGLELIST, 6);
    if (!v) return;
    // The box is split along the diagonal from top right to bottom left, one triangle light and
    // the other dark.
    Put(v[0], x1 + fx, y1 + fy, light);
    Put(v[1], x2 + fx, y1 + fy, light);
    Put(v[2], x1 + fx, y2 + fy, light);
    Put(v[3], x1 + fx, y2 + fy, dark);
    Put(v[4], x2 + fx, y1 + fy, dark);
    Put(v[5], x2 + fx, y2 + fy, dark);
    // Drawn last, over the two triangles, inset by 2 on each side, so that only a border of them
    // stays visible as the bevel.
    GR_Draw_Rectangle_Ext(x1 + 2, y1 + 2, x2 - 2, y2 - 2, Draw_Color, Draw_Color, Draw_Color, Draw_Color, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t cMin,
                       uint32_t cMid, uint32_t cMax, int direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_Rectangle_Ext(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_Rectangle_Ext(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // An empty bar shows the background and its border if asked for, and nothing else.
    if (amount == 0.0f) return;
    const float f = amount / 100.0f;
    // Moves one side so that the bar grows from the opposite one: 1 from the right, 2 from the
    // top, 3 from the bottom, and any other value from the left. With x from 0 to 200, amount 25
    // and direction 1, x1 becomes 150.
    switch (direction) {
        case 1:
            x1 = x2 - f * (x2 - x1);
            break;
        case 2:
            y2 = y1 + f * (y2 - y1);
            break;
        case 3:
            y1 = y2 - f * (y2 - y1);
            break;
        default:
            x2 = x1 + f * (x2 - x1);
            break;
    }
    // Two colour ranges that meet at 50: an amount of 25 merges cMin and cMid at 0.5, and 75
    // merges cMid and cMax at 0.5.
    const uint32_t c = amount <= 50.0f ? GR_Color_Merge(cMin, cMid, amount / 50.0f)
                                       : GR_Color_Merge(cMid, cMax, (amount - 50.0f) / 50.0f);
    GR_Draw_Rectangle_Ext(x1, y1, x2, y2, c, c, c, c, false);
    // This border follows the filled part, as x1 to y2 have been changed above; the one drawn with
    // the background goes round the full box.
    if (showBorder) GR_Draw_Rectangle_Ext(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_Primitive_Begin(int prim, int64_t texture) {
    // Everything is reset before the texture is looked at, so a refused texture leaves a usable
    // primitive that draws with the white one.
    g_NumPrims = 0;
    g_PrimType = prim;
    g_PrimTexture = -1;
    g_pPrimTPE = nullptr;
    if (texture == -1) return;
    // A number is tried as a texture slot first, and as a page entry address only if that fails.
    // The range check comes before the cast so that a large address is not cut down to some valid
    // slot.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Get_NoLoad(static_cast<int>(texture))) {
        g_PrimTexture = static_cast<int>(texture);
        return;
    }
    // Only an entry the runtime holds is read; any other number is refused.
    const int fromEntry = TexturePageEntry_TextureId(texture);
    if (RTexture* t = fromEntry >= 0 ? GR_Texture_Get_NoLoad(fromEntry) : nullptr) {
        g_PrimTexture = fromEntry;
        g_pPrimTPE = reinterpret_cast<const void*>(static_cast<intptr_t>(texture));
        // The size is kept for dividing texture coordinates later; 1 stands in for a size of zero
        // or less, to avoid dividing by zero.
        g_PrimTexturewidth = t->width > 0 ? float(t->width) : 1.0f;
        g_PrimTextureheight = t->height > 0 ? float(t->height) : 1.0f;
        return;
    }
    ZVError("Illegal texture supplied.");
}

void GR_Draw_Vertex(float x, float y) { AddPrimVertex(x, y, Draw_Color, 0.0f, 0.0f); }

void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha) {
    AddPrimVertex(x, y, GR_Color_To_D3DColor(colour, uint32_t(ConvertAlpha(alpha))), 0.0f, 0.0f);
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) { AddPrimTexturedVertex(x, y, Draw_Color, u, v); }

void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AddPrimTexturedVertex(x, y, GR_Color_To_D3DColor(colour, uint32_t(ConvertAlpha(alpha))), u, v);
}

void GR_Draw_Primitive_End() {
    // Too few vertices or an unknown type draws nothing, and the vertices are discarded so that
    // they don't leak into the next primitive.
    if (PrimCount(g_PrimType, g_NumPrims) <= 0) {
        g_NumPrims = 0;
        return;
    }
    void* texture = White();
    if (g_PrimTexture >= 0) {
        // The texture is looked up again here by slot, as only its number was kept at Begin. If it
        // is no longer found, a null texture is passed on, not the white one.
        RTexture* t = GR_Texture_Get(g_PrimTexture);
        texture = t ? t->pTexture : nullptr;
    }
    auto* v =
        static_cast<TexturedVertex*>(Graphics::AllocVerts(static_cast<ePrimType>(g_PrimType), texture, 24, g_NumPrims));
    if (v) std::copy(prim_v, prim_v + g_NumPrims, v);
    // Only the count is reset. The type, texture and page entry stay until the next Begin, so
    // vertices added before then would use the old ones.
    g_NumPrims = 0;
}
