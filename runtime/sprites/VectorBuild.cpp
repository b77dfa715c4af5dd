// Building SWF and vector sprites from their payloads: the dictionary with
// its shapes and embedded bitmaps, the timeline, the frame-to-shape table,
// the collision masks, and the sprite's size, box and cull radius.
//
// Payloads also come from ".zvs" files of the save area, so every count,
// length and index is checked against the bytes actually there before it is
// used: a payload that does not fit is refused as a whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/Stream.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/VectorShapes.h"

namespace {

// Shared by the SWF and the vector build: each clears it on starting and sets it when it refuses a
// payload.
const char* g_lastError = "";

// A refused payload: the reason, a static text.
struct PayloadError {
    // Must be a string literal: the pointer outlives the exception, because the builders store it
    // in g_lastError.
    const char* what;
};

// Little-endian words of a payload, never read past its end.
class PayloadReader {
public:
    // Keeps the caller's pointer and copies nothing, so the payload must stay alive as long as the
    // reader and the pointers it hands out.
    PayloadReader(const uint8_t* data, uint32_t length) : m_data(data), m_length(length) {}
    uint32_t U32(const char* what) {
        Need(4, what);
        uint32_t v;
        // Copied rather than read through a cast pointer, because the payload need not be aligned
        // to four bytes.
        std::memcpy(&v, m_data + m_pos, 4);
        m_pos += 4;
        return v;
    }
    int32_t I32(const char* what) { return int32_t(U32(what)); }
    float F32(const char* what) {
        const uint32_t u = U32(what);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // A count of elements of `wordsEach` words that must all lie in what is left.
    uint32_t Count(uint32_t wordsEach, const char* what) {
        const uint32_t n = U32(what);
        // The product is taken in 64 bits: a count of 0x40000000 one-word elements is 2^32 bytes,
        // which would wrap to 0 in 32 bits and pass. It also bounds what callers allocate from the
        // count.
        if (uint64_t(n) * wordsEach * 4 > Left()) throw PayloadError{what};
        return n;
    }
    // n bytes from here (rounded up to whole words when skipped).
    const uint8_t* Bytes(uint64_t n, const char* what) {
        // Checks but does not advance: the caller follows with Skip, usually by the padded length.
        // The pointer leads into the payload itself.
        Need(n, what);
        return m_data + m_pos;
    }
    void Skip(uint64_t n, const char* what) {
        Need(n, what);
        m_pos += uint32_t(n);
    }
    // Cannot wrap below zero, since every step forward goes through Need first and m_pos so never
    // passes m_length.
    uint64_t Left() const { return m_length - m_pos; }
    uint32_t Position() const { return m_pos; }

private:
    void Need(uint64_t n, const char* what) const {
        if (n > Left()) throw PayloadError{what};
    }
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_pos = 0;
};

// Rounds up to a multiple of four: 0 stays 0, 5 becomes 8, 8 stays 8. In 64 bits a length close to
// 2^32 does not wrap.
uint64_t Padded(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Bounds and sizes are worked out in whole pixels from these: beyond this
// magnitude (or not finite) a coordinate is damage, and the conversions to
// integers would overflow.
constexpr float kMaxCoordinate = 16777216.0f;

// Returns the value unchanged or throws. The limit is 2^24, so the difference of two accepted
// coordinates is at most 2^25 and fits an int32_t. For scaled values, pass the scaled result, as
// the timeline does.
float Coordinate(float v, const char* what) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) throw PayloadError{what};
    return v;
}

// Two rows of a 3 x 3 matrix (x' = a x + b y + c, y' = d x + e y + f), the
// third row skipped.
zvMatrix ReadMatrix(PayloadReader& r) {
    // All nine words have to be read even though six are used, or everything after the matrix
    // would be read from the wrong place.
    float w[9];
    for (float& f : w) f = r.F32("matrix");
    zvMatrix m;
    m.m[0] = w[0];
    m.m[4] = w[1];
    m.m[12] = w[2];
    m.m[1] = w[3];
    m.m[5] = w[4];
    m.m[13] = w[5];
    return m;
}

// The array is sized before the first point is read, so callers must have checked n against the
// bytes left. ReadPairs and ReadTriangles rely on the same check.
void ReadPoints(PayloadReader& r, std::vector<VectorPoint>& out, uint32_t n) {
    out.resize(n);
    for (VectorPoint& p : out) {
        p.x = r.F32("point");
        p.y = r.F32("point");
    }
}

// Index words keep their low 16 bits; each must name one of `limit` points.
void ReadPairs(PayloadReader& r, std::vector<VectorIndexPair>& out, uint32_t n, size_t limit, const char* what) {
    out.resize(n);
    for (VectorIndexPair& p : out) {
        p.a = uint16_t(r.U32(what));
        p.b = uint16_t(r.U32(what));
        // With a limit of 0 every index is refused, so pairs without any points cannot get
        // through.
        if (p.a >= limit || p.b >= limit) throw PayloadError{what};
    }
}

void ReadTriangles(PayloadReader& r, std::vector<VectorTriangle>& out, uint32_t n, size_t limit, const char* what) {
    out.resize(n);
    for (VectorTriangle& t : out) {
        t.a = uint16_t(r.U32(what));
        t.b = uint16_t(r.U32(what));
        t.c = uint16_t(r.U32(what));
        if (t.a >= limit || t.b >= limit || t.c >= limit) throw PayloadError{what};
    }
}

// Fringe edges index both the points and their offsets; without offsets
// they draw nothing, so only the points bound them then.
size_t FringeLimit(size_t points, size_t offsets) { return offsets == 0 ? points : std::min(points, offsets); }

struct ShapeFormat {
    int version;
    bool vector;  // vector payloads: all header words, gradients with their page entry
};

// Reads three header words, a version-dependent set of counts, then the arrays in the order of the
// counts. Each index array is checked against its points, which is why the points must be read
// first.
void ReadSubShape(PayloadReader& r, Vector_SubShape& s, const ShapeFormat& f) {
    s.reserved = r.I32("subshape header");
    s.fillStyle = r.I32("subshape header");
    s.lineStyle = r.I32("subshape header");
    uint32_t counts[10] = {};
    // Older payloads carry fewer counts: 6 below version 5, 8 at version 5, 10 from version 6 and
    // in all vector payloads. The counts not read stay 0, so their fringe arrays come out empty.
    const int header = f.vector || f.version >= 6 ? 10 : f.version >= 5 ? 8 : 6;
    for (int i = 0; i < header; ++i) counts[i] = r.U32("subshape count");
    // Each element is at least one word: a count beyond what is left is refused
    // before anything is allocated for it.
    static const uint32_t kWords[10] = {2, 1, 2, 3, 2, 3, 2, 2, 2, 2};
    // Ten 32-bit counts times at most 3 words times 4 bytes stay far below 2^64, so the sum cannot
    // wrap. For example, 4 points, 4 colours and 2 fill triangles need 8 + 4 + 6 = 18 words, or 72
    // bytes.
    uint64_t words = 0;
    for (int i = 0; i < 10; ++i) words += uint64_t(counts[i]) * kWords[i];
    if (words * 4 > r.Left()) throw PayloadError{"subshape arrays"};
    ReadPoints(r, s.points, counts[0]);
    s.pointColours.resize(counts[1]);
    for (uint32_t& c : s.pointColours) c = r.U32("point colour");
    // Colours are either absent or there is at least one for each point, so a point's index is
    // also valid in the colour array.
    if (!s.pointColours.empty() && s.pointColours.size() < s.points.size())
        throw PayloadError{"fewer point colours than points"};
    ReadPairs(r, s.edges, counts[2], s.points.size(), "edge index");
    ReadTriangles(r, s.fillTriangles, counts[3], s.points.size(), "fill triangle index");
    ReadPoints(r, s.linePoints, counts[4]);
    ReadTriangles(r, s.lineTriangles, counts[5], s.linePoints.size(), "line triangle index");
    // The offsets follow their edges in the payload, so edges are bounded
    // once the offsets are known.
    std::vector<VectorIndexPair> fillEdges, lineEdges;
    ReadPairs(r, fillEdges, counts[6], s.points.size(), "fill fringe edge");
    ReadPoints(r, s.fillFringeOffsets, counts[7]);
    ReadPairs(r, lineEdges, counts[8], s.linePoints.size(), "line fringe edge");
    ReadPoints(r, s.lineFringeOffsets, counts[9]);
    // Second check of the same edges, now with the offsets known. With 12 points and 8 offsets the
    // limit is 8: an edge (7, 8) passed the check against the points and is refused here.
    const size_t fillLimit = FringeLimit(s.points.size(), s.fillFringeOffsets.size());
    for (const VectorIndexPair& e : fillEdges)
        if (e.a >= fillLimit || e.b >= fillLimit) throw PayloadError{"fill fringe edge"};
    const size_t lineLimit = FringeLimit(s.linePoints.size(), s.lineFringeOffsets.size());
    for (const VectorIndexPair& e : lineEdges)
        if (e.a >= lineLimit || e.b >= lineLimit) throw PayloadError{"line fringe edge"};
    // The edges reach the subshape only after both checks.
    s.fillFringeEdges = std::move(fillEdges);
    s.lineFringeEdges = std::move(lineEdges);
}

// Returns a new style that the caller owns, or null for an unknown type. An unknown type takes
// only its type word from the payload. If a read throws, the half-made style is deleted here,
// because no style group holds it yet.
Vector_FillStyleData* ReadFillStyle(PayloadReader& r, const ShapeFormat& f, CSprite* sprite, int itemIndex) {
    const int32_t type = r.I32("fill style type");
    switch (type) {
        case VECTOR_FILL_SOLID: {
            // Read before the style is made: a payload cut short here leaks nothing.
            const uint32_t colour = r.U32("solid colour");
            auto* s = new Vector_SolidFillStyleData();
            s->type = type;
            s->colour = colour;
            return s;
        }
        case VECTOR_FILL_GRADIENT: {
            auto* g = new Vector_GradientFillStyleData();
            g->type = type;
            try {
                g->gradientKind = r.I32("gradient kind");
                // SWF payloads have this word from version 8 on. For older ones -1 is stored and
                // nothing is read.
                g->tpeIndex = f.vector || f.version >= 8 ? r.I32("gradient page entry") : -1;
                g->matrix = ReadMatrix(r);
                // Two words per entry, ratio and colour, so the resize below is bounded by the
                // payload.
                const uint32_t n = r.Count(2, "gradient entries");
                g->entries.resize(n);
                for (Vector_GradientEntry& e : g->entries) {
                    e.ratio = r.I32("gradient ratio");
                    e.colour = r.U32("gradient colour");
                }
                // Vector gradients have no texture of their own.
                if (!f.vector) CSprite::SetupGradientTexture(g);
            } catch (...) {
                delete g;
                throw;
            }
            return g;
        }
        case VECTOR_FILL_BITMAP: {
            auto* b = new Vector_BitmapFillStyleData();
            b->type = type;
            try {
                b->mode = r.I32("bitmap fill mode");
                b->bitmapId = r.I32("bitmap fill id");
                b->matrix = ReadMatrix(r);
            } catch (...) {
                delete b;
                throw;
            }
            if (!f.vector)
                for (int i = 0; i < itemIndex; ++i) {
                    const SWF_DictionaryItem* item = SWF_Item(sprite, i);
                    if (item && item->id == b->bitmapId) {
                        b->dictIndex = i;
                        break;
                    }
                }
            return b;
        }
        default:
            return nullptr;
    }
}

// Shared by SWF shape items and vector shapes. The bounds come as xmin, xmax, ymin, ymax, not as
// left, top, right, bottom. For vector payloads, sprite and itemIndex are not used to look
// anything up.
void ReadShapeBody(PayloadReader& r, Vector_Shape& shape, const ShapeFormat& f, CSprite* sprite, int itemIndex) {
    shape.xmin = Coordinate(r.F32("shape bounds"), "shape bounds");
    shape.xmax = Coordinate(r.F32("shape bounds"), "shape bounds");
    shape.ymin = Coordinate(r.F32("shape bounds"), "shape bounds");
    shape.ymax = Coordinate(r.F32("shape bounds"), "shape bounds");
    // A group holds at least its three count words, so three words is the least each group can
    // take. The counts below use such lower limits too, and the readers still check every word.
    const uint32_t groups = r.Count(3, "style group count");
    shape.styleGroups.resize(groups);
    for (Vector_StyleGroup& g : shape.styleGroups) {
        const uint32_t nf = r.Count(1, "fill style count");
        const uint32_t nl = r.Count(1, "line style count");
        const uint32_t ns = r.Count(3, "subshape count");
        // Reserved up front so that push_back does not have to allocate: a failure there would
        // lose the style just returned.
        g.fillStyles.reserve(nf);
        for (uint32_t i = 0; i < nf; ++i) g.fillStyles.push_back(ReadFillStyle(r, f, sprite, itemIndex));
        g.lineStyles.resize(nl);
        for (uint32_t& c : g.lineStyles) c = r.U32("line colour");
        g.subShapes.resize(ns);
        for (Vector_SubShape& s : g.subShapes) ReadSubShape(r, s, f);
    }
    shape.cache = nullptr;
    // Must follow the reading of all groups, since it counts the triangles and edges of every
    // subshape.
    CSprite::CalculateVectorShapeNumVerts(&shape);
}

// The (start, length) of each of m masks: a length word, then its bytes
// padded to whole words.
void ReadMasks(PayloadReader& r, uint32_t m, std::vector<const uint8_t*>& starts, std::vector<int32_t>& lengths) {
    for (uint32_t i = 0; i < m; ++i) {
        const int32_t n = r.I32("mask length");
        if (n < 0) throw PayloadError{"mask length"};
        // Points into the payload, not to a copy, so the masks must be decoded before the payload
        // is freed.
        starts.push_back(r.Bytes(uint64_t(n), "mask data"));
        lengths.push_back(n);
        // A mask of 5 bytes is followed by 3 bytes of padding, so 8 are skipped, while the stored
        // length stays 5. The padding must be present as well, even after the last mask.
        r.Skip(Padded(uint64_t(n)), "mask data");
    }
}

// Distance from the origin to the farthest corner of a box, cut to a whole number or rounded up.
// From (0, 0) to the box (0, 0)-(10, 10) it is 14.14, giving 14, or 15 with ceiling.
int32_t CornerDistance(float ox, float oy, float l, float t, float rt, float b, bool ceiling) {
    const float corners[4][2] = {{l, t}, {rt, t}, {rt, b}, {l, b}};
    float best = 0;
    for (const auto& c : corners) best = std::max(best, std::hypot(c[0] - ox, c[1] - oy));
    return ceiling ? int32_t(std::ceil(best)) : int32_t(best);
}

// Decoded pixels of an embedded bitmap, freed by the reader that made them.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    // Has to match the function that made the pixels, since each reader frees its own way. It may
    // be set while pixels is null, because the destructor tests both.
    void (*release)(void*) = nullptr;
    // Frees the pixels on every way out of SetupBitmapTexture, including its early returns.
    ~DecodedImage() {
        if (pixels && release) release(pixels);
    }
};

