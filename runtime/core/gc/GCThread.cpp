// The collector thread, the batch hand-over, the reclaim on the main thread
// and the value-cell pool.
#include "runtime/core/gc/GCThread.h"

#include <mutex>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCPrefetch.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/memory/Thread.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

GCContext g_GCContext;

ZVObjectBase** g_pObjectsToGC = nullptr;
int32_t g_ObjectsToGCSize = 0;
int32_t g_ObjectsToGCCapacity = 0;
int32_t g_ObjectsToGCSizeSnapshot = 0;
std::atomic<int32_t> g_ObjectGCbuildframe{0};
std::atomic<int32_t> g_ObjectGCcleanframe{0};
std::atomic<int64_t> g_GCThreadExecutionTime{0};
std::atomic<uint64_t> g_GCThreadParks{0};
CThread* g_pGCThread = nullptr;
double g_GCThreadFuncWaitMargin = 0.7;
double g_GCThreadFuncWaitBlend = 0.02;

ZVObjectBase** g_pObjectsToDispose = nullptr;
int32_t g_numObjectsToDispose = 0;
int32_t g_maxObjectsToDispose = 0;

RValue* g_pRValueFreeList = nullptr;
int32_t numRValueFreeList = 0;

namespace {

// The longest an idle thread sleeps before it looks again unasked; only a
// stop or a kick that somehow found it awake waits this long.
constexpr int64_t kIdleWaitBound = 2000000;

// The thread paces itself on the real clock (see Timing_RealClock).
void RealWait(int64_t micros) {
    if (micros > 0) Timing_RealClock()->SleepMicros(micros);
}
int64_t RealNow() { return Timing_RealClock()->NowMicros(); }
double GameFps() { return g_GameTimer.GetFPS(); }

template <typename T>
bool GrowArray(T*& p, int32_t& max) {
    const int32_t n = max > 0 ? max * 2 : 1;
    if (!MemoryManager::Resize(p, size_t(n), __FILE__, __LINE__)) return false;
    max = n;
    return true;
}

inline RValue*& NextCell(RValue* cell) { return *reinterpret_cast<RValue**>(cell); }

// Held by whichever thread tears the handed-over batch down: the collector
// thread when it wakes to one, or the main thread when it cannot wait for
// that (see WaitForGCThread). A batch is torn down once, by one of them.
std::mutex s_batchClaim;

// Tears the handed-over batch down when there is one and no other thread
// is at it; false when the other thread holds it.
bool ProcessBatchIfUnclaimed() {
    std::unique_lock<std::mutex> claim(s_batchClaim, std::try_to_lock);
    if (!claim.owns_lock()) return false;
    if (g_ObjectGCcleanframe.load(std::memory_order_acquire) < g_ObjectGCbuildframe.load(std::memory_order_acquire))
        GCThreadProcessBatch();
    return true;
}

bool BatchPending() {
    return g_ObjectGCcleanframe.load(std::memory_order_acquire) < g_ObjectGCbuildframe.load(std::memory_order_acquire);
}

// The thread sleeps until a sweep hands it a batch (KickOffGCThread wakes
// it) or it is asked to stop, and tears the batch down at once. It does not
// poll on the frame's clock as the thread once did (its pause settled near
// 70% of a frame): a resting program's collector thread then woke some 85
// times a second to find nothing, and a batch waited up to that pause before
// it was begun. The pacing values g_GCThreadFuncWaitMargin and
// g_GCThreadFuncWaitBlend are kept for the scripts' and overlay's reads but
// pace nothing.
void* GCThreadFunc(void* arg) {
    auto* thread = static_cast<CThread*>(arg);
    for (;;) {
        if (thread->StopRequested()) return nullptr;
        if (BatchPending()) {
            const int64_t start = RealNow();
            ProcessBatchIfUnclaimed();
            g_GCThreadExecutionTime = RealNow() - start;
            continue;
        }
        // Checked under the wake mutex, which the sleep lets go only as it
        // waits: a kick between the check and the sleep finds it asleep.
        thread->LockConditionMutex();
        if (BatchPending() || thread->StopRequested()) {
            thread->UnlockConditionMutex();
            continue;
        }
        g_GCThreadParks.fetch_add(1, std::memory_order_relaxed);
        thread->SleepUntilWoken(kIdleWaitBound);
        // The pause before a batch is taken up (tests put in a starved one).
        g_GCThreadWait(0);
    }
}

}  // namespace

GCThreadWaitFn g_GCThreadWait = &RealWait;
GCThreadFpsFn g_GCThreadFps = &GameFps;

// ---- context -------------------------------------------------------------------------

void GCContext::AddRValToDecRef(RValue* cell, uint8_t flag) {
    if (m_numDecRef >= m_maxDecRef) {
        int32_t max = m_maxDecRef;
        if (!GrowArray(m_pDecRef, max)) return;
        int32_t max2 = m_maxDecRef;
        if (!GrowArray(m_pDecRefFlags, max2)) return;
        m_maxDecRef = max;
    }
    m_pDecRef[m_numDecRef] = cell;
    m_pDecRefFlags[m_numDecRef] = flag;
    ++m_numDecRef;
}

