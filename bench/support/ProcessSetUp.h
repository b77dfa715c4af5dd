// Benchmark support: the set-up a benchmark process makes once before it
// runs engine code without a window (this thread is the main thread, and
// errors are reported without one). Header only: each benchmark program is
// its own folder.
#pragma once

#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"

namespace kt::bench {

inline void SetUpProcessOnce() {
    static const bool done = [] {
        SetMainThread();
        g_fNoErrorWindow = true;
        return true;
    }();
    (void)done;
}

}  // namespace kt::bench