void FreeNewArray(void* p) { delete[] static_cast<uint8_t*>(p); }
// Adapts FreePNGFile, which takes no pointer, to the signature that release needs.
void FreePNGPixels(void*) { FreePNGFile(); }

}  // namespace

const char* Vector_LastError() { return g_lastError; }

// Gives the next bit of a run-length stream, or -1 at its end. A byte holds the bit in its top bit
// and the run length minus one in the low seven: 0x83 is four ones. The caller must load the first
// byte into value and remaining itself, with remaining at the full length.
int GetValFromRLE(const uint8_t** cursor, int* value, int* remaining, const uint8_t* end, int) {
    if (*remaining > 0) {
        --*remaining;
        return *value;
    }
    // The cursor rests on the byte of the current run, so the next byte is tested before the
    // cursor moves. On -1 the cursor stays where it is.
    if (*cursor + 1 >= end) return -1;
    ++*cursor;
    *value = (**cursor & 0x80) ? 1 : 0;
    *remaining = **cursor & 0x7F;
    // This return already spends one bit of the new run, which is why remaining was set to the
    // length minus one: after 0x83 three more ones follow.
    return *value;
}

// The texture belongs to the item. A bitmap that only names a page entry gets no texture of its
// own from BuildSWFData, so there is none to free.
SWF_Bitmap::~SWF_Bitmap() {
    if (texture >= 0) GR_Texture_Free(texture);
}

