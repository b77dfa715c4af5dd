// The data-structure family of built-ins.
#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/data/DsSecureMap.h"

#include <algorithm>
#include <vector>

#include "runtime/collision/MotionGrid.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/run/loop/AsyncEvents.h"

namespace {

using madevalue::Number;
using madevalue::Text;

// Releases the old content before the kind is overwritten, because FREE_RValue needs the old kind
// to know what there is to release. ToArray and ZVKTL_ds_grid_get call this first, so their early
// returns leave a defined result.
void SetUndefined(RValue& v) {
    FREE_RValue(&v);
    v.kind = KIND_UNDEFINED;
    v.v64 = 0;
}

using resultset::SetBool;
using resultset::SetNumber;

// Packs the container tag into the upper 32 bits and the slot into the lower 32, the layout that
// F_DsExists takes apart again. The cast through uint32_t matters for negative slots: -1 becomes
// 0xFFFFFFFF in the lower half only, where plain sign extension would overwrite the tag with ones.
void SetRef(RValue& v, uint32_t tag, int32_t slot) {
    FREE_RValue(&v);
    v.kind = KIND_REF;
    v.v64 = (int64_t(tag) << 32) | int64_t(uint32_t(slot));
}

// A copy for a script: the nesting marks never leave the container.
void CopyOut(RValue& result, const RValue* stored) {
    // The mask is applied to the copy alone. The stored element keeps its mark, which is how the
    // container knows that it must destroy the nested one.
    COPY_RValue(&result, stored);
    result.kind &= KIND_MASK;
}

// Turns an argument into a slot number of the given table, with Used() as the upper bound. With
// testEntry the item array goes along, so a slot whose container is gone is refused as well. A
// caller that switches the test off has to deal with an empty slot itself, as F_DsMapDestroy does.
template <typename T>
int32_t ReadHandle(RValue* args, int i, uint32_t tag, CDsTable<T>& table, bool testEntry = true) {
    return ZVGetRef(args, i, tag, table.Used(), testEntry ? reinterpret_cast<void**>(table.Items()) : nullptr, false,
                    false);
}

// Callers use the pointer without a null test. They rely on ReadHandle raising the error for a
// dead or foreign handle, so the entry test must stay on here.
CDS_Map* MapArg(RValue* args, int i) { return themaps.Get(ReadHandle(args, i, DS_TAG_MAP, themaps)); }

// Adds key -> value to a live map of a plain slot, releasing both.
bool AddOwned(int map, RValue* key, RValue* value) {
    // Key and value are released on every path, also when the map is missing or refuses the key.
    // The F_DsMapAdd_Internal overloads can therefore build temporaries, hand them over and forget
    // them. A missing map simply answers false, without the error that ZVKTL_ds_map_add raises.
    DS_AutoMutex lock;
    CDS_Map* m = themaps.Get(map);
    const bool added = m && m->Add(key, value);
    FREE_RValue(key);
    FREE_RValue(value);
    return added;
}

// Stores argument 2 under the key with a nesting mark; `replace` for the
// replace forms.
void AddNested(RValue& result, RValue* args, uint32_t mark, bool replace) {
    // Held from the handle checks to the store, so neither the map nor the nested container can go
    // away in between through other code that takes this lock.
    DS_AutoMutex lock;
    // The answer starts at 0, so each early return below reports failure; only a successful store
    // turns it into 1.
    SetNumber(result, 0);
    CDS_Map* map = MapArg(args, 0);
    const int32_t target = ReadHandle(args, 0, DS_TAG_MAP, themaps);
    // The add forms call ReadHandle just for its checks and drop the slot it returns. The replace
    // forms read a plain integer and look the slot up themselves, which gives them their own error
    // texts.
    if (!replace) {
        if (mark == DS_MARK_LIST)
            ReadHandle(args, 2, DS_TAG_LIST, thelists);
        else
            ReadHandle(args, 2, DS_TAG_MAP, themaps);
    } else {
        // The slot is compared with the target only for maps, because maps and lists are numbered
        // separately: list 3 may be stored in map 3, but map 3 may not be stored in itself. A map
        // that held itself would be named for destruction again while it is being destroyed.
        const int32_t nested = ZVGetInt32(args, 2);
        if (mark == DS_MARK_MAP && nested == target) {
            ZVError("Unable to use same map for replace");
            return;
        }
        // The mark decides which table the number belongs to; the same number can be live in one
        // and empty in the other.
        const bool live = mark == DS_MARK_LIST ? thelists.Get(nested) != nullptr : themaps.Get(nested) != nullptr;
        if (!live) {
            ZVError(mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value");
            return;
        }
    }
    // A bitwise copy that shares its payload with argument 2 and owns nothing, so it is not
    // released afterwards. Marking the copy keeps the mark off the script's own value.
    RValue marked = args[2];
    // Clears the top four bits before the mark goes in, so an argument that already carried a mark
    // cannot end up with two. The lower 28 bits, which hold the kind itself, stay as they were.
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    // Add and Replace each report whether they stored anything, and that report becomes the
    // script's 1 or 0.
    const bool answer = replace ? map->Replace(&args[1], &marked) : map->Add(&args[1], &marked);
    if (answer) result.val = 1;
}

// Collects the keys or the values of a map into an array, either a new one or the one given as
// argument 1, behind its present elements. With 3 elements already there and 2 map entries, the
// entries land at indices 3 and 4. If argument 1 is no array, the error is raised and the result
// stays undefined.
void ToArray(RValue& result, int argc, RValue* args, bool keys) {
    DS_AutoMutex lock;
    SetUndefined(result);
    CDS_Map* map = MapArg(args, 0);
    int32_t start = 0;
    if (argc >= 2) {
        if (KIND_OF(&args[1]) != KIND_ARRAY) {
            ZVError("expected array got %s\n", KindName(&args[1]));
            return;
        }
        // The given array becomes the result, and its length is read before anything is appended.
        // A null array pointer counts as length 0.
        COPY_RValue(&result, &args[1]);
        start = result.pRefArray ? result.pRefArray->m_length : 0;
    } else {
        // The owner is set before the first element is written. Kind, flags and pointer can be
        // assigned directly, since SetUndefined has already released whatever the result held.
        RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
        a->m_owner = g_CurrentArrayOwner;
        result.kind = KIND_ARRAY;
        result.flags = 0;
        result.pRefArray = a;
    }
    // An empty map stops here with a valid answer: the new array without elements, or the given
    // array unchanged.
    const int size = map->Size();
    if (size == 0) return;
    // The last element first: the array is sized (and, when shared, copied) once.
    std::vector<MapStore*> entries;
    // The map can be walked forwards by key, but the array is to be filled backwards, so the
    // entries are gathered first. The pointers stay good only because the lock is held and nothing
    // below changes the map.
    entries.reserve(size_t(size));
    // Each step asks for the entry that follows the previous key, the same way a script steps with
    // ds_map_find_next.
    for (MapStore* e = map->FindFirst(); e; e = map->FindNext(&e->m_key)) entries.push_back(e);
    // The test reads i before the decrement, so the body sees size - 1 down to 0: for three
    // entries 2, 1, 0. A plain i >= 0 would hold forever with an unsigned index.
    for (size_t i = entries.size(); i-- > 0;) {
        // The element is the script's: a nesting mark copied with it would
        // travel on into any list or map the script puts it in, and clearing
        // that one would destroy a container this map still names.
        RValue unmarked = keys ? entries[i]->m_key : entries[i]->m_value;
        // Only the kind of the local copy changes; the map's own entry keeps its mark and with it
        // the nested container.
        unmarked.kind &= KIND_MASK;
        SET_RValue(&result, &unmarked, nullptr, start + int32_t(i));
    }
}

using Handler = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// One registration entry: the name scripts use, the handler and its argument count.
struct Row {
    const char* name;
    Handler handler;
    // The fixed number of arguments, or -1 when the count varies. Handlers registered with -1 look
    // at their argc parameter before they touch optional arguments.
    int argc;
};

// The family in its registration order.
const Row kRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMap, 2},
    {"ds_list_is_list", F_DsListIsList, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMap, 2},
    {"ds_map_is_list", F_DsMapIsList, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
    {"ds_grid_to_mp_grid", F_DsGridToMpGrid, -1},
};

}  // namespace

