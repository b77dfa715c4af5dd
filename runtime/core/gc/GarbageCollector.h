// The generational garbage collector: its switches and tuning values, the
// gray list, the write barrier, the collect hint and the collection entry points.
//
// Invariants.
// - Every collectable object has a slot in the slot table and a generation,
//   0 (youngest) to GC_NUM_GENERATIONS - 1; new objects take g_NewObjGCgen
//   (the youngest once loading is over) and survivors of a collection move up.
// - A collection of generation g marks, from the roots, only objects of
//   generation g or younger; older objects are taken as alive and not traced.
//   So every path from an old object to a young one must enter through a root
//   of the young object's generation:
//   - g_GCGens[n].m_pRoots holds each object of generation n that an older
//     object refers to (flag GC_FLAG_ROOT), and each older container that
//     refers to something younger than n (flags GC_FLAG_ROOT and
//     GC_FLAG_CONTAINER_ROOT), so that collecting generation n traces through
//     the container to what it holds.
//   - The write barrier (DeterminePotentialRoot), called for every store of an
//     object into another, keeps that true: storing V into an older P makes V
//     a root of V's generation and P a container root of every generation
//     strictly between them.
// - While a collection is marking (g_GCstate == kGCStateMarking) no marked
//   object refers to an unmarked one it has not queued: a store into a marked
//   container (or one made during this collection) queues the stored object
//   gray at once.
// - Only the main thread touches the root maps and the gray list; a store on
//   another thread is recorded and applied by the next collection step.
// - Dynamic roots (GC_AddDynamicRootProvider) are gathered afresh each
//   collection; the runtime's own roots (GC_RegisterRuntimeRoot) are cells
//   whose object is marked whatever its generation.
#pragma once

#include <cstdint>

class ZVObjectBase;
struct RValue;

// Collector bits of ZVObjectBase::m_flags (0x02 is the object base's
// ZVOBJ_GC_BIT, "dispose method already called").
enum : uint32_t {
    GC_FLAG_DISPOSED = 0x02,
    GC_FLAG_QUEUED = 0x10,
    GC_FLAG_ROOT = 0x20,
    GC_FLAG_CONTAINER_ROOT = 0x40,
};

// ---- control state ----------------------------------------------------------
// What the collector is doing: nothing, marking (the write barrier queues
// stores into marked objects), done marking with the dead disposed and
// handed over for freeing, or freeing the dead over several steps (what is
// left of them stays unreachable until freed).
enum : int32_t {
    kGCStateIdle = 0,
    kGCStateMarking = 1,
    kGCStateSwept = 2,
    kGCStateSweeping = 3,
};
extern int32_t g_GCstate;
extern int32_t g_GCcollectinggen;
extern int32_t g_GCrangestart;
extern int32_t g_GCrangeend;
extern int32_t g_MaxGen;
extern bool g_IgnoreGen;
extern int32_t g_objectstouched;
extern int32_t g_GenToCollect;
extern int32_t g_GenToCollectHint;
extern int32_t g_LastGenCollected;
extern int32_t g_GCframe;
extern int32_t g_NewObjGCgen;
extern bool g_fGarbageCollection;
extern bool g_fForceSingleGC;
extern bool g_fDidGC;
extern bool g_UseMultithreadedGC;
extern bool g_TargetMultithreadedGC;
extern bool g_UseGCCollectHint;
// A resting frame's automatic collection is put off while g_GCActivity
// (SlotTable.h) stands still (DoGenerationalGC), while this is on (the
// default; the collector's own tests turn it off to run each step they ask
// for). An automatic collection is put off for at most this many steps in a row.
constexpr int32_t kGCRestingStepsBetweenCollections = 60;
extern bool g_GCPutOffRestingCollections;
// Automatic collection switch (defined with the command line: "-headless" clears it).
extern bool g_fDoGC;

// ---- tuning -----------------------------------------------------------------
extern int64_t g_GC_opt_targetframeexectime;
extern int64_t g_GC_opt_targetframeexectime_dynmargin;
extern int32_t g_GCrefchunksize;
extern double g_GCminrefstotestmul;
extern double g_GCrefstotestblend;
extern int32_t g_GCobjectthresh;
extern int64_t g_GCexecutiontimethresh;
extern double g_GCgrowththresh;
extern double g_GCefficiencythresh;
extern double g_GCefficiencythreshscale;
extern double g_GCefficiencyupscale;
extern double g_GCtimescalethresh;
extern float g_GCinitialcollectionefficiency;
extern double g_GCminrefstotest;
extern int32_t g_GClastnumslotobjects;

// ---- timing statistics (microseconds) ------------------------------------------
extern int64_t g_GCfilterElapsedTime, g_GCdisposeElapsedTime, g_GCsweepElapsedTime;
extern int64_t g_GCpromoteRootsElapsedTime, g_GCcompactElapsedTime, g_GCtotalelapsedtime;
extern int64_t g_GC_prevframestarttime, g_GC_prevframeexectime, g_GCtotalstarttime;
extern int32_t g_GCnumrootremovals;

// The collector's clock in microseconds; tests put in a fake one.
using GCClockFn = int64_t (*)();
extern GCClockFn g_GCClock;

