// One collection step: marking under the time budget, filter, dispose, sweep,
// root promotion, compaction with object promotion, and the statistics.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCObjectMap.h"
#include "runtime/core/gc/GCPrefetch.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCRunningRoots.h"
#include "runtime/core/gc/GCStepTrace.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/gc/StepChunks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"

uint32_t* g_pGCMap = nullptr;
int32_t g_GCMapSize = 0;
ZVObjectBase** g_pGCPreSweepList = nullptr;
int32_t g_GCPreSweepListNum = 0;
int32_t g_GCPreSweepListMax = 0;

// ---- the object base's marking ---------------------------------------------------

namespace {

// A member table of at least this many entries (about twenty members and
// up) is not queued in one go when marking's step marks its object: the step
// walks it a few entries at a time under its budget, and a later step goes
// on with it (see MemberWalk). Smaller tables cost no more than an entry.
constexpr int32_t kWalkedTableSize = 64;
// The object marking's step is marking now, whose large member table it
// walks itself (null: every table is queued in one go, as for the other
// collectors and any object a class's own marking reaches), and the object
// whose table was left for it.
const ZVObjectBase* s_walkMembersOf = nullptr;
ZVObjectBase* s_membersLeft = nullptr;

// Queues the objects the entries [from, to) of a member table refer to. The
// member's cell two distances ahead is asked for.
inline void QueueMembers(const StructVarsMap* vars, int32_t from, int32_t to) {
    const StructVarsMap::Element* elements = vars->m_elements;
    const int32_t size = vars->m_curSize;
    for (int32_t i = from; i < to; ++i) {
        if (i + 2 * kGCPrefetchAhead < size && elements[i + 2 * kGCPrefetchAhead].v)
            __builtin_prefetch(elements[i + 2 * kGCPrefetchAhead].v);
        const StructVarsMap::Element& e = elements[i];
        if (e.hash != 0 && e.v) AddGCRefRValue(e.v);
    }
}

}  // namespace

bool ZVObjectBase::Mark4GC(uint32_t* map, int32_t numBits) {
    const bool ignore = g_IgnoreGen;
    g_IgnoreGen = false;
    if (!ignore && m_generation > g_MaxGen) return false;
    if (m_markCounter >= ms_currentCounter) return false;
    m_markCounter = ms_currentCounter;
    ++g_objectstouched;
    m_flags &= ~uint32_t(GC_FLAG_DISPOSED);
    if (m_kind == OBJECT_KIND_SCRIPTREF) {
        auto* ref = static_cast<CScriptRef*>(this);
        AddGCRefRValue(&ref->m_scope);
        AddGCRefRValue(&ref->m_boundSelf);
        AddGCRefObj(ref->m_pStatic, false);
    }
    if (m_slot >= 0 && m_slot < numBits && map) map[m_slot >> 5] |= 1u << (m_slot & 31);
    AddGCRefObj(m_pPrototype, false);
    // A kept locals record still reads its enclosing scope's variables.
    if ((m_flags & ZVOBJ_SCOPE) && m_pPrev) AddGCRefObj(m_pPrev, false);
    if (m_zvvarsMap.IsInline()) {
        for (int32_t i = 0; i < m_zvvarsMap.InlineCount(); ++i) AddGCRefRValue(m_zvvarsMap.PeekInlineCell(i));
    } else if (const StructVarsMap* vars = m_zvvarsMap.PeekMap()) {
        if (this == s_walkMembersOf && vars->m_curSize >= kWalkedTableSize && m_slot >= 0)
            s_membersLeft = this;
        else
            QueueMembers(vars, 0, vars->m_curSize);
    }
    for (uint32_t i = 0; i < m_numWeakRefs; ++i) AddGCRefObj(reinterpret_cast<ZVObjectBase*>(m_pWeakRefs[i]), false);
    return true;
}

