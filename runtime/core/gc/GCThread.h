// The "GC Thread": tears down the dead objects of a sweep in batches while the
// main thread runs on; strings and arrays it finds come back to the main thread.
// Also the pool of 16-byte value cells in which object variables live.
#pragma once

#include <atomic>
#include <cstdint>

struct RValue;
class ZVObjectBase;
class GCArrayThing;
class CThread;

struct GCContext {
    // Cells given back during the batch, chained through their first word.
    RValue* m_pFreedHead = nullptr;
    RValue* m_pFreedTail = nullptr;
    int32_t m_numFreed = 0;
    // Values whose reference only the main thread may drop; flag 1: the cell
    // goes back to the pool afterwards.
    RValue** m_pDecRef = nullptr;
    uint8_t* m_pDecRefFlags = nullptr;
    int32_t m_maxDecRef = 0;
    int32_t m_numDecRef = 0;
    // Array holders to delete in the next batch.
    GCArrayThing** m_pArrays = nullptr;
    int32_t m_maxArrays = 0;
    int32_t m_numArrays = 0;

    void AddRValToDecRef(RValue* cell, uint8_t flag);
    void FreeCell(RValue* cell);
    void AddArrayToFree(GCArrayThing* holder);
};
extern GCContext g_GCContext;
// The context's hand-over and give-back as free functions, for the object
// base's teardown of its variables.
void GCContext_AddRValToDecRef(GCContext* context, RValue* cell, uint8_t flag);
void GCContext_FreeCell(GCContext* context, RValue* cell);

// Batch hand-over.
extern ZVObjectBase** g_pObjectsToGC;
extern int32_t g_ObjectsToGCSize;
extern int32_t g_ObjectsToGCCapacity;
extern int32_t g_ObjectsToGCSizeSnapshot;
extern std::atomic<int32_t> g_ObjectGCbuildframe;
extern std::atomic<int32_t> g_ObjectGCcleanframe;
extern std::atomic<int64_t> g_GCThreadExecutionTime;
// Times the collector thread went to sleep with nothing to do since it
// started (tests: it
// sleeps until a batch or a stop wakes it, not on a clock).
extern std::atomic<uint64_t> g_GCThreadParks;
extern CThread* g_pGCThread;
// Whether the main thread, calling this, is the only thread that may change
// a string's count now: no collector thread runs (the collector is the only
// other thread that drops strings, and only the main thread starts it), so
// the count may be changed by a plain step.
inline bool GC_MainThreadCountsStringsAlone() { return g_pGCThread == nullptr; }
extern double g_GCThreadFuncWaitMargin;
extern double g_GCThreadFuncWaitBlend;

// The thread's pause after it is woken, before it takes up a batch (none
// by default; tests put in a starved one).
using GCThreadWaitFn = void (*)(int64_t micros);
extern GCThreadWaitFn g_GCThreadWait;
// Frames per second the thread once paced itself by (default: the game timer's).
using GCThreadFpsFn = double (*)();
extern GCThreadFpsFn g_GCThreadFps;

void StartGCThread();
void EndGCThread();
// Hands the listed dead over as a batch (done here when no thread runs).
void KickOffGCThread();
bool IsGCThreadDone();
// Returns once the batch handed over is torn down. A batch is torn down
// once, by whichever claims it first: the thread when it next looks for
// work, or this wait, which does it on the calling thread rather than wait
// for the thread to wake (and waits only for a batch the thread is at).
void WaitForGCThread();
// Doubles the batch list's capacity; false when out of memory.
bool GrowObjectGCList();
// Lists a dead object for the next batch (dropped when the list cannot grow).
inline void AddObjectToGCFreeList(ZVObjectBase* obj) {
    if (!obj) return;
    if (g_ObjectsToGCSize >= g_ObjectsToGCCapacity && !GrowObjectGCList()) return;
    g_pObjectsToGC[g_ObjectsToGCSize++] = obj;
}
// The most objects a batch or a sweep tears down under one hold of the value lock.
constexpr int32_t kObjectsPerValueLockHold = 256;
// With no collector thread to hand it to, a sweep on the main thread tears a
// dead struct (any recycled kind) down as it frees it, as the batch would
// have straight after the sweep: each object and its map are read once
// instead of twice, and the result (the object parked on the freed list,
// values released or listed for the main thread) is the batch's. Runs of
// objects are torn down under one hold of the value lock, as in a batch;
// EndRun (or the end of the run's scope) lets the hold go.
class SweepTeardown {
public:
    SweepTeardown() = default;
    SweepTeardown(const SweepTeardown&) = delete;
    SweepTeardown& operator=(const SweepTeardown&) = delete;
    ~SweepTeardown() { EndRun(); }
    // Whether a sweep now may tear its dead down itself.
    static bool Available();
    // `obj` is of a recycled kind, already out of its slot and cleared of
    // weak references.
    void TearDown(ZVObjectBase* obj);
    // The same for an object for which ZVObjectBase::IsPlainInline holds
    // (its weak references are then already clear), in one step: its
    // ThreadFreePlainInline on the main thread's context, in line (a
    // template only so that this header needs no object's definition).
    template <typename Object>
    void TearDownPlainInline(Object* obj) {
        if (m_inHold == 0) BeginRun();
        ++m_inHold;
        Object::ThreadFreePlainInline(obj, &g_GCContext);
        if (m_inHold == kObjectsPerValueLockHold) EndRun();
    }
    void EndRun();
    // A run of plain teardowns made by the caller, ThreadFreePlainInline
    // on the main thread's context one after another: Hold, then at most
    // RoomInHold() of them, then Held with their number. The value lock is
    // held and let go where TearDownPlainInline for each would have.
    void Hold() {
        if (m_inHold == 0) BeginRun();
    }
    int32_t RoomInHold() const { return kObjectsPerValueLockHold - m_inHold; }
    void Held(int32_t count) {
        m_inHold += count;
        if (m_inHold == kObjectsPerValueLockHold) EndRun();
    }

private:
    void BeginRun();
    int32_t m_inHold = 0;
};

// Takes back the results of the finished batch (main thread).
void ResetObjectGCList();
// Runs one batch on the calling thread (what the thread does when it has work).
void GCThreadProcessBatch();

// Waits for the thread, takes its results back and lets it delete the array
// holders still listed (shut-down and full collections).
void GC_ReclaimAll();

// Pending-dispose list, processed at every reclaim point.
extern ZVObjectBase** g_pObjectsToDispose;
extern int32_t g_numObjectsToDispose;
void AddObjectToDisposeList(ZVObjectBase* obj);
void ProcessObjectDisposeList();

// Value cells.
extern RValue* g_pRValueFreeList;
extern int32_t numRValueFreeList;
RValue* GetRValue();
void FreeRValue(RValue* cell, GCContext* context);
int64_t GetRValueFreeSize();
