// Tiles are drawn as textured quads from the tileset image: written straight
// into the vertex batch when the image lies untrimmed in its texture, each
// through the tileset's part drawing otherwise.
#include "runtime/layers/TilemapDraw.h"

#include <algorithm>
#include <cmath>

#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/Tileset.h"

namespace {

constexpr int kTexturedFormat = 24;

// The image tile a (masked) word shows at a frame, 0 for nothing. Indices
// past the tileset and tilesets without columns draw nothing; a tileset
// without frames draws unanimated.
uint32_t ImageOf(const CTileset* ts, uint32_t word, int frame) {
    const uint32_t index = word & TILE_INDEX_MASK;
    // Word 0 is the empty cell, and testing the column count here keeps the remainder and division
    // by tile_columns in the quad writers from dividing by zero.
    if (index == 0 || ts->tile_columns <= 0) return 0;
    return ts->AnimatedTile(index, frame);
}

// Writes the 6 vertices of one tile's quad.
void WriteQuad(TexturedVertex* v, const TilemapParams& p, const CTileset* ts, uint32_t image, uint32_t word, float x,
               float y, float z, const uint32_t* colours) {
    const uint32_t columns = uint32_t(ts->tile_columns);
    // Tiles are numbered row by row: with 8 columns, image 19 lies in column 3, row 2.
    const float column = float(image % columns), row = float(image / columns);
    float left = column * p.su + p.ub, top = row * p.sv + p.vb;
    float right = left + p.du, bottom = top + p.dv;
    // Mirror and flip only exchange texture edges, so the quad's corners stay put. They must come
    // before the rotate step, which turns the already mirrored or flipped picture.
    if (word & TILE_MIRROR_BIT) std::swap(left, right);
    if (word & TILE_FLIP_BIT) std::swap(top, bottom);
    float tlu = left, tlv = top, tru = right, trv = top, blu = left, blv = bottom, bru = right, brv = bottom;
    // A quarter turn clockwise: the picture's top-left corner (left, top) goes to the quad's top
    // right, and its bottom-left corner to the top left.
    if (word & TILE_ROTATE_BIT) {
        tlu = left, tlv = bottom;
        tru = left, trv = top;
        blu = right, blv = bottom;
        bru = right, brv = top;
    }
    const float x2 = x + float(ts->tile_width), y2 = y + float(ts->tile_height);
    // Colours run clockwise from the top left, while the vertices below form the triangles
    // tl-tr-bl and bl-tr-br, so entry 3 belongs to bl and not to the last vertex.
    const TexturedVertex tl{x, y, z, colours[0], tlu, tlv};
    const TexturedVertex tr{x2, y, z, colours[1], tru, trv};
    const TexturedVertex br{x2, y2, z, colours[2], bru, brv};
    const TexturedVertex bl{x, y2, z, colours[3], blu, blv};
    v[0] = tl;
    v[1] = tr;
    v[2] = bl;
    v[3] = bl;
    v[4] = tr;
    v[5] = br;
}

// One tile through the tileset's part drawing.
void DrawGeneralTile(const TilemapParams& p, const CTileset* ts, uint32_t image, uint32_t word, float x, float y,
                     uint32_t colour, float alpha) {
    const uint32_t columns = uint32_t(ts->tile_columns);
    const float column = float(image % columns), row = float(image / columns);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);
    const float bx = float(ts->tile_border_x), by = float(ts->tile_border_y);
    const float m = (word & TILE_MIRROR_BIT) ? 1.0f : 0.0f;
    const float f = (word & TILE_FLIP_BIT) ? 1.0f : 0.0f;
    const bool r = (word & TILE_ROTATE_BIT) != 0;
    // Each tile has a border on both sides, so the step is tile plus two borders, scaled to page
    // pixels. With tile 16, border 2, xs 0.5 and column 3 this is 3 * 20 * 0.5 + 1 = 31.
    const float left = column * (tw + 2 * bx) * p.xs + bx * p.xs;
    const float top = row * (th + 2 * by) * p.ys + by * p.ys;
    // A negative scale draws backwards from the origin, so the origin moves to the opposite edge.
    // Under the -90 turn the picture's height runs leftwards along x, hence an unflipped rotated
    // tile starts at x + th and a flipped one at x.
    const float dx = r ? x + (1 - f) * th : x + m * tw;
    const float dy = r ? y + m * tw : y + f * th;
    // Dividing by xs and ys undoes the page scaling: a 16 pixel tile stored as 8 is drawn at scale
    // 2 and covers 16 again.
    ts->DrawGeneral(left, top, tw * p.xs, th * p.ys, dx, dy, (1 - 2 * m) / p.xs, (1 - 2 * f) / p.ys, r ? -90.0f : 0.0f,
                    colour, colour, colour, colour, alpha);
}

