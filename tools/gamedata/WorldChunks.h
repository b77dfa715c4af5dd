// Writers of the object and room chunks ("OBJT", "ROOM"): objects with their
// parents and events (naming code indices), rooms with views and placed instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/RoomLayers.h"

namespace gamedata {

class GameDataWriter;

struct ObjectEvent {
    int32_t type = 0;
    int32_t number = 0;
    int32_t codeIndex = -1;  // -1: an event without code (no action)
};

struct ObjectRecord {
    bool present = true;  // false: no object at this index (offset 0)
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    // Physics block (format version 6 and later).
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;   // version 9 and later
    bool awake = true;       // version 9 and later
    bool kinematic = false;  // version 9 and later
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectEvent> events;
};

// The object list: the position is the object index. `version` is the data
// file's format version (the physics block's layout depends on it).
// An action list of one action whose record carries the code index at byte 32
// (objects' events and time-line moments both), or an empty list for none (-1).
void WriteActionList(GameDataWriter& w, int32_t codeIndex);

void WriteObjt(GameDataWriter& w, const std::vector<ObjectRecord>& objects, uint8_t version);

struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t follow = -1;
};

struct RoomInstance {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    float scaleX = 1, scaleY = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
    int32_t preCreateCode = -1;
};

struct RoomRecord {
    bool present = true;
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    int32_t creationCode = -1;
    bool viewsEnabled = false;
    bool clearViewportBackground = false;
    bool keepDisplayBuffer = false;  // flag bit 2: do not clear the display buffer
    uint32_t level = 4;              // record level: 4 reads the creation order
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<RoomView> views;
    std::vector<RoomInstance> instances;
    std::vector<int32_t> creationOrder;  // instance ids
    std::vector<RoomLayer> layers;       // none: the layer data word is 0
    // Sequences played on the room's own "Sequence" layer (record level 3
    // and up); none: the sequence data word is 0.
    std::vector<int32_t> sequences;
};

void WriteRoom(GameDataWriter& w, const std::vector<RoomRecord>& rooms);

struct PathPointRecord {
    float x = 0, y = 0, speed = 100;
};

struct PathRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    uint32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    uint32_t precision = 4;
    std::vector<PathPointRecord> points;
};

// The path list ("PATH"): the position is the path index.
void WritePath(GameDataWriter& w, const std::vector<PathRecord>& paths);

}  // namespace gamedata
