// Writers of the particle emitter template and particle system chunks.
#include "tools/gamedata/ParticleChunks.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// Writes the emitter template and particle system tables, handing writeVersionedRecordChunk a
// lambda that lays out one record. Fields go out untagged, so the order of the calls is the
// format: moving or adding one shifts everything after it. Flags are widened to whole words, and
// runs of floats go through the helper below in the order listed.
void f32s(GameDataWriter& w, std::initializer_list<float> values) {
    for (float v : values) w.f32(v);
}

}  // namespace

void writeEmitterChunk(GameDataWriter& w, const std::vector<EmitterTemplateRecord>& templates) {
    writeVersionedRecordChunk(w, "PSEM", templates, [&](const EmitterTemplateRecord& t) {
        w.stringOffsetOrZero(t.name);
        w.u32(t.enabled);
        w.i32(t.mode);
        w.f32(t.number);
        w.u32(t.relative);
        w.f32(t.delayMin);
        w.f32(t.delayMax);
        w.i32(t.delayUnit);
        w.f32(t.intervalMin);
        w.f32(t.intervalMax);
        w.i32(t.intervalUnit);
        w.i32(t.distribution);
        w.i32(t.regionShape);
        f32s(w, {t.centreX, t.centreY, t.width, t.height});
        w.u32(0);  // not read
        w.i32(t.sprite);
        w.i32(t.shape);
        w.f32(t.frame);
        w.u32(t.animate);
        w.u32(t.stretch);
        w.u32(t.random);
        w.u32(t.startColour);
        w.u32(t.middleColour);
        w.u32(t.endColour);
        w.u32(t.additive);
        f32s(w, {t.lifeMin, t.lifeMax, t.xscale, t.yscale});
        // The size values are grouped differently from the speed, direction and angle ones: both
        // axes' ranges come first, then both increments, then both wiggles. The others keep min,
        // max, increment and wiggle together in one call.
        f32s(w, {t.sizeXMin, t.sizeXMax, t.sizeYMin, t.sizeYMax});
        f32s(w, {t.sizeXIncr, t.sizeYIncr, t.sizeXWiggle, t.sizeYWiggle});
        f32s(w, {t.speedMin, t.speedMax, t.speedIncr, t.speedWiggle});
        f32s(w, {t.gravity, t.gravityDirection});
        f32s(w, {t.dirMin, t.dirMax, t.dirIncr, t.dirWiggle});
        f32s(w, {t.angMin, t.angMax, t.angIncr, t.angWiggle});
        w.u32(t.angRelative);
        w.i32(t.deathType);
        w.i32(t.deathNumber);
        w.i32(t.stepType);
        w.i32(t.stepNumber);
    });
}

void writeParticleSystemChunk(GameDataWriter& w, const std::vector<ParticleSystemRecord>& systems) {
    writeVersionedRecordChunk(w, "PSYS", systems, [&](const ParticleSystemRecord& s) {
        w.stringOffsetOrZero(s.name);
        w.i32(s.xorigin);
        w.i32(s.yorigin);
        w.i32(s.drawOrder);
        w.u32(s.globalSpace);
        // The list is stored inline after its count, so the record's length varies: emitters {2,
        // 5} give the words 2, 2, 5, and an empty list gives a single 0.
        w.i32(static_cast<int32_t>(s.emitters.size()));
        for (int32_t e : s.emitters) w.i32(e);
    });
}

}  // namespace gamedata
