// Writers of the curve, sequence and effect definition chunks.
#include "tools/gamedata/CurveSequenceEffectChunks.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

void name(GameDataWriter& w, const std::string& text) {
    if (text.empty())
        w.u32(0);
    else
        w.stringOffset(text);
}

// The slot list of a chunk: a version word, the count, one offset per slot
// (0 for an empty one); returns the labels of the present records.
template <typename T>
std::vector<Label> slots(GameDataWriter& w, const std::vector<T>& records) {
    w.u32(1);
    w.u32(static_cast<uint32_t>(records.size()));
    std::vector<Label> labels;
    for (const T& r : records) {
        labels.push_back(w.newLabel());
        if (r.present)
            w.offset(labels.back());
        else
            w.u32(0);
    }
    return labels;
}

}  // namespace

void writeAnimCurveChunk(GameDataWriter& w, const std::vector<CurveRecord>& curves) {
    w.beginChunk("ACRV");
    const std::vector<Label> labels = slots(w, curves);
    for (size_t i = 0; i < curves.size(); ++i) {
        const CurveRecord& c = curves[i];
        if (!c.present) continue;
        w.place(labels[i]);
        name(w, c.name);
        w.i32(0);
        w.i32(static_cast<int32_t>(c.channels.size()));
        for (const CurveChannelRecord& ch : c.channels) {
            name(w, ch.name);
            w.i32(ch.type);
            w.i32(ch.iterations);
            w.i32(static_cast<int32_t>(ch.points.size()));
            for (const CurvePointRecord& p : ch.points) {
                w.f32(p.posx);
                w.f32(p.value);
                w.f32(p.inHandleX);
                w.f32(p.inHandleY);
                w.f32(p.outHandleX);
                w.f32(p.outHandleY);
            }
        }
    }
    w.endChunk();
}

void writeSequenceChunk(GameDataWriter& w, const std::vector<SequenceRecord>& sequences) {
    w.beginChunk("SEQN");
    const std::vector<Label> labels = slots(w, sequences);
    for (size_t i = 0; i < sequences.size(); ++i) {
        const SequenceRecord& s = sequences[i];
        if (!s.present) continue;
        w.place(labels[i]);
        name(w, s.name);
        w.i32(s.loopmode);
        w.f32(s.playbackSpeed);
        w.i32(s.playbackSpeedType);
        w.f32(s.length);
        w.i32(s.xorigin);
        w.i32(s.yorigin);
        w.f32(s.volume);
        w.f32(s.width);
        w.f32(s.height);
        for (int list = 0; list < 4; ++list) w.i32(0);  // messages, tracks, event functions, moments
    }
    w.endChunk();
}

void writeEffectChunk(GameDataWriter& w, const std::vector<EffectDefinitionRecord>& effects) {
    w.beginChunk("FEDS");
    w.u32(1);
    w.u32(static_cast<uint32_t>(effects.size()));
    std::vector<Label> labels;
    for (size_t i = 0; i < effects.size(); ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < effects.size(); ++i) {
        w.place(labels[i]);
        name(w, effects[i].name);
        name(w, effects[i].json);
    }
    w.endChunk();
}

}  // namespace gamedata
