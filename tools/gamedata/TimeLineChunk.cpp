// Writer of the time-line chunk.
#include "tools/gamedata/TimeLineChunk.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// An action list of one action whose record carries the code index at byte 32
// (the event record objects use too), or an empty list without code.
void writeMomentActions(GameDataWriter& w, int32_t codeIndex) {
    if (codeIndex < 0) {
        w.u32(0);
        return;
    }
    Label action = w.newLabel();
    w.u32(1);
    w.offset(action);
    w.place(action);
    for (int i = 0; i < 8; ++i) w.u32(0);
    w.i32(codeIndex);
}

}  // namespace

void writeTimeLineChunk(GameDataWriter& w, const std::vector<TimeLineRecord>& timelines) {
    w.beginChunk("TMLN");
    w.u32(static_cast<uint32_t>(timelines.size()));
    std::vector<Label> records;
    for (const TimeLineRecord& t : timelines) {
        if (!t.present) {
            records.push_back(Label{});
            w.u32(0);
            continue;
        }
        records.push_back(w.newLabel());
        w.offset(records.back());
    }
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
        for (size_t k = 0; k < t.moments.size(); ++k) {
            w.place(actions[k]);
            writeMomentActions(w, t.moments[k].codeIndex);
        }
    }
    w.endChunk();
}

}  // namespace gamedata
