// A small sample data file: a header and the string pool, for the run script and tests.
#include "tools/gamedata/Sample.h"

#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/GameDataWriter.h"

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
    return w.finish();
}

}  // namespace gamedata
