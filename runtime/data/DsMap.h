// Map data structures: key-to-value tables held in the table of maps by index;
// asynchronous events hand their results to event code in one.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/RValue.h"

class CDS_Map {
public:
    CDS_Map() = default;
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // Adds a key with its value; false (and nothing stored) when the key is there.
    bool Add(const RValue* key, const RValue* value);
    // Adds or replaces.
    void Replace(const RValue* key, const RValue* value);
    // The value of a key, or null. Strings match by text, numbers by value.
    RValue* Find(const RValue* key);
    bool Delete(const RValue* key);
    int Size() const { return int(m_entries.size()); }
    // Key and value of the entry at a position (insertion order), or null.
    const RValue* KeyAt(int position) const;
    const RValue* ValueAt(int position) const;
    void Clear();

    // Convenience forms with a text key.
    void AddNumber(const char* key, double value);
    void AddString(const char* key, const char* value);
    RValue* Find(const char* key);

private:
    struct Entry {
        RValue key;
        RValue value;
    };
    int IndexOf(const RValue* key) const;
    std::vector<Entry> m_entries;
};

// Creates a map and returns its index (the lowest free entry of the table).
int CreateDsMap();
// Creates a map with `count` (text key, number or text value) pairs; values
// given as texts are stored as strings, the others as numbers.
struct DsMapInit {
    const char* key;
    const char* text;  // null: the number below
    double number;
};
int CreateDsMap(int count, const DsMapInit* entries);
// Destroys map `index` and frees its entry. A map that does not exist (never
// made, or destroyed already) is left alone, with a warning when `warn` is set.
// True when a map was destroyed.
bool DestroyDsMap(int index, bool warn = true);
// The map of an index, or null.
CDS_Map* GetDsMap(int index);
// The number of live maps (tests and the debugger).
int DsMap_Count();
// Destroys every map (game end and shut-down).
void DsMap_FreeAll();
