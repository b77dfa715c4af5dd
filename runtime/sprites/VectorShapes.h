// Shapes of SWF and vector sprites: the dictionary, timeline and shape
// structures their loaders build, the load-time helpers (masks, gradients,
// embedded bitmaps), and the settings their drawing reads. Every shape comes
// tessellated: fills and strokes are triangle lists over point arrays, with
// outline edges and per-point offsets for the anti-aliasing fringe.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/Matrix.h"

struct RTexture;
class CSprite;
struct VectorShapeCacheMap;
struct VectorShapeCacheEntry;

// Twips to pixels and back.
inline constexpr float g_SWF_twipscale = 0.05f;
inline constexpr float g_inv_SWF_twipscale = 20.0f;

// The size of the shared work buffers: the most points, fringe points or line
// points of one subshape that are worked out (16-bit indices reach no further).
inline constexpr uint32_t kVectorMaxSubShapeVerts = 65536;

// Dictionary item kinds.
enum : int32_t {
    SWF_ITEM_SHAPE = 1,
    SWF_ITEM_BITMAP = 2,
};

// Fill style types.
enum : int32_t {
    VECTOR_FILL_SOLID = 1,
    VECTOR_FILL_GRADIENT = 2,
    VECTOR_FILL_BITMAP = 3,
};

struct SWF_DictionaryItem {
    int32_t kind = 0;
    int32_t id = 0;
    virtual ~SWF_DictionaryItem() = default;
};

struct SWF_Bitmap : SWF_DictionaryItem {
    int32_t texture = -1;
    RTexture* pTexture = nullptr;
    int32_t tpeIndex = -1;  // into the sprite's page entries; -1 when embedded
    int32_t width = 0, height = 0;
    ~SWF_Bitmap() override;
};

struct Vector_FillStyleData {
    int32_t type = 0;
    virtual ~Vector_FillStyleData() = default;
};

struct Vector_SolidFillStyleData : Vector_FillStyleData {
    uint32_t colour = 0;
};

struct Vector_GradientEntry {
    int32_t ratio = 0;
    uint32_t colour = 0;
};

struct Vector_GradientFillStyleData : Vector_FillStyleData {
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t tpeIndex = -1;
    zvMatrix matrix;  // shape coordinates to gradient space
    std::vector<Vector_GradientEntry> entries;
    int32_t texture = -1;
    RTexture* pTexture = nullptr;
    ~Vector_GradientFillStyleData() override;
};

struct Vector_BitmapFillStyleData : Vector_FillStyleData {
    int32_t mode = 0;  // clamped when (mode & ~2) != 0, else repeated
    int32_t bitmapId = 0;
    int32_t dictIndex = -1;
    zvMatrix matrix;  // shape coordinates to bitmap pixels
};

struct VectorPoint {
    float x = 0, y = 0;
};
struct VectorIndexPair {
    uint16_t a = 0, b = 0;
};
struct VectorTriangle {
    uint16_t a = 0, b = 0, c = 0;
};

// One fill and/or one stroke. Indices were checked against their arrays when
// the shape was loaded.
struct Vector_SubShape {
    std::vector<VectorPoint> points;
    std::vector<uint32_t> pointColours;  // empty, or one per point
    std::vector<VectorIndexPair> edges;  // kept, not drawn
    std::vector<VectorTriangle> fillTriangles;
    std::vector<VectorPoint> linePoints;
    std::vector<VectorTriangle> lineTriangles;
    std::vector<VectorIndexPair> fillFringeEdges;
    std::vector<VectorPoint> fillFringeOffsets;  // one per point; points past its end have no fringe copy
    std::vector<VectorIndexPair> lineFringeEdges;
    std::vector<VectorPoint> lineFringeOffsets;  // the same for the line points
    int32_t reserved = 0;
    int32_t fillStyle = -1;  // negative: no fill
    int32_t lineStyle = -1;  // negative: no stroke
};

struct Vector_StyleGroup {
    std::vector<Vector_SubShape> subShapes;
    std::vector<Vector_FillStyleData*> fillStyles;  // null for an unknown type
    std::vector<uint32_t> lineStyles;
    Vector_StyleGroup() = default;
    Vector_StyleGroup(Vector_StyleGroup&& other) noexcept;
    Vector_StyleGroup& operator=(Vector_StyleGroup&&) = delete;
    ~Vector_StyleGroup();
    // The fill style of a subshape, null when none or out of range.
    const Vector_FillStyleData* FillStyle(int32_t index) const {
        return index >= 0 && size_t(index) < fillStyles.size() ? fillStyles[size_t(index)] : nullptr;
    }
};