// Gives code outside this anonymous namespace the same handle check as the built-ins. It answers
// with the slot number, not the map, and refuses an empty slot.
int DsMapHandleArg(RValue* args, int i) { return ReadHandle(args, i, DS_TAG_MAP, themaps); }

// Fills the function table from kRows. This has to run before Setup_SetupDataStructureFunctions,
// which finds two of these entries by name and changes their handlers.
void InitDataStructuresFunctions() {
    for (const Row& r : kRows) Function_Add(r.name, r.handler, r.argc, false);
}

// Chooses between the warning and the silent form of cell access. The script built-ins get it
// through a swapped table entry, the direct entries for compiled code through the global flag, so
// both paths follow the same choice.
void Setup_SetupDataStructureFunctions(bool debug) {
    g_DsGridDebugChecks = debug;
    int id = -1;
    // When the name is not registered, the lookup fails and the table is left alone. The index is
    // used only after a successful lookup.
    if (Code_Function_Find("ds_grid_set", &id))
        the_functions[id].f_routine = debug ? F_DsGridSetDebug : F_DsGridSetRelease;
    if (Code_Function_Find("ds_grid_get", &id))
        the_functions[id].f_routine = debug ? F_DsGridGetDebug : F_DsGridGetRelease;
}

namespace {

// Every container but the maps in `kept`.
void FreeDataStructures(const std::vector<int>& kept) {
    // The lock covers the whole sweep, so code that takes it cannot add a container to a table
    // that has already been gone through.
    DS_AutoMutex lock;
    // Maps and lists first: their marked values destroy nested containers.
    for (int i = 0; i < themaps.Used(); ++i)
        if (themaps.Get(i) && std::find(kept.begin(), kept.end(), i) == kept.end()) DestroyDsMap(i, false);
    // Each slot is looked up afresh, because destroying a map above, or an earlier list in this
    // same loop, may already have destroyed the list that was here.
    for (int i = 0; i < thelists.Used(); ++i)
        if (thelists.Get(i)) DestroyDsList(i);
    // Stacks, queues, grids and priority queues are deleted straight from their tables. Deleting a
    // null pointer does nothing in C++, so empty slots need no test.
    for (int i = 0; i < thestacks.Used(); ++i) delete thestacks.Take(i);
    for (int i = 0; i < thequeues.Used(); ++i) delete thequeues.Take(i);
    for (int i = 0; i < thegrids.Used(); ++i) delete thegrids.Take(i);
    for (int i = 0; i < theprio.Used(); ++i) delete theprio.Take(i);
    // Reset in both modes, even when some maps were kept.
    g_HTTP_AsyncLoad = -1;
}

}  // namespace

// With nothing in the kept list, every live map is destroyed.
void FreeAllDataStructures() { FreeDataStructures({}); }

// Spares the maps that Http_HeldMaps names. That list is built before FreeDataStructures takes the
// lock, since an argument is evaluated before the body runs.
void FreeGameDataStructures() { FreeDataStructures(Http_HeldMaps()); }

// Direct entry that works on a plain slot number. Key and value stay the caller's and are not
// released here, unlike in AddOwned; a missing map raises an error and answers false.
bool ZVKTL_ds_map_add(int map, const ZVRValue& key, const ZVRValue& value) {
    DS_AutoMutex lock;
    CDS_Map* m = themaps.Get(map);
    if (!m) {
        ZVError("Data structure with index %d, does not exist", map);
        return false;
    }
    return m->Add(&key, &value);
}