namespace {

inline bool CreatedThisCollection(const ZVObjectBase* o) {
    return o->m_createCounter == ZVObjectBase::ms_currentCounter;
}

// False when the map cannot grow to the slot table: it is then left as it
// was, too small to mark the table with.
bool ResizeMarkMap(bool clearAll) {
    const int32_t words = (g_slotObjects.m_capacity + 31) / 32;
    if (words != g_GCMapSize) {
        if (!MemoryManager::Resize(g_pGCMap, size_t(words > 0 ? words : 1), __FILE__, __LINE__)) return false;
        if (words > g_GCMapSize && !clearAll)
            std::memset(g_pGCMap + g_GCMapSize, 0, sizeof(uint32_t) * size_t(words - g_GCMapSize));
        g_GCMapSize = words;
    }
    if (clearAll && g_pGCMap) std::memset(g_pGCMap, 0, sizeof(uint32_t) * size_t(g_GCMapSize));
    return true;
}

void ClearGrayList() {
    // Entries before the cursor were marked, which took their flag off; only
    // a collection cut short leaves queued objects behind it.
    for (int32_t i = g_consideringGCRef; i < g_numGCRefs; ++i)
        if (!GCRefAt(i).isValue && GCRefAt(i).p)
            static_cast<ZVObjectBase*>(GCRefAt(i).p)->m_flags &= ~uint32_t(GC_FLAG_QUEUED);
    g_numGCRefs = 0;
    g_consideringGCRef = 0;
}

void QueueRoot(ZVObjectBase* obj) {
    if (!obj || (obj->m_flags & GC_FLAG_QUEUED) || IsObjectMarked(obj)) return;
    AddGCRefObj(obj, true);
}

// Entries [0, s_preSweepPresent) of the pre-sweep list lie on pages made
// present; the list is reserved whole when a sweep begins (see
// ReservePreSweep) and its pages made present a few at a time as the filter
// reaches them.
int32_t s_preSweepPresent = 0;
constexpr int32_t kPreSweepPresentAhead = 1024;
constexpr int32_t kPreSweepPresentLow = 512;

bool GrowPreSweep(int32_t max) {
    // Only entries below the count are read: the grown part stays uncleared.
    void* p = MemoryManager::ReAlloc(g_pGCPreSweepList, sizeof(ZVObjectBase*) * size_t(max), __FILE__, __LINE__, false);
    if (!p) return false;
    if (p != g_pGCPreSweepList) s_preSweepPresent = 0;
    g_pGCPreSweepList = static_cast<ZVObjectBase**>(p);
    g_GCPreSweepListMax = max;
    return true;
}

// The filter lists at most one object for each slot of the range, so the
// list is given that room before it starts (at least a megabyte, which the
// memory manager maps from the kernel: its pages cost nothing until used).
// Doubling it as the filter goes copied it and faulted in its new pages all
// at once, hundreds of microseconds inside one step of the first sweeps.
void ReservePreSweep(int32_t slots) {
    constexpr int32_t kLeast = int32_t((size_t(1) << 20) / sizeof(ZVObjectBase*));
    const int32_t want = slots > kLeast ? slots : kLeast;
    if (g_GCPreSweepListMax < want) GrowPreSweep(want);
}

// PushPreSweep's way when the list's present pages run low or it is full.
__attribute__((noinline)) void PushPreSweepSlow(ZVObjectBase* obj) {
    if (g_GCPreSweepListNum + kPreSweepPresentLow >= s_preSweepPresent && g_pGCPreSweepList) {
        const int32_t want = g_GCPreSweepListNum + kPreSweepPresentAhead;
        const int32_t to = want < g_GCPreSweepListMax ? want : g_GCPreSweepListMax;
        if (to > s_preSweepPresent) {
            GC_MakePresent(g_pGCPreSweepList + s_preSweepPresent, g_pGCPreSweepList + to);
            s_preSweepPresent = to;
        }
    }
    if (g_GCPreSweepListNum >= g_GCPreSweepListMax &&
        !GrowPreSweep(g_GCPreSweepListMax > 0 ? g_GCPreSweepListMax * 2 : 1))
        return;
    g_pGCPreSweepList[g_GCPreSweepListNum++] = obj;
}

// Lists a dead object for the sweep; in line, as the filter lists nearly
// every object of a young collection.
inline void PushPreSweep(ZVObjectBase* obj) {
    if (g_GCPreSweepListNum + kPreSweepPresentLow < s_preSweepPresent && g_GCPreSweepListNum < g_GCPreSweepListMax) {
        g_pGCPreSweepList[g_GCPreSweepListNum++] = obj;
        return;
    }
    PushPreSweepSlow(obj);
}

// Whether PushPreSweep would take each of a whole word's 32 objects in line:
// the filter then lists them without asking for each.
inline bool PreSweepHoldsAWord() {
    return g_GCPreSweepListNum + 32 + kPreSweepPresentLow < s_preSweepPresent &&
           g_GCPreSweepListNum + 32 <= g_GCPreSweepListMax;
}

int64_t StepBudget(int64_t now) {
    int64_t B = g_GC_opt_targetframeexectime;
    if (B < 0) {
        B = -B;
        if (g_GameTimer.IsFixedRate()) {
            const double fps = g_GameTimer.GetFrameRate() > 0 ? g_GameTimer.GetFrameRate() : 60.0;
            int64_t A = g_lasttime + int64_t(1000000.0 / fps) - now;
            if (g_durationToPreFlip >= 0) {
                const int64_t used = g_GC_prevframestarttime + g_GC_prevframeexectime;
                const int64_t cut = g_durationToPreFlip - used;
                A -= cut > 0 ? cut : 0;
            }
            const int64_t dyn = A - g_GC_opt_targetframeexectime_dynmargin;
            if (dyn > B) B = dyn;
        }
    }
    return B;
}

// Calls an object's dispose method with the object as self and no arguments.
void CallDispose(ZVObjectBase* self, RValue* method) {
    RValue callee = *method;  // the cell may move while the method runs
    RValue result;
    SET_UNDEFINED(&result);
    Call_RValue(self, &result, &callee, 0, nullptr);
    FREE_RValue(&result);
}

// Set on the objects one synchronous sweep is about to free.
constexpr uint32_t GC_FLAG_DYING = 0x80;

inline bool InSweep(const ZVObjectBase* obj, int32_t g) {
    return !CreatedThisCollection(obj) && obj->m_generation <= g;
}

inline void ForgetIfDying(RValue* v) {
    if (KIND_OF(v) == KIND_ARRAY && v->pRefArray && v->pRefArray->m_holder &&
        (v->pRefArray->m_holder->m_flags & GC_FLAG_DYING))
        SET_UNDEFINED(v);
}

// Freeing on the main thread releases each dead object's values at once, and
// releasing an array value touches its record. When the array dies in the
// same sweep its record may already be gone, so such references are dropped
// without a release first (nobody is left to count them): every object the
// sweep frees is flagged, then each drops its references to flagged arrays,
// all before the first is freed (an array freed first takes its record with
// it, which the test reads).
void ForgetArraysDyingWith(ZVObjectBase* obj) {
    obj->m_zvvarsMap.ForEachCell([](int32_t, RValue* cell) { ForgetIfDying(cell); });
    if (obj->m_kind == OBJECT_KIND_ARRAY) {
        RefDynamicArrayOfRValue* a = static_cast<GCArrayThing*>(obj)->m_pArray;
        if (a)
            for (int32_t e = 0; e < a->m_length; ++e) ForgetIfDying(&a->m_items[e]);
    }
}

void RemoveFromRoots(ZVObjectBase* obj) {
    const int32_t gen = obj->m_generation;
    if (obj->m_flags & GC_FLAG_CONTAINER_ROOT) {
        for (int32_t k = 0; k <= gen && k < GC_NUM_GENERATIONS; ++k) g_GCGens[k].RemoveRoot(obj);
    } else if (gen >= 0 && gen < GC_NUM_GENERATIONS) {
        g_GCGens[gen].RemoveRoot(obj);
    }
    ++g_GCnumrootremovals;
}

void PromoteRoots(int32_t g) {
    if (g < 2) return;
    GCObjectMap* from = g_GCGens[g - 2].m_pRoots;
    from->ForEach([&](ZVObjectBase* o) { g_GCGens[g - 1].InsertRoot(o); });
    // Maps of generations 0 .. g-3 move up by one; generation 0 takes g-2's former map, emptied.
    for (int32_t k = g - 2; k >= 1; --k) g_GCGens[k].m_pRoots = g_GCGens[k - 1].m_pRoots;
    from->Clear();
    g_GCGens[0].m_pRoots = from;
}

// How many words of 32 slots ahead compaction asks for the survivors.
constexpr int32_t kCompactWordsAhead = 8;

void CompactAndPromote(int32_t g, int32_t firstListed, int32_t survivors) {
    const bool sparse = g_GCrangestart < g_GCrangeend && survivors > 0 &&
                        double(g_GCrangeend - g_GCrangestart) / double(survivors) > 2.0;
    if (g < 2 && !sparse) return;
    const int32_t top = g < 2 ? g : g - 2;
    int32_t lo = 2147483647, hi = -1;
    for (int32_t k = 0; k <= top; ++k) {
        if (g_GCGens[k].m_minSlot < lo) lo = g_GCGens[k].m_minSlot;
        if (g_GCGens[k].m_maxSlot > hi) hi = g_GCGens[k].m_maxSlot;
        g_GCGens[k].ClearRange();
    }
    if (hi < 0) return;
    int32_t start = lo;
    if (firstListed >= 0 && firstListed < start) start = firstListed;
    if (hi >= g_slotObjects.m_capacity) hi = g_slotObjects.m_capacity - 1;
    int32_t place = start;
    const int32_t lastWord = hi >> 5;
    for (int32_t w = start >> 5; w <= lastWord; ++w) {
        // Every survivor is read for its generation, and the objects lie
        // scattered: those a few words further on are asked for while this
        // word's are done.
        if (const int32_t ahead = w + kCompactWordsAhead; ahead <= lastWord)
            for (uint32_t bits = g_slotObjects.m_pBits[ahead]; bits != 0; bits &= bits - 1)
                if (const ZVObjectBase* o = g_slotObjects.m_pObjects[(ahead << 5) + __builtin_ctz(bits)])
                    GC_PrefetchObject(o);
        const uint32_t bits = g_slotObjects.m_pBits[w];
        if (bits == 0) continue;
        for (int32_t b = 0; b < 32; ++b) {
            const int32_t s = (w << 5) + b;
            if (s < start || s > hi) continue;
            if (!(bits & (1u << b))) continue;
            ZVObjectBase* obj = g_slotObjects.m_pObjects[s];
            if (!obj) continue;
            if (obj->m_generation < g - 1) ++obj->m_generation;
            if (place < s) {
                g_slotObjects.moveSlot(s, place);
                obj->m_slot = place;
            }
            ++place;
            const int32_t gen = obj->m_generation;
            if (gen >= 0 && gen < GC_NUM_GENERATIONS) g_GCGens[gen].UpdateRange(obj->m_slot);
        }
    }
    g_slotObjects.resetFreeRanges(place);
}

void FinishStatistics(int32_t g, int32_t n, int64_t stepTime, uint32_t maxRootAge) {
    CGCGeneration& G = g_GCGens[g];
    const int32_t c = G.m_lastCompletion;
    if (c == -1) {
        G.m_baselineTouched = g_objectstouched;
        G.m_baselineFreed = G.m_freed;
        G.m_refGeneration = g;
    } else if (c + 1 < n) {
        G.m_refGeneration = g;
        for (int32_t k = g + 1; k < GC_NUM_GENERATIONS; ++k) {
            CGCGeneration& K = g_GCGens[k];
            if (K.m_lastCompletion > c) {
                G.m_baselineTouched = g_objectstouched;
                G.m_efficiency =
                    g_objectstouched > 0 ? float(G.m_freed) / float(g_objectstouched) : g_GCinitialcollectionefficiency;
                G.m_prevMaxRootAge = G.m_maxRootAge;
                G.m_refGeneration = k;
            }
        }
    }
    G.m_maxRootAge = maxRootAge;
    G.m_lastCompletion = n;
    G.m_touched = g_objectstouched;
    G.m_time += stepTime;
    g_GCtotalelapsedtime = stepTime;
    g_GC_prevframeexectime = stepTime;
    g_GCstate = kGCStateIdle;
    g_GCrangestart = g_GCrangeend = 0;
    g_fDidGC = true;
}

uint32_t s_maxRootAge = 0;

// The walk over the collected generation's root map, queuing each root: a
// collection's first steps go on with it under the budget, as with the
// gray list, instead of queuing every root before the first clock read
// (a cache miss each: 1,000 roots took 50-140 µs). It goes on from `next`
// while the map has moved no entry since the step before (see
// GCObjectMap::GetMoves); otherwise it starts again from the table's start,
// as an entry may have moved behind it (queuing is idempotent). Roots added
// while marking need no walk: the write barrier queues them. After a few
// restarts in one collection the walk finishes within its step, so that a
// map changed between every two steps still gets walked.
struct RootWalk {
    GCObjectMap* map = nullptr;  // null: no walk to do
    int32_t next = 0;
    uint32_t moves = 0;
    int32_t restarts = 0;
    int32_t queued = 0;  // roots queued, for the work count
};
RootWalk s_rootWalk;
constexpr int32_t kMostRootWalkRestarts = 3;
// Queuing a root costs what queuing a member does, so as many count as one
// unit of work; empty table positions are only read in order.
constexpr int32_t kRootPositionsPerUnit = 1024;

// The walk over the member table of the object marked last, when the table
// is large (kWalkedTableSize): the step queues its members a few entries at
// a time with the rest of marking's work, and where the step's time runs
// out part way the next marking step goes on with it before the gray list
// (a root container's thousand members, queued in one go, took 100-750 µs
// in one piece past any deadline). Scripts run between the steps; what
// they may do to the object:
// - store into it: the write barrier queues the value, as the object is
//   marked;
// - move an entry behind the walk (growth, a removal, an insertion round the
//   table's end, a cell replaced; StructVarsMap::GetMoves), or give the
//   object another table: the walk starts again from the table's start
//   (queuing is idempotent), and after a few restarts it finishes within
//   its step, so that a table changed between every two steps still gets
//   walked;
// - free it: its slot no longer holds it, and the walk is dropped (nothing
//   is reached through a freed object). The object is read only once the
//   slot table says it is still there. An object made in its place since
//   is new to this collection: the barrier queues whatever is stored into
//   it, so a walk over it may only queue more than needed.
struct MemberWalk {
    ZVObjectBase* obj = nullptr;  // null: no walk under way
    int32_t slot = -1;
    const StructVarsMap* map = nullptr;
    uint32_t moves = 0;
    int32_t next = 0;
    int32_t restarts = 0;
    int32_t queued = 0;  // members queued, for the work count
};
MemberWalk s_memberWalk;
constexpr int32_t kMostMemberWalkRestarts = 3;
// Entries of a walked member table read between two looks at the work
// count. The walk is priced as the queuing it replaces (a unit for each
// kQueuedPerEntryOfWork members queued), and the step's clock is read
// whenever the units reach the chunk, so the walk stops about one unit past
// the deadline however large the table.
constexpr int32_t kMemberPositionsPerLook = 16;

// Members queued by marking an object that count as one more entry of
// work: queuing is cheaper than marking an entry, but it touches each queued
// object, and a large object queues many at once.
constexpr int32_t kQueuedPerEntryOfWork = 64;

// Marking's chunks between clock reads (see StepChunks.h): an entry whose
// object is in the cache costs a few nanoseconds, a parent whose members are
// all scattered a thousand times more, so the units between reads follow
// what the last chunk measured, never past g_GCrefchunksize units.
// Units of work between clock reads, as last measured (0: not yet). Where a
// collection starts, its first chunks start small (kUnitsPerCheckAtStart):
// what was measured at the end of the last one (members of objects long
// marked, or the sweep) says nothing of the roots and parents marked first.
int32_t s_unitsPerCheck = 0;

// The part of a collection after marking, which may span steps: the filter
// walks the collected slots from `slot`, listing the unmarked; the dispose
// pass looks at the listed objects up to `disposed`; on the main thread
// every object to free is flagged (up to `flagged`) and then drops its
// references to arrays dying with it (up to `forgotten`); then the list is
// freed from its end down to `next`; last, roots are promoted and survivors
// compacted, in one piece (Settle).
enum class SweepPhase : int32_t { Filter, Dispose, Flag, Forget, Free, Settle };
struct SweepProgress {
    SweepPhase phase = SweepPhase::Filter;
    int32_t slot = 0;
    int32_t disposed = 0;
    bool disposeCalled = false;
    int32_t flagged = 0;
    int32_t forgotten = 0;
    int32_t next = 0;
    bool deferred = false;  // the dead go to the collector thread rather than being freed here
    int32_t firstListed = -1;
    int32_t survivors = 0;
    int32_t unitsPerCheck = kUnitsPerCheckAtStart;  // of the phase running
};
SweepProgress s_sweep;
// What root promotion and compaction took at the end of the last collection
// of each generation, microseconds.
int64_t s_lastSettleMicros[GC_NUM_GENERATIONS] = {};
// Objects in the slot table when the last collector step ended.
int32_t s_countAfterLastStep = -1;

// Work between two clock reads: slots filtered (most are whole words of
// marked survivors), and objects flagged or cleared of dying arrays.
constexpr int32_t kFilterSlotsPerCheck = 1024;
constexpr int32_t kFlagsPerCheck = 256;
// Listed objects looked at for a dispose method.
constexpr int32_t kDisposeLooksPerCheck = 256;
// The least work of a step for each object made since the step before.
constexpr int32_t kWorkPerObjectMade = 8;

// Objects made since the last collector step ended. Before the first step
// every object was made since "the last one". Nothing is freed while
// marking, so then the growth of the slot table is what the program made.
int32_t ObjectsMadeSinceLastStep() {
    const int32_t made =
        s_countAfterLastStep >= 0 ? g_slotObjects.m_count - s_countAfterLastStep : g_slotObjects.m_count;
    return made > 0 ? made : 0;
}

// The least marking a step inside a call does for each object made since
// the step before, in units of work (see MarkAndSweepGen). One: marking
// what is alive then ends before the call has made as many objects again.
// More would end it sooner, but a step that comes every eighth of the heap
// (GCPressure.cpp) would then mark the whole of a large young heap at once.
constexpr int32_t kMarkingPerObjectMade = 1;

// Goes on with the collection after marking as far as the deadline allows;
// at its end promotes, compacts and completes the collection.
void ContinueSweep(int32_t g, int32_t n, bool forced, int64_t stepStart, int64_t deadline);

}  // namespace

