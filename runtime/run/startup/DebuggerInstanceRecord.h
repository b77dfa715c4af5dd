// The debugger's record of one instance: its built-in variables in a fixed
// order (position and motion, image, alarms, path, flags, bounding box,
// sprite size, the physics body, the time line, layer and sequence), then
// the variables it holds.
#pragma once

#include <cstdint>

class CInstance;
class DbgWriter;
class ZVObjectBase;

// Words of the physics block.
inline constexpr int kDebuggerPhysicsWords = 18;

void DebuggerLink_WriteInstanceRecord(DbgWriter& out, CInstance* inst);
// The record of a live instance by id; false when none has it.
bool DebuggerLink_WriteInstanceById(DbgWriter& out, int32_t id);
// The record of an object of instance kind.
bool DebuggerLink_WriteInstanceObject(DbgWriter& out, ZVObjectBase* instance);