// The overloads differ only in how they build the key and the value. Each makes its own
// temporaries and leaves the lookup, the lock and the release to AddOwned.
bool F_DsMapAdd_Internal(int map, const char* key, double value) {
    RValue k = Text(key), v = Number(value);
    return AddOwned(map, &k, &v);
}

// The unnamed bool only tells this overload apart. Without it, a call with an int value would be
// ambiguous between double and long long. Stored as a 64-bit integer, 9007199254740993 keeps its
// last digit, which a double would round to 9007199254740992.
bool F_DsMapAdd_Internal(int map, const char* key, long long value, bool) {
    RValue k = Text(key), v{};
    v.kind = KIND_INT64;
    v.v64 = value;
    return AddOwned(map, &k, &v);
}

// The caller keeps its value: the map is given a copy, which AddOwned releases. A null value is
// refused before the key is built, so nothing is left to clean up.
bool F_DsMapAdd_Internal(int map, const char* key, RValue* value) {
    if (!value) return false;
    RValue k = Text(key), v{};
    // The copy's target gets a valid kind without payload before it is written to, so there is
    // nothing stale in it.
    v.kind = KIND_UNDEFINED;
    COPY_RValue(&v, value);
    return AddOwned(map, &k, &v);
}

bool F_DsMapAdd_Internal(int map, const char* key, const char* value) {
    RValue k = Text(key), v = Text(value);
    return AddOwned(map, &k, &v);
}

// The key is stored as a number. An entry added this way has to be looked up with a numeric key,
// not with its text.
bool F_DsMapAdd_Internal(int map, double key, double value) {
    RValue k = Number(key), v = Number(value);
    return AddOwned(map, &k, &v);
}

bool F_DsMapAdd_Internal(int map, double key, char* value) {
    RValue k = Number(key), v = Text(value);
    return AddOwned(map, &k, &v);
}

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) { DS_SetPrecision(ZVGetReal(args, 0)); }

// Answers false for anything that is not a live container of the requested type. It takes the
// handle apart itself because ReadHandle would raise an error for exactly the cases this built-in
// is meant to test.
void F_DsExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, false);
    // An undefined handle is answered before any conversion to a number is tried.
    if (KIND_OF(&args[0]) == KIND_UNDEFINED) return;
    DS_AutoMutex lock;
    const int32_t type = ZVGetInt32(args, 1);
    uint32_t tag = 0;
    int32_t used = 0;
    // Looks in the table that the type selects. It expects a slot already checked against the used
    // range, which the last line of the function sees to.
    auto live = [&](int32_t slot) -> bool {
        switch (type) {
            case 1:
                return themaps.Get(slot) != nullptr;
            case 2:
                return thelists.Get(slot) != nullptr;
            case 3:
                return thestacks.Get(slot) != nullptr;
            case 4:
                return thequeues.Get(slot) != nullptr;
            case 5:
                return thegrids.Get(slot) != nullptr;
            case 6:
                return theprio.Get(slot) != nullptr;
            default:
                return false;
        }
    };
    // Sets the tag and the upper bound that belong to the type. An unknown type, such as 0 or 7,
    // returns with the false set at the top.
    switch (type) {
        case 1:
            tag = DS_TAG_MAP, used = themaps.Used();
            break;
        case 2:
            tag = DS_TAG_LIST, used = thelists.Used();
            break;
        case 3:
            tag = DS_TAG_STACK, used = thestacks.Used();
            break;
        case 4:
            tag = DS_TAG_QUEUE, used = thequeues.Used();
            break;
        case 5:
            tag = DS_TAG_GRID, used = thegrids.Used();
            break;
        case 6:
            tag = DS_TAG_PRIORITY, used = theprio.Used();
            break;
        default:
            return;
    }
    int32_t slot = 0;
    // A reference carries its type, so its tag has to agree: a reference to list 2, asked about as
    // a map, gives false even when map 2 is live. A plain number has no tag and is judged by range
    // and occupancy alone.
    if (KIND_OF(&args[0]) == KIND_REF) {
        if (uint32_t(uint64_t(args[0].v64) >> 32) != tag) return;
        slot = int32_t(uint32_t(args[0].v64));
    } else {
        slot = ZVGetInt32(args, 0);
    }
    // The order of the tests matters: the && chain stops before live() when the slot is negative
    // or beyond the used part of the table.
    SetBool(result, slot >= 0 && slot < used && live(slot));
}

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DS_AutoMutex lock;
    // The one optional argument goes to the constructor that takes an integer.
    CDS_Map* map = argc == 1 ? new CDS_Map(ZVGetInt32(args, 0)) : new CDS_Map();
    // Finding the free slot and filling it happen under one lock. Otherwise two threads creating
    // maps could be given the same index.
    const int slot = FindFreeDsMapIndex();
    themaps.Set(slot, map);
    SetRef(result, DS_TAG_MAP, slot);
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    // The entry test is switched off so that destroying a map twice reaches the check below and
    // ends in a warning instead of an invalid-reference error.
    const int32_t slot = ReadHandle(args, 0, DS_TAG_MAP, themaps, false);
    if (!themaps.Get(slot)) {
        ZVWarning("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", slot);
        return;
    }
    DestroyDsMap(slot, false);
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    MapArg(args, 0)->Clear();
}

// Both handles are resolved before Assign starts, so a bad source handle is reported while the
// target still has its content.
void F_DsMapCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    CDS_Map* to = MapArg(args, 0);
    CDS_Map* from = MapArg(args, 1);
    to->Assign(from);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    SetNumber(result, MapArg(args, 0)->Size());
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    SetNumber(result, MapArg(args, 0)->Empty() ? 1 : 0);
}

