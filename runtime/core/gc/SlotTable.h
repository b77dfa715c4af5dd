// The object slot table: every collectable object's index, which the collector
// uses as its mark bit, walks in slot ranges and compacts toward low slots.
#pragma once

#include <cstdint>

#include "runtime/core/support/MainThread.h"

// Counts what can change what a collection finds: objects made (a slot
// taken here), references stored into collectable objects (the write
// barrier), collection hints, roots and global objects removed. Main thread.
extern uint64_t g_GCActivity;

class ZVObjectBase;

template <typename T>
class ZVSlot {
public:
    ZVSlot() = default;
    ~ZVSlot() { Release(); }
    ZVSlot(const ZVSlot&) = delete;
    ZVSlot& operator=(const ZVSlot&) = delete;

    // Empties the table and gives it `capacity` free slots as one range.
    void Init(int32_t capacity);
    // Frees the arrays; the table has no entries afterwards.
    void Release();

    // Stores `obj` in a free slot (growing the table by half when full) and
    // returns the slot; -1 off the main thread (reported) or when the table cannot grow.
    // The common case, the next slot of the last free range, is taken in
    // line; anything else goes the whole way.
    // A slot of the table that holds nothing is proof enough that the table
    // is not full.
    int32_t allocSlot(T* obj) {
        if (IsMainThread()) {
            const int32_t slot = takeQuickOnMainThread(obj);
            if (slot >= 0) return slot;
        }
        return allocSlotWhole(obj);
    }
    // allocSlot's common case alone, for a caller on the main thread: the
    // slot taken, or -1 with nothing changed when the case does not hold.
    int32_t takeQuickOnMainThread(T* obj) {
        if (m_numRanges <= 0) return -1;
        int32_t* r = &m_pRanges[(m_numRanges - 1) * 2];
        const int32_t slot = r[0];
        if (!InTable(slot) || slot > r[1] || m_pObjects[slot] != nullptr || IsUsed(slot)) return -1;
        if (++r[0] > r[1]) --m_numRanges;
        Take(slot, obj);
        return slot;
    }
    // Empties `slot` and puts it back as a one-slot free range.
    void freeSlot(int32_t slot) {
        if (slot < 0 || slot >= m_capacity || !IsUsed(slot)) return;
        m_pObjects[slot] = nullptr;
        // A sweep frees from its highest slot down: most slots join the last range.
        if (!JoinLastRange(slot, slot)) PushRange(slot, slot);
        if (slot < m_lowestFree) m_lowestFree = slot;
        m_pBits[slot >> 5] &= ~(1u << (slot & 31));
        --m_count;
    }
    // A run of slots being freed from the highest down, as a sweep frees
    // them: see freeSlotInRun.
    struct FreeRun {
        int32_t first = -1;  // the run's lowest slot so far; -1: no run
        int32_t last = -1;
    };
    // freeSlot for a sweep, which frees its dead from the highest slot down:
    // the slot is emptied and counted out at once, but a run of consecutive
    // slots joins the free ranges (and the lowest free slot) once, when it
    // ends (a slot that does not continue it, or endRun). Once the run has
    // ended the table is exactly as freeSlot would have left it slot by
    // slot: consecutive slots freed from the top down join one range either
    // way. Until then no slot may be taken (the run's slots are in no range).
    void freeSlotInRun(int32_t slot, FreeRun& run) {
        if (!InTable(slot)) return;
        // In the table, the slot is not negative: its word and bit come
        // from unsigned shifts, and the word is read once.
        uint32_t* const word = m_pBits + (static_cast<uint32_t>(slot) >> 5);
        const uint32_t bit = 1u << (static_cast<uint32_t>(slot) & 31);
        const uint32_t bits = *word;
        if ((bits & bit) == 0) return;
        *word = bits ^ bit;
        m_pObjects[static_cast<uint32_t>(slot)] = nullptr;
        --m_count;
        if (slot + 1 != run.first) {
            endRun(run);
            run.last = slot;
        }
        run.first = slot;
    }
    // Ends the run under way: its slots join the free ranges.
    void endRun(FreeRun& run) {
        if (run.first < 0) return;
        if (!JoinLastRange(run.first, run.last)) PushRange(run.first, run.last);
        if (run.first < m_lowestFree) m_lowestFree = run.first;
        run = FreeRun{};
    }
    // Moves the object in `from` to the empty slot `to` (compaction).
    void moveSlot(int32_t from, int32_t to);
    // Forgets every free range and keeps one: `first` to the last slot.
    void resetFreeRanges(int32_t first);

    // 0 <= slot < m_capacity, in one test.
    bool InTable(int32_t slot) const { return static_cast<uint32_t>(slot) < static_cast<uint32_t>(m_capacity); }
    bool IsUsed(int32_t slot) const { return (m_pBits[slot >> 5] >> (slot & 31)) & 1u; }
    T* Get(int32_t slot) const { return slot >= 0 && slot < m_capacity ? m_pObjects[slot] : nullptr; }

    T** m_pObjects = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_lowestFree = 0;
    int32_t* m_pRanges = nullptr;  // pairs: first, last
    int32_t m_numRanges = 0;
    int32_t m_maxRanges = 0;
    uint32_t* m_pBits = nullptr;
    int32_t m_numBitWords = 0;

private:
    int32_t allocSlotWhole(T* obj);
    void Take(int32_t slot, T* obj) {
        ++g_GCActivity;
        m_pObjects[slot] = obj;
        m_lowestFree = slot;
        m_pBits[slot >> 5] |= 1u << (slot & 31);
        ++m_count;
    }
    void Grow();
    void PushRange(int32_t first, int32_t last);
    // A range ending just below the last one joins it (see PushRange); false
    // when it does not.
    bool JoinLastRange(int32_t first, int32_t last) {
        if (m_numRanges <= 0 || first > last) return false;
        int32_t* top = &m_pRanges[(m_numRanges - 1) * 2];
        if (last + 1 != top[0] || top[0] > top[1]) return false;
        top[0] = first;
        return true;
    }
};

extern ZVSlot<ZVObjectBase> g_slotObjects;

// The object base's entry points into the table (declared with the object base).
int32_t ZVObjectSlot_Alloc(ZVObjectBase* obj);
void ZVObjectSlot_Free(int32_t slot);
void ZVObjectSlot_AddToGeneration(ZVObjectBase* obj);
// Gives a collectable object created by a derived constructor its slot,
// generation, creation stamp and generation range (what Alloc does for structs).
void GCRegisterNewObject(ZVObjectBase* obj);
