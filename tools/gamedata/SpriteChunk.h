// Writer of the sprite chunk ("SPRT"): slots of sprite records with their
// frames (texture-page entries of the "TPAG" chunk), stored masks and the
// optional sequence and nine-slice records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/gamedata/CurveSequenceEffectChunks.h"
#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

struct SpriteSequenceHeader {
    std::string name;
    int32_t loopMode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 1.0f;
    int32_t xorigin = 0, yorigin = 0;
};

struct SpriteNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

struct SpriteRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    int32_t width = 1, height = 1;
    // The bounding box, inclusive pixels.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;
    int32_t xorigin = 0, yorigin = 0;
    // The versioned layout (marker -1) or the plain one: the frame count as
    // the marker, or a marker of 0 followed by the count.
    bool versioned = true;
    bool plainCountAfterZero = false;
    int32_t version = 3;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    // Frames (kind 0) or pages (kinds 1-3): indices into the page entries
    // handed to WriteSprt; -1 writes a null entry.
    std::vector<int> frames;
    // Stored masks, each of the size the box gives.
    std::vector<std::vector<uint8_t>> masks;
    // Kinds 1 and 3: the format version before the page list.
    uint32_t formatVersion = 8;
    // Kinds 1-3: the bytes that follow the page list.
    std::vector<uint8_t> payload;
    std::optional<SpriteSequenceHeader> sequence;
    // The keyframes, tracks and events written after the sequence's header
    // (only these lists of it are used).
    SequenceRecord sequenceContents;
    std::optional<SpriteNineSlice> nineSlice;
};

// The bytes of one mask over a box: rows of ((right - left + 1) + 7) / 8.
size_t SpriteMaskBytes(const SpriteRecord& sprite);

// A skeletal page record: the page's width, height and byte size.
struct SkeletonPageRecord {
    uint32_t width = 0, height = 0, size = 0;
};

// The skeleton payload of a kind-2 record (what follows its page list): the
// format version, the JSON and atlas texts scrambled as the runtime expects,
// then the page records (versions 2 and 3) or one embedded image (0 and 1).
std::vector<uint8_t> SkeletonPayload(uint32_t version, const std::string& json, const std::string& atlas,
                                     const std::vector<SkeletonPageRecord>& pages,
                                     const std::vector<uint8_t>& image = {}, uint32_t imageWidth = 0,
                                     uint32_t imageHeight = 0);

// Scrambles (and unscrambles) a stored skeleton text in place.
void ScrambleSkeletonText(uint8_t* data, size_t length);

// Writes the whole "SPRT" chunk; `pageEntries` are the labels WriteTpag gave.
void WriteSprt(GameDataWriter& w, const std::vector<SpriteRecord>& sprites, const std::vector<Label>& pageEntries);

}  // namespace gamedata