// A float cell coordinate as an int, truncated, kept inside [lo, hi].
int32_t ClampCell(double value, int32_t lo, int32_t hi) {
    if (!(value > double(lo))) return lo;  // NaN too
    // Both limits are tested before the cast, since converting a double outside the int range is
    // undefined.
    if (value >= double(hi)) return hi;
    return int32_t(std::trunc(value));
}

}  // namespace

void CalcLayerTilemapParams(const CTileset* ts, TilemapParams* out) {
    if (!out) return;
    *out = TilemapParams{};
    if (!ts) return;
    TilesetTexture tex;
    // The tileset's own texture is tried first, with coordinates as fractions of the whole image.
    // When its lookup fails, control falls through to the page entry below.
    if (ts->m_texture >= 0 && Tileset_LookUpTexture(nullptr, ts->m_texture, &tex)) {
        const float w = float(ts->GetWidth()), h = float(ts->GetHeight());
        if (w <= 0 || h <= 0) return;
        out->texture = tex.texture;
        out->ub = float(ts->tile_border_x) / w;
        out->vb = float(ts->tile_border_y) / h;
        out->du = float(ts->tile_width) / w;
        out->dv = float(ts->tile_height) / h;
        // su is the step between neighbouring tiles and du the visible width. For a 256 wide
        // image, tile 16 and border 2, column 3 starts at 3 * 20/256 + 2/256 = 62/256.
        out->su = 2 * float(ts->tile_border_x) / w + out->du;
        out->sv = 2 * float(ts->tile_border_y) / h + out->dv;
        out->batchable = true;
        return;
    }
    const TilesetPageEntry* e = ts->m_pTPE;
    if (!e || e->texture < 0) return;
    if (!Tileset_LookUpTexture(e, e->texture, &tex)) return;
    // Only an image that fills its original rectangle lets a tile's place be worked out by plain
    // steps from the entry's corner, which the batched path relies on.
    const bool untrimmed = e->x_offset == 0 && e->y_offset == 0 && e->crop_width == e->original_width &&
                           e->crop_height == e->original_height;
    if (untrimmed) {
        // An entry without size has no tiles to show.
        if (e->crop_width <= 0 || e->crop_height <= 0) return;
        out->texture = tex.texture;
        // Page pixels per image pixel: an image 256 wide stored 128 wide gives 0.5, and every tile
        // and border size below shrinks with it.
        out->xs = float(e->w) / float(e->crop_width);
        out->ys = float(e->h) / float(e->crop_height);
        const float tu = tex.texelWidth, tv = tex.texelHeight;
        out->du = float(ts->tile_width) * tu * out->xs;
        out->dv = float(ts->tile_height) * tv * out->ys;
        out->ub = float(e->x) * tu + float(ts->tile_border_x) * tu * out->xs;
        out->vb = float(e->y) * tv + float(ts->tile_border_y) * tv * out->ys;
        out->su = 2 * float(ts->tile_border_x) * tu * out->xs + out->du;
        out->sv = 2 * float(ts->tile_border_y) * tv * out->ys + out->dv;
        out->batchable = true;
        return;
    }
    // A trimmed image gets a texture and scales but no texture steps; batchable keeps its reset
    // value, and DrawGeneralTile works from xs and ys alone.
    if (e->original_width <= 0 || e->original_height <= 0) return;
    out->texture = tex.texture;
    out->xs = float(e->w) / float(e->original_width);
    out->ys = float(e->h) / float(e->original_height);
    // A part drawn through a zero scale would divide by zero.
    if (out->xs <= 0 || out->ys <= 0) out->texture = nullptr;
}

void DrawTile(const float* rect, const CTileset* ts, uint32_t word, int32_t frame, float x, float y, float depth) {
    if (!rect || !ts) return;
    TilemapParams p;
    CalcLayerTilemapParams(ts, &p);
    // A null texture is how CalcLayerTilemapParams reports that nothing can be drawn.
    if (!p.texture) return;
    const uint32_t colour = Draw_Color;
    const float alpha = float(Draw_Alpha) / 255.0f;
    word &= CLayerManager::m_TiledataMask;
    // draw_tile's counter keeps its sign (a tilemap's frame never has one).
    const uint32_t index = word & TILE_INDEX_MASK;
    // The same empty-cell and column tests as ImageOf, but the frame goes to CounterTile as a
    // signed value.
    const uint32_t image = index == 0 || ts->tile_columns <= 0 ? 0 : ts->CounterTile(index, frame);
    if (image == 0) return;
    if (p.batchable) {
        const uint32_t* colours = Graphics::GetColourArray(colour, alpha);
        auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, p.texture, kTexturedFormat, 6));
        if (v) WriteQuad(v, p, ts, image, word, x, y, depth, colours);
    } else {
        DrawGeneralTile(p, ts, image, word, x, y, colour, alpha);
    }
}

