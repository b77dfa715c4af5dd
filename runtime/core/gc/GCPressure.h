// Allocation pressure: a collector step taken when enough collectable
// objects were made since the last step, inside whatever call is making
// them, besides the frame loop's step at the end of each frame. A script
// that makes garbage in one long call then has it reclaimed as it goes
// rather than when the call returns.
//
// Every maker of collectable objects counts; the step itself is taken only
// at a pressure point: the entry of the built-ins a script calls to make a
// struct literal or an array (GC_PressurePoint), before they make anything.
// There the native frames between the script and the step are those of
// scripts and of the built-ins that called them; a built-in in the middle
// of making objects of its own (a deep copy, a parse) never steps.
//
// Invariants.
// - A pressure step is the frame loop's step (same scheduling, budget and
//   phases) with these differences:
//   - the running code's roots (GCRunningRoots.h) are queued in each of its
//     marking steps;
//   - it marks at least a unit of work for each object made since the step
//     before, whatever its clock reads, so that a collection's marking ends
//     within a bounded amount of allocation on a machine of any speed (the
//     sweep's floor, kept by every step, does the same for the rest);
//   - it does not stop at the safe point until the collector thread has torn
//     the last collection's dead down: it tears them down itself when the
//     thread has not begun, and waits only for a batch the thread is at;
//   - it calls no dispose method: a sweep that reaches an object with one
//     stops there and the frame's step goes on with it, so finalisers run
//     where they ran before.
// - No pressure step is taken off the main thread, inside a collector step
//   (a dispose method making objects), while the collector is off
//   (g_fGarbageCollection, g_fDoGC), while a forced collection waits for
//   the frame's end (gc_collect) or while a GCPressureHold exists.
// - Every collector step starts the count again.
#pragma once

#include <cstdint>

// Objects made between two pressure steps at least (more with many objects
// alive, see GCPressure.cpp); 0 or less: no pressure steps.
extern int32_t g_GCPressureObjects;
// Objects still to be made before the next pressure step (below zero: a
// step is due at the next pressure point).
extern int64_t g_GCPressureCountdown;
// True while the step running was taken inside a call.
extern bool g_GCStepInsideCall;
// True while any collector step runs (set by DoGenerationalGC).
extern bool g_GCStepRunning;

// Takes a pressure step when it is allowed (see above); the count starts again.
void GC_PressureStep();

// Called by every maker of collectable objects before it makes one.
inline void GC_NoteObjectMade() { --g_GCPressureCountdown; }

// A pressure point (see above): takes the step when one is due.
inline void GC_PressurePoint() {
    if (g_GCPressureCountdown <= 0) GC_PressureStep();
}

// Called by every collector step: the count starts again.
void GC_ResetPressure();

// While one exists no pressure step is taken: for code that keeps values
// where the running code's scan does not see them (the interpreter's value
// stack) while it runs code that makes objects.
class GCPressureHold {
public:
    GCPressureHold();
    ~GCPressureHold();
    GCPressureHold(const GCPressureHold&) = delete;
    GCPressureHold& operator=(const GCPressureHold&) = delete;
};