void GC_SlotCapacityGrew() {
    // Marks of a collection in progress are kept; new words start clear.
    ResizeMarkMap(false);
    // A collection queues each object at most once.
    GC_ReserveGray(g_slotObjects.m_capacity);
    ReservePreSweep(g_slotObjects.m_capacity);
}

void MarkAndSweepGen(int32_t g, int32_t n, bool forced) {
    if (!g_fGarbageCollection) {
        g_fDidGC = true;
        return;
    }
    const int64_t stepStart = g_GCClock();
    GCTraceBegin(stepStart);
    struct NoteCountAfterStep {
        ~NoteCountAfterStep() {
            s_countAfterLastStep = g_slotObjects.m_count;
            GCTraceEnd();
        }
    } noteCount;
    bool collectionBegun = false;
    if (g_GCstate == kGCStateIdle) {
        if (g < 0 || g > 4) {
            g_GC_prevframestarttime = stepStart - g_lasttime;
            g_GC_prevframeexectime = 0;
            return;
        }
        // Without a map over the whole table no collection begins: marks
        // and the sweep would run past it.
        if (!ResizeMarkMap(true)) return;
        ++ZVObjectBase::ms_currentCounter;
        g_GCcollectinggen = g;
        CGCGeneration& G = g_GCGens[g];
        G.m_prevTime = G.m_time;
        G.m_time = 0;
        int32_t lo = 2147483647, hi = -1;
        for (int32_t k = 0; k <= g; ++k) {
            if (g_GCGens[k].m_minSlot < lo) lo = g_GCGens[k].m_minSlot;
            if (g_GCGens[k].m_maxSlot > hi) hi = g_GCGens[k].m_maxSlot;
        }
        if (hi < 0) {
            g_GCrangestart = g_GCrangeend = 0;
        } else {
            g_GCrangestart = lo;
            g_GCrangeend = hi + 1;
        }
        ClearGrayList();
        GCTrace(GCStepPhase::Roots);
        collectionBegun = true;
        g_GCstate = kGCStateMarking;
        g_objectstouched = 0;
        g_MaxGen = g;
        s_unitsPerCheck = kUnitsPerCheckAtStart;
        s_maxRootAge = 0;
        s_rootWalk = RootWalk{G.m_pRoots, 0, G.m_pRoots->GetMoves(), 0};
        s_memberWalk = MemberWalk{};
    } else {
        ResizeMarkMap(false);
        g = g_GCcollectinggen;
    }
    CGCGeneration& G = g_GCGens[g];

    // Budget.
    const int64_t B = StepBudget(stepStart);
    const int64_t deadline = stepStart + B;
    g_GC_prevframestarttime = stepStart - g_lasttime;
    g_GCtotalstarttime = stepStart;
    GCTraceDeadline(deadline);

    if (g_GCstate == kGCStateSweeping) {
        ContinueSweep(g, n, forced, stepStart, deadline);
        return;
    }

    // Dynamic roots, rebuilt every step.
    GCTrace(GCStepPhase::Roots);
    G.ResetDynamicRoots();
    GC_CollectDynamicRoots(G);
    for (int32_t i = 0; i < G.m_numDynamicRoots; ++i) QueueRoot(G.m_pDynamicRoots[i]);
    // Inside a call the running code's values are roots too; each marking
    // step takes them afresh, so the step that ends marking has the ones
    // held when it ran (at the frame's end no script code is running).
    if (g_GCStepInsideCall) GC_VisitRunningCodeRoots(&QueueRoot);

    // Minimum entries per step, following the growth of the object count.
    const int32_t occupied = g_slotObjects.m_count;
    int32_t minimum = 0;
    if (g_GClastnumslotobjects >= 0) {
        const int32_t grown = occupied - g_GClastnumslotobjects;
        g_GCminrefstotest = (1.0 - g_GCrefstotestblend) * g_GCminrefstotest +
                            g_GCrefstotestblend * g_GCminrefstotestmul * double(grown > 0 ? grown : 0);
        minimum = int32_t(g_GCminrefstotest);
    }
    g_GClastnumslotobjects = occupied;

    // Marking, checked against the deadline by the work done: an entry is
    // one unit of work, and every full piece of members it queued is one
    // more (an object with many members costs as much as several small
    // ones); the clock is read after each chunk of units, so that a step
    // overruns its budget by at most one chunk. Entries and queued members
    // share the one count, so a chunk never holds a chunk of each. The
    // minimum above is kept as the collector's pace statistic; it no longer
    // postpones the check.
    (void)minimum;
    const int32_t startEntry = g_consideringGCRef;
    const int32_t mostPerCheck = g_GCrefchunksize > 1 ? g_GCrefchunksize : 1;
    int32_t perCheck = s_unitsPerCheck > 0 && s_unitsPerCheck < mostPerCheck ? s_unitsPerCheck : mostPerCheck;
    // This chunk's units: the steady size, or less where that would run
    // past the deadline.
    int32_t chunk = perCheck;
    int64_t lastCheck = stepStart;
    int32_t work = 0;
    // A step inside a call marks at least kMarkingPerObjectMade units for
    // each object made since the step before, whatever the clock reads. Held
    // to its budget alone, a step marks a chunk and stops where the budget
    // covers little work (a slow or busy machine, or one run under an
    // instruction counter); as the call's garbage grows the steps further
    // apart (GCPressure.cpp), marking then never ends and neither does the
    // garbage. With the floor, marking ends within a bounded amount of
    // allocation however slow the machine. On a fast one the budget marks
    // more than the floor asks unless the young live objects are many (tens
    // of thousands), so there it changes nothing. A frame's step marks to
    // its budget alone: it comes once a frame, whatever was made.
    int32_t owed = 0;
    if (g_GCStepInsideCall && !forced) {
        const int32_t made = ObjectsMadeSinceLastStep();
        owed = made < (1 << 26) ? kMarkingPerObjectMade * made : (1 << 30);
    }
    // One clock read after each chunk of work: true when the step must end.
    const auto overdue = [&]() {
        if (forced || work < chunk) return false;
        if (owed > 0) {
            owed -= work;
            work = 0;
            // What the floor did is not a chunk: measure from here.
            if (owed <= 0) lastCheck = g_GCClock();
            return false;
        }
        const int32_t done = work;
        work = 0;
        const int64_t now = g_GCClock();
        const int64_t took = now - lastCheck;
        lastCheck = now;
        GCTraceChunk(now, took, done, GCStepPhase::Mark);
        // A chunk cut short at the deadline says little of the steady size,
        // unless it was dear.
        if (chunk == perCheck || took > kChunkMicros) perCheck = NextUnitsPerCheck(chunk, took, mostPerCheck);
        s_unitsPerCheck = perCheck;
        if (now > deadline) return true;
        chunk = UnitsBeforeDeadline(perCheck, done, took, deadline - now);
        return false;
    };
    const auto endStep = [&]() {
        const int64_t spent = g_GCClock() - stepStart;
        G.m_time += spent;
        g_GC_prevframeexectime = spent;
    };
    // Goes on with the member walk under way (see MemberWalk); true when
    // the step must end with it unfinished.
    const auto walkMembers = [&]() {
        MemberWalk& walk = s_memberWalk;
        if (walk.slot >= g_slotObjects.m_capacity || g_slotObjects.m_pObjects[walk.slot] != walk.obj) {
            walk.obj = nullptr;
            return false;
        }
        const StructVarsMap* map = walk.obj->m_zvvarsMap.PeekMap();
        if (map != walk.map || (map && map->GetMoves() != walk.moves)) {
            walk.map = map;
            walk.next = 0;
            walk.queued = 0;
            ++walk.restarts;
        }
        if (!map) {
            for (int32_t i = 0; i < walk.obj->m_zvvarsMap.InlineCount(); ++i)
                AddGCRefRValue(walk.obj->m_zvvarsMap.PeekInlineCell(i));
            walk.obj = nullptr;
            return false;
        }
        const int32_t size = map->m_curSize;
        const bool bounded = walk.restarts <= kMostMemberWalkRestarts;
        while (walk.next < size) {
            const int32_t from = walk.next;
            walk.next = std::min(size, from + kMemberPositionsPerLook);
            const int32_t queuedBefore = g_numGCRefs;
            QueueMembers(map, from, walk.next);
            const int32_t units = walk.queued / kQueuedPerEntryOfWork;
            walk.queued += g_numGCRefs - queuedBefore;
            work += walk.queued / kQueuedPerEntryOfWork - units;
            if (from / kRootPositionsPerUnit != walk.next / kRootPositionsPerUnit) ++work;
            if (bounded && walk.next < size && overdue()) {
                walk.moves = map->GetMoves();
                return true;
            }
        }
        walk.obj = nullptr;
        return false;
    };
    GCTrace(collectionBegun ? GCStepPhase::MarkFirst : GCStepPhase::Mark);
    if (RootWalk& walk = s_rootWalk; walk.map) {
        GCObjectMap* map = G.m_pRoots;
        if (walk.map != map || walk.moves != map->GetMoves()) {
            walk.map = map;
            walk.next = 0;
            ++walk.restarts;
        }
        const bool bounded = walk.restarts <= kMostRootWalkRestarts;
        const int32_t size = map->GetCapacity();
        while (walk.next < size) {
            const int32_t i = walk.next++;
            if (i + kGCPrefetchAhead < size && map->ElementAt(i + kGCPrefetchAhead).hash != 0)
                GC_PrefetchObject(map->ElementAt(i + kGCPrefetchAhead).k);
            const GCObjectMap::Element& e = map->ElementAt(i);
            if (e.hash != 0) {
                ZVObjectBase* o = e.k;
                QueueRoot(o);
                if (o->m_generation == g) {
                    const uint32_t age = ZVObjectBase::ms_currentCounter - o->m_createCounter;
                    if (age > s_maxRootAge) s_maxRootAge = age;
                }
                if (++walk.queued % kQueuedPerEntryOfWork == 0) ++work;
            }
            if (i % kRootPositionsPerUnit == kRootPositionsPerUnit - 1) ++work;
            if (bounded && walk.next < size && overdue()) {
                walk.moves = map->GetMoves();
                return endStep();
            }
        }
        walk.map = nullptr;
        // What queuing roots measured says nothing of marking objects.
        if (perCheck > kUnitsPerCheckAtStart) perCheck = kUnitsPerCheckAtStart;
        chunk = std::min(chunk, perCheck);
    }
    if (s_memberWalk.obj && walkMembers()) return endStep();
    while (g_consideringGCRef < g_numGCRefs) {
        if (g_consideringGCRef + 2 * kGCPrefetchAhead < g_numGCRefs) {
            const GCRef& ahead = GCRefAt(g_consideringGCRef + 2 * kGCPrefetchAhead);
            if (!ahead.isValue && ahead.p) GC_PrefetchObject(static_cast<const ZVObjectBase*>(ahead.p));
        }
        const int32_t queuedBefore = g_numGCRefs;
        GCRef& ref = GCRefAt(g_consideringGCRef);
        if (ref.isValue) {
            RVALUE_GC(static_cast<RValue*>(ref.p), g_pGCMap, g_slotObjects.m_capacity);
        } else {
            auto* obj = static_cast<ZVObjectBase*>(ref.p);
            g_IgnoreGen = ref.ignoreGen != 0;
            // A forced step has no deadline: it queues every table in one go.
            s_walkMembersOf = forced ? nullptr : obj;
            obj->Mark4GC(g_pGCMap, g_slotObjects.m_capacity);
            s_walkMembersOf = nullptr;
            g_IgnoreGen = false;
            obj->m_flags &= ~uint32_t(GC_FLAG_QUEUED);
            // Through the index again: marking may have added segments.
            GCRefAt(g_consideringGCRef).p = nullptr;
        }
        work += 1 + (g_numGCRefs - queuedBefore) / kQueuedPerEntryOfWork;
        if (ZVObjectBase* left = s_membersLeft) {
            s_membersLeft = nullptr;
            const StructVarsMap* map = left->m_zvvarsMap.PeekMap();
            s_memberWalk = MemberWalk{left, left->m_slot, map, map->GetMoves(), 0, 0, 0};
            if (walkMembers()) {
                ++g_consideringGCRef;
                return endStep();
            }
        }
        if (overdue()) {
            ++g_consideringGCRef;
            return endStep();
        }
        ++g_consideringGCRef;
    }
    g_consideringGCRef = g_numGCRefs;
    GCTraceRelabel(GCStepPhase::Mark, GCStepPhase::MarkLast);
    // A step inside a call queues the running code's roots afresh and so
    // always marks something: it never leaves the end of marking to the next.
    if (g_consideringGCRef > startEntry && !forced && !g_GCStepInsideCall && G.m_time > 0) {
        const int64_t before = G.m_time;
        if (G.m_prevTime - before > B) {
            const int64_t spent = g_GCClock() - stepStart;
            G.m_time += spent;
            g_GC_prevframeexectime = spent;
            return;
        }
    }

    // Safe point with the collector thread.
    GCTrace(GCStepPhase::SafePoint);
    if (g_UseMultithreadedGC) {
        // Inside a call the step does not wait for the thread's next look
        // for work (up to most of a frame, or never on a machine that gives
        // it no time) while the call goes on making garbage: it tears the
        // last batch down itself, or waits for the thread to end the one it
        // is at.
        if (!forced && !g_GCStepInsideCall && !IsGCThreadDone()) {
            const int64_t spent = g_GCClock() - stepStart;
            G.m_time += spent;
            g_GC_prevframeexectime = spent;
            return;
        }
        WaitForGCThread();
        ProcessObjectDisposeList();
        ResetObjectGCList();
    }
    g_UseMultithreadedGC = g_TargetMultithreadedGC;
    g_MaxGen = 5;

    // Marking is over: every object of the collected generations is marked,
    // made during this collection, or unreachable. The rest of the
    // collection may span steps: no reference reaches the dead meanwhile,
    // and a weak one reads as cleared (GC_SweepWillFree).
    g_GCPreSweepListNum = 0;
    ReservePreSweep(g_GCrangeend - g_GCrangestart);
    s_sweep = SweepProgress{};
    s_sweep.slot = g_GCrangestart;
    g_GCstate = kGCStateSweeping;
    g_GCfilterElapsedTime = g_GCsweepElapsedTime = 0;
    ContinueSweep(g, n, forced, stepStart, deadline);
}