// Only gradients that went through SetupGradientTexture with a known kind have a texture here.
Vector_GradientFillStyleData::~Vector_GradientFillStyleData() {
    if (texture >= 0) GR_Texture_Free(texture);
}

Vector_StyleGroup::Vector_StyleGroup(Vector_StyleGroup&& other) noexcept
    : subShapes(std::move(other.subShapes)),
      fillStyles(std::move(other.fillStyles)),
      lineStyles(std::move(other.lineStyles)) {
    // A group owns its fill styles through plain pointers and deletes them in its destructor. The
    // group moved from must hold none of them, or they would be deleted twice.
    other.fillStyles.clear();
}

Vector_StyleGroup::~Vector_StyleGroup() {
    // Null entries stand for fill types that were not known; deleting null does nothing.
    for (Vector_FillStyleData* s : fillStyles) delete s;
}

// Works out how many vertices the shape needs, with and without its fringe, and whether any fill
// is textured. Run it again after a change to the shape's triangles, edges, styles or point
// colours.
bool CSprite::CalculateVectorShapeNumVerts(Vector_Shape* shape) {
    if (!shape) return false;
    uint64_t t = 0, e = 0;
    shape->hasTexturedFill = false;
    for (const Vector_StyleGroup& g : shape->styleGroups)
        for (const Vector_SubShape& s : g.subShapes) {
            const Vector_FillStyleData* style = g.FillStyle(s.fillStyle);
            // The style can be null, either for a type that was not known or when FillStyle has
            // none to give. Such a subshape counts no fill, but its line is still counted below.
            if (s.fillStyle >= 0 && !s.fillTriangles.empty() && style) {
                if (style->type >= VECTOR_FILL_SOLID && style->type <= VECTOR_FILL_BITMAP) {
                    t += s.fillTriangles.size();
                    // Each fringe edge is a quad of two triangles. With 10 fill triangles and 8
                    // edges, numVerts is 30 and numVertsWithAA is 3 x (10 + 16) = 78.
                    e += 2 * s.fillFringeEdges.size();
                }
                // A gradient fill with point colours does not count as textured; a bitmap fill
                // always does.
                if (style->type == VECTOR_FILL_BITMAP ||
                    (style->type == VECTOR_FILL_GRADIENT && s.pointColours.empty()))
                    shape->hasTexturedFill = true;
            }
            if (s.lineStyle >= 0 && !s.lineTriangles.empty()) {
                t += s.lineTriangles.size();
                e += 2 * s.lineFringeEdges.size();
            }
        }
    // Payload sizes bound these far below 2^32 / 3.
    shape->numVerts = uint32_t(3 * t);
    shape->numVertsWithAA = uint32_t(3 * (t + e));
    return true;
}

