// What a texture group added at run time asks of the sprite module: one
// sprite assembled from a definition (its frames' page entries, box, masks,
// nine-slice borders and the sequence of its broadcast messages and frame
// timing), and the collision masks built from the definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A texture page entry as the data file lays it out (22 bytes).
struct TexGroupPageEntry {
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t x_offset = 0, y_offset = 0;
    int16_t crop_width = 0, crop_height = 0;
    int16_t original_width = 0, original_height = 0;
    int16_t texture = 0;
};
static_assert(sizeof(TexGroupPageEntry) == 22, "texture page entries are 22 bytes");

struct SNineSlice {
    int32_t enabled = 0;
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    int32_t tileModeLeft = 0, tileModeRight = 0, tileModeBottom = 0, tileModeTop = 0, tileModeCentre = 0;
};

struct SMessage {
    double frame = 0;
    std::string text;
};

struct SFrameInfo {
    double frame = 0;
    double duration = 0;
    int32_t imageIndex = 0;
};

// A key of the sequence the sprite keeps: messages at a frame (length 0), or
// an image shown from a frame for a length.
struct TexGroupMessageKey {
    double frame = 0;
    std::vector<std::string> texts;
};
struct TexGroupFrameKey {
    double frame = 0;
    double length = 1;
    int32_t imageIndex = 0;
};

struct TexGroupSpriteDefinition {
    std::string name;
    int32_t width = -1, height = -1;
    int32_t xOrigin = 0, yOrigin = 0;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // left <= right, top <= bottom
    double playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    int32_t rotatedBounds = 0;  // 2 when the bounds rotate with the sprite
    int32_t bboxKind = -1;
    std::vector<TexGroupPageEntry> frames;  // the sprite owns its copies
    // Collision masks: one, or one per frame; rows of maskRowBytes bytes, leftmost pixel in bit 7.
    bool separateMasks = false;
    int32_t maskRowBytes = 0;
    std::vector<std::vector<uint8_t>> masks;
    bool hasNineSlice = false;
    SNineSlice nineSlice;
    // The sequence: made when there are messages or frame information.
    bool hasSequence = false;
    std::vector<TexGroupMessageKey> messageKeys;
    std::vector<TexGroupFrameKey> frameKeys;
};

// Makes the sprite; its index, or -1 when it cannot. The sprite module installs it.
using TexGroupSpriteBuilder = int (*)(const TexGroupSpriteDefinition& definition);
void TexGroupSprite_SetBuilder(TexGroupSpriteBuilder builder);
TexGroupSpriteBuilder TexGroupSprite_GetBuilder();

// Builds the masks of a sprite whose box is set: from the mask arrays for
// kind -1 or 0 (precise), shapes for 2 (ellipse) and 3 (diamond), zeros for
// the others. Problems are printed with the sprite's name.
void SetMaskData(TexGroupSpriteDefinition& sprite, const char* name, const std::vector<std::vector<double>>& arrays,
                 int kind);
// Sets the bit of pixel (x, y) when it lies inside the mask.
void SetColMaskBit(int x, int y, int rowBytes, uint8_t* mask, int maskSize);
