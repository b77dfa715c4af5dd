// Test support: puts the loaded game's global state (rooms, objects, instances,
// code entries, data file, error flags) back as it was before any load.
#pragma once

void ResetLoadedGameState();
