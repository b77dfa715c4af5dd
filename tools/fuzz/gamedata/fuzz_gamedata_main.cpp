// libFuzzer entry for the game data reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/gamedata/FuzzGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzGameDataOnce(data, size);
    return 0;
}
