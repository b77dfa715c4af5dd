// What a track evaluates to at a head position: the builtin kinds that name
// what a parameter sub-track drives, the value block an evaluation fills
// (transform parts, colours, frame, text and audio settings), the text
// effect record it owns, and the track transform built from the block.
//
// Invariants: a block owns exactly one TextEffectParams record for its whole
// life; `writtenKinds`, `valueFlags` and the origin are reset by every
// evaluation, `appliedCreationKinds` is kept between evaluations and never
// holds a kind of 32 or above after one.
#pragma once

#include <cstdint>

#include "runtime/graphics/Matrix.h"

class CSequence;

// Which built-in parameter or role a track drives (`eBuiltinTrack`).
enum eBuiltinTrack : int32_t {
    eBT_None = 0,
    eBT_Gain = 5,
    eBT_Pitch = 6,
    eBT_Falloff = 7,
    eBT_Rotation = 8,
    eBT_BlendAdd = 9,
    eBT_BlendMultiply = 10,
    eBT_Mask = 12,
    eBT_Subject = 13,
    eBT_Position = 14,
    eBT_Scale = 15,
    eBT_Origin = 16,
    eBT_ImageSpeed = 17,
    eBT_ImageIndex = 18,
    eBT_FrameSize = 20,
    eBT_CharacterSpacing = 21,
    eBT_LineSpacing = 22,
    eBT_ParagraphSpacing = 23,
    eBT_TextEffectThickness = 24,
    eBT_TextEffectCoreColour = 25,
    eBT_TextEffectGlowStart = 26,
    eBT_TextEffectGlowEnd = 27,
    eBT_TextEffectGlowColour = 28,
    eBT_TextEffectOutlineDist = 29,
    eBT_TextEffectOutlineColour = 30,
    eBT_TextEffectShadowSoftness = 31,
    eBT_TextEffectShadowOffset = 32,
    eBT_TextEffectShadowColour = 33,
    eBT_AudioEffectBus = 34,
    eBT_AudioEffectFirst = 35,  // "audioEffect_bitcrusher"
    eBT_AudioEffectLast = 45,   // "audioEffect_tremolo"
};

// The kind a track name selects, compared without regard to case; 0 for
// no name or a name no kind has.
int32_t BuiltinTrackKindFromName(const char* name);

// Text effect settings of a text track's node. Colours hold red in the
// lowest byte and alpha in the top byte.
struct TextEffectParams {
    bool effectsEnabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1;
    bool glowEnabled = false;
    float glowStart = 0;
    float glowEnd = 32;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1;
    bool outlineEnabled = false;
    float outlineDist = 1;
    uint32_t outlineColour = 0xFF000000;
    float outlineAlpha = 1;
    bool dropShadowEnabled = false;
    float shadowSoftness = 0;
    float shadowOffsetX = 0, shadowOffsetY = 0;
    uint32_t shadowColour = 0xFF000000;
    float shadowAlpha = 1;
};

// The values of one track at one head position.
struct TrackEval {
    // Bits of `valueFlags`.
    enum : uint8_t { kXOriginSet = 1, kYOriginSet = 2, kImageSpeedSet = 4, kImageIndexSet = 8 };

    TrackEval();
    ~TrackEval();
    TrackEval(const TrackEval&) = delete;
    TrackEval& operator=(const TrackEval&) = delete;

    // Whether kind k was written by the last evaluation.
    bool Written(int32_t kind) const { return kind >= 0 && kind < 64 && (writtenKinds >> kind) & 1; }

    zvMatrix matrix;  // the local transform; the track update builds it
    float lastHead = -1;
    uint8_t valueFlags = 0;
    uint64_t appliedCreationKinds = 0;
    uint64_t writtenKinds = 0;
    float posx = 0, posy = 0, rotation = 0;
    float scalex = 1, scaley = 1;
    float colourmultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    float colouradd[4] = {0, 0, 0, 0};
    float xorigin = 0, yorigin = 0;
    float gain = 1, pitch = 1;
    float falloffRef = 100, falloffMax = 10000, falloffFactor = 1;
    float imageindex = 0, imagespeed = 1, animDistance = 0;
    TextEffectParams* textEffects;  // owned
    // Per track type.
    int32_t spriteIndex = 0;
    int32_t emitterIndex = 0, soundIndex = 0;
    int32_t particleSystemID = 0;
    int32_t instanceID = 0;
    const CSequence* sequence = nullptr;
    int32_t sequenceID = 0;
    float frameSizeX = 0, frameSizeY = 0;
    float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
};

// Multiplies `m` on the right by the track transform A (m becomes m x A,
// row vectors): A moves a point by the negative origin, scales it, turns it
// by `rotation` degrees and moves it to (x, y).
void MultiplyTrackMatrix(zvMatrix& m, float x, float y, float scalex, float scaley, float rotation, float xorigin,
                         float yorigin);
