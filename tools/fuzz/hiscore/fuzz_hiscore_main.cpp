// libFuzzer entry for the high-score reader.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/hiscore/FuzzHighScore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHighScoreOnce(data, size);
    return 0;
}
