// The collector's state, the gray list, the write barrier and the scheduler.
#include "runtime/core/gc/GarbageCollector.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GameEndCollection.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/gc/UncollectedObjects.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

int32_t g_GCstate = kGCStateIdle;
int32_t g_GCcollectinggen = 0;
int32_t g_GCrangestart = 0;
int32_t g_GCrangeend = 0;
int32_t g_MaxGen = 5;
bool g_IgnoreGen = false;
int32_t g_objectstouched = 0;
int32_t g_GenToCollect = 0;
int32_t g_GenToCollectHint = -1;
int32_t g_LastGenCollected = 0;
int32_t g_GCframe = 0;
int32_t g_NewObjGCgen = 0;
// Off until the game data binds the global object (the collector then exists).
bool g_fGarbageCollection = false;
bool g_fForceSingleGC = false;
bool g_fDidGC = false;
bool g_UseMultithreadedGC = true;
bool g_TargetMultithreadedGC = true;
bool g_UseGCCollectHint = true;
uint64_t g_GCActivity = 0;
bool g_GCPutOffRestingCollections = true;

int64_t g_GC_opt_targetframeexectime = 100;
int64_t g_GC_opt_targetframeexectime_dynmargin = 2000;
int32_t g_GCrefchunksize = 32;
double g_GCminrefstotestmul = 3.0;
double g_GCrefstotestblend = 0.02;
int32_t g_GCobjectthresh = 200;
int64_t g_GCexecutiontimethresh = 500;
double g_GCgrowththresh = 2.0;
double g_GCefficiencythresh = 4.0;
double g_GCefficiencythreshscale = 0.5;
double g_GCefficiencyupscale = 1.1;
double g_GCtimescalethresh = 2.0;
float g_GCinitialcollectionefficiency = 4096.0f;
double g_GCminrefstotest = 0.0;
int32_t g_GClastnumslotobjects = -1;

int64_t g_GCfilterElapsedTime = 0, g_GCdisposeElapsedTime = 0, g_GCsweepElapsedTime = 0;
int64_t g_GCpromoteRootsElapsedTime = 0, g_GCcompactElapsedTime = 0, g_GCtotalelapsedtime = 0;
int64_t g_GC_prevframestarttime = 0, g_GC_prevframeexectime = 0, g_GCtotalstarttime = 0;
int32_t g_GCnumrootremovals = 0;

GCClockFn g_GCClock = &Timing_Time;

void GC_MakePresent(void* from, void* to) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(to) + page - 1) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

GCRef** g_pGCRefSegments = nullptr;
int32_t g_numGCRefs = 0;
int32_t g_maxGCRefs = 0;
int32_t g_consideringGCRef = 0;

namespace {

std::vector<GCDynamicRootFn>& Providers() {
    static std::vector<GCDynamicRootFn> providers;
    return providers;
}

// Stores recorded off the main thread, applied by the next collection step.
std::mutex s_pendingLock;
std::vector<std::pair<ZVObjectBase*, ZVObjectBase*>> s_pendingBarriers;

// Makes the pages of a fresh block present in one request. Left to fault
// one by one as marking first writes them, each page costs a trip into the
// kernel (15-25 µs apiece on the machine measured, against about 1-2 µs a
// page when asked for together), and all of it falls inside steps that are
// held to a budget of about 100 µs. Only a hint: without the request the
// pages fault as before.
void PopulatePages(void* block, size_t bytes) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin) GC_MakePresent(reinterpret_cast<void*>(begin), reinterpret_cast<void*>(end));
}

// Entries [0, s_grayPresent) of the gray list lie on pages made present.
// Segments are kept for the program's life, so this only grows.
int32_t s_grayPresent = 0;
// How far ahead of the count the gray list's pages are made present, and
// how close the count may come before the next few are: a couple of pages
// at a time, inside whichever chunk of marking reaches them, rather than a
// whole segment's sixteen inside one (about 35 µs on the machine measured).
constexpr int32_t kGrayPresentAhead = 1024;
constexpr int32_t kGrayPresentLow = 512;