void GCContext::FreeCell(RValue* cell) {
    NextCell(cell) = m_pFreedHead;
    if (!m_pFreedHead) m_pFreedTail = cell;
    m_pFreedHead = cell;
    ++m_numFreed;
}

void GCContext::AddArrayToFree(GCArrayThing* holder) {
    if (m_numArrays >= m_maxArrays && !GrowArray(m_pArrays, m_maxArrays)) return;
    m_pArrays[m_numArrays++] = holder;
}

void GCContext_AddRValToDecRef(GCContext* context, RValue* cell, uint8_t flag) { context->AddRValToDecRef(cell, flag); }
void GCContext_FreeCell(GCContext* context, RValue* cell) { context->FreeCell(cell); }

// ---- thread ----------------------------------------------------------------------------

void StartGCThread() {
    if (g_pGCThread) return;
    CThread* t = CThread_Create();
    if (!t) return;
    g_GCThreadParks.store(0);
    if (!t->Start(&GCThreadFunc, nullptr, "GC Thread", 1)) {
        CThread_Destroy(t);
        return;
    }
    g_pGCThread = t;
}

void EndGCThread() {
    if (!g_pGCThread) return;
    CThread_StopAndDestroy(g_pGCThread);
    g_pGCThread = nullptr;
}

void KickOffGCThread() {
    if (g_ObjectsToGCSize != 0 || g_GCContext.m_numArrays != 0) {
        g_ObjectsToGCSizeSnapshot = g_ObjectsToGCSize;
        g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
        // Without a running thread the batch is done here, so nothing waits forever.
        if (!g_pGCThread)
            GCThreadProcessBatch();
        else
            g_pGCThread->WakeUp();
    } else {
        g_GCThreadExecutionTime = 0;
    }
}

bool IsGCThreadDone() {
    return g_ObjectGCcleanframe.load(std::memory_order_acquire) >= g_ObjectGCbuildframe.load(std::memory_order_acquire);
}

void WaitForGCThread() {
    while (!IsGCThreadDone()) {
        if (!g_pGCThread) {
            GCThreadProcessBatch();
            continue;
        }
        // The thread, woken by the batch, may not have been given the CPU
        // yet: a batch it has not begun is torn down here instead. One it
        // is at is waited for.
        if (!ProcessBatchIfUnclaimed()) CThread::Sleep(0);
    }
}

void GCThreadProcessBatch() {
    GCContext& ctx = g_GCContext;
    for (int32_t i = ctx.m_numArrays - 1; i >= 0; --i) {
        GCArrayThing* holder = ctx.m_pArrays[i];
        if (!holder) {
            dbg_csol.Output("NULL array found in free list\n");
            ZVAssertFailed("false", __FILE__, __LINE__);
            continue;
        }
        if (!holder->m_pArray) {
            dbg_csol.Output("Array in free list is malformed\n");
            ZVAssertFailed("false", __FILE__, __LINE__);
        }
        delete holder;
    }
    ctx.m_numArrays = 0;
    // On the main thread the batch drops the strings of its structs itself
    // (a drop takes no lock: string counts change by atomic steps). A run of
    // recycled objects is torn down under one hold of the value lock. Any
    // other object is torn down outside a hold, as its release may take
    // locks of its own, and a run is cut short so that another thread waiting
    // for the value lock waits for a few objects, not the batch.
    const bool dropsHere = IsMainThread();
    int32_t inHold = 0;
    for (int32_t i = 0; i < g_ObjectsToGCSizeSnapshot; ++i) {
        // The batch is scattered over memory: its objects are asked for ahead.
        if (i + 2 * kGCPrefetchAhead < g_ObjectsToGCSizeSnapshot)
            GC_PrefetchObject(g_pObjectsToGC[i + 2 * kGCPrefetchAhead]);
        ZVObjectBase* obj = g_pObjectsToGC[i];
        if (dropsHere && obj && ZVObjectBase::IsRecycledKind(obj->m_kind)) {
            if (inHold == 0) LOCK_RVALUE_MUTEX();
            ++inHold;
        } else if (inHold > 0) {
            UNLOCK_RVALUE_MUTEX();
            inHold = 0;
        }
        ZVObjectBase::ThreadFree(obj, false, &ctx);
        if (inHold == kObjectsPerValueLockHold) {
            UNLOCK_RVALUE_MUTEX();
            inHold = 0;
        }
    }
    if (inHold > 0) UNLOCK_RVALUE_MUTEX();
    g_ObjectGCcleanframe.fetch_add(1, std::memory_order_release);
}

bool SweepTeardown::Available() { return GC_MainThreadCountsStringsAlone() && IsMainThread(); }

void SweepTeardown::TearDown(ZVObjectBase* obj) {
    if (m_inHold == 0) BeginRun();
    ++m_inHold;
    ZVObjectBase::ThreadFree(obj, false, &g_GCContext);
    if (m_inHold == kObjectsPerValueLockHold) EndRun();
}

