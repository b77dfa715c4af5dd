// Map data structures and their table.
#include "runtime/data/DsMap.h"

#include <cstring>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"

namespace {

// Every ds table is guarded by "DsMutex".
Mutex g_DsMutex("DsMutex");

// The vector is allocated once and never deleted, so it stays usable while static objects are
// destroyed at exit. Callers hold DsLock for as long as they use the reference.
std::vector<CDS_Map*>& Maps() {
    static auto* maps = new std::vector<CDS_Map*>();
    return *maps;
}

// Unlocking in the destructor covers early returns, such as the one in CreateDsMap when it finds a
// free entry.
struct DsLock {
    DsLock() { g_DsMutex.Lock(); }
    ~DsLock() { g_DsMutex.Unlock(); }
};

bool IsText(const RValue* v) { return (v->kind & KIND_MASK) == KIND_STRING; }

// A text key never equals a number key, so "1" and 1 can stand side by side in one map. A null
// text compares as an empty one.
bool SameKey(const RValue* a, const RValue* b) {
    const bool ta = IsText(a), tb = IsText(b);
    if (ta != tb) return false;
    if (ta) {
        const char* sa = RValueStringText(a);
        const char* sb = RValueStringText(b);
        return std::strcmp(sa ? sa : "", sb ? sb : "") == 0;
    }
    return REAL_RValue(a) == REAL_RValue(b);
}

RValue Undefined() {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    return v;
}

RValue TextKey(const char* key) {
    RValue v = Undefined();
    ZVSetString(&v, key ? key : "");
    return v;
}

}  // namespace

CDS_Map::~CDS_Map() { Clear(); }

void CDS_Map::Clear() {
    for (Entry& e : m_entries) {
        FREE_RValue(&e.key);
        FREE_RValue(&e.value);
    }
    m_entries.clear();
}

// A linear scan, so each lookup costs time in proportion to the map's size. At most one entry can
// match, since Add refuses a key that is present.
int CDS_Map::IndexOf(const RValue* key) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (SameKey(&m_entries[i].key, key)) return int(i);
    return -1;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (!key || !value || IndexOf(key) >= 0) return false;
    // Both halves start as valid undefined values because COPY_RValue assigns over what is already
    // there.
    Entry e{Undefined(), Undefined()};
    COPY_RValue(&e.key, key);
    COPY_RValue(&e.value, value);
    m_entries.push_back(e);
    return true;
}

void CDS_Map::Replace(const RValue* key, const RValue* value) {
    if (!key || !value) return;
    const int i = IndexOf(key);
    if (i < 0) {
        Add(key, value);
        return;
    }
    COPY_RValue(&m_entries[size_t(i)].value, value);
}

RValue* CDS_Map::Find(const RValue* key) {
    const int i = key ? IndexOf(key) : -1;
    // This points into the entry vector: a later Add, Delete or Clear can leave it dangling.
    return i < 0 ? nullptr : &m_entries[size_t(i)].value;
}

bool CDS_Map::Delete(const RValue* key) {
    const int i = key ? IndexOf(key) : -1;
    if (i < 0) return false;
    FREE_RValue(&m_entries[size_t(i)].key);
    FREE_RValue(&m_entries[size_t(i)].value);
    // Later entries move down one position: after deleting position 1, the old position 2 is read
    // at 1. A loop over KeyAt must not step forward after a delete.
    m_entries.erase(m_entries.begin() + i);
    return true;
}

const RValue* CDS_Map::KeyAt(int position) const {
    return position < 0 || position >= Size() ? nullptr : &m_entries[size_t(position)].key;
}

const RValue* CDS_Map::ValueAt(int position) const {
    return position < 0 || position >= Size() ? nullptr : &m_entries[size_t(position)].value;
}

void CDS_Map::AddNumber(const char* key, double value) {
    RValue k = TextKey(key);
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = value;
    // Add refuses a key that is present, so the old value stays; Replace is the call that
    // overwrites. The entry has its own copy of the key, so the temporary is freed.
    Add(&k, &v);
    FREE_RValue(&k);
}

void CDS_Map::AddString(const char* key, const char* value) {
    RValue k = TextKey(key);
    RValue v = TextKey(value);
    Add(&k, &v);
    FREE_RValue(&k);
    FREE_RValue(&v);
}

RValue* CDS_Map::Find(const char* key) {
    RValue k = TextKey(key);
    RValue* found = Find(&k);
    // The result refers to the map's entry and not to this temporary key, so it outlives the free.
    FREE_RValue(&k);
    return found;
}

int CreateDsMap() {
    DsLock lock;
    std::vector<CDS_Map*>& maps = Maps();
    for (size_t i = 0; i < maps.size(); ++i) {
        if (!maps[i]) {
            maps[i] = new CDS_Map();
            return int(i);
        }
    }
    maps.push_back(new CDS_Map());
    return int(maps.size() - 1);
}

int CreateDsMap(int count, const DsMapInit* entries) {
    const int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    // Each call above takes and releases the lock itself, so the filling runs without it. A null
    // list leaves the map empty, whatever the count.
    for (int i = 0; i < count && entries; ++i) {
        if (entries[i].text)
            map->AddString(entries[i].key, entries[i].text);
        else
            map->AddNumber(entries[i].key, entries[i].number);
    }
    return index;
}

CDS_Map* GetDsMap(int index) {
    DsLock lock;
    std::vector<CDS_Map*>& maps = Maps();
    return index < 0 || size_t(index) >= maps.size() ? nullptr : maps[size_t(index)];
}

bool DestroyDsMap(int index, bool warn) {
    CDS_Map* map = nullptr;
    {
        DsLock lock;
        std::vector<CDS_Map*>& maps = Maps();
        if (index >= 0 && size_t(index) < maps.size()) {
            map = maps[size_t(index)];
            // Clearing the entry under the lock means a second call for this index finds null and
            // cannot delete the map twice. The delete itself waits until the lock is released.
            maps[size_t(index)] = nullptr;
        }
    }
    if (!map) {
        if (warn) ZVWarning("Data structure with index does not exist: %d", index);
        return false;
    }
    delete map;
    return true;
}

int DsMap_Count() {
    DsLock lock;
    int n = 0;
    for (CDS_Map* m : Maps()) n += m != nullptr;
    return n;
}

void DsMap_FreeAll() {
    std::vector<CDS_Map*> all;
    {
        DsLock lock;
        // The swap leaves the table empty, so the next map made gets index 0 again.
        all.swap(Maps());
    }
    for (CDS_Map* m : all) delete m;
}
