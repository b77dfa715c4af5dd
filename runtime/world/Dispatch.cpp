// Event dispatch.
#include "runtime/world/Dispatch.h"
#include "runtime/world/RoomChangeCode.h"

#include "runtime/core/code/EventCode.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

int g_eventDepth = 0;

constexpr int kMaxEventDepth = 32;

constexpr char kNotAnInstance[] = "Attempt to dispatch event on non-instance object";

bool RoomIsPersistent() { return Run_Room && Run_Room->m_persistent; }

// Rules 4 and 5 of the skip rules: whether the event may run on the instance now.
[[gnu::always_inline]] inline bool MayRun(const CInstance* self, int type, bool force) {
    if (type == EVENT_CLEANUP) return (self->m_InstFlags & INSTANCE_CREATED) && !Code_Error_Occured;
    if (self->m_InstFlags & INSTANCE_UI_VIEW) return true;
    if (force || New_Room == kRoomChangeNone) return true;
    const bool persistent = (self->m_InstFlags & INSTANCE_PERSISTENT) || RoomIsPersistent();
    const bool survives = type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
                          type == EVENT_PRECREATE;
    return persistent && survives;
}

bool IsInstance(const CInstance* self) { return self->m_kind == OBJECT_KIND_INSTANCE; }

// The object of an index: the registry's table by index read here, since
// every event dispatched asks; Object_Data for any index past it.
[[gnu::always_inline]] inline CObjectKT* ObjectOf(int index) {
    const CObjectRegistry* registry = g_ObjectHash;
    if (registry && unsigned(index) < registry->m_byIndex.size()) return registry->m_byIndex[unsigned(index)];
    return Object_Data(index);
}

