// The layer records of a room ("ROOM" entry, layer data word): layers with
// their effect parameters and their content (a background, instance ids,
// asset items or a run-length coded tilemap).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

enum RoomLayerType : int32_t {
    kLayerBackground = 1,
    kLayerInstances = 2,
    kLayerAssets = 3,
    kLayerTilemap = 4,
    kLayerPath = 5,  // no run-time content
    kLayerEffect = 6,
};

struct RoomLayerEffectParam {
    int32_t type = 0;  // 0 real, 1 colour ("#AARRGGBB" style hex text), 2 sprite name
    std::string name;
    std::string value;
    bool hasValue = true;  // false: the value offset is 0
};

struct RoomLayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFFu;  // alpha in the top byte
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
};

struct RoomLayerTile {
    int32_t x = 0, y = 0, sprite = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

struct RoomLayerSprite {
    std::string name;
    int32_t sprite = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float imageIndex = 0, angle = 0;
};

struct RoomLayerSequence {
    std::string name;
    int32_t sequence = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float speed = 1;
    int32_t speedType = 0;
    float headPosition = 0, angle = 0;
};

struct RoomLayerParticle {
    std::string name;
    int32_t instanceId = -1, system = -1, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
};

struct RoomLayerText {
    std::string name;
    int32_t x = 0, y = 0, font = -1;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float xorigin = 0, yorigin = 0;
    std::string text;
    uint8_t halign = 0, valign = 0;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = -1, frameHeight = -1;
    bool wrap = false;
    int32_t wrapMode = 0, originAnchor = 0;
};

struct RoomLayer {
    std::string name;  // empty: no name (offset 0)
    int32_t id = 0;
    int32_t type = kLayerInstances;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    bool effectEnabled = true;
    std::string effectType;  // empty: no effect
    std::vector<RoomLayerEffectParam> effectParams;
    // By type.
    RoomLayerBackground background;
    std::vector<int32_t> instances;
    std::vector<RoomLayerTile> tiles;
    std::vector<RoomLayerSprite> sprites;
    std::vector<RoomLayerSequence> sequences;
    std::vector<RoomLayerParticle> particles;
    std::vector<RoomLayerText> texts;
    int32_t tileset = -1;
    int32_t mapWidth = 0, mapHeight = 0;
    std::vector<uint32_t> cells;  // width x height, row by row; coded when written
    // When not empty, written as the coded cells instead of coding `cells`
    // (tests make damaged maps with it).
    std::vector<uint8_t> codedCells;
};

// The run-length coding of tilemap cells: runs of two or more equal cells
// as a control byte with the top bit set ((count - 1) | 0x80) and the cell,
// the others as literals (a count byte and that many cells).
std::vector<uint8_t> EncodeTileMap(const std::vector<uint32_t>& cells);

// Writes the room's layer list (count, offsets, records) at the current
// position; the room record's layer data word points here.
void WriteRoomLayers(GameDataWriter& w, const std::vector<RoomLayer>& layers);

}  // namespace gamedata