void SweepTeardown::BeginRun() { LOCK_RVALUE_MUTEX(); }

void SweepTeardown::EndRun() {
    if (m_inHold == 0) return;
    UNLOCK_RVALUE_MUTEX();
    m_inHold = 0;
}

void GC_ReclaimAll() {
    WaitForGCThread();
    ProcessObjectDisposeList();
    ResetObjectGCList();
    // Holders listed by the last batch are deleted by the next one: run it now.
    if (g_GCContext.m_numArrays > 0) {
        g_ObjectsToGCSize = 0;
        KickOffGCThread();
        WaitForGCThread();
    }
}

bool GrowObjectGCList() { return GrowArray(g_pObjectsToGC, g_ObjectsToGCCapacity); }

void ResetObjectGCList() {
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        ZVObjectBase* head = g_pObjectGCFreeList[k];
        if (!head) continue;
        ZVObjectBase* tail = g_pObjectGCFreeListTail[k];
        // The main thread's lists are doubly linked; the freed list's own back
        // links were set as each object joined it.
        tail->m_pNext = ZVObjectBase::ms_pFreeList[k];
        if (tail->m_pNext) tail->m_pNext->m_pPrev = tail;
        head->m_pPrev = nullptr;
        ZVObjectBase::ms_pFreeList[k] = head;
        g_pObjectGCFreeList[k] = nullptr;
        g_pObjectGCFreeListTail[k] = nullptr;
    }
    GCContext& ctx = g_GCContext;
    for (int32_t i = ctx.m_numDecRef - 1; i >= 0; --i) {
        RValue* v = ctx.m_pDecRef[i];
        switch (KIND_OF(v)) {
            case KIND_STRING:
                FREE_RValue__Pre(v);
                break;
            case KIND_ARRAY:
                if (g_fCopyOnWriteEnabled == 1 && v->pRefArray) --v->pRefArray->m_sharingCount;
                break;
            default:
                dbg_csol.Output("Invalid rval found in decref list\n");
                ZVAssertFailed("false", __FILE__, __LINE__);
                break;
        }
        v->v64 = 0;
        v->flags = 0;
        v->kind = KIND_UNSET;
        if (ctx.m_pDecRefFlags[i] == 1) ctx.FreeCell(v);
    }
    if (ctx.m_pFreedHead) {
        NextCell(ctx.m_pFreedTail) = g_pRValueFreeList;
        g_pRValueFreeList = ctx.m_pFreedHead;
        numRValueFreeList += ctx.m_numFreed;
    }
    ctx.m_pFreedHead = ctx.m_pFreedTail = nullptr;
    ctx.m_numFreed = 0;
    ctx.m_numDecRef = 0;
    g_ObjectsToGCSize = 0;
}

// ---- pending dispose --------------------------------------------------------------------

void AddObjectToDisposeList(ZVObjectBase* obj) {
    if (!obj) return;
    if (g_numObjectsToDispose >= g_maxObjectsToDispose && !GrowArray(g_pObjectsToDispose, g_maxObjectsToDispose))
        return;
    g_pObjectsToDispose[g_numObjectsToDispose++] = obj;
}

void ProcessObjectDisposeList() {
    if (g_numObjectsToDispose == 0) return;
    const int id = Code_Variable_Find_Slot_From_Name(nullptr, "dispose");
    for (int32_t i = 0; i < g_numObjectsToDispose; ++i) {
        ZVObjectBase* obj = g_pObjectsToDispose[i];
        RValue* m = id >= 0 ? obj->InternalReadZVVar(id) : nullptr;
        if (m && KIND_OF(m) == KIND_STRUCT && m->pObj) {
            RValue callee = *m;
            RValue result;
            SET_UNDEFINED(&result);
            Call_RValue(obj, &result, &callee, 0, nullptr);
            FREE_RValue(&result);
        }
        obj->m_flags |= GC_FLAG_DISPOSED;
    }
    g_numObjectsToDispose = 0;
}

// ---- value cells --------------------------------------------------------------------------

// Cells are 16-byte blocks of the memory manager's smallest pool, so a cell
// from here and one from the object base's own allocation are interchangeable.
RValue* GetRValue() {
    RValue* cell = g_pRValueFreeList;
    if (cell) {
        g_pRValueFreeList = NextCell(cell);
        // Freed cells are scattered: start reading the next one's link now.
        if (g_pRValueFreeList) __builtin_prefetch(g_pRValueFreeList, 1);
        --numRValueFreeList;
        return cell;
    }
    return static_cast<RValue*>(ZV_ALLOC(sizeof(RValue)));
}

void FreeRValue(RValue* cell, GCContext* context) {
    if (!cell) return;
    if (context) {
        context->FreeCell(cell);
        return;
    }
    NextCell(cell) = g_pRValueFreeList;
    g_pRValueFreeList = cell;
    ++numRValueFreeList;
}

int64_t GetRValueFreeSize() { return int64_t(numRValueFreeList) * int64_t(sizeof(RValue)); }
