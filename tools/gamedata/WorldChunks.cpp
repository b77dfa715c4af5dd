// Writers of the object and room chunks.
#include "tools/gamedata/WorldChunks.h"

#include <algorithm>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// A list of `n` offsets to records written by `body`.
template <typename Body>
void OffsetList(GameDataWriter& w, size_t n, Body body) {
    // The count and all offsets go out before the first record, so labels stand in for positions
    // not yet known. Each call has its own labels, which lets `body` write nested lists. With n of
    // 0 the zero count is the whole list.
    std::vector<Label> labels;
    w.u32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < n; ++i) {
        w.place(labels[i]);
        body(i);
    }
}

}  // namespace

// Any negative index gives the empty list, a single zero word. Otherwise the list has one entry,
// whose record directly follows its offset.
void WriteActionList(GameDataWriter& w, int32_t codeIndex) {
    if (codeIndex < 0) {
        w.u32(0);
        return;
    }
    Label action = w.newLabel();
    w.u32(1);
    w.offset(action);
    w.place(action);
    // Eight zero words fill the 32 bytes ahead of the code index.
    for (int i = 0; i < 8; ++i) w.u32(0);
    w.i32(codeIndex);
}

// Works in two passes: first a slot for each object, then the records of those present. Both
// passes test `present`, so each label that was referenced is also placed.
void WriteObjt(GameDataWriter& w, const std::vector<ObjectRecord>& objects, uint8_t version) {
    w.beginChunk("OBJT");
    w.u32(static_cast<uint32_t>(objects.size()));
    std::vector<Label> labels(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].present) {
            // The zero keeps the slot, since later objects would otherwise shift to other indices.
            w.u32(0);
            continue;
        }
        labels[i] = w.newLabel();
        w.offset(labels[i]);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectRecord& o = objects[i];
        if (!o.present) continue;
        w.place(labels[i]);
        w.stringOffset(o.name);
        w.i32(o.sprite);
        w.u32(o.visible);
        w.u32(o.managed);
        w.u32(o.solid);
        w.i32(o.depth);
        w.u32(o.persistent);
        w.i32(o.parent);
        w.i32(o.mask);
        if (version >= 6) {
            w.u32(o.usesPhysics);
            w.u32(o.sensor);
            w.i32(o.shape);
            w.f32(o.density);
            w.f32(o.restitution);
            w.i32(o.group);
            w.f32(o.linearDamping);
            w.f32(o.angularDamping);
            // The point count stands before the version 9 fields but the points come after them,
            // so at versions 6 to 8 the points follow their count directly.
            w.u32(static_cast<uint32_t>(o.points.size()));
            if (version >= 9) {
                w.f32(o.friction);
                w.u32(o.awake);
                w.u32(o.kinematic);
            }
            for (const auto& p : o.points) {
                w.f32(p.first);
                w.f32(p.second);
            }
        }
        // The outer list is indexed by event type, so it must reach the highest type used. Events
        // of types 0 and 3 give four lists, with 1 and 2 empty; an object without events gives a
        // count of zero.
        int32_t types = 0;
        for (const ObjectEvent& e : o.events) types = std::max(types, e.type + 1);
        OffsetList(w, size_t(types), [&](size_t type) {
            // Gathers the events of one type in their original order. The pointers remain valid
            // because the object is not changed while its lists are written.
            std::vector<const ObjectEvent*> ofType;
            for (const ObjectEvent& e : o.events)
                if (e.type == int32_t(type)) ofType.push_back(&e);
            OffsetList(w, ofType.size(), [&](size_t k) {
                w.i32(ofType[k]->number);
                WriteActionList(w, ofType[k]->codeIndex);
            });
        });
    }
    w.endChunk();
}

