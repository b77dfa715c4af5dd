// Entering and leaving rooms, for the frame loop's room change.
#include "runtime/world/RoomStart.h"

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/Array.h"
#include "runtime/core/Code.h"
#include "runtime/core/Error.h"
#include "runtime/layers/Camera.h"
#include "runtime/platform/Console.h"
#include "runtime/run/MainLoop.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

// Does nothing for an instance without such code. The result is only a place for Code_Execute to
// write to, so it is freed unread.
void RunCode(CInstance* self, CCode* code) {
    if (!code) return;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    Code_Execute(self, self, code, &result, 1);
    FREE_RValue(&result);
}

// Whether the instance is still there to receive its creation steps.
CInstance* Present(int id, const CRoom* room) {
    // Callers keep ids rather than pointers across events, since an event may destroy the
    // instance; the lookup then yields null. An instance that belongs to another room by now is
    // refused too.
    CInstance* inst = CInstance::Find(id);
    if (!inst || inst->m_pRoom != room || (inst->m_InstFlags & INSTANCE_SKIP_MASK)) return nullptr;
    return inst;
}

// Runs an event on the instances of the objects that have it, in object order.
void EventLoop(int type, int number) {
    if (!Run_Room || number < 0 || number > 255) return;
    // Keeps instances made during this pass out of it. If the counter is 10, the stamp is 10 and
    // the counter moves to 11, so an instance numbered 11 is passed over.
    const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
    const int n = obj_numb_event[type][number];
    // The count is read again on each turn, so a table that shrinks during an event is not read
    // past its end, while objects added to it wait for the next pass.
    for (int k = 0; k < n && k < obj_numb_event[type][number]; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[type][number].m_pObjects[k]);
        if (!obj) continue;
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
            // Taken before the event runs, because the event may unlink this node.
            SInstanceListNode* next = node->m_pNext;
            CInstance* inst = node->m_pInstance;
            if ((inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= stamp)
                Perform_Event(inst, inst, type, number);
            // A room change requested by an event ends the whole pass: the remaining instances and
            // objects do not get this event.
            if (New_Room != -1) return;
            node = next;
        }
    }
}

void BeginStepPhase() { EventLoop(EVENT_STEP, 1); }
void StepPhase() { EventLoop(EVENT_STEP, 0); }
void EndStepPhase() {
    EventLoop(EVENT_STEP, 2);
    // Runs even when a pending room change cut the pass above short.
    if (Run_Room) Run_Room->RemoveMarked(false);
}

}  // namespace

void UpdateActiveLists() {
    if (Run_Room && g_InstanceActivateDeactiveCount > 0) Run_Room->UpdateActive();
    // Reset without a running room as well, so that old requests do not carry over into the next
    // one.
    g_InstanceActivateDeactiveCount = 0;
    for (int i = 0; i < g_InstanceChangeCount; ++i) {
        g_InstanceChangeArray[i]->RelinkObjectTypes();
        g_InstanceChangeArray[i]->m_InstFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    g_InstanceChangeCount = 0;
    g_InstanceChangeDepthCount = 0;
}

void StartRoom(int index, bool gameStart) {
    CRoom* tmpl = Room_Data(index);
    if (!tmpl) {
        rel_csol.Output("Unexisting room number: %d\n", index);
        New_Room = -400;
        Run_Running = false;
        return;
    }
    auto* room = new CRoom();
    // Set before any event or code below runs, so that these already see the new room as the
    // running one.
    Run_Room = room;
    Current_Room = index;
    room->Assign(tmpl, false, true);
    RebuildTree(false);
    const int saved = Current_Event_Type;
    // Creation takes two passes: with ids 100 and 101 in the list, both get their pre-create steps
    // before 100 gets its Create event, which can therefore rely on what pre-creation set up in
    // 101.
    for (int k = 0; k < room->m_creationOrderCount; ++k) {
        CInstance* inst = Present(room->m_pCreationOrder[k], room);
        if (!inst) continue;
        Perform_Event(inst, inst, EVENT_PRECREATE, 0);
        // Looked up again, because the event just run may have removed the instance.
        if ((inst = Present(room->m_pCreationOrder[k], room))) RunCode(inst, inst->i_precreatecode);
    }
    for (int k = 0; k < room->m_creationOrderCount; ++k) {
        CInstance* inst = Present(room->m_pCreationOrder[k], room);
        if (!inst) continue;
        inst->m_InstFlags |= INSTANCE_CREATED;
        Perform_Event(inst, inst, EVENT_CREATE, 0);
        if ((inst = Present(room->m_pCreationOrder[k], room))) RunCode(inst, inst->i_creationcode);
    }
    if (room->m_CreationCode) {
        // Holds only while the room's creation code runs; the earlier value is put back on both
        // ways out, including a throw.
        Current_Event_Type = -2;
        try {
            RValue result{};
            result.kind = KIND_UNDEFINED;
            Code_Execute(nullptr, nullptr, room->m_CreationCode, &result, 1);
            FREE_RValue(&result);
        } catch (...) {
            Current_Event_Type = saved;
            throw;
        }
        Current_Event_Type = saved;
    }
    if (gameStart) Perform_Event_All(EVENT_OTHER, 2);
    Perform_Event_All(EVENT_OTHER, 4);
}

void EndRoom(bool gameEnd) {
    if (!Run_Room) return;
    // Room End runs even while the change that ends the room is pending.
    const int pending = New_Room;
    New_Room = -1;
    Perform_Event_All(EVENT_OTHER, 5);
    if (gameEnd) Perform_Event_All(EVENT_OTHER, 3);
    // Overwrites whatever the events above requested: with 7 pending, a request for room 3 made in
    // Room End is dropped and 7 stands.
    New_Room = pending;
    CRoom* room = Run_Room;
    // The cameras the running copy cloned go with it.
    for (CViewKT* v : room->m_Views)
        if (v) g_CM.DestroyCamera(v->cameraID);
    // Only the running copy goes; the template in the room list stays, and StartRoom copies it
    // afresh on the next visit.
    delete room;
    Run_Room = nullptr;
    DeleteCollisionTrees();
}

void StartGame(bool) {
    // A game without rooms runs its frames without a room.
    if (CountRooms() == 0) return;
    const int first = Room_First();
    // Rooms can exist while the order is empty, and then there is nothing to start from.
    if (first < 0) {
        rel_csol.Output("The game has no rooms to start in: the room order is empty\n");
        New_Room = -400;
        Run_Running = false;
        return;
    }
    g_DoneFirstRoomCreation = false;
    StartRoom(first, true);
}

// Without a running room this does nothing, as EndRoom returns at once.
void EndGame() { EndRoom(true); }

void RoomStart_InstallHooks() {
    g_RoomChangeHooks.roomCount = Room_Number;
    g_RoomChangeHooks.startRoom = StartRoom;
    g_RoomChangeHooks.endRoom = EndRoom;
    g_RoomChangeHooks.startGame = StartGame;
    g_RoomChangeHooks.endGame = EndGame;
    g_UpdateActiveLists = UpdateActiveLists;
    SetUpdatePhase(kPhaseBeginStep, BeginStepPhase);
    SetUpdatePhase(kPhaseStep, StepPhase);
    SetUpdatePhase(kPhaseEndStep, EndStepPhase);
}