// Answers 1 when the pair was stored and 0 when the map refused it. The script's key and value are
// passed by address and stay the script's.
void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    SetNumber(result, MapArg(args, 0)->Add(&args[1], &args[2]) ? 1 : 0);
}

// Unlike Add and Replace, Set has no outcome to report, so the result is not touched.
void F_DsMapSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    MapArg(args, 0)->Set(&args[1], &args[2]);
}

// Behaves like a pre-increment: the answer is the new value, whatever was under the key before.
void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(args, 0);
    COPY_RValue(&result, &args[2]);
    map->Set(&args[1], &args[2]);
}

// Behaves like a post-increment: Set itself hands back the value that it displaced.
void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    MapArg(args, 0)->Set(&args[1], &args[2], &result);
    // The displaced value may have been a nested map or list. Its mark is removed for the same
    // reason as in CopyOut.
    result.kind &= KIND_MASK;
}

// The list is stored with the mark that makes the map responsible for it. A list stored through
// plain ds_map_add gets no mark and is not destroyed along with the map.
void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddNested(result, args, DS_MARK_LIST, false);
}

void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddNested(result, args, DS_MARK_MAP, false);
}

// Reports through 1 or 0 whether the map replaced anything, the counterpart to the answer of
// ds_map_add.
void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    SetNumber(result, MapArg(args, 0)->Replace(&args[1], &args[2]) ? 1 : 0);
}

void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddNested(result, args, DS_MARK_LIST, true);
}

// Naming the target map itself as the new value raises an error and answers 0.
void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    AddNested(result, args, DS_MARK_MAP, true);
}

// The script gets no word on whether the key existed; ds_map_exists has to be asked first where
// that matters.
void F_DsMapDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    MapArg(args, 0)->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    SetNumber(result, MapArg(args, 0)->Exists(&args[1]) ? 1 : 0);
}

void F_DsMapKeysToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ToArray(result, argc, args, false);
}

// When the key is absent the result is not written at all, so the caller sees whatever was in it
// beforehand. The other lookups in this group behave the same way.
void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->Find(&args[1])) CopyOut(result, &e->m_value);
}

// Looks at the mark, not at the value: a map handle stored by plain ds_map_add does not count as a
// nested map. The bit test needs DS_MARK_MAP and DS_MARK_LIST to have no bit in common.
void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->Find(&args[1])) SetBool(result, (e->m_value.kind & DS_MARK_MAP) != 0);
}

void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->Find(&args[1])) SetBool(result, (e->m_value.kind & DS_MARK_LIST) != 0);
}

// Takes a key and gives back the neighbouring one, so a script walks the map by passing each
// answer in again. At the end of the walk there is no entry and the result is left untouched.
void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->FindPrevious(&args[1])) CopyOut(result, &e->m_key);
}

void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->FindNext(&args[1])) CopyOut(result, &e->m_key);
}

void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->FindFirst()) CopyOut(result, &e->m_key);
}

void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    if (MapStore* e = MapArg(args, 0)->FindLast()) CopyOut(result, &e->m_key);
}

// WriteToString hands over a text block that this function has to free, which may happen only
// after the result string has been made from it. The fallback keeps a null pointer away from
// ZVCreateString.
void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    const char* text = nullptr;
    MapArg(args, 0)->WriteToString(text);
    ZVCreateString(&result, text ? text : "");
    MemoryManager::Free(const_cast<char*>(text));
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(args, 0);
    const char* text = ZVGetString(args, 1);
    // The older text format is chosen only when a third argument is present and positive. The
    // count is tested first, so args[2] is not read when it was not passed.
    const bool legacy = argc == 3 && ZVGetInt32(args, 2) > 0;
    map->ReadFromString(text, legacy);
}

// ---- lists ------------------------------------------------------------------------------

namespace {

// The list counterpart of MapArg, with the same reliance on ReadHandle to stop a dead handle
// before the pointer is used.
CDS_List* ListArg(RValue* args, int i) { return thelists.Get(ReadHandle(args, i, DS_TAG_LIST, thelists)); }

// Marks the element at the position; the result is the element without its
// marks, or -1 when the position holds none.
void MarkListElement(RValue& result, RValue* args, uint32_t mark) {
    // Set before the lookup, so a position without an element needs no further handling.
    SetNumber(result, -1);
    CDS_List* list = ListArg(args, 0);
    // Marks the element inside the list, which from then on treats the container it names as
    // nested. Only the copy given to the script loses the mark again.
    const RValue* e = list->Mark(ZVGetInt32(args, 1), mark);
    if (!e) return;
    CopyOut(result, e);
}

// Shared by ds_list_is_map and ds_list_is_list. A position without an element leaves the result as
// it was instead of answering false.
void ListMarkAsBool(RValue& result, RValue* args, uint32_t mark) {
    CDS_List* list = ListArg(args, 0);
    if (const RValue* e = list->GetValue(ZVGetInt32(args, 1))) SetBool(result, (e->kind & mark) != 0);
}

}  // namespace

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    DS_AutoMutex lock;
    SetRef(result, DS_TAG_LIST, CreateDsList());
}

// The entry test is off, so a slot that is in range but already empty goes on to DestroyDsList and
// is not stopped at the handle check.
void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    DestroyDsList(ReadHandle(args, 0, DS_TAG_LIST, thelists, false));
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_AutoMutex lock;
    ListArg(args, 0)->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* to = ListArg(args, 0);
    CDS_List* from = ListArg(args, 1);
    // A list copied onto itself is already right. Skipping it means Assign need not cope with a
    // source that it is overwriting; the stacks, queues, priority queues and grids are handled
    // alike.
    if (to != from) to->Assign(from);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ListArg(args, 0)->Size());
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ListArg(args, 0)->Empty() ? 1 : 0);
}

