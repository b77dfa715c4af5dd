// Map containers and their table.
#include "runtime/data/containers/DsMap.h"
#include "runtime/core/values/MadeValues.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/data/containers/DsText.h"

namespace {

using madevalue::Text;

// This is still within kFlatBucketsMost, so a map made without a bucket count begins flat.
constexpr int kDefaultBuckets = 256;
// Reading judges a text's version number against this base and refuses the text when no layout
// comes of it; writing stamps kMapVersion.
constexpr int kMapVersionBase = 400;
constexpr int kMapVersion = 403;

uint32_t CrcOfBits(uint64_t bits) { return CalcCRC(bits); }

// The exact bit pattern is hashed, not the rounded value, so numbers that compare equal only
// within the tolerance normally hash apart and stay separate keys in FindEntry.
uint32_t CrcOfDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return CrcOfBits(bits);
}

// Takes a kind already reduced by KIND_MASK. Set and ReadFromString ask this; Add, Replace and
// AddAppend take the key as it comes.
bool IsLegalKey(uint32_t kind) {
    switch (kind) {
        case KIND_NUMBER:
        case KIND_STRING:
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_UNDEFINED:
        case KIND_STRUCT:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_REF:
            return true;
        default:
            return false;
    }
}

// The map object fills a 32-byte pool block, its bucket bytes included.
static_assert(sizeof(CDS_Map) == 32, "a map object is 32 bytes");
// FlatSlot's growth ends exactly here: a 32-byte header and seven 32-byte entries make 32 + 7 * 32
// = 256. A change to the size of either type or to kFlatMost upsets the growth steps as well.
static_assert(sizeof(Hash<MapStore>) + sizeof(MapStore) * CDS_Map::kFlatMost == 256, "a full flat block is 256 bytes");

// Bucket numbers a flat map keeps in a byte each.
constexpr int kFlatBucketsMost = 256;

// A table's block: its header, then room for `capacity` flat entries.
Hash<MapStore>* NewTableBlock(int buckets, int capacity) {
    // Header and entries share one allocation, and the entries' part is left as raw memory. The
    // header is built in place, so the block must go back through FreeTableBlock and not through
    // delete. Null when there is no memory.
    void* block =
        MemoryManager::Alloc(sizeof(Hash<MapStore>) + sizeof(MapStore) * size_t(capacity), __FILE__, __LINE__, true);
    return block ? new (block) Hash<MapStore>(buckets) : nullptr;
}

// Flat entries behind the header are not released here: the caller has already released them or
// moved their bytes elsewhere.
void FreeTableBlock(Hash<MapStore>* table) {
    table->~Hash();
    MemoryManager::Free(table);
}

}  // namespace

// Releases what the entry holds but not the entry's own memory, so it serves entries in a flat
// block, on the stack and on the heap alike; for the last the caller adds the delete.
void HashReleaseEntry(MapStore* entry) {
    FREE_RValue(&entry->m_key);
    FREE_RValue(&entry->m_value);
}

void HashUndefineEntry(MapStore* entry) {
    FREE_RValue(&entry->m_key);
    FREE_RValue(&entry->m_value);
}

// Marks in the kind word are masked off and do not affect the hash. Strings hash by their text, so
// two separate strings with the same characters are one key. Arrays, structs and the other pointer
// kinds hash by the 64 bits they hold, so identity counts there and not contents.
uint32_t DsMapKeyHash(const RValue* key) {
    switch (key->kind & KIND_MASK) {
        case KIND_STRING:
            return CalcCRC_string(key->pRefString ? key->pRefString->m_thing : nullptr);
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_VEC3:
        case KIND_STRUCT:
        case KIND_VEC4:
        case KIND_VEC44:
        case KIND_ACCESSOR:
            return CrcOfBits(uint64_t(key->v64));
        case KIND_UNDEFINED:
        case KIND_UNSET:
            return 0;
        case KIND_NUMBER:
            return CrcOfDouble(key->val);
        default:
            // The remaining kinds are turned into a real first, so an integer 5 lands on the same
            // hash as the number 5.0 and finds the same entry.
            return CrcOfDouble(REAL_RValue_Ex(key));
    }
}

