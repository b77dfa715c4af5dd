// Writer of the time-line chunk ("TMLN"): slots with a name and moments, each
// moment a step and an action list carrying its code index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct TimeLineMoment {
    int32_t step = 0;
    int32_t codeIndex = -1;  // -1: a moment without code
};

struct TimeLineRecord {
    bool present = true;  // false: an empty slot (offset 0)
    std::string name;
    std::vector<TimeLineMoment> moments;  // written in this order
};

// Writes the whole "TMLN" chunk.
void writeTimeLineChunk(GameDataWriter& w, const std::vector<TimeLineRecord>& timelines);

}  // namespace gamedata
