/*
 * Splits a collector step's time among its phases: each switch charges the time since the last one
 * to the current phase, then starts the next. BeginAt must come first and End last. The gctrace
 * functions use g_pGCStepTrace untested, so call them through the header's inline wrappers.
 */
#include "runtime/core/gc/GCStepTrace.h"

#include "runtime/core/gc/GarbageCollector.h"

GCStepTrace* g_pGCStepTrace = nullptr;

const char* GCStepPhaseName(GCStepPhase phase) {
    switch (phase) {
        case GCStepPhase::Start:
            return "start";
        case GCStepPhase::Roots:
            return "roots";
        case GCStepPhase::MarkFirst:
            return "mark first chunk";
        case GCStepPhase::Mark:
            return "mark chunk";
        case GCStepPhase::MarkLast:
            return "mark last chunk";
        case GCStepPhase::SafePoint:
            return "safe point";
        case GCStepPhase::Filter:
            return "filter";
        case GCStepPhase::Dispose:
            return "dispose";
        case GCStepPhase::Flag:
            return "flag";
        case GCStepPhase::Forget:
            return "forget";
        case GCStepPhase::Free:
            return "free";
        case GCStepPhase::Promote:
            return "promote";
        case GCStepPhase::Compact:
            return "compact";
        case GCStepPhase::Finish:
            return "finish";
        case GCStepPhase::Count:
            break;
    }
    return "none";
}

namespace gctrace {

void BeginAt(int64_t now) {
    GCStepTrace& t = *g_pGCStepTrace;
    // Also clears the deadline, so Deadline must be called after this.
    t = GCStepTrace{};
    t.start = now;
    t.since = now;
}

void Deadline(int64_t deadline) { g_pGCStepTrace->deadline = deadline; }

void SwitchAt(int64_t now, GCStepPhase next) {
    GCStepTrace& t = *g_pGCStepTrace;
    // Count has no slot in micros; indexing with it would write past the array.
    if (t.current != GCStepPhase::Count) {
        t.micros[int(t.current)] += now - t.since;
        // With deadline 500, a phase running 450 to 620 is recorded; the next, since 620, is not.
        if (t.overrun == GCStepPhase::Count && t.deadline > 0 && t.since <= t.deadline && now > t.deadline)
            t.overrun = t.current;
    }
    t.current = next;
    t.since = now;
}

void Switch(GCStepPhase next) { SwitchAt(g_GCClock(), next); }

void Relabel(GCStepPhase from, GCStepPhase to) {
    GCStepTrace& t = *g_pGCStepTrace;
    // `since` stays, so time already run goes to the new label.
    if (t.current == from) t.current = to;
}

void Chunk(int64_t now, int64_t took, int32_t units, GCStepPhase next) {
    GCStepTrace& t = *g_pGCStepTrace;
    ++t.chunks;
    if (took > t.longestChunk) {
        t.longestChunk = took;
        t.longestUnits = units;
    }
    SwitchAt(now, next);
}

void End() {
    // Closes the last phase and leaves this clock reading in `since`, so the phase times sum to
    // end - start.
    SwitchAt(g_GCClock(), GCStepPhase::Count);
    g_pGCStepTrace->end = g_pGCStepTrace->since;
}

}  // namespace gctrace
