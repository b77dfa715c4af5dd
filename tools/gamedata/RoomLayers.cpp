// Writer of a room's layer records.
#include "tools/gamedata/RoomLayers.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// A list of `n` offsets to records written by `body`; an empty list is the
// offset 0 in the record (written by the caller).
template <typename Body>
void ItemList(GameDataWriter& w, Label at, size_t n, Body body) {
    // The caller has already written 0 in place of an offset, so the label is neither used nor
    // placed.
    if (n == 0) return;
    // Binds the offset the caller wrote earlier to this position; the list's own offsets are then
    // bound one by one as each item is written.
    w.place(at);
    const std::vector<Label> items = writeOffsetList(w, n);
    for (size_t i = 0; i < n; ++i) {
        w.place(items[i]);
        body(i);
    }
}

void WriteBackground(GameDataWriter& w, const RoomLayerBackground& b) {
    w.u32(b.visible);
    w.u32(b.foreground);
    w.i32(b.sprite);
    w.u32(b.htiled);
    w.u32(b.vtiled);
    w.u32(b.stretch);
    w.u32(b.colour);
    w.f32(b.imageIndex);
    w.f32(b.imageSpeed);
    w.i32(b.speedType);
}

void WriteAssets(GameDataWriter& w, const RoomLayer& l) {
    Label lists[5];
    const size_t counts[5] = {l.tiles.size(), l.sprites.size(), l.sequences.size(), l.particles.size(), l.texts.size()};
    // All five offsets come first and the lists follow in the same order, so counts, lists and the
    // ItemList calls below must agree on which index means which kind.
    for (int k = 0; k < 5; ++k) {
        lists[k] = w.newLabel();
        if (counts[k] == 0)
            w.u32(0);
        else
            w.offset(lists[k]);
    }
    ItemList(w, lists[0], counts[0], [&](size_t i) {
        const RoomLayerTile& t = l.tiles[i];
        // Nine integers in record order; the braces fix the layout just as separate calls would.
        for (int32_t v : {t.x, t.y, t.sprite, t.left, t.top, t.width, t.height, t.depth, t.id}) w.i32(v);
        w.f32(t.xscale);
        w.f32(t.yscale);
        w.u32(t.colour);
    });
    ItemList(w, lists[1], counts[1], [&](size_t i) {
        const RoomLayerSprite& s = l.sprites[i];
        w.stringOffsetOrZero(s.name);
        w.i32(s.sprite);
        w.i32(s.x);
        w.i32(s.y);
        w.f32(s.xscale);
        w.f32(s.yscale);
        w.u32(s.colour);
        w.f32(s.imageSpeed);
        w.i32(s.speedType);
        w.f32(s.imageIndex);
        w.f32(s.angle);
    });
    ItemList(w, lists[2], counts[2], [&](size_t i) {
        const RoomLayerSequence& s = l.sequences[i];
        w.stringOffsetOrZero(s.name);
        w.i32(s.sequence);
        w.i32(s.x);
        w.i32(s.y);
        w.f32(s.xscale);
        w.f32(s.yscale);
        w.u32(s.colour);
        w.f32(s.speed);
        w.i32(s.speedType);
        w.f32(s.headPosition);
        w.f32(s.angle);
    });
    ItemList(w, lists[3], counts[3], [&](size_t i) {
        const RoomLayerParticle& p = l.particles[i];
        w.stringOffsetOrZero(p.name);
        w.i32(p.instanceId);
        w.i32(p.system);
        w.i32(p.x);
        w.i32(p.y);
        w.f32(p.xscale);
        w.f32(p.yscale);
        w.u32(p.colour);
        w.f32(p.angle);
    });
    ItemList(w, lists[4], counts[4], [&](size_t i) {
        const RoomLayerText& t = l.texts[i];
        w.stringOffsetOrZero(t.name);
        w.i32(t.x);
        w.i32(t.y);
        w.i32(t.font);
        w.f32(t.xscale);
        w.f32(t.yscale);
        w.f32(t.angle);
        w.u32(t.colour);
        w.f32(t.xorigin);
        w.f32(t.yorigin);
        w.stringOffsetOrZero(t.text);
        // Both alignments share one word, horizontal in the low byte and vertical in the next:
        // halign 1 with valign 2 gives 0x0201.
        w.u32(uint32_t(t.halign) | (uint32_t(t.valign) << 8));
        w.f32(t.charSpacing);
        w.f32(t.lineSpacing);
        w.f32(t.paragraphSpacing);
        w.f32(t.frameWidth);
        w.f32(t.frameHeight);
        w.u32(t.wrap);
        w.i32(t.wrapMode);
        w.i32(t.originAnchor);
    });
}

