// The container tables, their lock and nested destruction.
#include "runtime/data/containers/DsTables.h"

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"

// Keeps one index table for each of six container kinds, counts and marks what they hold, and
// destroys lists by index or maps and lists named by marked values. One recursive lock guards
// them, so a function that takes it can be called by code already holding it. Destruction empties
// the table slot before deleting the container, so a lookup of that index during the delete finds
// nothing. The raw table getters and the free list index lookup take no lock themselves.
Mutex g_DsMutex("DsMutex");

CDsTable<CDS_Map> themaps;
CDsTable<CDS_List> thelists;
CDsTable<CDS_Stack> thestacks;
CDsTable<CDS_Queue> thequeues;
CDsTable<CDS_Priority> theprio;
CDsTable<CDS_Grid> thegrids;

int32_t g_DsDestroyCounter = 1;
int32_t g_DsMapGeneration = 1;
int32_t g_DsListGeneration = 1;

int g_DsSortSign = 1;

namespace {

// The index a marked value holds. Nothing here may raise: a value that is no
// index names no container.
bool IndexOf(const RValue* v, int32_t& index) {
    // The mask drops the nested-container marks, so a number marked as a map index still matches
    // its plain kind.
    switch (v->kind & KIND_MASK) {
        case KIND_NUMBER:
        case KIND_BOOL:
            index = DoubleToInt32Trunc(v->val);
            return true;
        case KIND_INT32:
        case KIND_REF:
            index = v->v32;
            return true;
        case KIND_INT64:
            index = int32_t(v->v64);
            return true;
        case KIND_STRING: {
            int parsed = 0;
            const char* text = v->pRefString ? v->pRefString->m_thing : nullptr;
            // A null string or text that does not parse leaves the index unset, and the caller
            // must not use it.
            if (!text || !tryParseInt32(text, parsed)) return false;
            index = parsed;
            return true;
        }
        default:
            return false;
    }
}

// Scans the whole used length, since freed slots leave gaps: for live, null, live, null it returns
// 2 with highest 2 and length 4.
template <typename T>
int CountEntries(CDsTable<T>& table, int& highest, int& length) {
    DS_AutoMutex lock;
    length = table.Used();
    highest = -1;
    int n = 0;
    for (int i = 0; i < length; ++i)
        if (table.Get(i)) {
            ++n;
            highest = i;
        }
    return n;
}

// Takes no lock; its caller holds it across the tables, so entries stay in place during the pass.
template <typename T>
void MarkTableChildren(CDsTable<T>& table, uint32_t* map, int32_t numBits) {
    for (int i = 0; i < table.Used(); ++i)
        if (T* container = table.Get(i)) container->MarkOnlyChildren4GC(map, numBits);
}

}  // namespace

void DsTables_MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    DS_AutoMutex lock;
    MarkTableChildren(themaps, map, numBits);
    MarkTableChildren(thelists, map, numBits);
    MarkTableChildren(thestacks, map, numBits);
    MarkTableChildren(thequeues, map, numBits);
    MarkTableChildren(theprio, map, numBits);
    MarkTableChildren(thegrids, map, numBits);
}

void DataStructures_Link() { GC_SetDataStructurePass(DsTables_MarkOnlyChildren4GC); }

// The pointer is the table's own array: entries may be null, and an allocation that grows the
// table can move it.
CDS_Stack** GetTheStacks(int& length) {
    length = thestacks.Used();
    return thestacks.Items();
}
CDS_Queue** GetTheQueues(int& length) {
    length = thequeues.Used();
    return thequeues.Items();
}
CDS_Priority** GetThePriorityQueues(int& length) {
    length = theprio.Used();
    return theprio.Items();
}

int CountDsStackEntries(int& highest, int& length) { return CountEntries(thestacks, highest, length); }
int CountDsQueueEntries(int& highest, int& length) { return CountEntries(thequeues, highest, length); }
int CountDsListEntries(int& highest, int& length) { return CountEntries(thelists, highest, length); }
int CountDsMapEntries(int& highest, int& length) { return CountEntries(themaps, highest, length); }
int CountDsPrioEntries(int& highest, int& length) { return CountEntries(theprio, highest, length); }
int CountDsGridEntries(int& highest, int& length) { return CountEntries(thegrids, highest, length); }

int FindFreeDsListIndex() { return thelists.Allocate(); }

int CreateDsList() {
    // Held from Allocate to Set, because the entry stays null in between and a second caller would
    // be given the same index.
    DS_AutoMutex lock;
    const int index = thelists.Allocate();
    CDS_List* list = new CDS_List();
    list->PlaceInSlot(index);
    thelists.Set(index, list);
    return index;
}

// The lock covers the lookup alone and the table still owns the list, so a caller that needs it to
// stay alive holds the lock around its use as well.
CDS_List* GetDsList(int index) {
    DS_AutoMutex lock;
    return thelists.Get(index);
}

void DestroyDsList(int index) {
    DS_AutoMutex lock;
    CDS_List* list = thelists.Get(index);
    if (!list || list->m_bClearing) return;
    thelists.Take(index);
    delete list;
}

void DS_DestroyNested(const RValue* value) {
    DS_AutoMutex lock;
    int32_t index = 0;
    if (!IndexOf(value, index)) return;
    // The map mark is tested first, so a value with both marks names a map; one with neither
    // destroys nothing.
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = themaps.Get(index);
        // A map that is being cleared or destroyed (a cycle of marks leads
        // back to it) finishes on its own.
        if (!map || map->m_bClearing || map->m_destroyMark >= g_DsMapGeneration) return;
        // From the starting values, the first map destroyed here gets mark 2 and the map
        // generation becomes 2; a map whose mark is at least the generation is skipped. Lists draw
        // on the same counter but compare with their own generation.
        g_DsMapGeneration = map->m_destroyMark = ++g_DsDestroyCounter;
        themaps.Take(index);
        delete map;
    } else if (value->kind & DS_MARK_LIST) {
        CDS_List* list = thelists.Get(index);
        if (!list || list->m_bClearing || list->m_destroyMark >= g_DsListGeneration) return;
        g_DsListGeneration = list->m_destroyMark = ++g_DsDestroyCounter;
        thelists.Take(index);
        delete list;
    }
}

void DS_DetachProxy(DS_GCProxy*& proxy) {
    // A container that never stored a collectable value has no proxy, yet clearing a stack still
    // calls this.
    if (!proxy) return;
    // The collector frees it once nothing reaches it.
    proxy->Detach();
    proxy = nullptr;
}
