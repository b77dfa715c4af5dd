// libFuzzer entry for the game data reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/fuzz/gamedata/FuzzGameData.h"

// A damaged count must be refused, not allocated for: an input that makes the
// reader ask for more than this much memory is reported as a failure. Flags
// given on the command line come later and so still win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char rssLimit[] = "-rss_limit_mb=512";
    static char mallocLimit[] = "-malloc_limit_mb=64";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), {rssLimit, mallocLimit});
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzGameDataOnce(data, size);
    return 0;
}
