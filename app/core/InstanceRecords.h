// A small table of records kept per instance between frames, for draws and
// steps that keep what they derived while the instance stays unchanged.
// Invariants: the table is direct-mapped by the instance's address, so two
// instances may share an entry; a record names its instance (address and
// id) and the caller checks both before trusting it. A record another
// instance took only sends the caller down its full path.
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;

namespace tovarin::rt {

template <typename Record, size_t kEntries = 1024>
class InstanceRecords {
public:
    Record& Of(const CInstance* instance) {
        return m_entries[(reinterpret_cast<uintptr_t>(instance) >> kShift) % kEntries];
    }

private:
    // Instances lie at least 128 bytes apart.
    static constexpr int kShift = 7;
    Record m_entries[kEntries] = {};
};

}  // namespace tovarin::rt
