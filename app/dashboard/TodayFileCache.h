// What the day view keeps between its passes of a person's calendar files,
// so that a day step does not decode every ".events" and ".ics" file again.
//
// An entry is keyed by the file's path and holds the exact text it was read
// from (with whatever else the reading depended on: the calendar group
// names, the time zone); it is used only when the file's text read now is
// byte for byte that key, so a result from the cache is always the result
// reading the file would give. Entries hold native copies only (no runtime
// values), and a pass drops the entries of files it did not read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/sync/IcalReader.h"
#include "runtime/core/values/ZVRValue.h"

namespace tovarin::dashboard {

// A plain value of a decoded list kept natively: undefined, a number, a
// 64-bit integer or a text.
struct KeptValue {
    enum class Kind : uint8_t { Undefined, Number, Int64, Text } kind = Kind::Undefined;
    double number = 0;
    int64_t int64 = 0;
    std::string text;
};

// Keeps the value; false when it is anything else (a nested list or map, a
// reference, a text with a NUL inside), which no entry may hold.
bool KeepValue(const RValue& value, KeptValue* kept);
// Keeps every value of the ds list, read straight from it; false when the
// list is gone or holds a value that cannot be kept.
bool KeepList(const ZVRValue& list, std::vector<KeptValue>* kept);
// A new runtime value equal to the kept one.
ZVRValue MadeValue(const KeptValue& kept);

// One list row of a calendar file, with the day numbers its first two
// values give (when they are numbers).
struct KeptCalendarRow {
    bool hasFrom = false, hasTo = false;
    double from = 0, to = 0;
    std::vector<KeptValue> values;
};

// A ".events" file decoded: per calendar group (in the order asked), the
// rows under "0", "1", ... that are lists, in key order; a group the file
// lacks has `present` false.
struct KeptCalendar {
    struct Group {
        bool present = false;
        std::vector<KeptCalendarRow> rows;
    };
    std::vector<Group> groups;
};

// An ".ics" file read: what the reader handed out, in its order.
struct KeptIcal {
    struct Item {
        enum class Kind : uint8_t { Event, BadValue } kind = Kind::Event;
        std::string calendar;  // the calendar name in force at the event
        std::string badLine;
        tovarin::sync::IcalEvent event;
    };
    std::vector<Item> items;
};

template <typename T>
class TextKeyedCache {
public:
    // The entry read from exactly `key` at `path`, or null.
    const T* Find(const std::string& path, const std::string& key) {
        auto it = m_entries.find(path);
        if (it == m_entries.end()) return nullptr;
        it->second.used = true;
        return it->second.key == key ? &it->second.value : nullptr;
    }
    const T* Store(const std::string& path, std::string key, T value) {
        Entry& e = m_entries[path];
        e.key = std::move(key);
        e.value = std::move(value);
        e.used = true;
        return &e.value;
    }
    // Forgets the entry at `path` (its file could not be kept).
    void Forget(const std::string& path) { m_entries.erase(path); }
    // Drops the entries no pass asked for since the last call.
    void DropUnused() {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->second.used) {
                it = m_entries.erase(it);
            } else {
                it->second.used = false;
                ++it;
            }
        }
    }

private:
    struct Entry {
        std::string key;
        T value;
        bool used = false;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

TextKeyedCache<KeptCalendar>& CalendarCache();
TextKeyedCache<KeptIcal>& IcalCache();

}  // namespace tovarin::dashboard
