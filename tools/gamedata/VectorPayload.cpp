// Encoding SWF and vector sprite payloads word by word.
#include "tools/gamedata/VectorPayload.h"

#include <cstring>

namespace gamedata {
namespace {

// Turns SWF and vector sprite descriptions into flat byte payloads made of 32-bit little-endian
// words. The two Encode...Payload() functions each fill one Words buffer from front to back,
// sharing WriteShape() for the tessellated shapes and WriteMasks() for the run-length coded masks.
// There are no offsets: a reader finds each part by the counts before it, so counts and data must
// be written under the same conditions. The version and the `vector` flag choose which optional
// fields appear. Raw bytes are followed by Pad() before the next word, which keeps words aligned
// to four bytes.
class Words {
public:
    // Shifts rather than a memory copy fix the byte order whatever the host: 0x80000010 becomes 10
    // 00 00 80.
    void U32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes.insert(bytes.end(), b, b + 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Copies the bit pattern, so the value is not converted to an integer.
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Bytes(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Pads by the size of the whole buffer. That equals padding the last byte run, as long as the
    // run began on a word boundary.
    void Pad() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // Completes the six affine values with the row 0, 0, 1, giving nine floats.
    void Matrix(const float* m) {
        for (int i = 0; i < 6; ++i) F32(m[i]);
        F32(0);
        F32(0);
        F32(1);
    }
    std::vector<uint8_t> bytes;
};

// All counts come first, then the arrays in the same order. Counts are in pairs or triples while
// the loops write single elements, so each vector must hold whole groups: six floats in points
// count as 3.
void WriteSubShape(Words& w, const VectorSubShapeData& s, int version, bool vector) {
    w.I32(0);
    w.I32(s.fillStyle);
    w.I32(s.lineStyle);
    w.U32(uint32_t(s.points.size() / 2));
    w.U32(uint32_t(s.pointColours.size()));
    w.U32(uint32_t(s.edges.size() / 2));
    w.U32(uint32_t(s.fillTriangles.size() / 3));
    w.U32(uint32_t(s.linePoints.size() / 2));
    w.U32(uint32_t(s.lineTriangles.size() / 3));
    // Vector payloads carry both fringes at any version. An SWF payload of version 5 has the fill
    // fringe alone, and from 6 on it has both.
    const bool fillFringe = vector || version >= 5, lineFringe = vector || version >= 6;
    if (fillFringe) {
        w.U32(uint32_t(s.fillFringeEdges.size() / 2));
        w.U32(uint32_t(s.fillFringeOffsets.size() / 2));
    }
    if (lineFringe) {
        w.U32(uint32_t(s.lineFringeEdges.size() / 2));
        w.U32(uint32_t(s.lineFringeOffsets.size() / 2));
    }
    for (float f : s.points) w.F32(f);
    for (uint32_t c : s.pointColours) w.U32(c);
    for (uint32_t i : s.edges) w.U32(i);
    for (uint32_t i : s.fillTriangles) w.U32(i);
    for (float f : s.linePoints) w.F32(f);
    for (uint32_t i : s.lineTriangles) w.U32(i);
    if (fillFringe) {
        for (uint32_t i : s.fillFringeEdges) w.U32(i);
        for (float f : s.fillFringeOffsets) w.F32(f);
    }
    if (lineFringe) {
        for (uint32_t i : s.lineFringeEdges) w.U32(i);
        for (float f : s.lineFringeOffsets) w.F32(f);
    }
}

void WriteShape(Words& w, const VectorShapeData& shape, int version, bool vector) {
    w.F32(shape.xmin);
    w.F32(shape.xmax);
    w.F32(shape.ymin);
    w.F32(shape.ymax);
    w.U32(uint32_t(shape.groups.size()));
    // A group's three counts precede its contents, and its sub-shapes refer to styles by number,
    // so the order of fills and line colours matters.
    for (const VectorStyleGroupData& g : shape.groups) {
        w.U32(uint32_t(g.fills.size()));
        w.U32(uint32_t(g.lineColours.size()));
        w.U32(uint32_t(g.subShapes.size()));
        for (const VectorFillStyle& f : g.fills) {
            w.I32(f.type);
            if (f.type == 1) {
                w.U32(f.colour);
            } else if (f.type == 2) {
                w.I32(f.gradientKind);
                // The extra word depends on the payload kind too: an SWF gradient of version 7
                // lacks it, a vector gradient of version 4 has it.
                if (vector || version >= 8) w.I32(f.pageEntry);
                w.Matrix(f.matrix);
                w.U32(uint32_t(f.entries.size()));
                for (const auto& [ratio, colour] : f.entries) {
                    w.I32(ratio);
                    w.U32(colour);
                }
            } else if (f.type == 3) {
                w.I32(f.mode);
                w.I32(f.bitmapId);
                w.Matrix(f.matrix);
            }
        }
        for (uint32_t c : g.lineColours) w.U32(c);
        for (const VectorSubShapeData& s : g.subShapes) WriteSubShape(w, s, version, vector);
    }
}

// The number of masks is not written here; callers put it out earlier. The length excludes
// padding, so 5 coded bytes give the word 5, the bytes and 3 zeros.
void WriteMasks(Words& w, const std::vector<std::vector<uint8_t>>& masks) {
    for (const std::vector<uint8_t>& m : masks) {
        const std::vector<uint8_t> rle = EncodeMaskRLE(m);
        w.U32(uint32_t(rle.size()));
        w.Bytes(rle);
        w.Pad();
    }
}

}  // namespace

std::vector<uint8_t> EncodeMaskRLE(const std::vector<uint8_t>& maskBytes) {
    std::vector<uint8_t> out;
    const size_t bits = maskBytes.size() * 8;
    size_t i = 0;
    while (i < bits) {
        // Bits are taken from the top of each byte down, and a run may continue across bytes and
        // rows.
        const int value = (maskBytes[i / 8] >> (7 - i % 8)) & 1;
        size_t run = 1;
        while (run < 128 && i + run < bits && ((maskBytes[(i + run) / 8] >> (7 - (i + run) % 8)) & 1) == value) ++run;
        // Seven bits hold the length less one, hence the limit of 128. The byte 0xF0 codes as
        // 0x83, 0x03; seventeen zero bytes, 136 bits, code as 0x7F, 0x07.
        out.push_back(uint8_t((value ? 0x80 : 0) | (run - 1)));
        i += run;
    }
    return out;
}

std::vector<uint8_t> EncodeSWFPayload(const SWFData& swf) {
    Words w;
    const uint32_t tables = uint32_t(swf.jpegTables.size());
    if (swf.version == 4) {
        w.U32(tables);
    } else {
        // The top bit announces that a version word follows, so the table length must stay below
        // it. Sixteen table bytes at version 8 give 0x80000010, then 8.
        w.U32(tables | 0x80000000u);
        w.I32(swf.version);
    }
    w.Bytes(swf.jpegTables);
    w.Pad();
    w.U32(uint32_t(swf.items.size()));
    for (const SWFItemData& item : swf.items) {
        w.I32(item.kind);
        w.I32(item.id);
        if (item.kind == 1) {
            WriteShape(w, item.shape, swf.version, false);
        } else if (item.kind == 2) {
            if (swf.version < 8) {
                w.I32(item.format);
                w.I32(item.width);
                w.I32(item.height);
                w.U32(uint32_t(item.data.size()));
                w.U32(uint32_t(item.alpha.size()));
                w.U32(uint32_t(item.colourTable.size()));
                // The three arrays lie back to back and are padded once at the end; the sizes
                // above are what separates them.
                w.Bytes(item.data);
                w.Bytes(item.alpha);
                w.Bytes(item.colourTable);
                w.Pad();
            } else {
                w.U32(0);
                w.U32(0);
                w.U32(0);
                w.I32(item.pageEntry);
            }
        }
    }
    w.U32(swf.timelineWord);
    w.U32(uint32_t(swf.frames.size()));
    for (float b : swf.bounds) w.F32(b);
    // The mask count and dimensions stand before the frames, but the mask data comes last. The
    // dimensions are written even without masks.
    w.U32(uint32_t(swf.masks.size()));
    w.I32(swf.maskWidth);
    w.I32(swf.maskHeight);
    for (const SWFFrameData& f : swf.frames) {
        w.U32(uint32_t(f.objects.size()));
        for (float b : f.bounds) w.F32(b);
        for (const SWFObjectData& o : f.objects) {
            // Each object takes 25 words, 100 bytes, so a frame's length follows from its object
            // count.
            w.I32(o.hasCharacter);
            w.I32(o.dictIndex);
            w.I32(o.depth);
            w.I32(o.clipDepth);
            for (int32_t c : o.colourMul) w.I32(c);
            for (int32_t c : o.colourAdd) w.I32(c);
            for (float b : o.bounds) w.F32(b);
            w.Matrix(o.matrix);
        }
    }
    WriteMasks(w, swf.masks);
    return w.bytes;
}

std::vector<uint8_t> EncodeVectorPayload(const VectorData& v) {
    Words w;
    // The version is not stored in the payload. Below 4 there is no shape count either, so the
    // reader must learn the version elsewhere.
    if (v.version >= 4) {
        w.U32(uint32_t(v.frameShapes.size()));
        for (int32_t s : v.frameShapes) w.I32(s);
        w.U32(uint32_t(v.shapes.size()));
    }
    for (const VectorShapeData& shape : v.shapes) {
        w.U32(0);
        WriteShape(w, shape, v.version, true);
        // The older form has room for one shape; further ones are ignored.
        if (v.version < 4) break;
    }
    w.U32(uint32_t(v.masks.size()));
    // Without masks the payload ends at the zero count, unlike the SWF form.
    if (!v.masks.empty()) {
        w.I32(v.maskWidth);
        w.I32(v.maskHeight);
    }
    WriteMasks(w, v.masks);
    return w.bytes;
}

}  // namespace gamedata