// Colour of the gradient at a position from 0 to 255, mixed from the entries on either side.
// Positions outside that range are clamped, and no entries give 0.
uint32_t CSprite::SampleGradient(const Vector_GradientFillStyleData* g, int position) {
    if (!g || g->entries.empty()) return 0;
    position = std::clamp(position, 0, 255);
    // Before the first entry its colour holds unmixed, just as the last entry's colour holds after
    // the last one.
    if (position < g->entries[0].ratio) return g->entries[0].colour;
    for (size_t i = 1; i < g->entries.size(); ++i) {
        const Vector_GradientEntry& e1 = g->entries[i];
        // Stops at the first entry at or past the position, so the entry before it is at or before
        // the position and the span is not negative for that pair.
        if (e1.ratio < position) continue;
        const Vector_GradientEntry& e0 = g->entries[i - 1];
        // Ratios come from the file: worked out wide, the weight kept to 0-256.
        const int64_t span = int64_t(e1.ratio) - int64_t(e0.ratio);
        // Two entries with the same ratio would divide by zero, so the earlier one is taken.
        // Otherwise, position 128 between ratios 0 and 255 gives 128 x 256 / 255 = 128, half of
        // each colour.
        const int t = span == 0 ? 0 : int(std::clamp<int64_t>((int64_t(position) - e0.ratio) * 256 / span, 0, 256));
        uint32_t out = 0;
        // The four bytes of the colour are mixed one by one, so their order within the word does
        // not matter here.
        for (int shift = 0; shift < 32; shift += 8) {
            const int c0 = int((e0.colour >> shift) & 0xFF), c1 = int((e1.colour >> shift) & 0xFF);
            const int c = (c0 * (256 - t)) / 256 + (c1 * t) / 256;
            out |= uint32_t(c & 0xFF) << shift;
        }
        return out;
    }
    return g->entries.back().colour;
}

// A linear gradient (kind 0) becomes a strip of 256 x 1 pixels and a radial one (kind 1) a 64 x 64
// square. Null or another kind gives an empty result with both sizes 0, which callers take as
// nothing to upload.
std::vector<uint32_t> Vector_GradientPixels(const Vector_GradientFillStyleData* g, int* width, int* height) {
    std::vector<uint32_t> pixels;
    *width = *height = 0;
    if (!g) return pixels;
    if (g->gradientKind == 0) {
        *width = 256;
        *height = 1;
        pixels.resize(256);
        for (int i = 0; i < 256; ++i) pixels[size_t(i)] = CSprite::SampleGradient(g, i);
    } else if (g->gradientKind == 1) {
        *width = *height = 64;
        pixels.resize(64 * 64);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                // Distance from the centre pixel (31, 31). At 31 pixels the position is 255, the
                // end of the gradient; the corner (63, 63), about 45 pixels away, goes past it and
                // is clamped by SampleGradient.
                const float d = std::sqrt(float((c - 31) * (c - 31) + (r - 31) * (r - 31)));
                pixels[size_t(r) * 64 + size_t(c)] = CSprite::SampleGradient(g, int(d / 31.0f * 255.0f));
            }
    }
    return pixels;
}

void CSprite::SetupGradientTexture(Vector_GradientFillStyleData* g) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = Vector_GradientPixels(g, &w, &h);
    // Leaves g->texture as it was when the kind has no picture.
    if (pixels.empty()) return;
    g->texture = GR_Texture_Create_And_Fill(w, h, pixels.data(), w * h * 4, 6, 0);
    g->pTexture = g->texture >= 0 ? GR_Texture_Get(g->texture, false, false, false, true) : nullptr;
}