struct DepthGuard {
    DepthGuard() { ++g_eventDepth; }
    ~DepthGuard() { --g_eventDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// An event one level too deep: the level counts while the error is
// reported, as a running one would, and not after.
[[gnu::cold, gnu::noinline]] void RefuseTooDeep() {
    DepthGuard guard;
    ZVError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
}

// The errors Perform_Event raises itself, where a script error that escapes
// ends the game as one from the handler does.
[[gnu::cold, gnu::noinline]] void RefuseTooDeepEndingTheGame() {
    try {
        RefuseTooDeep();
    } catch (const ZVKTLException& e) {
        ZVCatchKTLException(e);
    }
}
[[gnu::cold, gnu::noinline]] void RefuseNonInstanceEndingTheGame() {
    try {
        ZVError(kNotAnInstance);
    } catch (const ZVKTLException& e) {
        ZVCatchKTLException(e);
    }
}

// What a running event changes, put back on every way out (a script error
// unwinding through it too): the depth, the current-event globals and the
// relative-arguments setting, which is off while the handler runs.
class RunningEvent {
public:
    RunningEvent(int owner, int type, int number)
        : m_object(Current_Object),
          m_type(Current_Event_Type),
          m_number(Current_Event_Number),
          m_relative(Argument_Relative) {
        Current_Object = owner;
        Current_Event_Type = type;
        Current_Event_Number = number;
        Argument_Relative = 0;
    }
    ~RunningEvent() {
        Argument_Relative = m_relative;
        Current_Object = m_object;
        Current_Event_Type = m_type;
        Current_Event_Number = m_number;
    }
    RunningEvent(const RunningEvent&) = delete;
    RunningEvent& operator=(const RunningEvent&) = delete;

private:
    DepthGuard m_depth;
    int m_object;
    int m_type;
    int m_number;
    int m_relative;
};

// Runs a handler as CEvent::Execute does, as the event's owner: its code
// block, or the compiled routine kept for it. With kEndsTheGame a script
// error that escapes it is shown (or handed to the game's handler) and ends
// the game, after the handler's changes were put back.
inline void RunCode(CInstance* self, CInstance* other, CCode* code) { Code_ExecuteEvent(self, other, code); }
inline void RunCode(CInstance* self, CInstance* other, CompiledScriptFn routine) {
    Code_ExecuteRoutine(self, other, routine);
}
template <bool kEndsTheGame, typename Code>
[[gnu::noinline]] bool RunHandler(CInstance* self, CInstance* other, Code code, int owner, int type, int number) {
    if constexpr (kEndsTheGame) {
        try {
            const RunningEvent running(owner, type, number);
            RunCode(self, other, code);
        } catch (const ZVKTLException& e) {
            ZVCatchKTLException(e);
        }
    } else {
        const RunningEvent running(owner, type, number);
        RunCode(self, other, code);
    }
    return true;
}

// Keeps beside the event's kept answer what its code runs, when that is a
// compiled routine, at the current code stamp; forgets it otherwise.
void KeepRoutine(const CObjectKT::KeptEvent& place, const CEvent* event, const CCode* code) {
    if (!Code_IsCompiledBlock(code)) {
        place.stamp = 0;
        return;
    }
    place.routine = code->m_pFunc->function;
    place.owner = event->m_OwnerObjectID;
    place.stamp = g_codeStamp;
}

// The core of every dispatch once the skip rules let it through: find the
// event, refuse a nesting past the limit, run the handler. A compiled
// handler runs from what its object keeps while the code stamp says that is
// still what its code holds, so the event and its block are not read; any
// other handler, and any run the profiler times, goes through its block.
template <bool kEndsTheGame>
[[gnu::always_inline]] inline void RunEvent(CInstance* self, CInstance* other, int objectIndex, int type, int number) {
    CObjectKT* obj = ObjectOf(objectIndex);
    if (!obj) return;
    const CObjectKT::KeptEvent* place;
    CEvent* event = obj->GetEventRecursive(type, number, place);
    if (!event) return;
    if (g_eventDepth >= kMaxEventDepth) {
        if constexpr (kEndsTheGame) {
            RefuseTooDeepEndingTheGame();
        } else {
            RefuseTooDeep();
        }
        return;
    }
    if (place && place->stamp == g_codeStamp && !g_bProfile) {
        RunHandler<kEndsTheGame>(self, other, place->routine, place->owner, type, number);
        return;
    }
    CCode* code = event->m_pCode;
    if (!code) return;
    if (place) KeepRoutine(*place, event, code);
    RunHandler<kEndsTheGame>(self, other, code, event->m_OwnerObjectID, type, number);
}

}  // namespace

int Perform_Event_Depth() { return g_eventDepth; }

CEvent* Find_Event(int objectIndex, int type, int number, int* owner) {
    if (owner) *owner = objectIndex;
    CObjectKT* obj = Object_Data(objectIndex);
    CEvent* e = obj ? obj->GetEventRecursive(type, number) : nullptr;
    if (e && owner) *owner = e->m_OwnerObjectID;
    return e;
}

void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int objectIndex, int type, int number) {
    RunEvent<false>(self, other, objectIndex, type, number);
}

bool Perform_Event_Object(CInstance* self, CInstance* other, int objectIndex, int type, int number, bool force) {
    if (!self) return false;
    if (!IsInstance(self)) {
        ZVError(kNotAnInstance);
        return false;
    }
    if (!Run_Room) return false;
    if (!MayRun(self, type, force)) return false;
    RunEvent<false>(self, other, objectIndex, type, number);
    return true;
}

// The way every frame's events come (the step, alarm and draw loops): the
// checks run here, and the handler's run holds the error catch.
bool Perform_Event(CInstance* self, CInstance* other, int type, int number) {
    if (!self) return false;
    if (!IsInstance(self)) {
        RefuseNonInstanceEndingTheGame();
        return false;
    }
    if (!Run_Room || !MayRun(self, type, false)) return false;
    RunEvent<true>(self, other, self->i_objectindex, type, number);
    return true;
}

void Perform_Event_All(int type, int number) {
    if (New_Room != kRoomChangeNone || !Run_Room) return;
    CInstance* inst = Run_Room ? Run_Room->m_pFirstActive : nullptr;
    while (inst) {
        CInstance* self = inst;
        if ((self->m_InstFlags & INSTANCE_SKIP_MASK) == 0) {
            if (!IsInstance(self)) {
                ZVError(kNotAnInstance);
            } else if (Run_Room && MayRun(self, type, false)) {
                Perform_Event_Object_ASync(self, self, self->i_objectindex, type, number);
            }
        }
        inst = self->m_pNextActive;
    }
}
