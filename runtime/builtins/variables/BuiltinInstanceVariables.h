// The instance rows of the built-in variable table: position, motion, flags,
// sprite and image, path, time line, event data, physics, layers, sequences.
#pragma once

// The ds_map id of the generic event being delivered (-1 before the first).
extern int g_EventDataMap;

// Registers the 92 instance rows in their fixed order (ids 0..91).
void InitInstanceBuiltinVariables();
