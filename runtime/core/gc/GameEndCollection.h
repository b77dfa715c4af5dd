// The full collections of the game's end. A headless run skips full
// collections while it plays (DoFullGC does nothing there). A program whose
// process ends with its game turns on the headless game-end collection, so
// that what the game held is freed before the process exits. A process that
// runs several games one after the other (the application's test harness)
// leaves it off: some of the runtime's own statics (a stored exception
// handler, for one) still name objects of the ended game until the next game
// replaces them.
#pragma once

// Whether the game's end collects in a headless run too (off at start).
void GC_SetCollectAtHeadlessGameEnd(bool on);
// As DoFullGC, and also headless when turned on above; nothing while the
// collector is off.
void DoFullGCAtGameEnd();