// Decodes an embedded bitmap by its format and uploads it. False means the data does not fit its
// declared size, and the build is then refused. True does not promise a texture: an unknown format
// or an image that cannot be decoded leaves the bitmap without one and the build goes on.
bool CSprite::SetupBitmapTexture(SWF_Bitmap* bitmap, int format, int width, int height, int dataLength, int alphaLength,
                                 int colourTableLength, const uint8_t* data, const uint8_t* alpha,
                                 const uint8_t* colourTable, const uint8_t* jpegTables, int jpegTablesLength) {
    if (!bitmap || format < 0 || format > 9) return true;
    // Without data the length counts as 0, so the size tests below also cover a null pointer.
    dataLength = data ? std::max(dataLength, 0) : 0;
    DecodedImage image;
    switch (format) {
        case 0:
        case 1:
        case 2: {
            // Format 0 may keep its JPEG tables apart, shared by the whole dictionary. They are
            // put in front of the image data so that the reader sees one stream.
            if (format == 0 && jpegTables && jpegTablesLength > 0) {
                std::vector<uint8_t> joined(jpegTables, jpegTables + jpegTablesLength);
                joined.insert(joined.end(), data, data + dataLength);
                image.pixels = ReadJPEGFile(joined.data(), int(joined.size()), &image.width, &image.height, false);
            } else if (dataLength > 0) {
                image.pixels = ReadJPEGFile(data, dataLength, &image.width, &image.height, false);
            }
            image.release = FreeJPEGFile;
            if (image.pixels && format == 2 && alpha && alphaLength > 0) {
                // The plane is a zlib stream of one byte per pixel, read
                // through a stream as its length word and bytes.
                CStream packed(alphaLength + 4);
                packed.WriteInteger(alphaLength);
                packed.Write(alpha, alphaLength);
                // Back to the start, so that the length word just written is the first thing read.
                packed.SetPosition(0);
                CStream* plane = packed.ReadCompressedStream();
                const uint64_t need = uint64_t(image.width) * uint64_t(image.height);
                // The plane must cover every pixel before any of it is copied: an image of 20 x 10
                // needs 200 bytes. Extra bytes are ignored.
                const bool enough = plane && uint64_t(plane->GetSize()) >= need;
                if (enough)
                    for (uint64_t i = 0; i < need; ++i) image.pixels[i * 4 + 3] = plane->GetMemory()[i];
                // Freed before the test below, so that the refusal does not leak it.
                if (plane) plane->Free();
                if (!enough) return false;
            }
            break;
        }
        case 3:
            if (dataLength > 0) image.pixels = ReadPNGFile(data, dataLength, &image.width, &image.height, false);
            image.release = FreePNGPixels;
            break;
        case 4:
            if (dataLength > 0) image.pixels = ReadGIFFile(data, dataLength, &image.width, &image.height, false, false);
            image.release = FreeGIFFile;
            break;
        case 5:
        case 8: {
            if (!ImageSizeAcceptable(width, height)) return false;
            // Rows of palette indices are padded to four bytes: a width of 5 has a stride of 8, so
            // a height of 3 needs 24 bytes. The output rows are not padded.
            const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
            // Whole four-byte colours only: a table of 10 bytes has 2 entries. Without a table
            // there are none, and the first pixel is refused.
            const uint32_t entries = colourTable && colourTableLength > 0 ? uint32_t(colourTableLength) / 4 : 0;
            if (uint64_t(dataLength) < stride * uint64_t(height)) return false;
            auto* out = new uint8_t[ImageBytes(width, height)];
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t index = data[uint64_t(y) * stride + uint64_t(x)];
                    if (index >= entries) {
                        // Freed by hand, because image does not own the buffer until the loop is
                        // done.
                        delete[] out;
                        return false;
                    }
                    std::memcpy(out + (uint64_t(y) * uint64_t(width) + uint64_t(x)) * 4, colourTable + index * 4u, 4);
                }
            image.pixels = out;
            image.width = width;
            image.height = height;
            image.release = FreeNewArray;
            break;
        }
        // These formats have no row padding and no palette; the words are copied as they stand.
        default: {  // 6, 7, 9: raw 32-bit colours
            if (!ImageSizeAcceptable(width, height)) return false;
            if (uint64_t(dataLength) < ImageBytes(width, height)) return false;
            auto* out = new uint8_t[ImageBytes(width, height)];
            std::memcpy(out, data, ImageBytes(width, height));
            image.pixels = out;
            image.width = width;
            image.height = height;
            image.release = FreeNewArray;
            break;
        }
    }
    // The JPEG, PNG and GIF readers can leave no pixels, for damaged or absent data. That is
    // accepted and the bitmap stays without a texture.
    if (!image.pixels || image.width <= 0 || image.height <= 0) return true;
    bitmap->texture =
        GR_Texture_Create_And_Fill(image.width, image.height, image.pixels, image.width * image.height * 4, 6, 0);
    // Width and height are taken from the decoded image, not from the declared size, and are set
    // only when there is a texture.
    if (bitmap->texture >= 0) {
        bitmap->pTexture = GR_Texture_Get(bitmap->texture, false, false, false, true);
        bitmap->width = image.width;
        bitmap->height = image.height;
    }
    return true;
}

