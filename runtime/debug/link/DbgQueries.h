// The interpreter-side records of the debugger link: one value, a struct's
// variables, the checks that turn a handle from the debugger into a live
// object or array, the data-structure counts and pages, and the
// `debug_get_callstack` built-in.
//
// Invariants: a handle is taken back as an object or array only when the
// collector's slot table holds it as a live object (or the holder of that
// array); nothing reads through an unknown handle. Pages send at most
// kDbgPageItems items (kDbgGridCells cells for a whole grid).
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;
struct RefDynamicArrayOfRValue;
class ZVObjectBase;
class DbgWriter;

inline constexpr uint32_t kDbgAbsent = 0xFFFFFFFFu;
inline constexpr int kDbgPageItems = 50;
inline constexpr int kDbgGridCells = 400;
inline constexpr int kDbgDefaultCallStackDepth = 100;
// Objects of kind below this are sent with their variables.
inline constexpr int kDbgListedObjectKinds = 30;

// Container kinds of the structures and poke commands.
enum DbgContainerKind : uint32_t {
    eDbgList = 0,
    eDbgMap = 1,
    eDbgStack = 2,
    eDbgQueue = 3,
    eDbgPriority = 4,
    eDbgGrid = 5,
};

// The value record: kind word, then the payload by kind.
void Debug_WriteValue(DbgWriter& out, const RValue* value);
// A live object or array named by a debugger handle, or null.
ZVObjectBase* Debug_LiveObject(uint64_t handle);
RefDynamicArrayOfRValue* Debug_LiveArray(uint64_t handle);
// The struct variables of an object and its prototypes: count, then per
// variable its name and value record.
void Debug_WriteStructVariables(DbgWriter& out, ZVObjectBase* object);
// The number of table slots of each container kind (lists, stacks, maps,
// queues, priority queues, grids).
void Debug_WriteStructureCounts(DbgWriter& out);
// The size and item count of a page; a negative start becomes 0.
void Debug_WriteDSSizeCount(DbgWriter& out, int size, int& start);
// One page of a container by kind; an unknown kind writes nothing, a
// missing container kDbgAbsent. A map's page holds "DsMutex".
void Debug_WriteContainerPage(DbgWriter& out, uint32_t kind, int index, int start);
// Stores a copy of `value` at a position of a container (for a stack from
// the top, for a queue from the head, for a priority queue the value, for
// a map the value of the entry at that position of its order, for a grid
// the cell at column `position` and `row`); false when the container or the
// position does not exist.
bool Debug_PokeContainer(uint32_t kind, int index, int position, int row, const RValue& value);

// debug_get_callstack([max_depth]).
BuiltinFunction F_VMGetCallStack;
