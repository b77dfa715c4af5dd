// The instance rows of the built-in variable table: position, motion, flags,
// sprite and image, path, time line, event data, physics, layers, sequences.
#pragma once

class CInstance;
struct RValue;

// The ds_map id of the generic event being delivered (-1 before the first).
extern int g_EventDataMap;

// The getters of `x` and `y`: the instance's position as a number. Readers
// that find one of them in the table may read the position straight.
bool GV_x(CInstance* s, int, RValue* v);
bool GV_y(CInstance* s, int, RValue* v);

// Registers the 92 instance rows in their fixed order (ids 0..91).
void InitInstanceBuiltinVariables();