CDS_Map::CDS_Map() : CDS_Map(kDefaultBuckets) {}

CDS_Map::CDS_Map(int buckets) {
    InitFastCRC();
    // A mask below 0 would index outside the buckets.
    if (buckets < 1) buckets = kDefaultBuckets;
    // The block has no room for entries yet; the first addition makes FlatSlot replace it with one
    // for a single entry.
    m_pTable = NewTableBlock(buckets, 0);
    if (!m_pTable) throw std::bad_alloc();
    // A flat map keeps each bucket number in one byte, and 256 buckets give the numbers 0 to 255.
    // With more buckets the map is hashed from the start.
    m_bFlat = buckets <= kFlatBucketsMost;
}

CDS_Map::~CDS_Map() {
    Clear();
    // Clear has put the flag back to its earlier value, so it is raised again for the rest of the
    // destruction. The table block goes only after the last pass over the entries.
    m_bClearing = true;
    ReleaseEntries();
    FreeTableBlock(m_pTable);
    DS_DetachProxy(m_pProxy);
}

// For the hashed form only. `hash` must be DsMapKeyHash of `key`; a node whose hash differs is
// skipped without comparing keys.
HashNode<MapStore>* CDS_Map::FindNode(const RValue* key, uint32_t hash) {
    if (m_pTable->m_Mask < 0) return nullptr;
    for (HashNode<MapStore>* n = m_pTable->FirstIn(m_pTable->BucketOf(hash)); n; n = n->m_pNext)
        if (n->m_Hash == hash && ZVCompareVal(&n->m_pObj->m_key, key, theprec, false) == 0) return n;
    return nullptr;
}

// The entry found lies inside the map's own storage. In a flat map an addition or a deletion may
// shift it or move the whole block, so the pointer must not be kept across a change.
MapStore* CDS_Map::FindEntry(const RValue* key, uint32_t hash) {
    if (!m_bFlat) {
        HashNode<MapStore>* n = FindNode(key, hash);
        return n ? n->m_pObj : nullptr;
    }
    // As the hashed form: the whole hash must match before the keys are
    // compared (numbers compare within a tolerance, and some kinds raise).
    const int bucket = m_pTable->BucketOf(hash);
    MapStore* entries = FlatEntries();
    // The bucket bytes are in ascending order, so the search stops at the first one above the
    // wanted bucket. Flat entries do not store their hash, which is why it is worked out again
    // from the key.
    for (int32_t i = 0, n = m_pTable->m_Count; i < n && m_flatBuckets[i] <= bucket; ++i)
        if (m_flatBuckets[i] == bucket && DsMapKeyHash(&entries[i].m_key) == hash &&
            ZVCompareVal(&entries[i].m_key, key, theprec, false) == 0)
            return &entries[i];
    return nullptr;
}

MapStore* CDS_Map::Find(const RValue* key) {
    if (!key) return nullptr;
    return FindEntry(key, DsMapKeyHash(key));
}

// Made once, when the first collectable key or value arrives, and then kept until the map is
// cleared. It must run before the copies, which push the proxy on the context stack. The 1 is the
// proxy kind for maps, as 2 is for lists.
void CDS_Map::NeedProxy(const RValue* key, const RValue* value) {
    if (!m_pProxy && (KIND_IN_GC_SET(key->kind) || KIND_IN_GC_SET(value->kind))) m_pProxy = new DS_GCProxy(1, this);
}