struct Vector_Shape {
    std::vector<Vector_StyleGroup> styleGroups;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    uint32_t numVerts = 0;        // 3 x the triangles without fringes
    uint32_t numVertsWithAA = 0;  // 3 x the triangles with two per fringe edge
    bool hasTexturedFill = false;
    VectorShapeCacheMap* cache = nullptr;

    Vector_Shape() = default;
    Vector_Shape(const Vector_Shape&) = delete;
    Vector_Shape& operator=(const Vector_Shape&) = delete;
    ~Vector_Shape() { FreeCache(); }
    // Drops the shape's cache groups; their entries stay in the use list
    // detached, for freeing and pruning to remove.
    void FreeCache();
    bool RemoveCacheEntry(VectorShapeCacheEntry* entry, bool deleteEmptyGroup);
};

// A dictionary item of kind 1: the head with its shape inline.
struct SWF_ShapeItem : SWF_DictionaryItem {
    Vector_Shape shape;
};

struct SWF_TimelineObject {
    int32_t hasCharacter = 0;
    int32_t dictIndex = 0;
    int32_t depth = 0;
    int32_t clipDepth = 0;
    int32_t colourMul[4] = {256, 256, 256, 256};  // 8.8 fixed point
    int32_t colourAdd[4] = {0, 0, 0, 0};
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // pixels
    zvMatrix matrix;                               // twips
};

struct SWF_TimelineFrame {
    std::vector<SWF_TimelineObject> objects;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct SWF_Timeline {
    std::vector<SWF_TimelineFrame> frames;
    uint32_t header = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // pixels
    int32_t numFrames = 0;
};

// The sprite's structures, typed.
inline SWF_DictionaryItem* SWF_Item(const CSprite* sprite, int index);
inline SWF_Timeline* SWF_GetTimeline(const CSprite* sprite);
inline Vector_Shape* Vector_GetShape(const CSprite* sprite, int index);

// The next bit of a run-length-coded mask stream: each byte is a run of
// (low 7 bits + 1) bits of the top bit's value. The cursor starts on the
// first byte with value and remaining set from it. -1 when the stream (which
// ends at `end`) runs out.
int GetValFromRLE(const uint8_t** cursor, int* value, int* remaining, const uint8_t* end, int unused);

// The texels of a gradient's texture: 256 x 1 for a linear gradient, 64 x 64
// for a radial one (centre texel (31, 31), position 255 at 31 texels and
// beyond); empty for another kind.
std::vector<uint32_t> Vector_GradientPixels(const Vector_GradientFillStyleData* gradient, int* width, int* height);

// Hands `sprite_add` its ".zvs" loader.
void VectorSprites_Link();

// Settings of SWF and vector drawing.
extern bool g_SWF_AA;
extern bool g_SVG_AA;
extern float g_SWF_AA_extrascale;
extern float g_SVG_AA_extrascale;

// Why the last build of a payload refused it (static text).
const char* Vector_LastError();

// The settings and the cache back at their start values (tests).
void VectorShapes_ResetForTest();

// ---- inline accessors -------------------------------------------------------

#include "runtime/sprites/Sprite.h"

inline SWF_DictionaryItem* SWF_Item(const CSprite* sprite, int index) {
    if (!sprite || !sprite->m_ppSWFDictionary || index < 0 || index >= sprite->m_numSWFDictionary) return nullptr;
    return static_cast<SWF_DictionaryItem*>(sprite->m_ppSWFDictionary[index]);
}
inline SWF_Timeline* SWF_GetTimeline(const CSprite* sprite) {
    return sprite ? static_cast<SWF_Timeline*>(sprite->m_pSWFTimeline) : nullptr;
}
inline Vector_Shape* Vector_GetShape(const CSprite* sprite, int index) {
    if (!sprite || !sprite->m_ppVectorShapes || index < 0 || index >= sprite->m_numVectorShapes) return nullptr;
    return static_cast<Vector_Shape*>(sprite->m_ppVectorShapes[index]);
}