// One more segment; only the small table of segments is ever resized.
// Entries past the count are never read, so the segment is left
// uncleared: clearing would fault in all its pages at once.
bool AddGraySegment() {
    const int32_t segments = g_maxGCRefs / kGCRefSegmentSize;
    if ((segments & (segments - 1)) == 0) {
        const int32_t room = segments > 0 ? segments * 2 : 1;
        void* table =
            MemoryManager::ReAlloc(g_pGCRefSegments, sizeof(GCRef*) * size_t(room), __FILE__, __LINE__, false);
        if (!table) return false;
        g_pGCRefSegments = static_cast<GCRef**>(table);
    }
    void* segment = MemoryManager::Alloc(sizeof(GCRef) * size_t(kGCRefSegmentSize), __FILE__, __LINE__, false);
    if (!segment) return false;
    g_pGCRefSegments[segments] = static_cast<GCRef*>(segment);
    g_maxGCRefs += kGCRefSegmentSize;
    return true;
}

void MakeGrayPresentAhead() {
    const int32_t want = g_numGCRefs + kGrayPresentAhead;
    while (g_maxGCRefs < want)
        if (!AddGraySegment()) break;
    const int32_t to = want < g_maxGCRefs ? want : g_maxGCRefs;
    for (int32_t i = s_grayPresent; i < to;) {
        const int32_t segmentEnd = ((i >> kGCRefSegmentShift) + 1) << kGCRefSegmentShift;
        const int32_t end = to < segmentEnd ? to : segmentEnd;
        GC_MakePresent(&GCRefAt(i), &GCRefAt(end - 1) + 1);
        i = end;
    }
    if (to > s_grayPresent) s_grayPresent = to;
}

void PushGray(void* p, bool isValue, bool ignoreGen) {
    if (g_numGCRefs + kGrayPresentLow >= s_grayPresent) MakeGrayPresentAhead();
    if (g_numGCRefs >= g_maxGCRefs) {
        // Making pages present ahead failed: a segment of its own, present at once.
        if (!AddGraySegment()) return;
        PopulatePages(g_pGCRefSegments[(g_maxGCRefs >> kGCRefSegmentShift) - 1],
                      sizeof(GCRef) * size_t(kGCRefSegmentSize));
    }
    GCRefAt(g_numGCRefs++) = GCRef{p, uint8_t(isValue), uint8_t(ignoreGen)};
}

inline bool CreatedThisCollection(const ZVObjectBase* o) {
    return o->m_createCounter == ZVObjectBase::ms_currentCounter;
}

// V is a candidate for queueing during marking: not new, unmarked, in the collected generations.
inline bool Collectable(const ZVObjectBase* v) {
    return !CreatedThisCollection(v) && !IsObjectMarked(v) && v->m_generation <= g_GCcollectinggen;
}

}  // namespace

void GC_ReserveGray(int32_t entries) {
    while (g_maxGCRefs < entries)
        if (!AddGraySegment()) return;
}

void GC_AddDynamicRootProvider(GCDynamicRootFn fn) {
    if (fn) Providers().push_back(fn);
}

void GC_RemoveDynamicRootProvider(GCDynamicRootFn fn) {
    auto& p = Providers();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == fn) {
            p.erase(p.begin() + long(i));
            return;
        }
}

// Used by the mark step (GCMarkSweep.cpp).
void GC_CollectDynamicRoots(CGCGeneration& gen) {
    for (GCDynamicRootFn fn : Providers()) gen.AddDynamicRoot(fn(), true);
    GC_AddRuntimeRoots(gen);
}

int32_t GetNewObjGCGen() { return g_NewObjGCgen; }

bool IsObjectMarked(const ZVObjectBase* obj) { return obj->m_markCounter >= ZVObjectBase::ms_currentCounter; }

void AddGCRefObj(ZVObjectBase* obj, bool ignoreGen, ZVObjectBase*, bool) {
    if (!obj) return;
    if (obj->m_flags & GC_FLAG_QUEUED) return;
    if (IsObjectMarked(obj)) return;
    if (!ignoreGen && obj->m_generation > g_MaxGen) return;
    obj->m_flags |= GC_FLAG_QUEUED;
    PushGray(obj, false, ignoreGen);
}

