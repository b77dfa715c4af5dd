// The full collections of the game's end. A headless run skips full
// collections while it plays (DoFullGC does nothing there). A program whose
// process ends with its game, and the application's test harness, which runs
// several games one after the other in one process, turn on the headless
// game-end collection, so that what each game held is freed before the
// process exits or the next game starts. That is sound because the game's
// end empties every runtime static that names the game's objects first: the
// registered runtime roots (the shared prototypes among them) and, through
// the interpreter's quit, the stored exception handler and thrown value.
#pragma once

// Whether the game's end collects in a headless run too (off at start).
void GC_SetCollectAtHeadlessGameEnd(bool on);
// As DoFullGC, and also headless when turned on above; nothing while the
// collector is off.
void DoFullGCAtGameEnd();
