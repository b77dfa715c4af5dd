// A broken invariant in the checked build.
#include "runtime/core/support/Assert.h"

#include <cstdio>
#include <cstdlib>

void KestovaAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