// Each room is a fixed head of values and offsets followed by the sections those offsets refer to.
// Absent rooms keep a zero slot, as in WriteObjt().
void WriteRoom(GameDataWriter& w, const std::vector<RoomRecord>& rooms) {
    w.beginChunk("ROOM");
    w.u32(static_cast<uint32_t>(rooms.size()));
    std::vector<Label> labels(rooms.size());
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i].present) {
            w.u32(0);
            continue;
        }
        labels[i] = w.newLabel();
        w.offset(labels[i]);
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomRecord& r = rooms[i];
        if (!r.present) continue;
        // New labels for each room, as the head names its sections before any of them is written.
        // The layers and sequences labels go unused when those lists are empty.
        Label backgrounds = w.newLabel(), views = w.newLabel(), instances = w.newLabel(), tiles = w.newLabel(),
              order = w.newLabel(), layers = w.newLabel(), sequences = w.newLabel();
        w.place(labels[i]);
        w.stringOffset(r.name);
        // An empty caption is written as zero, whereas the name always goes through
        // stringOffset().
        if (r.caption.empty())
            w.u32(0);
        else
            w.stringOffset(r.caption);
        w.i32(r.width);
        w.i32(r.height);
        w.i32(r.speed);
        w.u32(r.persistent);
        w.u32(0);
        w.u32(0);
        w.i32(r.creationCode);
        // Flags fill the low bits and the record level the upper half: views enabled and the
        // display buffer kept at level 4 give 0x00040005. A level must fit in 16 bits.
        w.u32((r.viewsEnabled ? 1u : 0u) | (r.clearViewportBackground ? 2u : 0u) | (r.keepDisplayBuffer ? 4u : 0u) |
              (r.level << 16));
        w.offset(backgrounds);
        w.offset(views);
        w.offset(instances);
        w.offset(tiles);
        w.offset(order);
        w.u32(r.physics);
        w.zeros(16);
        w.f32(r.gravityX);
        w.f32(r.gravityY);
        w.f32(r.pixelsToMetres);
        // Zero marks the section as absent. The test must match the one that places the label
        // further down; the same holds for sequences.
        if (r.layers.empty())
            w.u32(0);
        else
            w.offset(layers);
        if (r.sequences.empty())
            w.u32(0);
        else
            w.offset(sequences);
        // The head refers to backgrounds and tiles unconditionally, so both need a place, here
        // with an empty list of count zero.
        w.place(backgrounds);
        w.u32(0);
        w.place(views);
        OffsetList(w, r.views.size(), [&](size_t k) {
            const RoomView& v = r.views[k];
            // Fourteen words per view. The cast on `visible` gives the braced list a single
            // element type, which the loop needs to compile.
            for (int32_t x : {int32_t(v.visible), v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport,
                              v.hport, v.hborder, v.vborder, v.hspeed, v.vspeed, v.follow})
                w.i32(x);
        });
        w.place(instances);
        OffsetList(w, r.instances.size(), [&](size_t k) {
            const RoomInstance& n = r.instances[k];
            w.i32(n.x);
            w.i32(n.y);
            w.i32(n.objectIndex);
            w.i32(n.id);
            w.i32(n.creationCode);
            w.f32(n.scaleX);
            w.f32(n.scaleY);
            w.f32(n.imageSpeed);
            w.i32(n.imageIndex);
            w.u32(n.colour);
            w.f32(n.angle);
            w.i32(n.preCreateCode);
        });
        w.place(tiles);
        w.u32(0);
        w.place(order);
        // Plain ids follow the count, with no offsets between. The list is written whatever the
        // room's level.
        w.u32(static_cast<uint32_t>(r.creationOrder.size()));
        for (int32_t id : r.creationOrder) w.i32(id);
        if (!r.layers.empty()) {
            w.place(layers);
            WriteRoomLayers(w, r.layers);
        }
        if (!r.sequences.empty()) {
            w.place(sequences);
            w.u32(static_cast<uint32_t>(r.sequences.size()));
            for (int32_t id : r.sequences) w.i32(id);
        }
    }
    w.endChunk();
}

// Uses the same two passes and zero slots as objects and rooms, so path indices survive gaps.
void WritePath(GameDataWriter& w, const std::vector<PathRecord>& paths) {
    w.beginChunk("PATH");
    w.u32(static_cast<uint32_t>(paths.size()));
    std::vector<Label> labels(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].present) {
            w.u32(0);
            continue;
        }
        labels[i] = w.newLabel();
        w.offset(labels[i]);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathRecord& p = paths[i];
        if (!p.present) continue;
        w.place(labels[i]);
        w.stringOffset(p.name);
        w.u32(p.kind);
        w.u32(p.closed);
        w.u32(p.precision);
        w.u32(static_cast<uint32_t>(p.points.size()));
        // Points lie inline after their count, 12 bytes each, so a path of 3 points ends with 36
        // bytes of point data.
        for (const PathPointRecord& pt : p.points) {
            w.f32(pt.x);
            w.f32(pt.y);
            w.f32(pt.speed);
        }
    }
    w.endChunk();
}

}  // namespace gamedata
