// Writer of the sprite chunk.
#include "tools/gamedata/SpriteChunk.h"

#include <stdexcept>

namespace gamedata {

// Lays out sprite slots as an offset table followed by the records, and prepares the mask sizes
// and skeleton bytes that callers put into those records. WriteSprt hands out the labels, Record
// writes the fixed fields and the frame data, and the sequence and nine-slice parts follow each
// record. Frames refer to page entries by label, so the page labels must exist before the sprites
// are written.
size_t SpriteMaskBytes(const SpriteRecord& s) {
    // The sums are made in 64 bits so that extreme box edges do not overflow. A box from 0 to 8
    // across and 0 to 1 down is 9 pixels wide: (9 + 7) / 8 = 2 bytes a row, 4 bytes in all.
    const int64_t width = int64_t(s.right) - s.left + 1, rows = int64_t(s.bottom) - s.top + 1;
    if (width <= 0 || rows <= 0) return 0;
    return size_t((width + 7) / 8 * rows);
}

void ScrambleSkeletonText(uint8_t* data, size_t length) {
    // A running key the runtime's reader undoes the same way.
    uint8_t key = 0x5B;
    // The key depends only on the position, never on the data, so a second run restores the text.
    // It starts at 0x5B and goes on to 0xC8 (91 * 13 + 41 = 1224, low byte 200).
    for (size_t i = 0; i < length; ++i) {
        data[i] ^= key;
        key = uint8_t(key * 13 + 0x29);
    }
}

std::vector<uint8_t> SkeletonPayload(uint32_t version, const std::string& json, const std::string& atlas,
                                     const std::vector<SkeletonPageRecord>& pages, const std::vector<uint8_t>& image,
                                     uint32_t imageWidth, uint32_t imageHeight) {
    std::vector<uint8_t> out;
    // Shifting the bytes out low first gives little-endian words on any host.
    auto word = [&out](uint32_t v) {
        for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
    };
    word(version);
    word(0);  // reserved
    word(uint32_t(json.size()));
    word(uint32_t(atlas.size()));
    // The header is seven words up to version 1 and five after it. The pages are ignored in the
    // first form and the image arguments in the second.
    if (version <= 1) {
        word(uint32_t(image.size()));
        word(imageWidth);
        word(imageHeight);
    } else {
        word(uint32_t(pages.size()));
    }
    // Each text is scrambled on its own, so the key restarts at the atlas. The address is taken
    // after the insert, which may move the buffer.
    for (const std::string* text : {&json, &atlas}) {
        const size_t at = out.size();
        out.insert(out.end(), text->begin(), text->end());
        ScrambleSkeletonText(out.data() + at, text->size());
    }
    if (version <= 1) {
        out.insert(out.end(), image.begin(), image.end());
    } else {
        for (const SkeletonPageRecord& p : pages) {
            word(p.width);
            word(p.height);
            word(p.size);
        }
    }
    return out;
}

namespace {

void PageList(GameDataWriter& w, const SpriteRecord& s, const std::vector<Label>& pages) {
    w.u32(static_cast<uint32_t>(s.frames.size()));
    for (int f : s.frames) {
        // Negative indices are handled before the cast below, which would turn them into huge
        // values and make the range check throw.
        if (f < 0) {
            w.u32(0);
            continue;
        }
        if (size_t(f) >= pages.size()) throw std::out_of_range("sprite frame names no page entry");
        w.offset(pages[size_t(f)]);
    }
}

void Record(GameDataWriter& w, const SpriteRecord& s, const std::vector<Label>& pages, Label sequence,
            Label nineSlice) {
    w.stringOffset(s.name);
    for (int32_t v : {s.width, s.height, s.left, s.right, s.bottom, s.top}) w.i32(v);
    w.u32(s.transparent);
    w.u32(s.smooth);
    w.u32(s.preload);
    for (int32_t v : {s.bboxMode, s.collisionKind, s.xorigin, s.yorigin}) w.i32(v);
    // In the plain layout the frame count from PageList stands where the marker would be, or right
    // after a 0.
    if (!s.versioned) {
        if (s.plainCountAfterZero) w.i32(0);
    } else {
        w.i32(-1);
        w.i32(s.version);
        w.i32(s.kind);
        w.f32(s.playbackSpeed);
        w.i32(s.playbackSpeedType);
        // A version below 2 or 3 leaves the word out altogether, while a newer record without the
        // part writes 0. WriteSprt repeats these conditions when it places the labels, so both
        // must change together.
        if (s.version >= 2) s.sequence ? w.offset(sequence) : w.u32(0);
        if (s.version >= 3) s.nineSlice ? w.offset(nineSlice) : w.u32(0);
    }
    const int kind = s.versioned ? s.kind : 0;
    if (kind == 0) {
        PageList(w, s, pages);
        // Only the number of masks is stored, not their sizes, so each must have exactly the
        // SpriteMaskBytes length for the data after it to be found.
        w.u32(static_cast<uint32_t>(s.masks.size()));
        for (const auto& m : s.masks) w.bytes(m.data(), m.size());
        w.align(4);
        return;
    }
    if (kind == 1 || kind == 3) w.u32(s.formatVersion);
    // Kind 1 has a page list from format version 8 and kind 3 from version 1; a kind 1 record of
    // version 7 goes straight from the version word to its payload.
    if (kind == 2 || (kind == 1 && s.formatVersion >= 8) || (kind == 3 && s.formatVersion >= 1)) PageList(w, s, pages);
    if (kind >= 1 && kind <= 3) w.bytes(s.payload.data(), s.payload.size());
    w.align(4);
}

}  // namespace

void WriteSprt(GameDataWriter& w, const std::vector<SpriteRecord>& sprites, const std::vector<Label>& pageEntries) {
    w.beginChunk("SPRT");
    w.u32(static_cast<uint32_t>(sprites.size()));
    std::vector<Label> records;
    for (const SpriteRecord& s : sprites) {
        // An empty slot still adds a label, which keeps the labels in step with the sprites.
        records.push_back(s.present ? w.newLabel() : Label{});
        s.present ? w.offset(records.back()) : w.u32(0);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteRecord& s = sprites[i];
        if (!s.present) continue;
        const Label sequence = w.newLabel(), nineSlice = w.newLabel();
        w.place(records[i]);
        Record(w, s, pageEntries, sequence, nineSlice);
        if (s.versioned && s.version >= 2 && s.sequence) {
            // The word at the offset is not read; the record follows it.
            w.place(sequence);
            w.u32(0);
            const SpriteSequenceHeader& q = *s.sequence;
            w.stringOffset(q.name);
            w.i32(q.loopMode);
            w.f32(q.playbackSpeed);
            w.i32(q.playbackSpeedType);
            w.f32(q.length);
            w.i32(q.xorigin);
            w.i32(q.yorigin);
            w.f32(1.0f);  // volume
            w.f32(float(s.width));
            w.f32(float(s.height));
            writeSequenceContents(w, s.sequenceContents);
        }
        if (s.versioned && s.version >= 3 && s.nineSlice) {
            w.place(nineSlice);
            const SpriteNineSlice& n = *s.nineSlice;
            for (int32_t v : {n.left, n.top, n.right, n.bottom}) w.i32(v);
            w.u32(n.enabled);
            for (int32_t m : n.tileModes) w.i32(m);
        }
    }
    w.endChunk();
}

}  // namespace gamedata
