// Map containers: values under keys of any kind in a fixed number of CRC-32
// buckets, iterated bucket by bucket and within a bucket in insertion order.
// They live in the table of maps by index; asynchronous events hand their
// results to event code in one.
//
// A map of a few members (a decoded JSON object, an event's map) keeps its
// entries in one block right after its table's header, in iteration order,
// with each entry's bucket number in the map itself: one allocation instead
// of the buckets, a node and an entry for each member (a 3-member map 160
// bytes instead of 320). Past kFlatMost members, or with more than 256
// buckets, the map takes the hashed table; the order, the buckets and every
// answer are the same in both forms.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/data/Hash.h"

class DS_GCProxy;
class CGCGeneration;
class ZVObjectBase;

// One entry: the map owns both values.
struct MapStore {
    RValue m_key;
    RValue m_value;
};
void HashReleaseEntry(MapStore* entry);
void HashUndefineEntry(MapStore* entry);

class CDS_Map {
public:
    // 256 buckets.
    CDS_Map();
    // `buckets` buckets (hash AND buckets - 1); fewer than 1 gives 256.
    explicit CDS_Map(int buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The entry of a key, or null.
    MapStore* Find(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    // Adds copies of key and value at the end of the key's bucket; false (and
    // nothing stored) when the key is there.
    bool Add(const RValue* key, const RValue* value);
    // A text key with the text value, or the number when the text is null.
    bool Add(const char* key, double number, const char* text);
    // Appends without looking for an equal key (the legacy text form).
    void AddAppend(const RValue* key, const RValue* value);
    // Adds or overwrites (key and value); `slot`, when given, receives the
    // value stored before (the new value for a new key). An illegal key kind
    // raises "Illegal key type for ds_map".
    void Set(const RValue* key, const RValue* value, RValue* slot = nullptr);
    // Replaces the value of a present key (true); adds an absent one (false).
    bool Replace(const RValue* key, const RValue* value);
    // Removes the key's entry; nested containers it names stay alive.
    bool Delete(const RValue* key);
    // Destroys the nested containers marked values name, then every entry.
    void Clear();
    bool Empty() const { return m_pTable->m_Count == 0; }
    int Size() const { return m_pTable->m_Count; }

    MapStore* FindFirst();
    MapStore* FindLast();
    // The entry after / before the key's in iteration order, or null.
    MapStore* FindNext(const RValue* key);
    MapStore* FindPrevious(const RValue* key);

    // Makes this map a copy of the source; marked values share their nested containers.
    void Assign(CDS_Map* source);

    // The text form (version 403); the caller frees the text.
    void WriteToString(const char*& text);
    // Empties the map, then reads a map text or a legacy map text; false for
    // anything else (the map stays empty). The legacy flag is not used.
    bool ReadFromString(const char* text, bool legacy = false);

    void MarkOnlyChildren4GC(uint32_t* map, int32_t numBits);
    void Mark4GC(uint32_t* map, int32_t numBits);
    void Add4GC(CGCGeneration* generation);

    // Forms for the runtime's own maps: a text key with a number or a text value.
    void AddNumber(const char* key, double value) { Add(key, value, nullptr); }
    void AddString(const char* key, const char* value) { Add(key, 0, value ? value : ""); }
    // The value under a text key, or null.
    RValue* Find(const char* key);
    // Key and value of the entry at a position in iteration order, or null.
    const RValue* KeyAt(int position) const;
    const RValue* ValueAt(int position) const;

    // The table's header; while the map is flat its entries follow it in the
    // same block.
    Hash<MapStore>* m_pTable;
    DS_GCProxy* m_pProxy = nullptr;
    int32_t m_destroyMark = 0;
    // Set while the map is being cleared or destroyed: nested destruction
    // leaves it alone.
    bool m_bClearing = false;

    // The most members a flat map holds (its block then fills a 256-byte pool block).
    static constexpr int kFlatMost = 7;

private:
    // Flat: the entries after the header, m_pTable->m_Count of them.
    bool m_bFlat = true;
    uint8_t m_flatCapacity = 0;
    // Each flat entry's bucket number, in entry order (ascending).
    uint8_t m_flatBuckets[kFlatMost] = {};

    MapStore* FlatEntries() const { return reinterpret_cast<MapStore*>(m_pTable + 1); }
    // The hashed form's node of a key with this hash, or null.
    HashNode<MapStore>* FindNode(const RValue* key, uint32_t hash);
    // The entry of a key with this hash, or null.
    MapStore* FindEntry(const RValue* key, uint32_t hash);
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    // A flat slot for a new entry in the hash's bucket (after the bucket's
    // entries), made undefined; null when the map must become hashed first
    // or the block cannot grow.
    MapStore* FlatSlot(uint32_t hash);
    // Moves the flat entries into a hashed table; false (nothing changed) on failure.
    bool MakeHashed();
    // Releases every entry (nested containers untouched); the map is then flat.
    void ReleaseEntries();
    void NeedProxy(const RValue* key, const RValue* value);
    const MapStore* At(int position) const;
    // Calls f(entry) for each entry in iteration order while it returns true.
    template <typename F>
    void ForEachEntry(F&& f) const {
        if (m_bFlat) {
            MapStore* entries = FlatEntries();
            for (int32_t i = 0, n = m_pTable->m_Count; i < n; ++i)
                if (!f(&entries[i])) return;
            return;
        }
        for (HashNode<MapStore>* n = m_pTable->First(); n; n = m_pTable->Next(n))
            if (!f(n->m_pObj)) return;
    }
};

// The bucket hash of a key (CRC-32 chosen by the key's kind).
uint32_t DsMapKeyHash(const RValue* key);

// Creates a map and returns its index (the lowest free entry of the table).
int CreateDsMap();
// Creates a map with `count` (text key, number or text value) pairs; values
// given as texts are stored as strings, the others as numbers. The map is
// filled before it is registered.
struct DsMapInit {
    const char* key;
    const char* text;  // null: the number below
    double number;
};
int CreateDsMap(int count, const DsMapInit* entries);
// The same from `count` (const char* key, double number, const char* text)
// triples; a text that is not null is the value, else the number.
int CreateDsMap(int count, ...);
// Add a text key to map `index`: a number, a text, a boolean or a struct
// reference. False for a null key or a map that does not exist; a present
// key keeps its value (and the answer is true).
bool AddToDsMap(int index, const char* key, double value);
bool AddToDsMap(int index, const char* key, const char* value);
bool AddBoolToDsMap(int index, const char* key, bool value);
bool AddObjectToDsMap(int index, const char* key, ZVObjectBase* object);
// Destroys map `index` (nested containers included) and frees its entry. A
// map that does not exist (never made, or destroyed already) is left alone,
// with a line on the debug console when `warn` is set. True when a map was
// destroyed.
bool DestroyDsMap(int index, bool warn = true);
// The map of an index, or null.
CDS_Map* GetDsMap(int index);
// The number of live maps (tests and the debugger).
int DsMap_Count();
// Destroys every map (game end and shut-down).
void DsMap_FreeAll();
