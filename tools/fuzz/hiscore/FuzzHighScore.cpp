// One run of the high-score reader over arbitrary bytes.
#include "tools/fuzz/hiscore/FuzzHighScore.h"

#include <cstring>
#include <vector>

#include "runtime/data/HighScore.h"

int FuzzHighScoreOnce(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFF0u) return 0;
    // A copy of exactly the given length, so reading past it is caught.
    std::vector<uint8_t> file(data, data + size);
    HighScore_Clear();
    HighScore_LoadFromMemory(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()));
    int named = 0;
    for (int i = 1; i <= kHighScoreCount; ++i) {
        const char* name = HighScore_Name(i);
        if (std::strlen(name) > kHighScoreMaxName) __builtin_trap();
        if (std::strcmp(name, HighScore_Nobody) != 0) ++named;
    }
    HighScore_Clear();
    return named;
}
