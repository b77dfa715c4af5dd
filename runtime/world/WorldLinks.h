// What the core and the platform call back in the world: variable access
// through instance targets, the object name large allocations are tagged
// with, finding the object an instance designator names, and the temporary
// instance extension packages run their init and final scripts in.
// Installed once at start-up.
#pragma once

void World_Link();