// Decodes run-length masks into one bit per pixel over m_bbox, so the box and m_collisionKind must
// be set before the call. Existing masks are freed first. False leaves the new masks allocated but
// incomplete; the builders then call FreeMask.
bool CSprite::SetupSWFCollisionMasks(const uint8_t* const* streams, const int32_t* lengths, int count) {
    if (!streams || !lengths) return true;
    if (m_bMasksCreated) {
        for (int i = 0; i < m_numMasks; ++i) delete[] m_pMasks[i].m_pMaskData;
        delete[] m_pMasks;
        m_pMasks = nullptr;
        m_numMasks = 0;
        m_bMasksCreated = false;
    }
    // Masks are kept only for collision kind 1. A sprite from the game data with another kind
    // skips them, which is not an error.
    if (count <= 0 || m_collisionKind != 1) return true;
    // Both edges of the box are included: left 0 and right 15 give a width of 16.
    const int w = int(m_bbox.right - m_bbox.left + 1), h = int(m_bbox.bottom - m_bbox.top + 1);
    if (w <= 0 || h <= 0 || !ImageSizeAcceptable(w, h)) return false;
    // Rows take whole bytes: a width of 9 needs 2. The stream is decoded over whole bytes too, so
    // its runs must also cover the 7 unused bits at the end of such a row.
    const int stride = (w + 7) / 8;
    m_pMasks = new CMask[size_t(count)];
    m_numMasks = count;
    m_bMasksCreated = true;
    for (int i = 0; i < count; ++i) {
        m_pMasks[i].m_size = stride * h;
        // Zero-filled, so a mask whose stream ends early holds no stray bits.
        m_pMasks[i].m_pMaskData = new uint8_t[size_t(stride) * size_t(h)]();
    }
    for (int i = 0; i < count; ++i) {
        // An empty stream is refused before its first byte is read below.
        if (lengths[i] <= 0) return false;
        const uint8_t* cursor = streams[i];
        const uint8_t* end = streams[i] + lengths[i];
        int value = (*cursor & 0x80) ? 1 : 0;
        // The first run is loaded here with its full length, since no bit of it has been returned
        // yet: 0x83 gives 4. GetValFromRLE stores one less for later runs because it returns a bit
        // while loading.
        int remaining = (*cursor & 0x7F) + 1;
        uint8_t* out = m_pMasks[i].m_pMaskData;
        for (int byte = 0; byte < stride * h; ++byte) {
            uint8_t b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int v = GetValFromRLE(&cursor, &value, &remaining, end, 0);
                if (v < 0) return false;
                // The first pixel of each eight ends up in the top bit of the byte.
                b = uint8_t(b << 1 | v);
            }
            out[byte] = b;
        }
    }
    return true;
}

// Safe to repeat: pointers and count are reset after the release. Entries may be null when a build
// stopped halfway, and deleting those does nothing.
void CSprite::ClearSWFData() {
    if (m_ppSWFDictionary) {
        for (int i = 0; i < m_numSWFDictionary; ++i) delete static_cast<SWF_DictionaryItem*>(m_ppSWFDictionary[i]);
        delete[] m_ppSWFDictionary;
    }
    m_ppSWFDictionary = nullptr;
    m_numSWFDictionary = 0;
    delete static_cast<SWF_Timeline*>(m_pSWFTimeline);
    m_pSWFTimeline = nullptr;
}

// The same for vector data: the shapes, their table and the frame-to-shape table. It leaves
// m_numFrames alone, so the builders set that themselves.
void CSprite::ClearVectorData() {
    if (m_ppVectorShapes) {
        for (int i = 0; i < m_numVectorShapes; ++i) delete static_cast<Vector_Shape*>(m_ppVectorShapes[i]);
        delete[] m_ppVectorShapes;
    }
    m_ppVectorShapes = nullptr;
    m_numVectorShapes = 0;
    delete[] m_pVectorFrameShapes;
    m_pVectorFrameShapes = nullptr;
}

