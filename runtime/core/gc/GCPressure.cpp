// Allocation pressure: when a collector step is taken inside a call.
#include "runtime/core/gc/GCPressure.h"

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/support/MainThread.h"

// A few hundred objects between steps hold a long call's garbage to about
// that many (some hundred kilobytes of literals) while the live objects are
// few; with many live objects the steps grow further apart (see
// kLiveObjectsPerPressureObject), so that a step's budget stays a small part
// of the call's time however much there is to mark. A step costs some
// thousands of instructions whatever it frees (the scan of the running
// code's stack, the phases' set-up, the clock), which at 256 objects between
// steps was a tenth of what a short-lived struct literal costs. (2 million
// struct literals in one call, the program alone at 4.3 MB: 256 between
// steps peaked at 4.3-4.4 MB, 512 at 4.4-4.6 MB and took 3-7% less time,
// 1,024 at 4.6-4.7 MB and about 2% less again; earlier, 4,096 peaked at
// 7.6 MB.)
int32_t g_GCPressureObjects = 1024;
int64_t g_GCPressureCountdown = 1024;
bool g_GCStepInsideCall = false;
bool g_GCStepRunning = false;

namespace {

int32_t s_holds = 0;

// The distance between pressure steps is at least the objects in the slot
// table over this: a heap of 100,000 objects steps every 12,500 objects
// made (a millisecond or more of script work for a step of about 100 µs).
constexpr int32_t kLiveObjectsPerPressureObject = 8;

}  // namespace

void GC_ResetPressure() {
    if (g_GCPressureObjects <= 0) {
        g_GCPressureCountdown = INT32_MAX;
        return;
    }
    const int32_t byHeap = g_slotObjects.m_count / kLiveObjectsPerPressureObject;
    g_GCPressureCountdown = byHeap > g_GCPressureObjects ? byHeap : g_GCPressureObjects;
}

void GC_PressureStep() {
    GC_ResetPressure();
    if (g_GCPressureObjects <= 0 || s_holds > 0 || g_GCStepRunning) return;
    if (!g_fGarbageCollection || !g_fDoGC || g_fForceSingleGC || !IsMainThread()) return;
    struct InsideCall {
        InsideCall() { g_GCStepInsideCall = true; }
        ~InsideCall() { g_GCStepInsideCall = false; }
    } insideCall;
    DoGenerationalGC(-1);
}

GCPressureHold::GCPressureHold() { ++s_holds; }
GCPressureHold::~GCPressureHold() { --s_holds; }