bool GC_SweepWillFree(const ZVObjectBase* obj) {
    if (g_GCstate != kGCStateSweeping || s_sweep.disposeCalled) return false;
    // The filter lists, and the sweep frees, the objects of the collected
    // slots whose bit is clear in the mark map.
    const int32_t s = obj->m_slot;
    if (s < g_GCrangestart || s >= g_GCrangeend || s >= 32 * g_GCMapSize) return false;
    return InSweep(obj, g_GCcollectinggen) && ((g_pGCMap[s >> 5] >> (s & 31)) & 1u) == 0;
}

namespace {

// Ends a step that ran out of time with the rest of the collection left to do.
void PauseSweep(CGCGeneration& G, int64_t stepStart) {
    const int64_t spent = g_GCClock() - stepStart;
    G.m_time += spent;
    g_GC_prevframeexectime = spent;
}

// Work between clock reads in the phases after marking, sized as marking's
// chunks are: each clock read measures the chunk before it, a dear chunk
// makes the next ones smaller in proportion and quick ones let them double
// up to the phase's most. A phase's first chunk is small, as what it costs
// an item is not known yet; later steps of the same phase go on with what
// it measured.
class SweepMeter {
public:
    SweepMeter(bool forced, int32_t minimum, int64_t deadline, int64_t now)
        : m_forced(forced), m_minimum(minimum), m_deadline(deadline), m_lastCheck(now) {}

