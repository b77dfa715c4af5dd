// Where one collector step spent its time, for the benchmark that hunts the
// slowest steps: the time of each phase, the phase that was running when the
// clock passed the step's deadline, and the marking chunks. Off (a null
// record) unless someone asks; then each phase boundary costs one clock read.
#pragma once

#include <cstdint>

enum class GCStepPhase : uint8_t {
    Start,      // a collection begun (mark map cleared, gray list reset) or resumed
    Roots,      // root map and dynamic roots queued
    MarkFirst,  // the first chunk of marking of a collection
    Mark,       // the other chunks of marking
    MarkLast,   // the chunk that emptied the gray list
    SafePoint,  // waiting for and reclaiming the collector thread's batch
    Filter,     // unmarked slots listed
    Dispose,    // dispose methods looked for and called
    Flag,       // the dead flagged
    Forget,     // references to arrays dying with them dropped
    Free,       // the dead freed or handed to the collector thread
    Promote,    // root maps moved up
    Compact,    // survivors moved to lower slots and promoted
    Finish,     // statistics and an early reclaim of the batch
    Count
};
constexpr int kGCStepPhaseCount = int(GCStepPhase::Count);
const char* GCStepPhaseName(GCStepPhase phase);

struct GCStepTrace {
    int64_t start = 0;     // collector clock at the step's start
    int64_t deadline = 0;  // and its deadline (0: the step had none)
    int64_t end = 0;
    int64_t micros[kGCStepPhaseCount] = {};
    // The phase that was running when the clock passed the deadline
    // (Count: the step ended before it).
    GCStepPhase overrun = GCStepPhase::Count;
    int32_t chunks = 0;        // clock reads of marking
    int64_t longestChunk = 0;  // microseconds
    int32_t longestUnits = 0;  // its units of work
    // Internal: the phase running now and when it began.
    GCStepPhase current = GCStepPhase::Start;
    int64_t since = 0;
};

// Null: no tracing. The collector writes the record afresh at every step.
extern GCStepTrace* g_pGCStepTrace;

namespace gctrace {

void BeginAt(int64_t now);
void Deadline(int64_t deadline);
void SwitchAt(int64_t now, GCStepPhase next);
void Switch(GCStepPhase next);
void Relabel(GCStepPhase from, GCStepPhase to);
void Chunk(int64_t now, int64_t took, int32_t units, GCStepPhase next);
void End();

}  // namespace gctrace

// The collector's calls: nothing but a test of the pointer while off.
inline void GCTraceBegin(int64_t now) {
    if (g_pGCStepTrace) gctrace::BeginAt(now);
}
inline void GCTraceDeadline(int64_t deadline) {
    if (g_pGCStepTrace) gctrace::Deadline(deadline);
}
inline void GCTrace(GCStepPhase next) {
    if (g_pGCStepTrace) gctrace::Switch(next);
}
inline void GCTraceAt(int64_t now, GCStepPhase next) {
    if (g_pGCStepTrace) gctrace::SwitchAt(now, next);
}
inline void GCTraceRelabel(GCStepPhase from, GCStepPhase to) {
    if (g_pGCStepTrace) gctrace::Relabel(from, to);
}
inline void GCTraceChunk(int64_t now, int64_t took, int32_t units, GCStepPhase next) {
    if (g_pGCStepTrace) gctrace::Chunk(now, took, units, next);
}
inline void GCTraceEnd() {
    if (g_pGCStepTrace) gctrace::End();
}