void RVALUE_GC(const RValue* v, uint32_t*, int32_t) {
    switch (KIND_OF(v)) {
        case KIND_ARRAY:
            if (v->pRefArray) AddGCRefObj(v->pRefArray->m_holder, false);
            break;
        case KIND_STRUCT:
        case KIND_ACCESSOR:
            AddGCRefObj(v->pObj, false);
            break;
        default:
            break;
    }
}

// Resolved at once rather than queued as a value entry: the cell may be
// overwritten before the entry would be processed.
void AddGCRefRValue(const RValue* v, ZVObjectBase*) {
    if (v) RVALUE_GC(v, nullptr, 0);
}

void DeterminePotentialRoot(ZVObjectBase* container, ZVObjectBase* stored) {
    // With no collector running there are no generations to keep consistent.
    if (!g_fGarbageCollection) return;
    if (!IsMainThread()) {
        // The root maps and the gray list belong to the main thread; touching
        // them here would race the collector. Record the store and let the
        // next collection step apply it.
        ErrorIfNotMainThread("You are copying a struct/array to another struct/array or a data structure on a thread");
        if (container && stored) {
            std::lock_guard<std::mutex> lock(s_pendingLock);
            s_pendingBarriers.emplace_back(container, stored);
        }
        return;
    }
    if (container == nullptr || stored == nullptr) return;
    ++g_GCActivity;
    ZVObjectBase* P = container;
    ZVObjectBase* V = stored;
    bool queued = false;
    if (g_GCstate == kGCStateMarking && Collectable(V) && (IsObjectMarked(P) || CreatedThisCollection(P))) {
        AddGCRefObj(V, false);
        queued = true;
    }
    const int32_t gp = P->m_generation;
    const int32_t gv = V->m_generation;
    if (gp > gv && gv >= 0 && gp < GC_NUM_GENERATIONS) {
        V->m_flags |= GC_FLAG_ROOT;
        g_GCGens[gv].InsertRoot(V);
        if (g_GCstate == kGCStateMarking && !queued && Collectable(V)) AddGCRefObj(V, false);
        for (int32_t g = gv + 1; g < gp; ++g) {
            P->m_flags |= GC_FLAG_ROOT | GC_FLAG_CONTAINER_ROOT;
            g_GCGens[g].InsertRoot(P);
        }
        // An old object's reference to a young one enters through a root.
        KESTOVA_ASSERT(g_GCGens[gv].IsRoot(V));
    }
    // While marking, a marked container never hides an unqueued object.
    KESTOVA_ASSERT(g_GCstate != kGCStateMarking || !Collectable(V) || !IsObjectMarked(P) || IsObjectMarked(V) ||
                   (V->m_flags & GC_FLAG_QUEUED) != 0 || V->m_generation > g_MaxGen);
}

namespace {

void GC_ApplyPendingBarriers() {
    std::vector<std::pair<ZVObjectBase*, ZVObjectBase*>> pending;
    {
        std::lock_guard<std::mutex> lock(s_pendingLock);
        pending.swap(s_pendingBarriers);
    }
    for (auto& p : pending) DeterminePotentialRoot(p.first, p.second);
}

}  // namespace

void GCCollectHint(ZVObjectBase* obj) {
    if (obj == nullptr) return;
    ++g_GCActivity;
    if (obj->m_generation > g_GenToCollectHint) g_GenToCollectHint = obj->m_generation;
}

void RemoveGCRoot(ZVObjectBase* obj) {
    if (!obj) return;
    ++g_GCActivity;
    for (int32_t g = 0; g <= obj->m_generation && g < GC_NUM_GENERATIONS; ++g) g_GCGens[g].RemoveRoot(obj);
}

void GC_ForgetUncollected(ZVObjectBase* obj) {
    if (!obj) return;
    {
        std::lock_guard<std::mutex> lock(s_pendingLock);
        std::erase_if(s_pendingBarriers,
                      [obj](const auto& store) { return store.first == obj || store.second == obj; });
    }
    RemoveGCRoot(obj);
}

// ---- scheduling -----------------------------------------------------------------

