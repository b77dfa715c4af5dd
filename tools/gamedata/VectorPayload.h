// Payloads of SWF (kind 1) and vector (kind 3) sprites, for SpriteRecord's
// `payload`, and the whole-file form of an SWF sprite (".zvs"). Shapes are
// given already tessellated; matrices as the six affine values
// a, b, c, d, e, f of x' = a x + b y + c, y' = d x + e y + f.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace gamedata {

struct VectorFillStyle {
    int32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap, other: the type word alone
    uint32_t colour = 0xFFFFFFFFu;
    int32_t gradientKind = 0;
    int32_t pageEntry = -1;  // gradients of version 8 and of vector payloads
    float matrix[6] = {1, 0, 0, 0, 1, 0};
    std::vector<std::pair<int32_t, uint32_t>> entries;  // ratio, colour
    int32_t mode = 0;
    int32_t bitmapId = 0;
};

// Arrays as flat words: points as x, y pairs, index lists as plain words.
struct VectorSubShapeData {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> points;
    std::vector<uint32_t> pointColours;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> fillTriangles;
    std::vector<float> linePoints;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> fillFringeEdges;
    std::vector<float> fillFringeOffsets;
    std::vector<uint32_t> lineFringeEdges;
    std::vector<float> lineFringeOffsets;
};

struct VectorStyleGroupData {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorSubShapeData> subShapes;
};

struct VectorShapeData {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<VectorStyleGroupData> groups;
};

struct SWFItemData {
    int32_t kind = 1;  // 1 shape, 2 bitmap, other: a bare head
    int32_t id = 0;
    VectorShapeData shape;
    // Bitmaps below version 8: the embedded image; from 8 on: the page entry.
    int32_t format = 6;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> data, alpha, colourTable;
    int32_t pageEntry = -1;
};

struct SWFObjectData {
    int32_t hasCharacter = 1;
    int32_t dictIndex = 0;
    int32_t depth = 1;
    int32_t clipDepth = 0;
    int32_t colourMul[4] = {256, 256, 256, 256};
    int32_t colourAdd[4] = {0, 0, 0, 0};
    float bounds[4] = {0, 0, 0, 0};  // twips
    float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct SWFFrameData {
    float bounds[4] = {0, 0, 0, 0};  // twips: xmin, xmax, ymin, ymax
    std::vector<SWFObjectData> objects;
};

// Masks are given as decoded bytes (rows of (width + 7) / 8 over the box)
// and written run-length coded.
struct SWFData {
    int32_t version = 8;  // 4 writes the old form without a version word
    std::vector<uint8_t> jpegTables;
    std::vector<SWFItemData> items;
    uint32_t timelineWord = 0;
    float bounds[4] = {0, 0, 0, 0};  // twips: xmin, xmax, ymin, ymax
    std::vector<SWFFrameData> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;
};

struct VectorData {
    int32_t version = 4;  // below 4: exactly one shape and no frame table
    std::vector<int32_t> frameShapes;
    std::vector<VectorShapeData> shapes;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;
};

std::vector<uint8_t> EncodeSWFPayload(const SWFData& swf);
std::vector<uint8_t> EncodeVectorPayload(const VectorData& vector);
// Runs of at most 128 equal bits, each a byte: the value in the top bit and
// the run length less one below it.
std::vector<uint8_t> EncodeMaskRLE(const std::vector<uint8_t>& maskBytes);

}  // namespace gamedata
