// The runtime state an update command sends: the stopped frame (code
// address, position, self and other, locals, the self's instance record and
// the call stack), the global variables, the console output, the container
// counts, the instance ids, the render states and the pending error text.
//
// Invariants: errors raised while values are read are suppressed for the
// duration of the writers; every list's count is the number of entries
// written after it.
#pragma once

#include <cstdint>

class DbgWriter;
class ZVObjectBase;

// Flag bits of an update request.
enum DbgStateFlags : int {
    eDbgStateInstanceIds = 1 << 0,
    eDbgStateRenderStates = 1 << 1,
    eDbgStateSurfaces = 1 << 2,
    eDbgStateGlobals = 1 << 3,
    eDbgStateLocals = 1 << 4,
    eDbgStateSelfBuiltIns = 1 << 5,
    eDbgStateDetailedStack = 1 << 6,
};

inline constexpr uint32_t kDbgUnsetKind = 0x00FFFFFF;
inline constexpr uint32_t kDbgRenderStateBlock = 40;

// Self or other: an instance's id, else 0xFFFFFFFF and a struct value record
// (or the unset kind alone when there is no object).
void Debug_WriteInstanceID(DbgWriter& out, ZVObjectBase* object);
// The members of a locals record: count, then slot id and value record each.
void Debug_WriteLocalVariables(DbgWriter& out, ZVObjectBase* locals, bool enabled);
// The variables an instance holds beyond its built-ins: count, then its id
// (or -1 and the name past the name table) and value record each.
void Debug_WriteInstanceVariables(DbgWriter& out, ZVObjectBase* instance, bool enabled);
// The global variables: count, then id (or -1 and the name) and value each.
void Debug_WriteGlobalVariables(DbgWriter& out, bool enabled);
// The chain of executions from the current one outward.
void Debug_WriteCallStack(DbgWriter& out, bool detailed);
// The render-state block (when enabled), then a zero word.
void Debug_WriteRenderStates(DbgWriter& out, bool enabled);
// The texture slots in use and the surfaces with their textures: two counts,
// then the slots, then each surface's id and texture.
void Debug_WriteSurfaceIds(DbgWriter& out, bool enabled);
// The whole state of a paused game, or the light one of a running game.
void Debug_WriteRuntimeState(DbgWriter& out, int flags, bool full);
