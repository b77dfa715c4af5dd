// Writer of the time-line chunk.
#include "tools/gamedata/TimeLineChunk.h"

#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/WorldChunks.h"

namespace gamedata {

// Writes the slot offsets, then for each present time line its moments as pairs of step and
// offset, followed by their action lists.
void writeTimeLineChunk(GameDataWriter& w, const std::vector<TimeLineRecord>& timelines) {
    w.beginChunk("TMLN");
    const std::vector<Label> records = writeRecordOffsets(w, timelines);
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TimeLineRecord& t = timelines[i];
        if (!t.present) continue;
        w.place(records[i]);
        w.stringOffset(t.name);
        w.u32(static_cast<uint32_t>(t.moments.size()));
        std::vector<Label> actions;
        for (const TimeLineMoment& m : t.moments) {
            w.i32(m.step);
            actions.push_back(w.newLabel());
            w.offset(actions.back());
        }
        // The lists wait until all pairs are written, so the pairs stay together, 8 bytes apart;
        // labels and moments share the index.
        for (size_t k = 0; k < t.moments.size(); ++k) {
            w.place(actions[k]);
            WriteActionList(w, t.moments[k].codeIndex);
        }
    }
    w.endChunk();
}

}  // namespace gamedata
