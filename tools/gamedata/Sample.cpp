// A small sample data file: a header, the start-up chunks and the string pool,
// for the run script and tests.
#include "tools/gamedata/Sample.h"

#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/StartupChunks.h"

namespace gamedata {

std::vector<uint8_t> BuildSampleFile() {
    GameDataWriter w;
    Gen8Header h;
    h.gameName = "Sample";
    h.displayName = "Sample";
    h.gameId = 1;
    h.roomOrder = {0};
    h.gameSpeed = 60.0f;
    WriteGen8(w, h);
    OptionsChunk o;
    o.flags = 1u << 4;  // show the cursor
    o.constants = {{"@@SleepMargin", "10"}, {"@@VersionMajor", "1"}};
    WriteOptn(w, o);
    WriteLang(w, {"hello"}, {{"English", "GB", {"Hello"}}});
    WriteFeat(w, {"sample-feature"});
    WriteScriptList(w, "GLOB", {});
    WriteScriptList(w, "GMEN", {});
    WriteCode(w, {});
    WriteVari(w, 0, 0, 0, {});
    WriteFunc(w, {});
    w.stringChunk();
    return w.finish();
}

}  // namespace gamedata
