// Writers of the animation curve ("ACRV"), sequence ("SEQN") and effect
// definition ("FEDS") chunks. Sequences are written with their headers and
// empty message, track, event and moment lists.
#pragma once

#include <cstdint>
#include <string>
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
};

struct EffectDefinitionRecord {
    std::string name;
    std::string json;
};

void writeAnimCurveChunk(GameDataWriter& w, const std::vector<CurveRecord>& curves);
void writeSequenceChunk(GameDataWriter& w, const std::vector<SequenceRecord>& sequences);
void writeEffectChunk(GameDataWriter& w, const std::vector<EffectDefinitionRecord>& effects);

}  // namespace gamedata
