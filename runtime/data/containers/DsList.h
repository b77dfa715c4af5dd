// List containers: values by position, searched, sorted and shuffled with the
// value comparison; elements marked as map or list indexes destroy the
// containers they name when the list is cleared or destroyed.
//
// Every list carries a stamp that no other list and no earlier state of the
// same list ever had: it is taken from one process-wide clock when the list
// is made and again at every change of its elements (values, order, count or
// marks). A reader that remembers a list's stamp knows, while the stamp is
// the same, that the list holds exactly what it held then, without reading
// it. Each method that may change the elements takes a new stamp; nothing
// else may write the elements. A list in the list table also keeps its
// stamp in a dense record by slot (DsListSlotStamp), so a reader going over
// many lists need not touch the lists themselves, and the record keeps for
// each run of slots the latest change in the run (DsListRunLatest), so a
// reader that checked many lists once need not read their stamps again.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/data/containers/DsSlots.h"

class CDS_List : public CDS_CountedSlots {
public:
    CDS_List() = default;
    ~CDS_List() override;

    void Add(const RValue* value);
    // Before `position`; outside 0 to the count nothing happens.
    void Insert(int position, const RValue* value);
    // Stores at `position`, extending the list with zeros; `slot`, when given,
    // receives what the position held. A negative position raises
    // "DS_LIST index is negative (%d)\n".
    void Set(int position, const RValue* value, RValue* slot = nullptr);
    // Overwrites an existing position; another raises "ds_list_replace ::
    // Trying to access an out-of-bounds index [| %d]".
    void Replace(int position, const RValue* value);
    void Delete(int position);
    // The first position equal to value, or -1.
    int Find(const RValue* value);
    // The element at a position, or null outside the list.
    const RValue* GetValue(int position) const;
    // Adds `mark` to the kind word of the element at a position: the element
    // then, or null outside the list.
    const RValue* Mark(int position, uint32_t mark);
    void Sort(bool ascending);
    void Shuffle();
    // Destroys the containers marked elements name, then empties the list.
    void Clear();
    // A copy of the source; marked elements share their nested containers.
    // A null source clears.
    void Assign(CDS_List* source);
    // The list's present stamp (see above); never 0.
    uint64_t Stamp() const { return m_stamp; }
    // Called by the list table when the list takes a slot: from then on the
    // slot's record follows the stamp, until the list is destroyed.
    void PlaceInSlot(int slot);

    // The text form (version 303); the caller frees the text.
    void WriteToString(const char*& text);
    // False, with the list unchanged, for a text that is not a sound list text.
    bool ReadFromString(const char* text, bool legacy = false);

    int32_t m_destroyMark = 0;
    // Set while the list is being cleared or destroyed: nested destruction
    // leaves it alone.
    bool m_bClearing = false;

private:
    bool EnsureCapacity(int64_t count, int64_t step);
    // A new stamp from the process-wide clock.
    void Restamp();

    uint64_t m_stamp = NextStamp();
    // The list's cell in the slots' record, or null (no slot, or one past
    // the slots the record keeps).
    uint64_t* m_slotStamp = nullptr;
    // The latest change of the slot's run in the record, or null with
    // m_slotStamp.
    uint64_t* m_runLatest = nullptr;
    static uint64_t NextStamp();
    // Notes a change in the slot's run with a stamp from the clock.
    void NoteRunChange(uint64_t stamp);
};

// The slots' record of stamps, in blocks that are made once and never move
// (a list keeps a pointer to its cell): slots below kDsListStampSlots only.
// A block holds the stamps of its slots, then the latest change of each run
// of kDsListStampRunSlots slots.
constexpr int kDsListStampBlockBits = 12;
constexpr int kDsListStampBlocks = 1 << 14;
constexpr int kDsListStampSlots = kDsListStampBlocks << kDsListStampBlockBits;
constexpr int kDsListStampRunBits = 6;
constexpr int kDsListStampRunSlots = 1 << kDsListStampRunBits;
constexpr int kDsListStampBlockCells =
    (1 << kDsListStampBlockBits) + ((1 << kDsListStampBlockBits) >> kDsListStampRunBits);
extern uint64_t* g_DsListStampBlocks[kDsListStampBlocks];

// The stamp of the list in a slot of the list table as the record keeps
// it, read without touching the list: 0 for a free slot, and for a slot the
// record does not keep (its list is read through the table). The caller
// holds "DsMutex".
inline uint64_t DsListSlotStamp(int slot) {
    if (slot < 0 || slot >= kDsListStampSlots) return 0;
    const uint64_t* block = g_DsListStampBlocks[slot >> kDsListStampBlockBits];
    return block ? block[slot & ((1 << kDsListStampBlockBits) - 1)] : 0;
}

// The stamps' clock as it stands: every stamp taken later is above it.
uint64_t DsListStampClock();

// The run of slots a slot belongs to (slot / kDsListStampRunSlots).
inline int DsListRunOf(int slot) { return slot >> kDsListStampRunBits; }

// The latest stamp any change in a run of slots took: a list of the run
// changing its elements, a list taking a slot of the run or leaving it. So a
// reader that remembers the clock (DsListStampClock) when it last checked
// lists of the run knows that none of them changed since while the run's
// latest is not above it. A run the record does not keep (outside the table,
// or never used) answers the largest stamp: it must be read. The caller
// holds "DsMutex".
inline uint64_t DsListRunLatest(int run) {
    if (run < 0 || run >= (kDsListStampSlots >> kDsListStampRunBits)) return UINT64_MAX;
    const int blockRuns = 1 << (kDsListStampBlockBits - kDsListStampRunBits);
    const uint64_t* block = g_DsListStampBlocks[run / blockRuns];
    return block ? block[(1 << kDsListStampBlockBits) + run % blockRuns] : UINT64_MAX;
}