namespace {

int32_t ChooseNextGeneration(int32_t c) {
    CGCGeneration& G = g_GCGens[c];
    const int32_t T = G.m_touched;
    const int32_t F = G.m_freed;
    const int64_t t = G.m_time;
    if (T <= g_GCobjectthresh && t <= g_GCexecutiontimethresh) return 0;
    const int32_t divisor = G.m_baselineTouched - G.m_baselineFreed;
    const double growth = divisor > 0 ? double(T - F) / double(divisor) : 0.0;
    if (c >= 3) {
        if (growth > g_GCgrowththresh) {
            g_GCGens[3].m_baselineTouched = g_GCGens[3].m_touched;
            return 3;
        }
        return 0;
    }
    if (growth > g_GCgrowththresh) return c + 1;
    if (T > 0) {
        const float E = G.m_efficiency;
        if (E == 0.0f) return c + 1;
        if (E > 0.0f) {
            const double r = double(F) / double(T);
            G.m_efficiency = float(E * g_GCefficiencyupscale);
            if (r < g_GCefficiencythresh && r / double(E) < g_GCefficiencythreshscale) return c + 1;
        }
    }
    if (c == 1 || c == 2) {
        const int64_t younger = g_GCGens[c - 1].m_time;
        if (younger > 0 && double(t) / double(younger) > g_GCtimescalethresh) return c + 1;
    }
    return 0;
}

int32_t ApplyHint(int32_t g) {
    if (g_UseGCCollectHint) {
        const int32_t hint = g_GenToCollectHint < 2 ? g_GenToCollectHint : 2;
        const int32_t h = hint + 1;
        if (h > g) g = h;
        g_GenToCollect = g;
        g_GenToCollectHint = -1;
    }
    return g;
}

// What the last completed automatic collection began with, for putting off
// the next one at rest (RestingStep).
struct RestingBase {
    bool valid = false;
    uint64_t activity = 0;  // g_GCActivity when it began
    int32_t generation = -1;
    int32_t skipped = 0;  // steps put off since
};
RestingBase s_resting;
uint64_t s_activityAtStart = 0;

// After a collection completed: which one it was and which comes next.
void CountCompletedCollection() {
    const int32_t c = g_GenToCollect;
    // It freed nothing and nothing happened since it began: the next one
    // of that generation would find exactly what it found.
    s_resting.valid = c >= 0 && c < GC_NUM_GENERATIONS && g_GCGens[c].m_freed == 0;
    s_resting.activity = s_activityAtStart;
    s_resting.generation = c;
    s_resting.skipped = 0;
    g_LastGenCollected = c;
    if (c >= 0 && c < GC_NUM_GENERATIONS) g_GenToCollect = ChooseNextGeneration(c);
    ++g_GCframe;
}

// After a collection was abandoned, for dispose methods or for a forced one
// before it could finish: its objects are due again.
void CountAbandonedCollection() {
    s_resting.valid = false;
    g_LastGenCollected = g_GenToCollect;
    ++g_GCframe;
    g_GCstate = kGCStateIdle;
}

// Completes the sweep under way, which has freed part of its dead and must
// free the rest before a forced collection marks again. It is booked under
// its own generation, whatever a request for the forced one (gc_collect)
// put in g_GenToCollect, and that request stands after it.
void FinishSweepUnderWay() {
    const int32_t requested = g_GenToCollect;
    g_GenToCollect = g_GCcollectinggen;
    MarkAndSweepGen(g_GCcollectinggen, g_GCframe, true);
    if (g_GCstate == kGCStateIdle)
        CountCompletedCollection();
    else
        CountAbandonedCollection();
    g_GenToCollect = requested;
}

// An automatic step that would begin a collection finding what the last one
// found: that one freed nothing, it was of the generation next in turn, and
// since it began no object was made, no reference stored into a collectable
// object, no root or global object removed and no hint raised. Such a
// collection marks the same objects again (at rest, every frame, the same
// hundred or so young objects: some 50 us a frame) and frees nothing, so it
// is put off, for at most kGCRestingStepsBetweenCollections steps: a
// reference dropped with no such sign (a value released in place) leaves
// its object to the collection after that, about a second later at 60
// steps a second, where the frame loop would have run one every step.
bool RestingStep(int32_t g) {
    if (!g_GCPutOffRestingCollections || g >= 0 || g_fForceSingleGC || g_GCstate != kGCStateIdle || !s_resting.valid)
        return false;
    if (g_GCActivity != s_resting.activity || g_GenToCollectHint >= 0 || g_GenToCollect != s_resting.generation)
        return false;
    if (s_resting.skipped >= kGCRestingStepsBetweenCollections) return false;
    ++s_resting.skipped;
    return true;
}

}  // namespace