// Opens a gap for one entry in bucket order and counts it at once. The slot returned still holds
// stale bytes, so the caller must overwrite it plainly without releasing anything. The caller
// makes sure the count is below kFlatMost. Null, with the map unchanged, when the larger block
// cannot be had.
MapStore* CDS_Map::FlatSlot(uint32_t hash) {
    const int32_t n = m_pTable->m_Count;
    if (n == m_flatCapacity) {
        // 1, 3, then 7 entries: with the header the block fills a 64-, 128-
        // or 256-byte pool block.
        const int capacity = n * 2 + 1;
        Hash<MapStore>* grown = NewTableBlock(m_pTable->Buckets(), capacity);
        if (!grown) return nullptr;
        grown->m_Count = n;
        // The entries are moved as bytes, so what they hold changes owner without being copied or
        // released. The old header's count is set to 0 before it is destroyed, since those entries
        // are no longer its own.
        std::memcpy(static_cast<void*>(grown + 1), FlatEntries(), sizeof(MapStore) * size_t(n));
        m_pTable->m_Count = 0;
        FreeTableBlock(m_pTable);
        m_pTable = grown;
        m_flatCapacity = uint8_t(capacity);
    }
    // After the entries of its bucket and those before it.
    const auto bucket = uint8_t(m_pTable->BucketOf(hash));
    // Going back from the end and stopping at an equal bucket keeps entries of one bucket in the
    // order they were added. With bucket bytes 3, 9, 9, 20 and a new 9, `at` goes from 4 to 3 and
    // the entry lands just before the 20.
    int32_t at = n;
    while (at > 0 && m_flatBuckets[at - 1] > bucket) --at;
    MapStore* entries = FlatEntries();
    std::memmove(static_cast<void*>(&entries[at + 1]), &entries[at], sizeof(MapStore) * size_t(n - at));
    // The bucket bytes must shift exactly as the entries do, as byte i describes entry i.
    std::memmove(&m_flatBuckets[at + 1], &m_flatBuckets[at], size_t(n - at));
    m_flatBuckets[at] = bucket;
    ++m_pTable->m_Count;
    return &entries[at];
}

// Moves every flat entry into a heap entry of a hashed table with the same number of buckets.
// False, with the flat form untouched, when the new header cannot be allocated. The map then stays
// hashed, even if deletions leave few entries, until ReleaseEntries empties it.
bool CDS_Map::MakeHashed() {
    Hash<MapStore>* table = NewTableBlock(m_pTable->Buckets(), 0);
    if (!table) return false;
    MapStore* entries = FlatEntries();
    for (int32_t i = 0, n = m_pTable->m_Count; i < n; ++i) {
        auto* entry = new MapStore(entries[i]);
        // A refused entry still belongs to this function, so both its contents and its memory are
        // given up here.
        if (!table->Insert(DsMapKeyHash(&entry->m_key), entry)) {
            HashReleaseEntry(entry);
            delete entry;
        }
    }
    // What the old entries held now belongs to the heap entries, so the old block is dropped
    // without releasing them.
    m_pTable->m_Count = 0;
    FreeTableBlock(m_pTable);
    m_pTable = table;
    m_bFlat = false;
    m_flatCapacity = 0;
    return true;
}

// Empties the map but leaves containers named by marked values alone; Clear destroys those
// beforehand, while Assign relies on their survival.
void CDS_Map::ReleaseEntries() {
    if (!m_bFlat) {
        m_pTable->Clear(eDelete_Entry);
        // The emptied table's block is a flat header with no room.
        if (m_pTable->Buckets() <= kFlatBucketsMost) m_bFlat = true;
        return;
    }
    MapStore* entries = FlatEntries();
    const int32_t n = m_pTable->m_Count;
    // The count drops to 0 before the releases, so anything that looks into the map meanwhile
    // finds it empty. The block and its capacity stay for later additions.
    m_pTable->m_Count = 0;
    for (int32_t i = 0; i < n; ++i) HashReleaseEntry(&entries[i]);
}