    // A phase begins: its chunks start small.
    void StartPhase() {
        s_sweep.unitsPerCheck = kUnitsPerCheckAtStart;
        m_chunk = kUnitsPerCheckAtStart;
        m_work = 0;
    }
    // `units` of work were done; true when the step must end here. Called
    // once per listed object, so the common answers (the floor still owed,
    // the chunk not done) are given in line and only a clock read leaves.
    __attribute__((always_inline)) bool Overdue(int32_t units, int32_t most) {
        if (m_forced) return false;
        if (m_minimum > 0) {
            m_minimum -= units;
            if (m_minimum <= 0) FloorPaid();
            return false;
        }
        m_work += units;
        if (m_work < m_chunk) return false;
        return ChunkDone(most);
    }
    // Whether the floor of work is still owed (the step may not end yet).
    bool Owed() const { return !m_forced && m_minimum > 0; }
    // The units that may be done one at a time, each followed by
    // Overdue(1), before one of those calls would do more than count (pay
    // the floor off or read the clock): at least 1. Work done in a batch of
    // at most this many and then counted at once with Overdue(batch) reads
    // the clock where one by one would have, after the same unit.
    int32_t UnitsBeforeItLooks() const {
        if (m_forced) return INT32_MAX;
        if (m_minimum > 0) return m_minimum;
        return m_chunk - m_work > 1 ? m_chunk - m_work : 1;
    }

private:
    // What the floor did is not a chunk: measure from here.
    __attribute__((noinline)) void FloorPaid() {
        m_lastCheck = g_GCClock();
        m_work = 0;
    }
    // A chunk's work is done: reads the clock, sizes the next chunk and
    // says whether the deadline is past.
    __attribute__((noinline)) bool ChunkDone(int32_t most) {
        const int32_t done = m_work;
        m_work = 0;
        const int64_t now = g_GCClock();
        const int64_t took = now - m_lastCheck;
        m_lastCheck = now;
        // A chunk cut short at the deadline says little of the steady size,
        // unless it was dear.
        if (m_chunk == s_sweep.unitsPerCheck || took > kChunkMicros)
            s_sweep.unitsPerCheck = NextUnitsPerCheck(m_chunk, took, most);
        if (now > m_deadline) return true;
        m_chunk = UnitsBeforeDeadline(s_sweep.unitsPerCheck, done, took, m_deadline - now);
        return false;
    }