// Argument 0 is the handle, so the values start at 1: ds_list_add(list, 5, 6) arrives with argc 3
// and appends 5, then 6. With the handle alone nothing is added.
void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Insert(ZVGetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Replace(ZVGetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Delete(ZVGetInt32(args, 1));
}

// The answer is the number that the list's Find gives back, passed on without change.
void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ListArg(args, 0)->Find(&args[1]));
}

// Copied through CopyOut, so a nested container's handle reaches the script without the mark. A
// position without an element leaves the result untouched.
void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    if (const RValue* e = list->GetValue(ZVGetInt32(args, 1))) CopyOut(result, e);
}

void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMarkAsBool(result, args, DS_MARK_MAP);
}

void F_DsListIsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMarkAsBool(result, args, DS_MARK_LIST);
}

void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MarkListElement(result, args, DS_MARK_MAP);
}

void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MarkListElement(result, args, DS_MARK_LIST);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Sort(ZVGetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int, RValue* args) { ListArg(args, 0)->Shuffle(); }

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = nullptr;
    ListArg(args, 0)->WriteToString(text);
    ZVCreateString(&result, text ? text : "");
    MemoryManager::Free(const_cast<char*>(text));
}

// A null text leaves the list as it is.
void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    const char* text = ZVGetString(args, 1);
    const bool legacy = argc == 3 && ZVGetInt32(args, 2) > 0;
    if (text) list->ReadFromString(text, legacy);
}

// A negative position is caught here with a warning that names the slot, which is why the slot is
// kept apart from the list pointer. Positions past the end are passed on to Set.
void F_DsListSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t slot = ReadHandle(args, 0, DS_TAG_LIST, thelists);
    CDS_List* list = thelists.Get(slot);
    const int32_t position = ZVGetInt32(args, 1);
    if (position < 0) {
        ZVWarning("LIST %d index is negative (%d)\n", slot, position);
        return;
    }
    list->Set(position, &args[2]);
}

// Answers with the value just given, as ds_map_set_pre does, not with the element that it
// replaced.
void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Set(ZVGetInt32(args, 1), &args[2]);
    COPY_RValue(&result, &args[2]);
}

// Set fills the result with the element that was there before, and any nesting mark on it is taken
// off before the script sees it.
void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CDS_List* list = ListArg(args, 0);
    list->Set(ZVGetInt32(args, 1), &args[2], &result);
    result.kind &= KIND_MASK;
}

// For engine code that has a plain slot number instead of script arguments. The pointer is
// borrowed: the table still owns the list, and it stops being valid once the list is destroyed. A
// missing list raises an error and gives null.
CDS_List* F_DsListGetCDS(int slot) {
    CDS_List* list = thelists.Get(slot);
    if (!list) ZVError("Data structure with index does not exist.");
    return list;
}

// A missing list gives 0 after the error has been raised, so the number alone does not tell it
// from an empty list.
int F_DsListSize_Internal(int slot) {
    CDS_List* list = F_DsListGetCDS(slot);
    return list ? list->Size() : 0;
}

// ---- stacks, queues and priority queues -------------------------------------------------

namespace {

// Each family has its own tag and table. Stack 0 and queue 0 can both be live, and the tag keeps a
// queue reference from being taken for the stack with the same number.
CDS_Stack* StackArg(RValue* args, int i) { return thestacks.Get(ReadHandle(args, i, DS_TAG_STACK, thestacks)); }
CDS_Queue* QueueArg(RValue* args, int i) { return thequeues.Get(ReadHandle(args, i, DS_TAG_QUEUE, thequeues)); }
CDS_Priority* PrioArg(RValue* args, int i) { return theprio.Get(ReadHandle(args, i, DS_TAG_PRIORITY, theprio)); }

// The common text forms of the three families.
template <typename T>
void WriteText(RValue& result, T* container) {
    // Works for any container whose WriteToString hands over a text block. The block is freed
    // here, after the result string has been built.
    const char* text = nullptr;
    container->WriteToString(text);
    ZVCreateString(&result, text ? text : "");
    MemoryManager::Free(const_cast<char*>(text));
}

// A null text leaves the container unchanged. Callers resolve the container first, so a bad handle
// is reported before the text is looked at.
template <typename T>
void ReadText(T* container, RValue* args, bool legacy) {
    if (const char* text = ZVGetString(args, 1)) container->ReadFromString(text, legacy);
}

// A freed or foreign handle raises the invalid-reference error before anything is deleted.
template <typename T>
void DestroyIn(CDsTable<T>& table, RValue* args, uint32_t tag) {
    // The handle is checked first, then the slot gives up its pointer, and only then does the
    // destructor run. The table therefore no longer names the container while it is being torn
    // down.
    delete table.Take(ReadHandle(args, 0, tag, table));
}

}  // namespace

// The direct entry and the script built-in F_DsStackCreate share this body, so both give the same
// kind of reference.
ZVRValue& ZVKTL_ds_stack_create(ZVRValue& result) {
    const int slot = thestacks.Allocate();
    thestacks.Set(slot, new CDS_Stack());
    SetRef(result, DS_TAG_STACK, slot);
    return result;
}

// The first value is the stack handle and is included in the count: a count of 3 pushes two
// values, and a count of 1 only checks the handle. The values come as separate pointers, not as
// one block, so the handle is read as argument 0 of its own pointer.
void ZVKTL_ds_stack_push(int count, ZVRValue** values) {
    if (count < 1 || !values) return;
    CDS_Stack* stack = StackArg(values[0], 0);
    for (int i = 1; i < count; ++i) stack->Push(values[i]);
}