// Adds without looking for the key, so callers check first when it must be unique. `hash` must be
// DsMapKeyHash of `key`.
void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash) {
    // The entry is made whole before it is stored: `key` or `value` may be
    // one of this map's own entries, which a flat map moves as it grows.
    MapStore made{};
    SET_UNDEFINED(&made.m_key);
    SET_UNDEFINED(&made.m_value);
    NeedProxy(key, value);
    // The proxy is on top of the context stack just while the key and value are copied; each push
    // needs its pop.
    if (m_pProxy) PushContextStack(m_pProxy);
    COPY_RValue(&made.m_key, key);
    COPY_RValue(&made.m_value, value);
    if (m_pProxy) PopContextStack(1);
    // The first seven entries go into the flat block; the eighth finds the count at kFlatMost, and
    // MakeHashed switches the form before it is inserted.
    if (m_bFlat && m_pTable->m_Count < kFlatMost) {
        // The slot takes over what `made` holds, so `made` is released only when no slot was
        // available.
        if (MapStore* slot = FlatSlot(hash))
            *slot = made;
        else
            HashReleaseEntry(&made);
        return;
    }
    if (m_bFlat && !MakeHashed()) {
        HashReleaseEntry(&made);
        return;
    }
    auto* entry = new MapStore(made);
    if (!m_pTable->Insert(hash, entry)) {
        HashReleaseEntry(entry);
        delete entry;
    }
}

// A key already present keeps its value and the answer is false. The hash is worked out once and
// serves both the search and the insertion.
bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (!key || !value) return false;
    const uint32_t hash = DsMapKeyHash(key);
    if (FindEntry(key, hash)) return false;
    Append(key, value, hash);
    return true;
}

// `text` wins over `number` when it is given. The map stores its own copies, so the temporaries
// are released here whether or not the key was new.
bool CDS_Map::Add(const char* key, double number, const char* text) {
    RValue k = Text(key);
    RValue v{};
    if (text) {
        v = Text(text);
    } else {
        v.kind = KIND_NUMBER;
        v.val = number;
    }
    const bool added = Add(&k, &v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

// Skips the search, so the caller must pass non-null arguments and know that the key is absent. A
// repeated key would make a second entry, and in a flat map searches would keep finding the first.
void CDS_Map::AddAppend(const RValue* key, const RValue* value) { Append(key, value, DsMapKeyHash(key)); }

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* slot) {
    if (!key || !value) return;
    if (!IsLegalKey(key->kind & KIND_MASK)) ZVError("Illegal key type for ds_map");
    const uint32_t hash = DsMapKeyHash(key);
    MapStore* entry = FindEntry(key, hash);
    if (!entry) {
        // For a new key `slot` receives the value being stored, since there was no earlier one;
        // for a present key, below, it receives the old value, copied before that is overwritten.
        if (slot) COPY_RValue(slot, value);
        Append(key, value, hash);
        return;
    }
    if (slot) COPY_RValue(slot, &entry->m_value);
    NeedProxy(key, value);
    if (m_pProxy) PushContextStack(m_pProxy);
    // The key is stored again too, because an equal key may be of another kind, such as an integer
    // 1 over the number 1.0. Both have the same hash, so the entry is still in the right bucket.
    COPY_RValue(&entry->m_key, key);
    COPY_RValue(&entry->m_value, value);
    if (m_pProxy) PopContextStack(1);
}

// False does not mean failure alone: an absent key is added and the answer is false, while true
// tells that an existing value was overwritten. Unlike Set, the stored key is left as it was.
bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    if (!key || !value) return false;
    const uint32_t hash = DsMapKeyHash(key);
    MapStore* entry = FindEntry(key, hash);
    if (!entry) {
        Append(key, value, hash);
        return false;
    }
    NeedProxy(key, value);
    if (m_pProxy) PushContextStack(m_pProxy);
    COPY_RValue(&entry->m_value, value);
    if (m_pProxy) PopContextStack(1);
    return true;
}

bool CDS_Map::Delete(const RValue* key) {
    if (!key) return false;
    const uint32_t hash = DsMapKeyHash(key);
    if (!m_bFlat) {
        HashNode<MapStore>* node = FindNode(key, hash);
        if (!node) return false;
        m_pTable->DeleteNode(node, eDelete_Entry);
        return true;
    }
    MapStore* entry = FindEntry(key, hash);
    if (!entry) return false;
    // Out of the map first, then released, as a hashed entry is.
    MapStore gone = *entry;
    MapStore* entries = FlatEntries();
    // With five entries and the second one deleted, `at` is 1 and `after` is 3: entries 2 to 4 and
    // their bucket bytes move down by one, which keeps both arrays gapless and in order.
    const int32_t at = int32_t(entry - entries), after = m_pTable->m_Count - at - 1;
    std::memmove(static_cast<void*>(&entries[at]), &entries[at + 1], sizeof(MapStore) * size_t(after));
    std::memmove(&m_flatBuckets[at], &m_flatBuckets[at + 1], size_t(after));
    --m_pTable->m_Count;
    HashReleaseEntry(&gone);
    return true;
}