// Reads the payload in its stored order: JPEG tables, dictionary, timeline, masks. Whatever is
// made is hung on the sprite at once, so when a read throws, the cleanup at the end can find and
// free it. The payload is only needed during the call.
bool CSprite::BuildSWFData(const uint8_t* payload, uint32_t length, int xOrigin, int yOrigin) {
    if (!payload) return false;
    PixelsChanged();
    ClearSWFData();
    g_lastError = "";
    try {
        PayloadReader r(payload, length);
        uint32_t tables = r.U32("JPEG tables length");
        int version = 4;
        // The top bit of the first word says that a version word follows. 0x80000010 means 16
        // bytes of tables and then a version; plain 0x10 means the same tables and version 4.
        if (tables & 0x80000000u) {
            tables &= 0x7FFFFFFFu;
            version = r.I32("version");
        }
        // Still points into the payload, for the format 0 bitmaps in the dictionary below.
        const uint8_t* jpegTables = tables ? r.Bytes(tables, "JPEG tables") : nullptr;
        r.Skip(Padded(tables), "JPEG tables");
        const ShapeFormat format{version, false};

        const uint32_t n = r.Count(2, "dictionary count");
        // The table is zeroed and its count set before any item is read, so ClearSWFData can walk
        // it at any point. At least one slot is allocated, so the pointer is not null for an empty
        // dictionary.
        m_ppSWFDictionary = new void*[n ? n : 1]();
        m_numSWFDictionary = int32_t(n);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t kind = r.I32("dictionary item");
            const int32_t id = r.I32("dictionary item");
            if (kind == SWF_ITEM_BITMAP) {
                auto* b = new SWF_Bitmap();
                b->kind = kind;
                b->id = id;
                // Stored before the rest of the item is read: from here on the dictionary owns it,
                // also when a read below throws.
                m_ppSWFDictionary[i] = b;
                if (version < 8) {
                    const int32_t fmt = r.I32("bitmap format");
                    const int32_t w = r.I32("bitmap size"), h = r.I32("bitmap size");
                    const int32_t d = r.I32("bitmap length"), a = r.I32("bitmap length"), t = r.I32("bitmap length");
                    // Negative lengths count as 0. The sum is taken in 64 bits, so three large
                    // lengths cannot wrap to a small one and pass the check in Bytes.
                    const uint64_t dl = uint64_t(std::max(d, 0)), al = uint64_t(std::max(a, 0)),
                                   tl = uint64_t(std::max(t, 0));
                    // Pixel data, alpha and colour table lie back to back with padding only after
                    // the last. Lengths 10, 3 and 8 put them at offsets 0, 10 and 13, and 24 bytes
                    // are skipped.
                    const uint8_t* parts = r.Bytes(dl + al + tl, "bitmap data");
                    if (!SetupBitmapTexture(b, fmt, w, h, int(dl), int(al), int(tl), dl ? parts : nullptr,
                                            al ? parts + dl : nullptr, tl ? parts + dl + al : nullptr, jpegTables,
                                            int(tables)))
                        throw PayloadError{"bitmap data shorter than its size"};
                    r.Skip(Padded(dl + al + tl), "bitmap data");
                } else {
                    // From version 8 the bitmap is no longer in the payload: three words are
                    // passed over and the fourth is its page entry.
                    r.Skip(12, "bitmap item");
                    b->tpeIndex = r.I32("bitmap page entry");
                }
            } else if (kind == SWF_ITEM_SHAPE) {
                auto* s = new SWF_ShapeItem();
                s->kind = kind;
                s->id = id;
                m_ppSWFDictionary[i] = s;
                ReadShapeBody(r, s->shape, format, this, int(i));
            } else {
                // Other kinds keep only their kind and id. They still fill a slot, so the indices
                // of later items stay right.
                auto* head = new SWF_DictionaryItem();
                head->kind = kind;
                head->id = id;
                m_ppSWFDictionary[i] = head;
            }
        }

        auto* tl = new SWF_Timeline();
        // Handed to the sprite before it is filled, so a refusal further down frees it with the
        // dictionary.
        m_pSWFTimeline = tl;
        tl->header = r.U32("timeline");
        // A frame takes at least five words, its object count and four bounds. That keeps the
        // resize below in proportion to the payload.
        const uint32_t frames = r.Count(5, "frame count");
        tl->numFrames = int32_t(frames);
        // The check applies to the scaled value, since that is what becomes sizes and boxes.
        tl->xmin = Coordinate(r.F32("timeline bounds") * g_SWF_twipscale, "timeline bounds");
        tl->xmax = Coordinate(r.F32("timeline bounds") * g_SWF_twipscale, "timeline bounds");
        tl->ymin = Coordinate(r.F32("timeline bounds") * g_SWF_twipscale, "timeline bounds");
        tl->ymax = Coordinate(r.F32("timeline bounds") * g_SWF_twipscale, "timeline bounds");
        const uint32_t masks = r.Count(1, "mask count");
        const int32_t maskW = r.I32("mask size"), maskH = r.I32("mask size");
        tl->frames.resize(frames);
        for (SWF_TimelineFrame& f : tl->frames) {
            // Each object has a fixed record of 25 words, ending with the nine of its matrix. If
            // the fields read below change, this number has to change with them.
            const uint32_t objects = r.Count(25, "frame object count");
            f.xmin = Coordinate(r.F32("frame bounds") * g_SWF_twipscale, "frame bounds");
            f.xmax = Coordinate(r.F32("frame bounds") * g_SWF_twipscale, "frame bounds");
            f.ymin = Coordinate(r.F32("frame bounds") * g_SWF_twipscale, "frame bounds");
            f.ymax = Coordinate(r.F32("frame bounds") * g_SWF_twipscale, "frame bounds");
            f.objects.resize(objects);
            for (SWF_TimelineObject& o : f.objects) {
                o.hasCharacter = r.I32("object");
                o.dictIndex = r.I32("object");
                o.depth = r.I32("object");
                o.clipDepth = r.I32("object");
                for (int32_t& c : o.colourMul) c = r.I32("object colour");
                for (int32_t& c : o.colourAdd) c = r.I32("object colour");
                o.xmin = Coordinate(r.F32("object bounds") * g_SWF_twipscale, "object bounds");
                o.xmax = Coordinate(r.F32("object bounds") * g_SWF_twipscale, "object bounds");
                o.ymin = Coordinate(r.F32("object bounds") * g_SWF_twipscale, "object bounds");
                o.ymax = Coordinate(r.F32("object bounds") * g_SWF_twipscale, "object bounds");
                o.matrix = ReadMatrix(r);
            }
        }
        std::vector<const uint8_t*> starts;
        std::vector<int32_t> lengths;
        ReadMasks(r, masks, starts, lengths);

        // Without masks the size is the right and bottom edge of the timeline, cut to whole
        // pixels, not the width of its box: bounds from 10 to 50 give 50.
        if (masks > 0) {
            m_width = maskW;
            m_height = maskH;
        } else {
            m_width = int32_t(tl->xmax);
            m_height = int32_t(tl->ymax);
        }
        // The box comes before the masks: they are decoded over it.
        if (!m_bFromGameData) {
            m_collisionKind = masks > 0 ? 1 : 0;
            m_bboxMode = BBOX_MODE_AUTOMATIC;
            m_bPreload = true;
            m_bbox = {tl->xmin, tl->ymin, tl->xmax, tl->ymax};
            m_xOrigin = xOrigin;
            m_yOrigin = yOrigin;
        }
        if (masks > 0 && !SetupSWFCollisionMasks(starts.data(), lengths.data(), int(masks)))
            throw PayloadError{"mask data shorter than the bounding box"};
        m_numFrames = int32_t(frames);
        m_bTransparent = true;
        // Uses m_bbox and the origin, so it has to come after both are settled.
        m_cullRadius = CornerDistance(float(m_xOrigin), float(m_yOrigin), m_bbox.left, m_bbox.top, m_bbox.right,
                                      m_bbox.bottom, false);
        return true;
    } catch (const PayloadError& e) {
        g_lastError = e.what;
    }
    // Reached only after a refusal. The sprite is left with no dictionary, timeline or frames, and
    // half-decoded masks are freed.
    ClearSWFData();
    FreeMask();
    m_numFrames = 0;
    return false;
}

