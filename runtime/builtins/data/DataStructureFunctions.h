// The data-structure family of built-ins: the handle conventions shared by
// every ds_* built-in, "ds_exists" and "ds_set_precision", the map built-ins,
// the native-side map fill functions, and the teardown of every container.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

#include "runtime/data/containers/DsTables.h"

struct ZVRValue;

// The slot a handle names for a container of kind `tag`, read only where
// the built-ins would take it without a word: a reference of that kind, or,
// with `plainNumbers`, a whole number in range. -1 for anything else: the
// caller then goes through the built-ins, which report what they report.
// The slot is not checked against the table; the caller does that.
inline int DsQuietSlot(const RValue& handle, uint32_t tag, bool plainNumbers) {
    if (KIND_OF(&handle) == KIND_REF) {
        if (uint32_t(uint64_t(handle.v64) >> 32) != tag) return -1;
        return int32_t(uint32_t(uint64_t(handle.v64)));
    }
    if (plainNumbers && KIND_OF(&handle) == KIND_NUMBER && handle.val >= 0 && handle.val <= INT32_MAX &&
        handle.val == std::floor(handle.val))
        return int(handle.val);
    return -1;
}

// The map handle argument i as a slot, table tested (raises for a bad handle).
int DsMapHandleArg(RValue* args, int i);
// Registers the family's built-ins in their order.
void InitDataStructuresFunctions();
// Installs the debug (true) or release handlers of "ds_grid_set" and "ds_grid_get".
void Setup_SetupDataStructureFunctions(bool debug);
// Destroys every container of every table (shut-down) and makes
// "async_load" read -1.
void FreeAllDataStructures();
// The end of a game (before a restart and before shut-down): destroys every
// container the game made and makes "async_load" read -1. The maps that
// pending asynchronous records hold (Http_HeldMaps) stay: their records free
// them, and a restarted game still receives their events.
void FreeGameDataStructures();

// Compiled code's direct "ds_map_add": map by plain slot; true when added.
bool ZVKTL_ds_map_add(int map, const ZVRValue& key, const ZVRValue& value);

// The runtime's own fills of a live map by slot; each answers Add's answer.
bool F_DsMapAdd_Internal(int map, const char* key, double value);
bool F_DsMapAdd_Internal(int map, const char* key, long long value, bool unused);
bool F_DsMapAdd_Internal(int map, const char* key, RValue* value);
bool F_DsMapAdd_Internal(int map, const char* key, const char* value);
bool F_DsMapAdd_Internal(int map, double key, double value);
bool F_DsMapAdd_Internal(int map, double key, char* value);

BuiltinFunction F_DsSetPrecision;
BuiltinFunction F_DsExists;

BuiltinFunction F_DsMapCreate;
BuiltinFunction F_DsMapDestroy;
BuiltinFunction F_DsMapClear;
BuiltinFunction F_DsMapCopy;
BuiltinFunction F_DsMapSize;
BuiltinFunction F_DsMapEmpty;
BuiltinFunction F_DsMapAdd;
BuiltinFunction F_DsMapSet;
BuiltinFunction F_DsMapSetPre;
BuiltinFunction F_DsMapSetPost;
BuiltinFunction F_DsMapAddList;
BuiltinFunction F_DsMapAddMap;
BuiltinFunction F_DsMapReplace;
BuiltinFunction F_DsMapReplaceList;
BuiltinFunction F_DsMapReplaceMap;
BuiltinFunction F_DsMapDelete;
BuiltinFunction F_DsMapExists;
BuiltinFunction F_DsMapKeysToArray;
BuiltinFunction F_DsMapValuesToArray;
BuiltinFunction F_DsMapFindValue;
BuiltinFunction F_DsMapIsMap;
BuiltinFunction F_DsMapIsList;
BuiltinFunction F_DsMapFindPrevious;
BuiltinFunction F_DsMapFindNext;
BuiltinFunction F_DsMapFindFirst;
BuiltinFunction F_DsMapFindLast;
BuiltinFunction F_DsMapWrite;
BuiltinFunction F_DsMapRead;

BuiltinFunction F_DsListCreate;
BuiltinFunction F_DsListDestroy;
BuiltinFunction F_DsListClear;
BuiltinFunction F_DsListCopy;
BuiltinFunction F_DsListSize;
BuiltinFunction F_DsListEmpty;
BuiltinFunction F_DsListAdd;
BuiltinFunction F_DsListInsert;
BuiltinFunction F_DsListReplace;
BuiltinFunction F_DsListDelete;
BuiltinFunction F_DsListFindIndex;
BuiltinFunction F_DsListFindValue;
BuiltinFunction F_DsListIsMap;
BuiltinFunction F_DsListIsList;
BuiltinFunction F_DsListMarkAsList;
BuiltinFunction F_DsListMarkAsMap;
BuiltinFunction F_DsListSort;
BuiltinFunction F_DsListShuffle;
BuiltinFunction F_DsListWrite;
BuiltinFunction F_DsListRead;
BuiltinFunction F_DsListSet;
BuiltinFunction F_DsListSetPost;
BuiltinFunction F_DsListSetPre;

class CDS_List;
// Lookups by plain slot for other modules: a slot that holds no list raises
// "Data structure with index does not exist." (null / 0 when errors go on).
CDS_List* F_DsListGetCDS(int slot);
int F_DsListSize_Internal(int slot);