void DoGenerationalGC(int32_t g) {
    g_fDidGC = false;
    // Objects made since the last step count from here, whether or not the step runs.
    GC_ResetPressure();
    if (!g_fGarbageCollection) return;
    if (!g_fDoGC && !g_fForceSingleGC) return;
    // A dispose method run by this step makes objects without stepping again.
    struct StepRunning {
        bool was = g_GCStepRunning;
        StepRunning() { g_GCStepRunning = true; }
        ~StepRunning() { g_GCStepRunning = was; }
    } stepRunning;
    GC_ApplyPendingBarriers();
    if (RestingStep(g)) return;
    if ((g >= 0 || g_fForceSingleGC) && g_GCstate == kGCStateSweeping) FinishSweepUnderWay();
    bool forced = false;
    if (g >= 0 || g_fForceSingleGC) {
        forced = true;
        g_GCstate = kGCStateIdle;
        g_fForceSingleGC = false;
        if (g >= 0)
            g_GenToCollect = g;
        else
            g = ApplyHint(g_GenToCollect);
    } else {
        g_fForceSingleGC = false;
        if (g_GCstate != kGCStateIdle)
            g = g_GenToCollect;
        else
            g = ApplyHint(g_GenToCollect);
    }
    if (g_GCstate == kGCStateIdle) {
        // The collected generation's own map too: its roots are walked
        // position by position, so a map left large by a busy spell (or
        // handed down emptied by a promotion, which keeps its capacity)
        // cost every collection of it a walk over that capacity, tens of
        // microseconds a frame for a handful of roots.
        for (int32_t i = 0; i <= g && i < GC_NUM_GENERATIONS; ++i) {
            GCObjectMap* m = g_GCGens[i].m_pRoots;
            if (m->GetCapacity() >= 17 && m->GetCapacity() > 16 * m->GetCount()) m->Shrink();
        }
    }
    if (g_GCstate == kGCStateIdle) s_activityAtStart = g_GCActivity;
    MarkAndSweepGen(g, g_GCframe, forced);
    if (g_GCstate == kGCStateMarking || g_GCstate == kGCStateSweeping) return;
    if (g_GCstate == kGCStateSwept) return CountAbandonedCollection();
    CountCompletedCollection();
}

void DoGenerationalGC() { DoGenerationalGC(-1); }

namespace {

void CollectEverything() {
    const bool doGC = g_fDoGC;
    g_fDoGC = true;
    DoGenerationalGC(4);
    if (g_UseMultithreadedGC) GC_ReclaimAll();
    g_fDoGC = doGC;
}

}  // namespace

void DoFullGC() {
    if (!g_fGarbageCollection || g_fHeadless) return;
    CollectEverything();
}

namespace {

bool s_collectAtHeadlessGameEnd = false;

}  // namespace

void GC_SetCollectAtHeadlessGameEnd(bool on) { s_collectAtHeadlessGameEnd = on; }

void DoFullGCAtGameEnd() {
    if (!g_fGarbageCollection || (g_fHeadless && !s_collectAtHeadlessGameEnd)) return;
    CollectEverything();
}

void ResetGC() {
    if (g_UseMultithreadedGC) GC_ReclaimAll();
    g_GenToCollect = 0;
    g_GCframe = 0;
    s_resting = RestingBase();
    for (int32_t i = 0; i < GC_NUM_GENERATIONS; ++i) g_GCGens[i].Reset();
}

void FreeAllObjects() {
    if (g_UseMultithreadedGC) GC_ReclaimAll();
    if (g_pGlobal)
        for (int32_t i = 0; i < GC_NUM_GENERATIONS; ++i) g_GCGens[i].RemoveRoot(g_pGlobal);
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    GC_ForgetRuntimeRoots();
}

void GC_BeginGameData() {
    for (int32_t i = 0; i < GC_NUM_GENERATIONS; ++i) g_GCGens[i].m_index = i;
    g_NewObjGCgen = 4;
}

void GC_EndGameData() { g_NewObjGCgen = 0; }

// ---- diagnostics ------------------------------------------------------------------

void ZVKTL_Check() {}
