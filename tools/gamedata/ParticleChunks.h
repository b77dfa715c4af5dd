// Writers of the particle chunks: emitter templates ("PSEM"), each with the
// particle type it emits, and particle system assets ("PSYS") naming the
// templates by their position in "PSEM".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

class GameDataWriter;

struct EmitterTemplateRecord {
    bool present = true;  // false: an empty slot
    std::string name;     // empty: no name
    bool enabled = true;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;  // 0 seconds, 1 steps
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0, regionShape = 0;
    float centreX = 0, centreY = 0, width = 0, height = 0;
    // The particle type.
    int32_t sprite = -1, shape = 0;
    float frame = 0;
    bool animate = true, stretch = false, random = false;
    uint32_t startColour = 0xFFFFFFFFu, middleColour = 0xFFFFFFFFu, endColour = 0xFFFFFFFFu;  // alpha on top
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xscale = 1, yscale = 1;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravity = 0, gravityDirection = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemRecord {
    bool present = true;
    std::string name;
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0;  // 0 old to new
    bool globalSpace = false;
    std::vector<int32_t> emitters;  // positions in the "PSEM" table
};

void writeEmitterChunk(GameDataWriter& w, const std::vector<EmitterTemplateRecord>& templates);
void writeParticleSystemChunk(GameDataWriter& w, const std::vector<ParticleSystemRecord>& systems);

}  // namespace gamedata