// ---- gray list and pre-sweep list -----------------------------------------------
struct GCRef {
    void* p;  // object, or value when isValue
    uint8_t isValue;
    uint8_t ignoreGen;
};
// The gray list lives in fixed segments, so that growing it never moves or
// copies what is queued: a step's budget has no room for that (a doubling
// past a megabyte took hundreds of microseconds). Entries are addressed by
// their index through GCRefAt.
constexpr int32_t kGCRefSegmentShift = 12;
constexpr int32_t kGCRefSegmentSize = 1 << kGCRefSegmentShift;
extern GCRef** g_pGCRefSegments;
inline GCRef& GCRefAt(int32_t i) { return g_pGCRefSegments[i >> kGCRefSegmentShift][i & (kGCRefSegmentSize - 1)]; }
// Makes the pages spanning [from, to) present for writing in one request
// to the kernel. Only a hint: a page partly outside the range is included,
// which changes nothing in it, and a failed request leaves the pages to
// fault when first written.
void GC_MakePresent(void* from, void* to);
// Segments for the gray list up to `entries` (their pages are made
// present later, as the list reaches them).
void GC_ReserveGray(int32_t entries);
// Called when the object slot table has grown: the collector's mark map,
// gray list and pre-sweep list follow its capacity now, on the allocation
// that grew it, rather than inside the next budgeted step.
void GC_SlotCapacityGrew();
extern int32_t g_numGCRefs;
extern int32_t g_maxGCRefs;
extern int32_t g_consideringGCRef;
extern ZVObjectBase** g_pGCPreSweepList;
extern int32_t g_GCPreSweepListNum;
extern int32_t g_GCPreSweepListMax;
extern uint32_t* g_pGCMap;
extern int32_t g_GCMapSize;

// Dynamic roots of engine subsystems (layer script instance, camera instance,
// debugger dummy): called at every step; return the root or null.
using GCDynamicRootFn = ZVObjectBase* (*)();
void GC_AddDynamicRootProvider(GCDynamicRootFn fn);
void GC_RemoveDynamicRootProvider(GCDynamicRootFn fn);

int32_t GetNewObjGCGen();

// Queue an object or a value's object on the gray list.
void AddGCRefObj(ZVObjectBase* obj, bool ignoreGen, ZVObjectBase* container = nullptr, bool flag = false);
void AddGCRefRValue(const RValue* v, ZVObjectBase* container = nullptr);
// Queues the object a value of kind array, struct or accessor refers to.
void RVALUE_GC(const RValue* v, uint32_t* map, int32_t numBits);
bool IsObjectMarked(const ZVObjectBase* obj);
// Whether the sweep under way is to free `obj`: it was left unmarked in the
// collected generations and no dispose method has run, which would abandon
// the collection. Scripts run between the sweep's steps, and anything that
// would hand them such an object (a weak reference) must treat it as gone:
// a reference they stored would outlive it.
bool GC_SweepWillFree(const ZVObjectBase* obj);
class CGCGeneration;
// A struct or accessor value's object appended to the generation's root list.
void RVALUE_GC_ADDROOT(const RValue* v, CGCGeneration* gen);
// A value's object (an array's holder included) marked without its children.
void RVALUE_GC_THISONLY(const RValue* v, uint32_t* map, int32_t numBits);

// Write barrier: `stored` was just stored into `container`.
void DeterminePotentialRoot(ZVObjectBase* container, ZVObjectBase* stored);
// A reference to `obj` was dropped or overwritten.
void GCCollectHint(ZVObjectBase* obj);
// Removes `obj` from the root maps of generations 0 to its own.
void RemoveGCRoot(ZVObjectBase* obj);

// One step; -1 lets the scheduler choose the generation.
void DoGenerationalGC(int32_t generation);
void DoGenerationalGC();  // the frame loop's entry: DoGenerationalGC(-1)
void MarkAndSweepGen(int32_t generation, int32_t collection, bool forced);
void DoFullGC();
// The older, non-generational collectors; nothing in the runtime starts them.
// MarkAndSweep marks from the global object, the oldest generation's roots and
// the dynamic roots and frees the unreachable objects of the next window of
// g_GCRangeNum slots;
// IncrementalMarkAndSweep runs a whole cycle of marking without children,
// children slot by slot, and sweeping in windows.
extern const int32_t g_GCRangeNum;
extern int32_t g_GCRangeStart;
extern int32_t g_GCWatermark;
extern int32_t g_GCsweepStart;
void MarkAndSweep();
void IncrementalMarkAndSweep();
// The incremental collector's pass over the data structures (which live
// above the core): marks, without marking further, every object a live
// data structure holds (MarkThisOnly4GC), under the structures' own lock.
// Installed by the data layer; none: the pass marks nothing.
using GCDataStructurePass = void (*)(uint32_t* map, int32_t numBits);
void GC_SetDataStructurePass(GCDataStructurePass pass);
// Diagnostics: a bit of a mark map; an object marked in the current epoch;
// two lists of visited slots (0 and 1) and the first position where they
// differ (-1 when they are equal).
bool IsBitSet(const uint32_t* map, int32_t bit);
void MarkObjectAsCurrent(ZVObjectBase* obj);
void ResetSlotTraversalMap();
void SetCurrSlotTraversalMap(int which);
void AddToSlotTraversalMap(int32_t slot);
int32_t GetFirstSlotTraversalDivergence();
void ResetGC();
void FreeAllObjects();

// Load-time set-up: numbers the generations, makes new objects old, registers
// the global object as a container root of generation 4 with the object
// container attached, and starts the collector thread. Called by the binding.
void GC_BeginGameData();
// New objects young again (end of loading).
void GC_EndGameData();

// Diagnostics on the debug console: every variable (or element of an array
// held in a variable) of every object that refers to the object or string.
void FindRefObj(ZVObjectBase* obj);
template <typename T>
struct _RefThing;
void FindRefString(_RefThing<const char*>* record);
// Returns the number of places found.
int FindReferencedVariable(const RValue* v);
void ZVKTL_Check();