void DrawLayerTilemapElement(const float* rect, CLayer* layer, CLayerTilemapElement* el, float x, float y,
                             float depth) {
    if (!el) return;
    const CTileset* ts = Tileset_Data(el->m_backgroundIndex);
    if (!ts) return;
    TilemapParams p;
    CalcLayerTilemapParams(ts, &p);
    if (!p.texture) return;
    // With a layer, the position and depth passed in are replaced by the element's own; the
    // arguments count only when layer is null.
    if (layer) {
        x = el->m_x + layer->m_xoffset;
        y = el->m_y + layer->m_yoffset;
        depth = GR_Depth;
    }
    // A bit survives only if both the element's mask and the global one keep it, so either can
    // switch off mirroring, flipping or rotation.
    const uint32_t mask = el->m_tiledataMask & CLayerManager::m_TiledataMask;
    const int frame = int(std::trunc(el->m_animationFrame));
    const int32_t width = el->m_mapWidth, height = el->m_mapHeight;
    const uint32_t* cells = el->m_pTiles;
    if (!cells || width <= 0 || height <= 0) return;
    const int tw = ts->tile_width, th = ts->tile_height;
    // This path visits every cell without culling and draws in opaque white.
    if (!p.batchable) {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t col = 0; col < width; ++col) {
                const uint32_t word = cells[size_t(row) * size_t(width) + size_t(col)] & mask;
                const uint32_t image = ImageOf(ts, word, frame);
                if (image)
                    DrawGeneralTile(p, ts, image, word, x + float(col) * float(tw), y + float(row) * float(th),
                                    0xFFFFFFFFu, 1.0f);
            }
        return;
    }
    // The tile sizes divide the culling distances below.
    if (tw <= 0 || th <= 0) return;
    const uint32_t* colours = Graphics::GetColourArray(0xFFFFFFFFu, 1.0f);
    // One reservation holds whole quads only: room for 1000 vertices gives 166 quads.
    const int quadsPerRun = Graphics::GetMaxDynamicVertexCount() / 6;
    if (quadsPerRun <= 0) return;
    int32_t firstCol = 0, firstRow = 0, endCol = width, endRow = height;
    if (!g_SpriteIgnoreCull && rect) {
        // Culled from the position truncated toward zero, drawn from the position itself.
        const double ox = std::trunc(double(x)), oy = std::trunc(double(y));
        // With 16 pixel tiles, the map at 0 and a view from 40 to 100, the first column is 2.5 cut
        // to 2, and the end is 116 / 16 = 7.25 cut to 7. Columns 2 to 6 cover 32 to 112; the added
        // tile size keeps the partly visible last column.
        firstCol = ClampCell((double(rect[0]) - ox) / tw, 0, width);
        firstRow = ClampCell((double(rect[1]) - oy) / th, 0, height);
        endCol = ClampCell((double(rect[2]) - ox + tw) / tw, 0, width);
        endRow = ClampCell((double(rect[3]) - oy + th) / th, 0, height);
    }
    // A map wholly outside the view clamps both bounds to the same edge and ends here.
    if (firstRow >= endRow || firstCol >= endCol) return;
    // Counts the current cell and all after it, blank ones included, so it bounds the quads still
    // needed. The product is taken in 64 bits because two int counts can exceed 32.
    int64_t unvisited = int64_t(endRow - firstRow) * int64_t(endCol - firstCol);
    TexturedVertex* v = nullptr;
    int left = 0;  // quads of the open run not yet written
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint32_t* line = cells + size_t(row) * size_t(width);
        for (int32_t col = firstCol; col < endCol; ++col, --unvisited) {
            const uint32_t word = line[col] & mask;
            const uint32_t image = ImageOf(ts, word, frame);
            if (!image) continue;
            if (left == 0) {
                // Reserves for the worst case of no blank cells: 2500 cells at 1000 quads a run
                // open runs of 1000, 1000 and 500.
                const int n = int(std::min<int64_t>(unvisited, quadsPerRun));
                v = static_cast<TexturedVertex*>(
                    Graphics::AllocVerts(PRIM_TRIANGLELIST, p.texture, kTexturedFormat, n * 6));
                // A new run opens only when the last one is fully written, so leaving here
                // abandons no reserved vertices.
                if (!v) return;
                left = n;
            }
            WriteQuad(v, p, ts, image, word, x + float(col) * float(tw), y + float(row) * float(th), depth, colours);
            v += 6;
            --left;
        }
    }
    // Blank cells leave the tail of the last run unwritten, and it must be handed back: 500 quads
    // reserved and 420 written return 80 * 6 = 480 vertices.
    if (left > 0) Graphics::FreeVerts(left * 6);
}

void TilemapDraw_Link() {
    // Changes one entry in a copy of the hook set and stores the whole set, so the other hooks
    // pass through as they were.
    LayerDrawHooks hooks = LayerDraw_Hooks();
    hooks.drawTilemap = DrawLayerTilemapElement;
    LayerDraw_SetHooks(hooks);
}
