// The data-structure family of built-ins: the handle conventions shared by
// every ds_* built-in, "ds_exists" and "ds_set_precision", the map built-ins,
// the native-side map fill functions, and the teardown of every container.
#pragma once

#include <cmath>
#include <cstdint>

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

void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_DsMapCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAddList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAddMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplaceList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplaceMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapKeysToArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapValuesToArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapIsMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapIsList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindPrevious(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindLast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_DsListCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListIsMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListIsList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListMarkAsList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListMarkAsMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

class CDS_List;
// Lookups by plain slot for other modules: a slot that holds no list raises
// "Data structure with index does not exist." (null / 0 when errors go on).
CDS_List* F_DsListGetCDS(int slot);
int F_DsListSize_Internal(int slot);

// Compiled code's direct stack entries: a new stack reference in result;
// values[0] the stack handle, values[1..count-1] pushed in order.
ZVRValue& ZVKTL_ds_stack_create(ZVRValue& result);
void ZVKTL_ds_stack_push(int count, ZVRValue** values);

void F_DsStackCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackPop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueEnqueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueDequeue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueHead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueTail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPrioritySize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityChangePriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityFindPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDeleteValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDeleteMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityFindMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityDeleteMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityFindMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Compiled code's direct cell entries on a plain grid slot. Debug mode tests
// the slot ("Data structure with index does not exist.") and warns about
// cells outside the grid; release mode skips both reports, yet a cell outside
// the grid is never touched (nothing stored, undefined read).
void ZVKTL_ds_grid_set(int grid, int x, int y, const ZVRValue& value);
ZVRValue& ZVKTL_ds_grid_get(ZVRValue& result, int grid, int x, int y);

void F_DsGridCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyDisk(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridAddGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridMultiplyGridRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskSum(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDiskMean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridValueDiskY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridShuffle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets a motion-planning grid's cells from the ds_grid (blocked where not 0,
// or where the optional function answers true).
void F_DsGridToMpGrid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The two forms of "ds_grid_set" and "ds_grid_get" (Setup_SetupDataStructureFunctions
// installs one of each): debug warns about cells outside the grid, release
// stays silent; neither touches a cell outside it.
void F_DsGridSetDebug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridSetRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetDebug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridGetRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