// Reads the frame table, the shapes and the masks, in that order. The version comes from the
// caller, not from the payload. As in BuildSWFData, everything made is stored on the sprite at
// once, so that a refusal can free it.
bool CSprite::BuildVectorData(const uint8_t* payload, uint32_t length, int xOrigin, int yOrigin, int version) {
    if (!payload) return false;
    PixelsChanged();
    ClearVectorData();
    g_lastError = "";
    try {
        PayloadReader r(payload, length);
        const ShapeFormat format{version, true};
        uint32_t shapes = 1;
        // Before version 4 there is no frame table and no shape count: the payload is one shape,
        // shown by one frame.
        if (version < 4) {
            m_numFrames = 1;
            m_pVectorFrameShapes = new int32_t[1]{0};
        } else {
            const uint32_t frames = r.Count(1, "frame count");
            m_pVectorFrameShapes = new int32_t[frames ? frames : 1]();
            // Each frame names the shape it shows. Several frames may share one, so there can be
            // fewer shapes than frames.
            for (uint32_t i = 0; i < frames; ++i) m_pVectorFrameShapes[i] = r.I32("frame shape");
            m_numFrames = int32_t(frames);
            // A shape is at least six words: one not read, four bounds, a group count.
            shapes = r.Count(6, "shape count");
        }
        // Zeroed, with the count set before the first shape is read, so ClearVectorData can run
        // after a throw from any shape.
        m_ppVectorShapes = new void*[shapes ? shapes : 1]();
        m_numVectorShapes = int32_t(shapes);
        for (uint32_t i = 0; i < shapes; ++i) {
            auto* shape = new Vector_Shape();
            m_ppVectorShapes[i] = shape;
            r.Skip(4, "shape");
            // There is no dictionary to search, so the item index is 0.
            ReadShapeBody(r, *shape, format, this, 0);
        }
        const uint32_t masks = r.Count(1, "mask count");
        std::vector<const uint8_t*> starts;
        std::vector<int32_t> lengths;
        if (masks > 0) {
            m_width = r.I32("mask size");
            m_height = r.I32("mask size");
            if (!m_bFromGameData) m_collisionKind = 1;
            // Only the positions are collected here. Decoding has to wait until the box is set
            // below.
            ReadMasks(r, masks, starts, lengths);
        } else {
            if (shapes > 0) {
                int32_t w = 0, h = 0;
                for (uint32_t i = 0; i < shapes; ++i) {
                    const Vector_Shape* s = Vector_GetShape(this, int(i));
                    // The size is the largest single width and height, not that of the union.
                    // Shapes spanning 0 to 10 and 20 to 25 give a width of 10, while the box below
                    // runs from 0 to 25.
                    w = std::max(w, int32_t(s->xmax - s->xmin));
                    h = std::max(h, int32_t(s->ymax - s->ymin));
                }
                m_width = w;
                m_height = h;
            }
            if (!m_bFromGameData) m_collisionKind = 0;
        }
        if (!m_bFromGameData) {
            m_bboxMode = BBOX_MODE_AUTOMATIC;
            m_bPreload = true;
            // With no shapes there is nothing to measure, so the box keeps its earlier value.
            if (shapes > 0) {
                const Vector_Shape* s0 = Vector_GetShape(this, 0);
                // The box is ordered left, top, right, bottom, while the shape's bounds are stored
                // as xmin, xmax, ymin, ymax.
                tagZVRECT box = {s0->xmin, s0->ymin, s0->xmax, s0->ymax};
                for (uint32_t i = 1; i < shapes; ++i) {
                    const Vector_Shape* s = Vector_GetShape(this, int(i));
                    box.left = std::min(box.left, s->xmin);
                    box.top = std::min(box.top, s->ymin);
                    box.right = std::max(box.right, s->xmax);
                    box.bottom = std::max(box.bottom, s->ymax);
                }
                m_bbox = box;
            }
            m_xOrigin = xOrigin;
            m_yOrigin = yOrigin;
        }
        if (masks > 0 && !SetupSWFCollisionMasks(starts.data(), lengths.data(), int(masks)))
            throw PayloadError{"mask data shorter than the bounding box"};
        m_bTransparent = true;
        int32_t radius = 0;
        for (uint32_t i = 0; i < shapes; ++i) {
            const Vector_Shape* s = Vector_GetShape(this, int(i));
            // The farthest corner of any shape, rounded up so that no corner lies outside the
            // radius. It is measured from the shapes rather than from m_bbox, and no shapes give
            // 0.
            radius = std::max(
                radius, CornerDistance(float(m_xOrigin), float(m_yOrigin), s->xmin, s->ymin, s->xmax, s->ymax, true));
        }
        m_cullRadius = radius;
        return true;
    } catch (const PayloadError& e) {
        g_lastError = e.what;
    }
    // As in BuildSWFData, only a refusal gets here; shapes, frame table, masks and frame count are
    // all dropped.
    ClearVectorData();
    FreeMask();
    m_numFrames = 0;
    return false;
}

// Replaces the sprite's SWF data with that of a file. The save area is looked at first, so a saved
// file hides a bundled one with the same path. If the payload is refused, the old data is already
// gone.
bool CSprite::LoadFromZVSFile(const char* path, int xOrigin, int yOrigin) {
    if (!path) return false;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    if (LoadSave::SaveFileExists(path))
        data = LoadSave::ReadSaveFile(path, &size);
    else if (LoadSave::BundleFileExists(path))
        data = LoadSave::ReadBundleFile(path, &size);
    if (!data) return false;
    const bool ok = BuildSWFData(data, size, xOrigin, yOrigin);
    // Freed only after the build has returned, because the reader, the JPEG tables and the mask
    // streams point into it.
    MemoryManager::Free(data);
    // The kind changes only on success; after a refusal the sprite keeps the kind it had.
    if (ok) m_type = SPRITE_KIND_SWF;
    return ok;
}

namespace {
// Turns the hook's plain function call into the method call; a null sprite counts as a failed
// load.
bool LoadZVS(CSprite* sprite, const char* path, int xOrigin, int yOrigin) {
    return sprite && sprite->LoadFromZVSFile(path, xOrigin, yOrigin);
}
}  // namespace

void VectorSprites_Link() {
    // The current hooks are fetched, one is changed and the set is written back, so hooks
    // installed by others are kept.
    SpriteRuntimeHooks hooks = SpriteRuntime_Hooks();
    hooks.loadZVS = LoadZVS;
    SpriteRuntime_SetHooks(hooks);
}