// Nested containers are destroyed in a first pass, while the entries are still whole, and only
// then are the entries released. The flag stops DestroyDsMap from deleting this map when a nested
// container names it in turn; its earlier value is put back for a Clear running inside another.
void CDS_Map::Clear() {
    DS_AutoMutex lock;
    const bool wasClearing = m_bClearing;
    m_bClearing = true;
    ForEachEntry([](MapStore* e) {
        if (e->m_value.kind & DS_MARKS) DS_DestroyNested(&e->m_value);
        return true;
    });
    ReleaseEntries();
    DS_DetachProxy(m_pProxy);
    m_bClearing = wasClearing;
}

MapStore* CDS_Map::FindFirst() {
    if (m_bFlat) return m_pTable->m_Count > 0 ? FlatEntries() : nullptr;
    HashNode<MapStore>* n = m_pTable->First();
    return n ? n->m_pObj : nullptr;
}

MapStore* CDS_Map::FindLast() {
    if (m_bFlat) return m_pTable->m_Count > 0 ? &FlatEntries()[m_pTable->m_Count - 1] : nullptr;
    HashNode<MapStore>* n = m_pTable->Last();
    return n ? n->m_pObj : nullptr;
}

// Walks from the start and returns the entry after the first match, using `matched` from the
// previous round. Null when the key is absent or belongs to the last entry.
MapStore* CDS_Map::FindNext(const RValue* key) {
    if (!key) return nullptr;
    const uint32_t hash = DsMapKeyHash(key);
    bool matched = false;
    if (m_bFlat) {
        const int bucket = m_pTable->BucketOf(hash);
        MapStore* entries = FlatEntries();
        for (int32_t i = 0, n = m_pTable->m_Count; i < n; ++i) {
            if (matched) return &entries[i];
            // A plain copy made only to strip the marks from the kind before comparing. It owns
            // nothing and must not be released.
            RValue stored = entries[i].m_key;
            stored.kind &= KIND_MASK;
            matched = m_flatBuckets[i] == bucket && DsMapKeyHash(&stored) == hash &&
                      ZVCompareVal(key, &stored, theprec, false) == 0;
        }
        return nullptr;
    }
    for (HashNode<MapStore>* n = m_pTable->First(); n; n = m_pTable->Next(n)) {
        if (matched) return n->m_pObj;
        RValue stored = n->m_pObj->m_key;
        stored.kind &= KIND_MASK;
        matched = n->m_Hash == hash && ZVCompareVal(key, &stored, theprec, false) == 0;
    }
    return nullptr;
}

// `previous` trails one entry behind the walk. Null when the key is absent or belongs to the first
// entry; returning false from the callback ends the walk.
MapStore* CDS_Map::FindPrevious(const RValue* key) {
    if (!key) return nullptr;
    MapStore* previous = nullptr;
    MapStore* found = nullptr;
    ForEachEntry([&](MapStore* e) {
        RValue stored = e->m_key;
        stored.kind &= KIND_MASK;
        if (ZVCompareVal(key, &stored, theprec, false) == 0) {
            found = previous;
            return false;
        }
        previous = e;
        return true;
    });
    return found;
}

void CDS_Map::Assign(CDS_Map* source) {
    if (!source || source == this) return;
    // The entries go without destroying what marked values name: the copy
    // shares those containers with its source.
    ReleaseEntries();
    if (!m_pProxy && source->m_pProxy) m_pProxy = new DS_GCProxy(1, this);
    source->ForEachEntry([this](MapStore* e) {
        // The source's entries are taken over one by one, so no search for duplicates is needed.
        // The copy keeps its own bucket count, and its order may differ from the source's when the
        // counts do.
        Append(&e->m_key, &e->m_value, DsMapKeyHash(&e->m_key));
        return true;
    });
}

