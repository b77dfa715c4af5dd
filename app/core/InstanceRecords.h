// A table of records kept per instance between frames, for draws and steps
// that keep what they derived while the instance stays unchanged.
// Invariants: every instance that asked keeps its own record for as long as
// it lives: the table is open-addressed by the instance's id, with linear
// probing, and an entry names its instance by address and id, so two
// instances never share a record however their addresses or ids fall. A
// record stays where it is while the table grows (callers may hold it
// across other look-ups). An instance seen for the first time gets a record
// as `Record{}` made it. When the table fills, the entries of instances no
// longer live are dropped before it grows, so it stays bounded by the most
// instances alive at once, not by how many were ever made. An instance
// destroyed and made again at the same address with the same id may find
// the old record: callers still check what their record stands for (its
// change seal, which no newer object passes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/world/Instance.h"

namespace tovarin::rt {

template <typename Record>
class InstanceRecords {
public:
    InstanceRecords() : m_slots(new Slot[kFirstSlots]()), m_mask(kFirstSlots - 1) {}
    InstanceRecords(const InstanceRecords&) = delete;
    InstanceRecords& operator=(const InstanceRecords&) = delete;

    // The instance's record: the one it had before while it lives, else a
    // fresh one.
    Record& Of(const CInstance* instance) {
        const int32_t id = instance->i_id;
        for (size_t i = Home(id);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.instance == instance && slot.id == id) return *slot.record;
            if (!slot.instance) return Add(instance, id);
        }
    }

    // Entries in the table, and the slots it has for them.
    size_t Held() const { return m_held; }
    size_t Slots() const { return m_mask + 1; }
    // Records made, in use or free.
    size_t RecordsMade() const { return m_chunks.size() * kChunk; }

private:
    struct Slot {
        const CInstance* instance;
        int32_t id;
        Record* record;
    };
    // Ids come mostly in runs, so their low bits alone spread them.
    static constexpr size_t kFirstSlots = 256;
    // Records come in chunks that never move.
    static constexpr size_t kChunk = 64;

    size_t Home(int32_t id) const { return static_cast<uint32_t>(id) & m_mask; }

    // Out of line: the look-up stays small where it is inlined.
    [[gnu::noinline]] Record& Add(const CInstance* instance, int32_t id) {
        // At most half full, so a probe ends soon.
        if ((m_held + 1) * 2 > Slots()) Reclaim();
        Record* record = TakeRecord();
        Place(m_slots.get(), instance, id, record);
        ++m_held;
        return *record;
    }

    void Place(Slot* slots, const CInstance* instance, int32_t id, Record* record) const {
        size_t i = Home(id);
        while (slots[i].instance) i = (i + 1) & m_mask;
        slots[i] = Slot{instance, id, record};
    }

    // Drops the entries of instances no longer live (their records go back
    // to be handed out afresh) and grows the table while the live fill more
    // than a quarter of it, so the next reclaim is at least as many
    // additions away as there are live entries.
    void Reclaim() {
        const size_t before = Slots();
        size_t live = 0;
        for (size_t i = 0; i < before; ++i)
            if (m_slots[i].instance && Live(m_slots[i])) ++live;
        size_t slots = before;
        while ((live + 1) * 4 > slots) slots *= 2;
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        m_slots.reset(new Slot[slots]());
        m_mask = slots - 1;
        m_held = 0;
        for (size_t i = 0; i < before; ++i) {
            const Slot& slot = old[i];
            if (!slot.instance) continue;
            if (Live(slot)) {
                Place(m_slots.get(), slot.instance, slot.id, slot.record);
                ++m_held;
            } else {
                *slot.record = Record{};  // lets go of what it held
                m_free.push_back(slot.record);
            }
        }
    }

    static bool Live(const Slot& slot) { return CInstance::Find(slot.id) == slot.instance; }

    Record* TakeRecord() {
        if (m_free.empty()) {
            m_chunks.emplace_back(new Record[kChunk]());
            for (size_t i = kChunk; i-- > 0;) m_free.push_back(&m_chunks.back()[i]);
        }
        Record* record = m_free.back();
        m_free.pop_back();
        *record = Record{};
        return record;
    }

    std::unique_ptr<Slot[]> m_slots;
    size_t m_mask;
    size_t m_held = 0;
    std::vector<std::unique_ptr<Record[]>> m_chunks;
    std::vector<Record*> m_free;
};

}  // namespace tovarin::rt
