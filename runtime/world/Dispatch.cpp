// Event dispatch.
#include "runtime/world/Dispatch.h"
#include "runtime/world/RoomChangeCode.h"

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

bool RoomIsPersistent() { return Run_Room && Run_Room->m_persistent; }

// Rules 4 and 5 of the skip rules: whether the event may run on the instance now.
bool MayRun(const CInstance* self, int type, bool force) {
    if (type == EVENT_CLEANUP) return (self->m_InstFlags & INSTANCE_CREATED) && !Code_Error_Occured;
    if (self->m_InstFlags & INSTANCE_UI_VIEW) return true;
    if (force || New_Room == kRoomChangeNone) return true;
    const bool persistent = (self->m_InstFlags & INSTANCE_PERSISTENT) || RoomIsPersistent();
    const bool survives = type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
                          type == EVENT_PRECREATE;
    return persistent && survives;
}

bool IsInstance(const CInstance* self) { return self->m_kind == OBJECT_KIND_INSTANCE; }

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
    CObjectKT* obj = Object_Data(objectIndex);
    if (!obj) return;
    CEvent* event = obj->GetEventRecursive(type, number);
    if (!event) return;
    struct DepthGuard {
        DepthGuard() { ++g_eventDepth; }
        ~DepthGuard() { --g_eventDepth; }
    };
    const int depth = g_eventDepth;
    DepthGuard guard;
    if (depth >= kMaxEventDepth) {
        ZVError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    struct GlobalsGuard {
        int object = Current_Object, type = Current_Event_Type, number = Current_Event_Number;
        ~GlobalsGuard() {
            Current_Object = object;
            Current_Event_Type = type;
            Current_Event_Number = number;
        }
    } globals;
    Current_Object = event->m_OwnerObjectID;
    Current_Event_Type = type;
    Current_Event_Number = number;
    if (event->m_pCode) event->Execute(self, other);
}

bool Perform_Event_Object(CInstance* self, CInstance* other, int objectIndex, int type, int number, bool force) {
    if (!self) return false;
    if (!IsInstance(self)) {
        ZVError("Attempt to dispatch event on non-instance object");
        return false;
    }
    if (!Run_Room) return false;
    if (!MayRun(self, type, force)) return false;
    Perform_Event_Object_ASync(self, other, objectIndex, type, number);
    return true;
}

bool Perform_Event(CInstance* self, CInstance* other, int type, int number) {
    if (!self) return false;
    try {
        return Perform_Event_Object(self, other, self->i_objectindex, type, number, false);
    } catch (const ZVKTLException& e) {
        // Shows the error (or calls the game's handler) and ends the game.
        ZVCatchKTLException(e);
    }
}

void Perform_Event_All(int type, int number) {
    if (New_Room != kRoomChangeNone || !Run_Room) return;
    CInstance* inst = Run_Room ? Run_Room->m_pFirstActive : nullptr;
    while (inst) {
        CInstance* self = inst;
        if ((self->m_InstFlags & INSTANCE_SKIP_MASK) == 0) {
            if (!IsInstance(self)) {
                ZVError("Attempt to dispatch event on non-instance object");
            } else if (Run_Room && MayRun(self, type, false)) {
                Perform_Event_Object_ASync(self, self, self->i_objectindex, type, number);
            }
        }
        inst = self->m_pNextActive;
    }
}