// Compiled code's direct stack entries: a new stack reference in result;
// values[0] the stack handle, values[1..count-1] pushed in order.
ZVRValue& ZVKTL_ds_stack_create(ZVRValue& result);
void ZVKTL_ds_stack_push(int count, ZVRValue** values);

BuiltinFunction F_DsStackCreate;
BuiltinFunction F_DsStackDestroy;
BuiltinFunction F_DsStackClear;
BuiltinFunction F_DsStackCopy;
BuiltinFunction F_DsStackSize;
BuiltinFunction F_DsStackEmpty;
BuiltinFunction F_DsStackPush;
BuiltinFunction F_DsStackPop;
BuiltinFunction F_DsStackTop;
BuiltinFunction F_DsStackWrite;
BuiltinFunction F_DsStackRead;
BuiltinFunction F_DsQueueCreate;
BuiltinFunction F_DsQueueDestroy;
BuiltinFunction F_DsQueueClear;
BuiltinFunction F_DsQueueCopy;
BuiltinFunction F_DsQueueSize;
BuiltinFunction F_DsQueueEmpty;
BuiltinFunction F_DsQueueEnqueue;
BuiltinFunction F_DsQueueDequeue;
BuiltinFunction F_DsQueueHead;
BuiltinFunction F_DsQueueTail;
BuiltinFunction F_DsQueueWrite;
BuiltinFunction F_DsQueueRead;
BuiltinFunction F_DsPriorityCreate;
BuiltinFunction F_DsPriorityDestroy;
BuiltinFunction F_DsPriorityClear;
BuiltinFunction F_DsPriorityCopy;
BuiltinFunction F_DsPrioritySize;
BuiltinFunction F_DsPriorityEmpty;
BuiltinFunction F_DsPriorityAdd;
BuiltinFunction F_DsPriorityChangePriority;
BuiltinFunction F_DsPriorityFindPriority;
BuiltinFunction F_DsPriorityDeleteValue;
BuiltinFunction F_DsPriorityDeleteMin;
BuiltinFunction F_DsPriorityFindMin;
BuiltinFunction F_DsPriorityDeleteMax;
BuiltinFunction F_DsPriorityFindMax;
BuiltinFunction F_DsPriorityWrite;
BuiltinFunction F_DsPriorityRead;

// Compiled code's direct cell entries on a plain grid slot. Debug mode tests
// the slot ("Data structure with index does not exist.") and warns about
// cells outside the grid; release mode skips both reports, yet a cell outside
// the grid is never touched (nothing stored, undefined read).
void ZVKTL_ds_grid_set(int grid, int x, int y, const ZVRValue& value);
ZVRValue& ZVKTL_ds_grid_get(ZVRValue& result, int grid, int x, int y);

BuiltinFunction F_DsGridCreate;
BuiltinFunction F_DsGridDestroy;
BuiltinFunction F_DsGridCopy;
BuiltinFunction F_DsGridResize;
BuiltinFunction F_DsGridWidth;
BuiltinFunction F_DsGridHeight;
BuiltinFunction F_DsGridClear;
BuiltinFunction F_DsGridSet;
BuiltinFunction F_DsGridSetPre;
BuiltinFunction F_DsGridSetPost;
BuiltinFunction F_DsGridAdd;
BuiltinFunction F_DsGridMultiply;
BuiltinFunction F_DsGridSetRegion;
BuiltinFunction F_DsGridAddRegion;
BuiltinFunction F_DsGridMultiplyRegion;
BuiltinFunction F_DsGridSetDisk;
BuiltinFunction F_DsGridAddDisk;
BuiltinFunction F_DsGridMultiplyDisk;
BuiltinFunction F_DsGridSetGridRegion;
BuiltinFunction F_DsGridAddGridRegion;
BuiltinFunction F_DsGridMultiplyGridRegion;
BuiltinFunction F_DsGridGet;
BuiltinFunction F_DsGridGetSum;
BuiltinFunction F_DsGridGetMax;
BuiltinFunction F_DsGridGetMin;
BuiltinFunction F_DsGridGetMean;
BuiltinFunction F_DsGridGetDiskSum;
BuiltinFunction F_DsGridGetDiskMax;
BuiltinFunction F_DsGridGetDiskMin;
BuiltinFunction F_DsGridGetDiskMean;
BuiltinFunction F_DsGridValueExists;
BuiltinFunction F_DsGridValueX;
BuiltinFunction F_DsGridValueY;
BuiltinFunction F_DsGridValueDiskExists;
BuiltinFunction F_DsGridValueDiskX;
BuiltinFunction F_DsGridValueDiskY;
BuiltinFunction F_DsGridShuffle;
BuiltinFunction F_DsGridWrite;
BuiltinFunction F_DsGridRead;
BuiltinFunction F_DsGridSort;
// Sets a motion-planning grid's cells from the ds_grid (blocked where not 0,
// or where the optional function answers true).
BuiltinFunction F_DsGridToMpGrid;

// The two forms of "ds_grid_set" and "ds_grid_get" (Setup_SetupDataStructureFunctions
// installs one of each): debug warns about cells outside the grid, release
// stays silent; neither touches a cell outside it.
BuiltinFunction F_DsGridSetDebug;
BuiltinFunction F_DsGridSetRelease;
BuiltinFunction F_DsGridGetDebug;
BuiltinFunction F_DsGridGetRelease;
