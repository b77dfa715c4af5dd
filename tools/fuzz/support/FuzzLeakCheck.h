// The leak check of a fuzz target whose set-up fills the runtime's global
// tables (the container and buffer tables hold what they point to in vectors
// that are globals themselves).
//
// The sanitizer checks for leaks once more when the fuzzer exits, after the
// globals' destructors have run: the tables' vectors are gone by then, and
// what the set-up made looks lost. libFuzzer charges that report to the input
// it last ran (at exit, an empty one) and writes it as a crash, after every
// run, over any real leak. Checked before the globals go, only memory nothing
// points to any more is reported, as the test programs check theirs.
#pragma once

#include <sanitizer/lsan_interface.h>

#include <cstdlib>

// Call once from LLVMFuzzerInitialize (after the globals are made, so the
// check runs before they are destroyed). Only the first check runs.
inline void FuzzLeakCheck_BeforeGlobalsGo() {
    std::atexit([] { __lsan_do_leak_check(); });
}
