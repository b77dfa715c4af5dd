// The full collection of the game's end. A headless run skips full
// collections while it plays (DoFullGC does nothing there), but at the
// game's end what the game held must go all the same: this one also runs
// headless. It does nothing while the collector is off.
#pragma once

void DoFullGCAtGameEnd();
