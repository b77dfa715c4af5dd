// libFuzzer entry for one image reader, chosen when built (KESTOVA_FUZZ_READER:
// "png", "jpeg", "gif", "qoif", "dds" or "dispatch").
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/fuzz/images/FuzzImages.h"

// A damaged size must be refused, not allocated for: the readers' own limit
// (64M pixels) stays below this.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    static char rssLimit[] = "-rss_limit_mb=1024";
    static char mallocLimit[] = "-malloc_limit_mb=300";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), {rssLimit, mallocLimit});
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzImageFunction reader = FuzzImageReader(KESTOVA_FUZZ_READER);
    if (reader) reader(data, size);
    return 0;
}