// Writes the version, the number of entries, then each key followed by its value, which is the
// order ReadFromString expects.
void CDS_Map::WriteToString(const char*& text) {
    CStream s(0);
    s.WriteInteger(kMapVersion);
    s.WriteInteger(Size());
    ForEachEntry([&s](MapStore* e) {
        WriteValue(&s, &e->m_key);
        WriteValue(&s, &e->m_value);
        return true;
    });
    text = DsEncodeText(&s);
}

// The map is emptied before the text is looked at, so a refused text leaves an empty map and not
// the former contents.
bool CDS_Map::ReadFromString(const char* text, bool) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    // A colon as the second character marks the legacy text form, which has its own reader.
    if (text[1] == ':') {
        ReadLegacyMapText(this, text);
        return true;
    }
    CStream s(0);
    const int layout = DsLayoutOfVersion(DsDecodeText(&s, text), kMapVersionBase, false);
    if (layout < 0) return false;
    const int32_t count = s.ReadInteger();
    // Every entry takes at least two kind words.
    if (count < 0 || count > (s.GetSize() - s.GetPosition()) / (2 * kDsMinRecordBytes)) return false;
    RValue key{}, value{};
    SET_UNDEFINED(&key);
    SET_UNDEFINED(&value);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        // The same two values are reused for every entry and released once after the loop. An
        // unreadable value or an illegal key kind ends the reading.
        ok = ReadValue(&key, &s, layout) && ReadValue(&value, &s, layout) && IsLegalKey(key.kind & KIND_MASK);
        // Add ignores a key already present, so the first of two equal keys in the text wins.
        if (ok) Add(&key, &value);
    }
    FREE_RValue(&key);
    FREE_RValue(&value);
    // Entries read before the failure are dropped again, so a text is taken whole or not at all.
    if (!ok) Clear();
    return ok;
}

void CDS_Map::MarkOnlyChildren4GC(uint32_t* map, int32_t numBits) {
    ForEachEntry([&](MapStore* e) {
        RVALUE_GC_THISONLY(&e->m_key, map, numBits);
        RVALUE_GC_THISONLY(&e->m_value, map, numBits);
        return true;
    });
}

// Neither argument is needed: every key and value is registered as a reference held from the map's
// proxy.
void CDS_Map::Mark4GC(uint32_t*, int32_t) {
    ForEachEntry([this](MapStore* e) {
        AddGCRefRValue(&e->m_key, m_pProxy);
        AddGCRefRValue(&e->m_value, m_pProxy);
        return true;
    });
}

void CDS_Map::Add4GC(CGCGeneration* generation) {
    ForEachEntry([generation](MapStore* e) {
        RVALUE_GC_ADDROOT(&e->m_key, generation);
        RVALUE_GC_ADDROOT(&e->m_value, generation);
        return true;
    });
}

// The value returned is the map's own and not a copy, so the caller must not release it or keep it
// across a change to the map.
RValue* CDS_Map::Find(const char* key) {
    RValue k = Text(key);
    MapStore* entry = Find(&k);
    FREE_RValue(&k);
    return entry ? &entry->m_value : nullptr;
}

// Positions follow the walking order, not the order of addition. A flat map answers directly,
// while a hashed one is walked from its first node, so a high position costs more. Null past the
// end.
const MapStore* CDS_Map::At(int position) const {
    if (position < 0) return nullptr;
    if (m_bFlat) return position < m_pTable->m_Count ? &FlatEntries()[position] : nullptr;
    for (HashNode<MapStore>* n = m_pTable->First(); n; n = m_pTable->Next(n))
        if (position-- == 0) return n->m_pObj;
    return nullptr;
}

const RValue* CDS_Map::KeyAt(int position) const {
    const MapStore* e = At(position);
    return e ? &e->m_key : nullptr;
}