// Writes the part common to all layers, then the content chosen by type. Content members belonging
// to other types are ignored even when filled.
void WriteLayer(GameDataWriter& w, const RoomLayer& l) {
    w.stringOffsetOrZero(l.name);
    w.i32(l.id);
    w.i32(l.type);
    w.i32(l.depth);
    w.f32(l.x);
    w.f32(l.y);
    w.f32(l.hspeed);
    w.f32(l.vspeed);
    w.u32(l.visible);
    w.u32(l.effectEnabled);
    w.stringOffsetOrZero(l.effectType);
    w.u32(static_cast<uint32_t>(l.effectParams.size()));
    for (const RoomLayerEffectParam& p : l.effectParams) {
        w.i32(p.type);
        w.stringOffset(p.name);
        // hasValue, not emptiness, decides here: an empty value with hasValue set still gets a
        // string offset, while a missing one gets 0.
        if (p.hasValue)
            w.stringOffset(p.value);
        else
            w.u32(0);
    }
    switch (l.type) {
        case kLayerBackground:
            WriteBackground(w, l.background);
            break;
        case kLayerInstances:
            // Instance ids are stored inline after their count, without the offset list that asset
            // items use.
            w.u32(static_cast<uint32_t>(l.instances.size()));
            for (int32_t id : l.instances) w.i32(id);
            break;
        case kLayerAssets:
            WriteAssets(w, l);
            break;
        case kLayerTilemap: {
            w.i32(l.tileset);
            w.i32(l.mapWidth);
            w.i32(l.mapHeight);
            // Prepared bytes win over cells whenever there are any; the map's width and height are
            // written as given in either case.
            const std::vector<uint8_t> coded = l.codedCells.empty() ? EncodeTileMap(l.cells) : l.codedCells;
            w.bytes(coded.data(), coded.size());
            // The coded stream can have any length, a single run being 5 bytes, so padding brings
            // what follows back to a 4-byte boundary.
            w.align(4);
            break;
        }
        // Path and effect layers, like any unknown type, end after the common part.
        default:
            break;
    }
}

}  // namespace

// Codes cells greedily from the front, and no cells give no bytes. For {7, 7, 7, 1, 2, 2} it emits
// 0x82 and 7, then 0x01 and 1, then 0x81 and 2: 15 bytes, since each cell takes four.
std::vector<uint8_t> EncodeTileMap(const std::vector<uint32_t>& cells) {
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        // Lowest byte first, whatever the host's byte order.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    size_t i = 0;
    const size_t n = cells.size();
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && cells[i + run] == cells[i]) ++run;
        if (run >= 2) {
            // Runs stop at 128 because count - 1 must fit in seven bits. 130 equal cells become
            // 0xFF with the cell, then 0x81 with the same cell.
            out.push_back(uint8_t(0x80 | (run - 1)));
            word(cells[i]);
            i += run;
            continue;
        }
        // A literal up to the next pair of equal cells.
        size_t end = i + 1;
        while (end < n && end - i < 127 && !(end + 1 < n && cells[end] == cells[end + 1])) ++end;
        // The literal holds at least cell i, known to differ from its successor or to be the last,
        // and at most 127 cells. The count is therefore never 0 and its top bit stays clear, which
        // is what tells it from a run.
        out.push_back(uint8_t(end - i));
        for (; i < end; ++i) word(cells[i]);
    }
    return out;
}

void WriteRoomLayers(GameDataWriter& w, const std::vector<RoomLayer>& layers) {
    const std::vector<Label> labels = writeOffsetList(w, layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        // Each label is bound just before its record, so the offsets written ahead of the records
        // point at the right layer.
        w.place(labels[i]);
        WriteLayer(w, layers[i]);
    }
}

}  // namespace gamedata