// The cast relies on ZVRValue being an RValue in memory, with nothing further that this function
// would have to set up.
void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ZVKTL_ds_stack_create(static_cast<ZVRValue&>(result));
}
void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { DestroyIn(thestacks, args, DS_TAG_STACK); }
void F_DsStackClear(RValue&, CInstance*, CInstance*, int, RValue* args) { StackArg(args, 0)->Clear(); }
void F_DsStackCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_Stack* to = StackArg(args, 0);
    CDS_Stack* from = StackArg(args, 1);
    if (to != from) to->Assign(from);
}
void F_DsStackSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, StackArg(args, 0)->Size());
}
void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, StackArg(args, 0)->Empty() ? 1 : 0);
}
// Values are pushed from left to right, so the last argument ends on top: after pushing 1, 2, 3
// the first pop gives 3.
void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Stack* stack = StackArg(args, 0);
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}
void F_DsStackPop(RValue& result, CInstance*, CInstance*, int, RValue* args) { StackArg(args, 0)->Pop(&result); }
// Looks without removing. An empty stack gives a null pointer and the result is not written.
void F_DsStackTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = StackArg(args, 0)->Top()) COPY_RValue(&result, v);
}
void F_DsStackWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) { WriteText(result, StackArg(args, 0)); }
void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Stack* stack = StackArg(args, 0);
    ReadText(stack, args, argc == 3 && ZVGetInt32(args, 2) > 0);
}

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int slot = thequeues.Allocate();
    thequeues.Set(slot, new CDS_Queue());
    SetRef(result, DS_TAG_QUEUE, slot);
}
void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { DestroyIn(thequeues, args, DS_TAG_QUEUE); }
void F_DsQueueClear(RValue&, CInstance*, CInstance*, int, RValue* args) { QueueArg(args, 0)->Clear(); }
void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_Queue* to = QueueArg(args, 0);
    CDS_Queue* from = QueueArg(args, 1);
    if (to != from) to->Assign(from);
}
void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, QueueArg(args, 0)->Size());
}
void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, QueueArg(args, 0)->Empty() ? 1 : 0);
}
// Values join in argument order, so the first one given is also the first to be dequeued.
void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(args, 0);
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}
// Removes the front element and writes it to the result, where ds_queue_head only copies it.
void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    QueueArg(args, 0)->Dequeue(&result);
}
void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = QueueArg(args, 0)->Head()) COPY_RValue(&result, v);
}
// Copies the most recently added element and leaves it in the queue, the opposite end from the one
// ds_queue_dequeue takes from.
void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = QueueArg(args, 0)->Tail()) COPY_RValue(&result, v);
}
void F_DsQueueWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) { WriteText(result, QueueArg(args, 0)); }
void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Queue* queue = QueueArg(args, 0);
    ReadText(queue, args, argc == 3 && ZVGetInt32(args, 2) > 0);
}

void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int slot = theprio.Allocate();
    theprio.Set(slot, new CDS_Priority());
    SetRef(result, DS_TAG_PRIORITY, slot);
}
void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DestroyIn(theprio, args, DS_TAG_PRIORITY);
}
void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int, RValue* args) { PrioArg(args, 0)->Clear(); }
void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_Priority* to = PrioArg(args, 0);
    CDS_Priority* from = PrioArg(args, 1);
    if (to != from) to->Assign(from);
}
void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, PrioArg(args, 0)->Size());
}
void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, PrioArg(args, 0)->Empty() ? 1 : 0);
}
// Argument 1 is the value and argument 2 its priority, the same order that
// ds_priority_change_priority uses.
void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args) { PrioArg(args, 0)->Add(&args[1], &args[2]); }
void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrioArg(args, 0)->Change(&args[1], &args[2]);
}
// Looks the value up and answers with its priority. A value that is not in the queue leaves the
// result untouched.
void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = PrioArg(args, 0)->Find(&args[1])) COPY_RValue(&result, v);
}
void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args) { PrioArg(args, 0)->Delete(&args[1]); }
// Takes the lowest entry out and answers with its value. ds_priority_find_min copies the same
// value but leaves the queue as it was, and the two max functions form the same pair.
void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PrioArg(args, 0)->DeleteMin(&result);
}
void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = PrioArg(args, 0)->FindMin()) COPY_RValue(&result, v);
}
void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PrioArg(args, 0)->DeleteMax(&result);
}
void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue* v = PrioArg(args, 0)->FindMax()) COPY_RValue(&result, v);
}
void F_DsPriorityWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    WriteText(result, PrioArg(args, 0));
}
void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Priority* prio = PrioArg(args, 0);
    // The optional flag goes through the boolean conversion here, where the other read functions
    // ask for an integer above 0.
    ReadText(prio, args, argc == 3 && ZVGetBool(args, 2));
}

// ---- grids ------------------------------------------------------------------------------

