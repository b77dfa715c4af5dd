// What the core calls back in the world: variable access through instance
// targets, the object name large allocations are tagged with, and finding
// the object an instance designator names. Installed once at start-up.
#pragma once

void World_Link();
