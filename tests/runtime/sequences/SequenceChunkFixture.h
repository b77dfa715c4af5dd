// Sequence chunks written with the data-file writer and handed to their
// loaders with the written file standing as the game data.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceLoad.h"
#include "tools/gamedata/CurveSequenceEffectChunks.h"
#include "tools/gamedata/GameDataWriter.h"

namespace seqtest {

using namespace gamedata;

// A written file with its curve and sequence chunks.
struct SeqFile {
    std::vector<uint8_t> bytes;
    uint32_t chunk = 0, length = 0;            // "SEQN"
    uint32_t curveChunk = 0, curveLength = 0;  // "ACRV", when written

    uint32_t U32(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    void Put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // The file offset of sequence slot i's record.
    uint32_t Record(uint32_t slot) const { return U32(chunk + 8 + 4 * slot); }
};

inline SeqFile Write(const std::vector<SequenceRecord>& sequences, const std::vector<CurveRecord>& curves = {}) {
    GameDataWriter w;
    if (!curves.empty()) writeAnimCurveChunk(w, curves);
    writeSequenceChunk(w, sequences);
    w.stringChunk();
    SeqFile f;
    f.bytes = w.finish();
    for (uint32_t at = 8; at + 8 <= f.bytes.size();) {
        const uint32_t length = f.U32(at + 4);
        if (std::memcmp(f.bytes.data() + at, "SEQN", 4) == 0) f.chunk = at + 8, f.length = length;
        if (std::memcmp(f.bytes.data() + at, "ACRV", 4) == 0) f.curveChunk = at + 8, f.curveLength = length;
        at += 8 + length;
    }
    return f;
}

// Hands the file's chunks to their loaders with the file as the game data.
inline void Load(SeqFile& f) {
    uint8_t* const oldBase = g_pWADBaseAddress;
    uint8_t* const oldEnd = g_pWADEndAddress;
    g_pWADBaseAddress = f.bytes.data();
    g_pWADEndAddress = f.bytes.data() + f.bytes.size();
    try {
        if (f.curveChunk) AnimCurve_Load(f.bytes.data() + f.curveChunk, f.curveLength, f.bytes.data());
        Sequence_Load(f.bytes.data() + f.chunk, f.length, f.bytes.data());
    } catch (...) {
        g_pWADBaseAddress = oldBase;
        g_pWADEndAddress = oldEnd;
        throw;
    }
    g_pWADBaseAddress = oldBase;
    g_pWADEndAddress = oldEnd;
}

inline SequenceTrackRecord Track(const std::string& model, const std::string& name = "") {
    SequenceTrackRecord t;
    t.model = model;
    t.name = name;
    return t;
}

inline SequenceKeyframeRecord Keyframe1(float key, float length, std::vector<SequenceChannelRecord> channels,
                                        int32_t stretch = 0) {
    SequenceKeyframeRecord k;
    k.key = key;
    k.length = length;
    k.stretch = stretch;
    k.channels = std::move(channels);
    return k;
}

inline CurveRecord LinearCurve(float from, float to) {
    CurveRecord c;
    CurveChannelRecord ch;
    ch.name = "x";
    ch.type = 0;
    ch.points = {{0, from}, {1, to}};
    c.channels = {ch};
    return c;
}

}  // namespace seqtest