namespace {

CDS_Grid* GridArg(RValue* args, int i) { return thegrids.Get(ReadHandle(args, i, DS_TAG_GRID, thegrids)); }

// One unsigned comparison per axis covers both limits: x = -1 becomes 4294967295 and fails against
// a width of 10, just as x = 10 does. A grid without cells contains no position at all, whatever
// its size fields say.
bool InGrid(const CDS_Grid* g, int x, int y) {
    return g->m_pCells && uint32_t(x) < uint32_t(g->m_Width) && uint32_t(y) < uint32_t(g->m_Height);
}

void WarnOutside(int slot, const CDS_Grid* g, int x, int y, bool writing) {
    ZVWarning("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", slot, writing ? "writing" : "reading", x,
              y, g->m_Width, g->m_Height);
}

// The slot and grid of argument 0 with the coordinates of arguments 1 and 2;
// null (after the warning when `warn`) when the cell is outside the grid.
CDS_Grid* CellArgs(RValue* args, int& x, int& y, bool writing, bool warn) {
    // The slot is kept beside the pointer because the warning names the grid by its number.
    const int32_t slot = ReadHandle(args, 0, DS_TAG_GRID, thegrids);
    CDS_Grid* g = thegrids.Get(slot);
    x = ZVGetInt32(args, 1);
    y = ZVGetInt32(args, 2);
    // Both coordinates have been written to the caller's variables by now, but only a non-null
    // return makes them usable as a cell index.
    if (InGrid(g, x, y)) return g;
    if (warn) WarnOutside(slot, g, x, y, writing);
    return nullptr;
}

// Release mode skips the warning but never reads or writes outside the cells.
void GridSet(bool debug, RValue* args) {
    // The debug parameter decides only whether an outside position is reported; in both modes the
    // write is dropped.
    int x = 0, y = 0;
    if (CDS_Grid* g = CellArgs(args, x, y, true, debug)) g->Set(x, y, &args[3]);
}

// For a position outside the grid the result is left as it came in. The direct entry
// ZVKTL_ds_grid_get differs here, as it sets its result to undefined first.
void GridGet(bool debug, RValue& result, RValue* args) {
    int x = 0, y = 0;
    if (CDS_Grid* g = CellArgs(args, x, y, false, debug)) COPY_RValue(&result, g->Get(x, y));
}

// The slot a direct entry names, null (with the error in debug mode) when none.
CDS_Grid* DirectGrid(int grid) {
    CDS_Grid* g = thegrids.Get(grid);
    if (!g && g_DsGridDebugChecks) ZVError("Data structure with index does not exist.");
    return g;
}

using RegionStat = void (CDS_Grid::*)(RValue*, int, int, int, int);
using DiskStat = void (CDS_Grid::*)(RValue*, double, double, double);
using RegionFind = void (CDS_Grid::*)(RValue*, int, int, int, int, const RValue*);
using DiskFind = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*);

// The operation code is shared by the region, disk and grid-region helpers: 1 sets, 2 adds, 3
// multiplies. Arguments 1 to 4 are the two corners and argument 5 is the operand.
void RegionOp(RValue* args, int op) {
    CDS_Grid* g = GridArg(args, 0);
    g->Region_Operation(op, ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), ZVGetInt32(args, 4),
                        &args[5]);
}
// Centre and radius are read as reals, so a disk may lie between cells: a radius of 1.5 is not cut
// to 1, as it would be if read like the region corners.
void DiskOp(RValue* args, int op) {
    CDS_Grid* g = GridArg(args, 0);
    g->Disk_Operation(op, ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3), &args[4]);
}
// Argument 0 is the target and argument 1 the source. Arguments 2 to 5 give the corners in the
// source, 6 and 7 the position in the target where the block is placed.
void GridRegionOp(RValue* args, int op) {
    CDS_Grid* to = GridArg(args, 0);
    CDS_Grid* from = GridArg(args, 1);
    to->Grid_Operation(op, from, ZVGetInt32(args, 2), ZVGetInt32(args, 3), ZVGetInt32(args, 4), ZVGetInt32(args, 5),
                       ZVGetInt32(args, 6), ZVGetInt32(args, 7));
}
// Uses the same operation codes for a single cell. The coordinates go on as given, together with
// the slot number, without passing through CellArgs.
void CellOp(RValue* args, int op) {
    const int32_t slot = ReadHandle(args, 0, DS_TAG_GRID, thegrids);
    thegrids.Get(slot)->Cell_Operation(slot, op, ZVGetInt32(args, 1), ZVGetInt32(args, 2), &args[3]);
}
// The member pointer picks the statistic; reading the handle and the corners is the same for sum,
// maximum, minimum and mean.
void RegionStatOf(RValue& result, RValue* args, RegionStat stat) {
    CDS_Grid* g = GridArg(args, 0);
    (g->*stat)(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), ZVGetInt32(args, 4));
}
void DiskStatOf(RValue& result, RValue* args, DiskStat stat) {
    CDS_Grid* g = GridArg(args, 0);
    (g->*stat)(&result, ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}
// Like RegionStatOf with one more argument, the value to look for. Whether it exists and at which
// x and y are three separate searches through this helper.
void RegionFindOf(RValue& result, RValue* args, RegionFind find) {
    CDS_Grid* g = GridArg(args, 0);
    (g->*find)(&result, ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3), ZVGetInt32(args, 4), &args[5]);
}
// The value sought is argument 4 here instead of 5, because a disk takes three numbers where a
// region takes four.
void DiskFindOf(RValue& result, RValue* args, DiskFind find) {
    CDS_Grid* g = GridArg(args, 0);
    (g->*find)(&result, ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3), &args[4]);
}

}  // namespace

// Debug and release exist as separate functions with the plain handler signature, so that
// Setup_SetupDataStructureFunctions can place either one in the function table and no flag is
// tested on a script call.
void F_DsGridSetDebug(RValue&, CInstance*, CInstance*, int, RValue* args) { GridSet(true, args); }
void F_DsGridSetRelease(RValue&, CInstance*, CInstance*, int, RValue* args) { GridSet(false, args); }
void F_DsGridGetDebug(RValue& result, CInstance*, CInstance*, int, RValue* args) { GridGet(true, result, args); }
void F_DsGridGetRelease(RValue& result, CInstance*, CInstance*, int, RValue* args) { GridGet(false, result, args); }

// Called directly by compiled code, past the function table, so it has to read the debug flag
// itself. A missing grid or an outside cell drops the write in both modes; the flag decides only
// whether that is reported.
void ZVKTL_ds_grid_set(int grid, int x, int y, const ZVRValue& value) {
    CDS_Grid* g = DirectGrid(grid);
    if (!g) return;
    if (!InGrid(g, x, y)) {
        if (g_DsGridDebugChecks) WarnOutside(grid, g, x, y, true);
        return;
    }
    g->Set(x, y, &value);
}