    bool m_forced;
    int32_t m_minimum;
    int64_t m_deadline;
    int64_t m_lastCheck;
    int32_t m_work = 0;
    // This chunk's units: the phase's steady size, or less where that would
    // run past the deadline.
    int32_t m_chunk = s_sweep.unitsPerCheck;
};

// Units of work an object costs to clear of dying arrays or to free: one,
// and one more for each full piece of its members (or elements).
inline int32_t UnitsOf(const ZVObjectBase* obj) {
    const StructVarsMap* map = obj->m_zvvarsMap.PeekMap();
    int32_t members = map ? map->m_curSize : obj->m_zvvarsMap.InlineCount();
    if (obj->m_kind == OBJECT_KIND_ARRAY) {
        const RefDynamicArrayOfRValue* a = static_cast<const GCArrayThing*>(obj)->m_pArray;
        if (a) members += a->m_length;
    }
    return 1 + members / kQueuedPerEntryOfWork;
}

// The class statistics of the dead a sweep frees one after another: a run
// of one name (one address) is counted once, when the name changes and
// before the step ends (Flush).
class FreedClassRun {
public:
    explicit FreedClassRun(CGCGeneration& gen) : m_gen(gen) {}
    FreedClassRun(const FreedClassRun&) = delete;
    FreedClassRun& operator=(const FreedClassRun&) = delete;
    ~FreedClassRun() { Flush(); }
    // A flushed run keeps its name with no count: the same name again
    // starts the next run from it, as a new run would.
    void Add(const char* name) { Add(name, 1); }
    // `count` objects of one name: the same as as many Add(name).
    void Add(const char* name, int32_t count) {
        if (name == m_name) {
            m_count += count;
            return;
        }
        Flush();
        m_name = name;
        m_count = count;
    }
    void Flush() {
        if (m_count > 0) m_gen.AddClassStats(m_name, m_count);
        m_count = 0;
    }

private:
    CGCGeneration& m_gen;
    const char* m_name = nullptr;
    int32_t m_count = 0;
};

// Whether the sweep of generation `g` frees `obj` through the plain path:
// in the sweep (`counter` is the collection's), no root, plain and inline.
inline bool IsPlainDead(const ZVObjectBase* obj, int32_t g, uint32_t counter) {
    return obj->m_createCounter != counter && obj->m_generation <= g && !(obj->m_flags & GC_FLAG_ROOT) &&
           ZVObjectBase::IsPlainInline(obj);
}

// Frees the dead plain structs that lie one after another at the end of the
// sweep's list (at most `most`, from the last down) as the loop over the
// list frees each such object, and takes them off the list; returns how
// many. A young collection's dead are nearly all such structs. The run's
// state (its slots' run, its class name and count, the value lock's hold)
// stays in registers across the run and goes back once at its end: out of
// line, away from the sweep's other phases, which would keep it on the stack.
// It starts on a cache line, as the other routines a script's struct
// literals run through do: their loops are tight enough that where the
// linker happens to put them moved a struct workload's time by 3%.
__attribute__((noinline, aligned(64))) int32_t FreePlainDeadRun(int32_t g, int32_t most, FreedClassRun& classRun,
                                                                ZVSlot<ZVObjectBase>::FreeRun& slotRun,
                                                                SweepTeardown& teardown) {
    ZVObjectBase* const* const list = g_pGCPreSweepList;
    const uint32_t counter = ZVObjectBase::ms_currentCounter;
    ZVSlot<ZVObjectBase>::FreeRun run = slotRun;
    const char* name = nullptr;
    int32_t ofName = 0;
    // One past the next object to free: the list's end still to go.
    ZVObjectBase* const* end = list + s_sweep.next;
    int32_t freed = 0;
    while (freed < most && end > list && IsPlainDead(end[-1], g, counter)) {
        teardown.Hold();
        const int32_t room = std::min({most - freed, teardown.RoomInHold(), int32_t(end - list)});
        ZVObjectBase* const* const runEnd = end;
        ZVObjectBase* const* const stop = end - room;
        do {
            ZVObjectBase* obj = *--end;
            // The listed objects were not read since they were made: the
            // ones a few places further down are asked for now, with their
            // members' cells, whose kinds the teardown reads (without them
            // each teardown waited for those lines).
            const ptrdiff_t below = end - list;
            if (below >= 2 * kGCPrefetchAhead) GC_PrefetchObjectWithRoom(end[-2 * kGCPrefetchAhead]);
            if (obj->m_className != name) [[unlikely]] {
                if (ofName > 0) classRun.Add(name, ofName);
                name = obj->m_className;
                ofName = 0;
            }
            ++ofName;
            g_slotObjects.freeSlotInRun(obj->m_slot, run);
            obj->m_slot = -1;
            ZVObjectBase::ThreadFreePlainInline(obj, &g_GCContext);
        } while (end != stop && IsPlainDead(end[-1], g, counter));
        const int32_t held = int32_t(runEnd - end);
        teardown.Held(held);
        freed += held;
    }
    if (ofName > 0) classRun.Add(name, ofName);
    slotRun = run;
    s_sweep.next = int32_t(end - list);
    return freed;
}

void ContinueSweep(int32_t g, int32_t n, bool forced, int64_t stepStart, int64_t deadline) {
    CGCGeneration& G = g_GCGens[g];
    // Each phase reads the clock after a chunk of its work, so a step ends at
    // most one chunk past its deadline. A step does at least kWorkPerObjectMade
    // items of work for each object made since the last one, so that the
    // sweep keeps ahead of a program making objects faster than a budgeted
    // step would free them: what is made meanwhile waits for the next
    // collection, whose filter, flagging, clearing and freeing cost about
    // four items for each, so a slower pace would let memory grow for ever.
    // Before the first step every object was made since "the last one": a
    // first collection that reaches its sweep in one step frees what the
    // program made so far, rather than a frame late.
    const int32_t made = ObjectsMadeSinceLastStep();
    const int32_t minimum = made < (1 << 26) ? kWorkPerObjectMade * made : (1 << 30);
    const int64_t t0 = g_GCClock();
    SweepMeter meter(forced, minimum, deadline, t0);
    // The clock as one phase of this step ended, which the next phase takes
    // as its start rather than reading the clock again (-1: none yet).
    int64_t phaseEnded = -1;
    if (s_sweep.phase == SweepPhase::Filter) {
        // Unmarked objects of the collected range join the pre-sweep list.
        GCTraceAt(t0, GCStepPhase::Filter);
        for (;;) {
            const int32_t rangeEnd = g_GCrangeend < g_slotObjects.m_capacity ? g_GCrangeend : g_slotObjects.m_capacity;
            int32_t& s = s_sweep.slot;
            if (s >= rangeEnd) break;
            int32_t units = 1;
            if ((s & 31) == 0 && s + 32 <= rangeEnd) {
                // A whole word of slots at once. All of its objects marked:
                // they are counted and that is one unit of work. Otherwise
                // it is what the slot by slot branch below would do for its
                // 32 slots (each marked slot a survivor, the object of each
                // unmarked one listed, in slot order) and as many units.
                const uint32_t used = g_slotObjects.m_pBits[s >> 5];
                const uint32_t marked = g_pGCMap[s >> 5];
                if ((used & ~marked) == 0) {
                    s_sweep.survivors += __builtin_popcount(marked & used);
                } else {
                    s_sweep.survivors += __builtin_popcount(marked);
                    ZVObjectBase* const* objects = g_slotObjects.m_pObjects + s;
                    if (PreSweepHoldsAWord()) {
                        // The word's dead all go where PushPreSweep would put them.
                        ZVObjectBase** const list = g_pGCPreSweepList;
                        int32_t listed = g_GCPreSweepListNum;
                        for (uint32_t unmarked = ~marked; unmarked != 0; unmarked &= unmarked - 1)
                            if (ZVObjectBase* obj = objects[__builtin_ctz(unmarked)]) list[listed++] = obj;
                        g_GCPreSweepListNum = listed;
                    } else {
                        for (uint32_t unmarked = ~marked; unmarked != 0; unmarked &= unmarked - 1)
                            if (ZVObjectBase* obj = objects[__builtin_ctz(unmarked)]) PushPreSweep(obj);
                    }
                    units = 32;
                }
                s += 32;
            } else {
                if ((g_pGCMap[s >> 5] >> (s & 31)) & 1u)
                    ++s_sweep.survivors;
                else if (ZVObjectBase* obj = g_slotObjects.m_pObjects[s])
                    PushPreSweep(obj);
                ++s;
            }
            if (meter.Overdue(units, kFilterSlotsPerCheck)) {
                g_GCfilterElapsedTime += g_GCClock() - t0;
                return PauseSweep(G, stepStart);
            }
        }
        s_sweep.firstListed = g_GCPreSweepListNum > 0 ? g_pGCPreSweepList[0]->m_slot : -1;
        phaseEnded = g_GCClock();
        g_GCfilterElapsedTime += phaseEnded - t0;
        g_GCdisposeElapsedTime = 0;
        s_sweep.phase = SweepPhase::Dispose;
        meter.StartPhase();
    }

    if (s_sweep.phase == SweepPhase::Dispose) {
        // Every listed object's dispose method, found and called. Nothing
        // reaches the dead between steps, so the pass may span them; a
        // method that makes its object reachable again does so whether the
        // rest are called in this step or a later one, and any call abandons
        // the collection at the end of the pass.
        const int64_t t1 = phaseEnded >= 0 ? phaseEnded : g_GCClock();
        GCTraceAt(t1, GCStepPhase::Dispose);
        if (g_disposeSlotID == -1) {
            const int id = Code_Variable_Find_Slot_From_Name(nullptr, "@@Dispose@@");
            if (id >= 0) g_disposeSlotID = id;
        }
        if (g_disposeSlotID != -1) {
            while (s_sweep.disposed < g_GCPreSweepListNum) {
                ZVObjectBase* obj = g_pGCPreSweepList[s_sweep.disposed++];
                int32_t units = 1;
                if (obj->m_generation <= g && !CreatedThisCollection(obj) && !(obj->m_flags & GC_FLAG_DISPOSED)) {
                    if (RValue* method = obj->GetDispose()) {
                        if (g_GCStepInsideCall) {
                            // Dispose methods run between frames only: the
                            // frame's step calls this one and goes on.
                            --s_sweep.disposed;
                            g_GCdisposeElapsedTime += g_GCClock() - t1;
                            return PauseSweep(G, stepStart);
                        }
                        obj->m_flags |= GC_FLAG_DISPOSED;
                        // Set first: the method runs with this collection
                        // already abandoned, so it sees every object alive.
                        s_sweep.disposeCalled = true;
                        CallDispose(obj, method);
                        // A script ran: read the clock now.
                        units = s_sweep.unitsPerCheck;
                    }
                }
                if (s_sweep.disposed < g_GCPreSweepListNum && meter.Overdue(units, kDisposeLooksPerCheck)) {
                    g_GCdisposeElapsedTime += g_GCClock() - t1;
                    return PauseSweep(G, stepStart);
                }
            }
        }
        phaseEnded = g_GCClock();
        g_GCdisposeElapsedTime += phaseEnded - t1;
        if (s_sweep.disposeCalled) {
            g_GCstate = kGCStateSwept;
            g_GCrangestart = g_GCrangeend = 0;
            return PauseSweep(G, stepStart);
        }

        G.m_freed = 0;
        g_GCnumrootremovals = 0;
        // The class statistics of a completed collection: what it freed, by class.
        G.ResetClassStats();
        s_sweep.deferred = g_UseMultithreadedGC && !forced;
        s_sweep.next = g_GCPreSweepListNum;
        s_sweep.phase = s_sweep.deferred ? SweepPhase::Free : SweepPhase::Flag;
        meter.StartPhase();
        if (!forced && !meter.Owed() && phaseEnded > deadline) return PauseSweep(G, stepStart);
    }

    const int64_t ts = phaseEnded >= 0 ? phaseEnded : g_GCClock();
    GCTraceAt(ts, GCStepPhase::Flag);
    if (s_sweep.phase == SweepPhase::Flag) {
        while (s_sweep.flagged < g_GCPreSweepListNum) {
            ZVObjectBase* obj = g_pGCPreSweepList[s_sweep.flagged++];
            if (InSweep(obj, g)) obj->m_flags |= GC_FLAG_DYING;
            if (s_sweep.flagged < g_GCPreSweepListNum && meter.Overdue(1, kFlagsPerCheck)) {
                g_GCsweepElapsedTime += g_GCClock() - ts;
                return PauseSweep(G, stepStart);
            }
        }
        s_sweep.phase = SweepPhase::Forget;
        meter.StartPhase();
    }
    GCTrace(GCStepPhase::Forget);
    if (s_sweep.phase == SweepPhase::Forget) {
        while (s_sweep.forgotten < g_GCPreSweepListNum) {
            ZVObjectBase* obj = g_pGCPreSweepList[s_sweep.forgotten++];
            int32_t units = 1;
            if (obj->m_flags & GC_FLAG_DYING) {
                ForgetArraysDyingWith(obj);
                units = UnitsOf(obj);
            }
            if (s_sweep.forgotten < g_GCPreSweepListNum && meter.Overdue(units, kFlagsPerCheck)) {
                g_GCsweepElapsedTime += g_GCClock() - ts;
                return PauseSweep(G, stepStart);
            }
        }
        s_sweep.phase = SweepPhase::Free;
        meter.StartPhase();
    }

    // Sweep, from the end of the list.
    GCTrace(GCStepPhase::Free);
    // Between steps scripts ran, and a name's address may hold another text.
    G.ForgetLastClassName();
    const bool tearDownHere = s_sweep.deferred && SweepTeardown::Available();
    // Whether the plain dead are torn down here, one after another.
    const bool plainTeardown = s_sweep.deferred && tearDownHere;
    SweepTeardown teardown;
    // The plain dead's slots go back in runs (ZVSlot::freeSlotInRun): no
    // slot is taken meanwhile, and any other release ends the run first.
    ZVSlot<ZVObjectBase>::FreeRun slotRun;
    FreedClassRun classRun(G);
    const auto pauseFreeing = [&]() {
        g_slotObjects.endRun(slotRun);
        teardown.EndRun();
        classRun.Flush();
        g_GCsweepElapsedTime += g_GCClock() - ts;
        PauseSweep(G, stepStart);
    };
    while (s_sweep.next > 0) {
        if (plainTeardown) {
            // A young collection's dead are nearly all plain structs, one
            // after another down the list: a batch of them is freed with
            // the work counted once, for as many units as the meter would
            // only have counted one by one (each such object is one unit).
            const int32_t batch = FreePlainDeadRun(g, meter.UnitsBeforeItLooks(), classRun, slotRun, teardown);
            if (batch > 0) {
                G.m_freed += batch;
                // As one by one: the work of the list's last object is not
                // counted (nothing looks at the clock after it).
                if (s_sweep.next > 0 && meter.Overdue(batch, g_GCrefchunksize)) return pauseFreeing();
                continue;
            }
        }
        // The listed objects were not read since they were made: the ones a
        // few places further down the list are asked for now, twice as far
        // down when they are torn down here.
        if (s_sweep.next > 2 * kGCPrefetchAhead && tearDownHere)
            GC_PrefetchObject(g_pGCPreSweepList[s_sweep.next - 1 - 2 * kGCPrefetchAhead]);
        if (s_sweep.next > kGCPrefetchAhead) {
            ZVObjectBase* ahead = g_pGCPreSweepList[s_sweep.next - 1 - kGCPrefetchAhead];
            if (!tearDownHere) GC_PrefetchObject(ahead);
        }
        ZVObjectBase* obj = g_pGCPreSweepList[--s_sweep.next];
        int32_t units = 1;
        if (InSweep(obj, g)) {
            classRun.Add(obj->m_className);
            if (obj->m_flags & GC_FLAG_ROOT) RemoveFromRoots(obj);
            if (plainTeardown && ZVObjectBase::IsPlainInline(obj)) {
                // No weak reference to clear, nothing but inline values to
                // release; its few members count as no more work (UnitsOf is 1).
                g_slotObjects.freeSlotInRun(obj->m_slot, slotRun);
                obj->m_slot = -1;
                teardown.TearDownPlainInline(obj);
            } else {
                // Any other release may reach the slot table: the run ends first.
                g_slotObjects.endRun(slotRun);
                if (s_sweep.deferred) {
                    obj->PreFree();
                    g_slotObjects.freeSlot(obj->m_slot);
                    obj->m_slot = -1;
                    if (tearDownHere && ZVObjectBase::IsRecycledKind(obj->m_kind)) {
                        units = UnitsOf(obj);
                        teardown.TearDown(obj);
                    } else {
                        AddObjectToGCFreeList(obj);
                    }
                } else {
                    units = UnitsOf(obj);
                    ZVObjectBase::Free(obj, true);
                }
            }
            ++G.m_freed;
        }
        if (s_sweep.next > 0 && meter.Overdue(units, g_GCrefchunksize)) return pauseFreeing();
    }
    g_slotObjects.endRun(slotRun);
    teardown.EndRun();
    classRun.Flush();
    int64_t t1 = g_GCClock();
    if (s_sweep.phase == SweepPhase::Free) {
        if (s_sweep.deferred) KickOffGCThread();
        g_GCsweepElapsedTime += t1 - ts;
        s_sweep.phase = SweepPhase::Settle;
        // Root promotion and compaction are one piece of work that no clock
        // read bounds. Where what is left of this step cannot hold them, as
        // long as they took the last time, they open the next step instead,
        // which runs them whatever they cost. The dead are freed or handed
        // over already; objects made in between are in the range as they
        // are between the sweep's own steps. A step that owes the floor of
        // work finishes the collection as before.
        const int64_t expected = s_lastSettleMicros[g];
        if (!forced && !meter.Owed() && expected > kChunkMicros && t1 + expected > deadline)
            return PauseSweep(G, stepStart);
    }
    const int64_t settleStart = t1;
    GCTraceAt(t1, GCStepPhase::Promote);

    PromoteRoots(g);
    int64_t t2 = g_GCClock();
    g_GCpromoteRootsElapsedTime = t2 - t1;
    GCTraceAt(t2, GCStepPhase::Compact);

    CompactAndPromote(g, s_sweep.firstListed, s_sweep.survivors);
    t1 = g_GCClock();
    g_GCcompactElapsedTime = t1 - t2;
    s_lastSettleMicros[g] = t1 - settleStart;
    GCTraceAt(t1, GCStepPhase::Finish);

    FinishStatistics(g, n, t1 - stepStart, s_maxRootAge);

    // A batch already torn down (freed here without a collector thread, or by
    // a quick one) is reclaimed now, as at the next collection's safe point,
    // rather than a collection later: the program then reuses the objects and
    // cells while they are still in the cache, and holds a frame's worth
    // fewer of them.
    if (s_sweep.deferred && IsGCThreadDone()) {
        ProcessObjectDisposeList();
        ResetObjectGCList();
    }
}

}  // namespace
