// The mark on the script thread's stack above which a collector step inside a
// call need not look for the running code's roots (see GCRunningRoots.h).
//
// The scan of the native stack reads every word from the step's own frame up
// to a bound. Without a mark the bound is the stack's base, and on a
// program's main thread more than half of what lies below the base is the C
// start-up's frames, the program's arguments, its environment and the
// auxiliary vector, which hold no object. The code that first enters script
// code (a program's entry, a benchmark's main) runs everything that may call
// scripts through GC_RunBelowStackMark; the scan then stops at that frame.
//
// Invariants.
// - Every frame that may hold a value of running script code lies below the
//   mark: the body and everything it calls run below the marking frame, and
//   a value the code keeps only in a register is spilled below it by the scan
//   itself. Nothing above the mark (the marking code's callers) may hold the
//   only reference to a collectable object while the body runs.
// - Without a mark, with a mark made on another thread, or with a mark that
//   does not lie between the scanning frame and the stack's base, the scan
//   reads up to the stack's base, as a program that set no mark always does.
// - Marks nest: an inner one leaves the outer (higher) mark in place, and
//   each restores what it found when its body ends, by return or exception.
#pragma once

#include <cstdint>

// Runs `body(context)` with the mark at this call's frame when no mark is
// set yet, and returns what the body returns.
using GCMarkedBody = int (*)(void* context);
int GC_RunBelowStackMark(GCMarkedBody body, void* context);

// The current mark: the first address above the marked frames, or 0.
uintptr_t GC_ScriptStackMark();

// The words a step's stack scan from the caller's frame would read (the bound
// chosen as above, whether or not anything is scanned); for tests and
// diagnostics.
size_t GC_ScriptStackWordsToScan();