// The result is undefined from the start, so a missing grid and a cell outside both give
// undefined. It is also returned by reference, which lets the call stand inside a larger
// expression.
ZVRValue& ZVKTL_ds_grid_get(ZVRValue& result, int grid, int x, int y) {
    SetUndefined(result);
    CDS_Grid* g = DirectGrid(grid);
    if (!g) return result;
    if (!InGrid(g, x, y)) {
        if (g_DsGridDebugChecks) WarnOutside(grid, g, x, y, false);
        return result;
    }
    COPY_RValue(&result, g->Get(x, y));
    return result;
}

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Two separate initialisers fix the order, width before height. Written as arguments of the
    // call, the two conversions could run in either order.
    const int32_t w = ZVGetInt32(args, 0), h = ZVGetInt32(args, 1);
    ZVKTL_ds_grid_create(static_cast<ZVRValue&>(result), w, h);
}
void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DestroyGrid(ReadHandle(args, 0, DS_TAG_GRID, thegrids));
}
void F_DsGridResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GridArg(args, 0)->Resize(ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}
void F_DsGridCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* to = GridArg(args, 0);
    CDS_Grid* from = GridArg(args, 1);
    if (to != from) to->Assign(from);
}
void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GridArg(args, 0)->m_Width);
}
void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GridArg(args, 0)->m_Height);
}
void F_DsGridClear(RValue&, CInstance*, CInstance*, int, RValue* args) { GridArg(args, 0)->Clear(&args[1]); }
// This is the handler that registration puts in the table, and it forwards to the checked form.
// Out-of-range writes are therefore reported until the setup step replaces the entry.
void F_DsGridSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_DsGridSetDebug(result, self, other, argc, args);
}
void F_DsGridGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_DsGridGetDebug(result, self, other, argc, args);
}
// The warning is on regardless of the debug setting. For a cell outside the grid nothing is stored
// and the result stays untouched.
void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int x = 0, y = 0;
    if (CDS_Grid* g = CellArgs(args, x, y, true, true)) {
        g->Set(x, y, &args[3]);
        COPY_RValue(&result, &args[3]);
    }
}
void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int x = 0, y = 0;
    if (CDS_Grid* g = CellArgs(args, x, y, true, true)) {
        // The old value has to be copied before Set overwrites the cell; in the other order the
        // script would get its own new value back.
        COPY_RValue(&result, g->Get(x, y));
        g->Set(x, y, &args[3]);
    }
}
// Single cells use only codes 2 and 3 of the shared operations; plain setting goes through
// GridSet.
void F_DsGridAdd(RValue&, CInstance*, CInstance*, int, RValue* args) { CellOp(args, 2); }
void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int, RValue* args) { CellOp(args, 3); }
void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { RegionOp(args, 1); }
void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { RegionOp(args, 2); }
void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { RegionOp(args, 3); }
void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int, RValue* args) { DiskOp(args, 1); }
void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int, RValue* args) { DiskOp(args, 2); }
void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int, RValue* args) { DiskOp(args, 3); }
void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { GridRegionOp(args, 1); }
void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { GridRegionOp(args, 2); }
void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) { GridRegionOp(args, 3); }
void F_DsGridGetSum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionStatOf(result, args, &CDS_Grid::Get_Sum);
}
void F_DsGridGetMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionStatOf(result, args, &CDS_Grid::Get_Max);
}
void F_DsGridGetMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionStatOf(result, args, &CDS_Grid::Get_Min);
}
void F_DsGridGetMean(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionStatOf(result, args, &CDS_Grid::Get_Mean);
}
void F_DsGridGetDiskSum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskStatOf(result, args, &CDS_Grid::Get_Disk_Sum);
}
void F_DsGridGetDiskMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskStatOf(result, args, &CDS_Grid::Get_Disk_Max);
}
void F_DsGridGetDiskMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskStatOf(result, args, &CDS_Grid::Get_Disk_Min);
}
void F_DsGridGetDiskMean(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskStatOf(result, args, &CDS_Grid::Get_Disk_Mean);
}
// The three region searches differ only in which member they pass: one reports whether the value
// occurs, the others the column and the row.
void F_DsGridValueExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionFindOf(result, args, &CDS_Grid::Value_Exists);
}
void F_DsGridValueX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionFindOf(result, args, &CDS_Grid::Value_X);
}
void F_DsGridValueY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RegionFindOf(result, args, &CDS_Grid::Value_Y);
}
void F_DsGridValueDiskExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskFindOf(result, args, &CDS_Grid::Value_Disk_Exists);
}
void F_DsGridValueDiskX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskFindOf(result, args, &CDS_Grid::Value_Disk_X);
}
void F_DsGridValueDiskY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskFindOf(result, args, &CDS_Grid::Value_Disk_Y);
}
void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int, RValue* args) { GridArg(args, 0)->Shuffle(); }
void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) { WriteText(result, GridArg(args, 0)); }
void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    CDS_Grid* g = GridArg(args, 0);
    ReadText(g, args, argc == 3 && ZVGetInt32(args, 2) > 0);
}
void F_DsGridSort(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CDS_Grid* g = GridArg(args, 0);
    // The boolean becomes a sign for the sort direction: true gives 1 and false gives -1.
    g->Sort(ZVGetInt32(args, 1), ZVGetBool(args, 2) ? 1 : -1);
}
void F_DsGridToMpGrid(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // For a reference the slot is the lower half of the packed value, as SetRef lays it out; any
    // other kind is converted to an integer.
    const int dsGrid = KIND_OF(&args[0]) == KIND_REF ? args[0].v32 : ZVGetInt32(args, 0);
    // The count is tested before args[2] is looked at, so a call with two arguments does not read
    // past them. A function that was left out and one passed as undefined both become null.
    RValue* function = argc > 2 && KIND_OF(&args[2]) != KIND_UNDEFINED ? &args[2] : nullptr;
    if (function && !RValue_IsCallable(function))
        ZVError("ds_grid_to_mp_grid :: argument 2 is neither a method or a function");
    // The calling instances go along so that the optional function can be run in their context.
    Motion_Grid_from_dsGrid(ZVGetInt32(args, 1), dsGrid, function, self, other);
}