const RValue* CDS_Map::ValueAt(int position) const {
    const MapStore* e = At(position);
    return e ? &e->m_value : nullptr;
}

int FindFreeDsMapIndex() {
    DS_AutoMutex lock;
    return themaps.Allocate();
}

// The map is built before the lock is taken; reserving the index and filling it happen under one
// lock, so no other holder of the lock sees the slot between the two.
int CreateDsMap() {
    auto* map = new CDS_Map();
    DS_AutoMutex lock;
    const int index = themaps.Allocate();
    themaps.Set(index, map);
    return index;
}

int CreateDsMap(int count, const DsMapInit* entries) {
    auto* map = new CDS_Map();
    // With null `entries` the count is ignored and the map is created empty.
    for (int i = 0; i < count && entries; ++i) map->Add(entries[i].key, entries[i].number, entries[i].text);
    DS_AutoMutex lock;
    const int index = themaps.Allocate();
    themaps.Set(index, map);
    return index;
}

// The arguments come in groups of three: a key text, a double and a value text. The caller must
// pass these exact types, so a plain integer 0 will not do for the number.
int CreateDsMap(int count, ...) {
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        // All three are fetched even when the key is null and the group is skipped, or the
        // following groups would be read out of step.
        const char* key = va_arg(args, const char*);
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        if (key) map->Add(key, number, text);
    }
    va_end(args);
    DS_AutoMutex lock;
    const int index = themaps.Allocate();
    themaps.Set(index, map);
    return index;
}

namespace {

// Adds key text -> value to map `index`; the value is released here.
bool AddOwned(int index, const char* key, RValue* value) {
    if (!key) {
        FREE_RValue(value);
        return false;
    }
    // Held until the value is stored, so the map cannot be destroyed between the lookup and the
    // addition. GetDsMap takes the same lock again, so it must allow repeated locking by one
    // thread.
    DS_AutoMutex lock;
    CDS_Map* map = GetDsMap(index);
    if (!map) {
        FREE_RValue(value);
        return false;
    }
    RValue k{};
    k.kind = KIND_UNDEFINED;
    ZVCreateString(&k, key);
    // A present key keeps its value; the answer is still true.
    map->Add(&k, value);
    FREE_RValue(&k);
    FREE_RValue(value);
    return true;
}

}  // namespace

bool AddToDsMap(int index, const char* key, double value) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = value;
    return AddOwned(index, key, &v);
}

bool AddToDsMap(int index, const char* key, const char* value) {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    ZVCreateString(&v, value ? value : "");
    return AddOwned(index, key, &v);
}

bool AddBoolToDsMap(int index, const char* key, bool value) {
    RValue v{};
    v.kind = KIND_BOOL;
    v.val = value ? 1.0 : 0.0;
    return AddOwned(index, key, &v);
}

bool AddObjectToDsMap(int index, const char* key, ZVObjectBase* object) {
    RValue v{};
    v.kind = KIND_STRUCT;
    v.pObj = object;
    return AddOwned(index, key, &v);
}

// The lock ends with the return, so a caller that goes on using the map must hold the lock itself,
// as AddOwned does.
CDS_Map* GetDsMap(int index) {
    DS_AutoMutex lock;
    return themaps.Get(index);
}

// False for an empty slot and also for a map in the middle of being cleared, which its own Clear
// or destructor will finish; `warn` affects only the message.
bool DestroyDsMap(int index, bool warn) {
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(index);
    if (!map || map->m_bClearing) {
        if (warn) dbg_csol.Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
        return false;
    }
    // The slot is emptied before the delete, so nested containers that name this index find no map
    // there while the destructor runs.
    themaps.Take(index);
    delete map;
    return true;
}

int DsMap_Count() {
    DS_AutoMutex lock;
    return themaps.Count();
}

void DsMap_FreeAll() {
    DS_AutoMutex lock;
    // Destroying one map may already have destroyed others nested in it. If map 0 held a marked
    // map 3, slot 3 is empty when the loop gets there, and the call quietly returns false.
    for (int i = 0; i < themaps.Used(); ++i) DestroyDsMap(i, false);
}
