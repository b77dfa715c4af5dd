// Writers of the animation curve ("ACRV"), sequence ("SEQN") and effect
// definition ("FEDS") chunks. Sequences are written with their message
// keyframes, tracks (tags, owned curves, sub-tracks, keyframes with their
// channel records and embedded curves), event functions and moment keyframes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct CurvePointRecord {
    float posx = 0, value = 0;
    float inHandleX = 0, inHandleY = 0;
    float outHandleX = 0, outHandleY = 0;
};

struct CurveChannelRecord {
    std::string name;
    int32_t type = 0;  // 0 linear, 1 smooth, 2 Bezier
    int32_t iterations = 16;
    std::vector<CurvePointRecord> points;
};

struct CurveRecord {
    bool present = true;  // false: an empty slot
    std::string name;     // empty: no name
    std::vector<CurveChannelRecord> channels;
};

// One field of a channel record, written as it stands: an i32, an f32, a
// string (its offset; an empty one is written as 0) or a raw offset of 0.
using SequenceField = std::variant<int32_t, float, std::string, std::nullptr_t>;

// A channel record of a keyframe: the channel, then the fields of the
// track type in order (for message keys: the count and the texts; for
// moment keys: the count and, when there is one, the function name). An
// embedded curve is written after the fields (real, colour and audio-effect
// keys whose curve flag field is non-zero).
struct SequenceChannelRecord {
    SequenceChannelRecord() = default;
    SequenceChannelRecord(int32_t c, std::vector<SequenceField> f, std::optional<CurveRecord> curve = std::nullopt)
        : channel(c), fields(std::move(f)), embeddedCurve(std::move(curve)) {}
    int32_t channel = 0;
    std::vector<SequenceField> fields;
    std::optional<CurveRecord> embeddedCurve;
};

struct SequenceKeyframeRecord {
    float key = 0, length = 1;
    int32_t stretch = 0, disabled = 0;
    std::vector<SequenceChannelRecord> channels;
};

// A tag: kind 0 (link) is followed by the target track id.
struct SequenceTagRecord {
    SequenceTagRecord(int32_t k = 0, int32_t t = 0) : kind(k), target(t) {}
    int32_t kind = 0;
    int32_t target = 0;
};

// An owned resource: its model name and, when that is "KTAnimCurve", the curve.
struct SequenceResourceRecord {
    std::string model = "KTAnimCurve";
    CurveRecord curve;
};

struct SequenceTrackRecord {
    // Two prefix characters and a model name ("KTRealTrack", "KTGraphicTrack"
    // ...); the keyframe block written after the sub-tracks follows from it
    // (none for an unknown model or a track type without keyframes).
    std::string model;
    std::string name;
    int32_t builtinName = 0;
    int32_t traits = 0;
    int32_t appliesOnce = 0;
    std::vector<SequenceTagRecord> tags;
    std::vector<SequenceResourceRecord> resources;
    std::vector<SequenceTrackRecord> subTracks;
    int32_t interpolation = 1;  // real, colour and audio-effect tracks
    std::vector<SequenceKeyframeRecord> keyframes;
};

struct SequenceEventFunctionRecord {
    int32_t event = 0;
    std::string function;  // empty: no name
};

struct SequenceRecord {
    bool present = true;
    std::string name;
    int32_t loopmode = 0;
    float playbackSpeed = 60;
    int32_t playbackSpeedType = 0;
    float length = 60;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1;
    float width = 0, height = 0;
    std::vector<SequenceKeyframeRecord> messages;
    std::vector<SequenceTrackRecord> tracks;
    std::vector<SequenceEventFunctionRecord> eventFunctions;
    std::vector<SequenceKeyframeRecord> moments;
};

struct EffectDefinitionRecord {
    std::string name;
    std::string json;
};

void writeAnimCurveChunk(GameDataWriter& w, const std::vector<CurveRecord>& curves);
void writeSequenceChunk(GameDataWriter& w, const std::vector<SequenceRecord>& sequences);
// What follows a sequence record's header (also inside a sprite record).
void writeSequenceContents(GameDataWriter& w, const SequenceRecord& sequence);
void writeEffectChunk(GameDataWriter& w, const std::vector<EffectDefinitionRecord>& effects);

}  // namespace gamedata
