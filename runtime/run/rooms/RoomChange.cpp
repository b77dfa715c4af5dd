// Room start, end and change.
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/core/code/EventContext.h"
#include "runtime/run/savegame/SaveGame.h"

#include <cstring>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/effects/Effects.h"
#include "runtime/flex/UILayers.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/async/ZipUnzipAsync.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

bool g_GameStarted = false;

namespace {

int g_persCapacity = 0;

void RunCode(CInstance* self, CCode* code) {
    if (!code) return;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    Code_Execute(self, self, code, &result, 1);
    FREE_RValue(&result);
}

bool OwnListHolds(const CObjectKT* obj, const CInstance* inst) {
    for (SInstanceListNode* n = obj->m_OwnInstances.m_pFirst; n; n = n->m_pNext)
        if (n->m_pInstance == inst) return true;
    return false;
}

void ResizeCarry(int capacity) {
    // A failed growth gives null and keeps the capacity: the caller then
    // finds no room and carries nothing more.
    if (!MemoryManager::Resize(persinst, size_t(capacity), __FILE__, __LINE__)) return;
    if (!MemoryManager::Resize(persinstlayernames, size_t(capacity), __FILE__, __LINE__)) return;
    for (int i = g_persCapacity; i < capacity; ++i) {
        persinst[i] = nullptr;
        persinstlayernames[i] = nullptr;
    }
    g_persCapacity = capacity;
}

// Empties the carry lists (names freed) and cuts them back to 10 slots.
void ResetCarry() {
    for (int i = 0; i < g_persCapacity; ++i) {
        persinst[i] = nullptr;
        ZVStrFree(persinstlayernames[i]);
        persinstlayernames[i] = nullptr;
    }
    persnumb = 0;
    if (g_persCapacity > 10) {
        MemoryManager::Free(persinst);
        MemoryManager::Free(persinstlayernames);
        persinst = nullptr;
        persinstlayernames = nullptr;
        g_persCapacity = 0;
    }
    if (g_persCapacity < 10) ResizeCarry(10);
}

// Lets go of a carried instance that will not enter another room.
void DropCarried(CInstance* inst) {
    inst->DisconnectFromLists();
    if (Collecting())
        RemoveGlobalObject(inst);
    else
        delete inst;
}

CLayer* FindLayer(CRoom* room, const char* name) {
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (l->m_pName && std::strcmp(l->m_pName, name) == 0) return l;
    return nullptr;
}

void RemoveMarked() {
    if (Run_Room) Run_Room->RemoveMarked(false);
}

// The debugger's tag of a room switch (not for a game built without debugging).
void TagRoomSwitch(int to) {
    if (g_DebugBuild) return;
    const char* from = Room_Name(Current_Room);
    const char* name = Room_Name(to);
    Debug_AddTag(eTagGameFlow, "Room switch from %s to %s", from ? from : "<undefined>", name ? name : "<undefined>");
}

// The room's creation code, run with a fresh object as self and other.
void RunRoomCreationCode(CRoom* room) {
    const CurrentEventScope event(-1, kEventTypeRoomCreationCode, -1);
    // As many variable slots as the larger of the instance and global counts.
    int vars = 0;
    if (g_pLLVMVars)
        vars = g_pLLVMVars->nGlobalVariables > g_pLLVMVars->nInstanceVariables ? g_pLLVMVars->nGlobalVariables
                                                                               : g_pLLVMVars->nInstanceVariables;
    ZVObjectBase* self = ZVObjectBase::Alloc(uint32_t(vars > 0 ? vars : 0), KIND_UNSET, OBJECT_KIND_STRUCT);
    RunCode(reinterpret_cast<CInstance*>(self), room->m_CreationCode);
}

void ResumeRoom(CRoom* room) {
    for (CInstance* i = room->m_pFirstActive; i; i = i->m_pNextActive) {
        if (i->m_pObject && !OwnListHolds(i->m_pObject, i)) i->m_pObject->AddInstance(i);
        if (CInstance::Find(i->i_id) != i) CInstance::ms_ID2Instance.Insert(i->i_id, i);
        i->m_InstFlags &= ~INSTANCE_IN_TREE;
        CollisionInsert(i);
    }
    for (CInstance* i = room->m_pFirstDeactive; i; i = i->m_pNextActive) i->m_InstFlags &= ~INSTANCE_IN_TREE;
}

void CreationEvents(CRoom* room) {
    for (int k = 0; k < room->m_creationOrderCount; ++k) {
        CInstance* inst = CInstance::Find(room->m_pCreationOrder[k]);
        if (!inst) continue;
        if (inst->m_InstFlags & INSTANCE_CARRIED_OVER) {
            inst->m_InstFlags &= ~INSTANCE_CARRIED_OVER;
            continue;
        }
        if (inst->m_InstFlags & INSTANCE_GONE_MASK) continue;
        // Once a change is pending only persistent and view-UI instances, or
        // those of a persistent room, still get their code.
        auto mayRunCode = [&] {
            return New_Room == kRoomChangeNone || (inst->m_InstFlags & (INSTANCE_PERSISTENT | INSTANCE_UI_VIEW)) ||
                   room->m_persistent;
        };
        const int id = inst->i_id;
        Perform_Event_Object(inst, inst, inst->i_objectindex, EVENT_PRECREATE, 0, false);
        if (CInstance::Find(id) != inst) continue;
        if (inst->i_precreatecode && mayRunCode()) {
            const CurrentEventScope event(inst->i_objectindex, EVENT_PRECREATE, 0);
            RunCode(inst, inst->i_precreatecode);
        }
        if (CInstance::Find(id) != inst) continue;
        inst->m_InstFlags |= INSTANCE_CREATED;
        Perform_Event_Object(inst, inst, inst->i_objectindex, EVENT_CREATE, 0, false);
        if (CInstance::Find(id) != inst) continue;
        if (inst->i_creationcode && mayRunCode()) RunCode(inst, inst->i_creationcode);
    }
    MemoryManager::Free(room->m_pCreationOrder);
    room->m_pCreationOrder = nullptr;
    room->m_creationOrderCount = room->m_creationOrderCapacity = 0;
}

}  // namespace

void UpdateActiveLists() {
    ProcessActivateDeactiveLists();
    for (int i = 0; i < g_InstanceChangeCount; ++i) {
        g_InstanceChangeArray[i]->RelinkObjectTypes();
        g_InstanceChangeArray[i]->m_InstFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    g_InstanceChangeCount = 0;
    CLayerManager::ChangeInstanceDepths();
    Modules_Call(module::kParticleMain, &KestovaModule::deferredChanges);
    CLayerManager::ProcessLayerElementDeletedList();
    // Every update, after a phase or a room's start and end as well as in the
    // room's drawing, is a point where the engine may do its main-thread
    // share of decoding. Audio that did not start is not warned about each time.
    if (Audio_GetState() == kAudioRunning) Audio_SubTick();
}

void ProcessActivateDeactiveLists() {
    if (Run_Room && g_InstanceActivateDeactiveCount > 0) Run_Room->UpdateActive();
    g_InstanceActivateDeactiveCount = 0;
}

void AddInstanceToPreserveList(CInstance* inst) {
    if (persnumb + 1 >= g_persCapacity) ResizeCarry(persnumb + 5 + 1);
    if (persnumb >= g_persCapacity) return;
    persinst[persnumb] = inst;
    CLayer* layer = Run_Room ? CLayerManager::GetLayerFromID(Run_Room, inst->i_layerid) : nullptr;
    persinstlayernames[persnumb] = layer && !layer->m_dynamic && layer->m_pName ? ZVStrDup(layer->m_pName) : nullptr;
    ++persnumb;
}

void FreePersistentLists() {
    for (int k = 0; k < persnumb; ++k) {
        CInstance* inst = persinst[k];
        persinst[k] = nullptr;
        // Without collection nothing else would free it; with collection the
        // collector's last pass does.
        if (inst && !Collecting() && inst->m_slot != -1) {
            inst->DisconnectFromLists();
            delete inst;
        }
    }
    for (int i = 0; i < g_persCapacity; ++i) ZVStrFree(persinstlayernames[i]);
    MemoryManager::Free(persinst);
    MemoryManager::Free(persinstlayernames);
    persinst = nullptr;
    persinstlayernames = nullptr;
    g_persCapacity = 0;
    persnumb = 0;
}

void GeneratePersistentLists(bool roomEnd) {
    ResetCarry();
    if (!Run_Room) return;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) {
        const bool ui = (i->m_InstFlags & INSTANCE_UI_VIEW) != 0;
        if (ui || (roomEnd && (i->m_InstFlags & 0x100043u) == INSTANCE_PERSISTENT)) AddInstanceToPreserveList(i);
    }
    for (CInstance* i = Run_Room->m_pFirstDeactive; i; i = i->m_pNextActive)
        if (i->m_InstFlags & INSTANCE_UI_VIEW) AddInstanceToPreserveList(i);
    // Carried instances leave the room's lists (whatever becomes of the room)
    // but keep their object lists and their place in the collector's roots.
    // Their bodies belong to this room's world, which lives on with a room
    // that stays: the next room builds them bodies in its own world, or none.
    // The instances that stay keep theirs for the room's return.
    for (int k = 0; k < persnumb; ++k) {
        CollisionRemove(persinst[k]);
        persinst[k]->ReleasePhysicsObject();
        Run_Room->RemovePersistentInstance(persinst[k], true);
    }
    UpdateActiveLists();
    RemoveMarked();
}

void RestorePersistentInstances() {
    CRoom* room = Run_Room;
    for (int k = 0; k < persnumb && room; ++k) {
        CInstance* inst = persinst[k];
        if (!inst) continue;
        persinst[k] = nullptr;
        char* layerName = persinstlayernames[k];
        persinstlayernames[k] = nullptr;
        CLayer* layer = nullptr;
        if (layerName) {
            layer = FindLayer(room, layerName);
            if (!layer) layer = CLayerManager::AddLayer(room, int(inst->i_depth), false, layerName);
        }
        ZVStrFree(layerName);
        if (CInstance* existing = CInstance::Find(inst->i_id); existing && existing != inst) {
            // The room's construction leaves carried ids out; an instance with
            // that id made by other means wins, and the carried one is dropped.
            rel_csol.Output("Persistent instance %d already exists in the room\n", inst->i_id);
            DropCarried(inst);
            continue;
        }
        if (!inst->m_pObject) inst->m_pObject = Object_Data(inst->i_objectindex);
        const bool deactivated = (inst->m_InstFlags & INSTANCE_DEACTIVATED) != 0;
        if (!deactivated && inst->m_pObject && !OwnListHolds(inst->m_pObject, inst)) inst->m_pObject->AddInstance(inst);
        inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        if (inst->m_InstFlags & INSTANCE_UI_VIEW) {
            room->LinkCarried(inst, deactivated, true);
            CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
        } else {
            room->LinkCarried(inst, false, false);
            CInstance::ms_ID2Instance.Insert(inst->i_id, inst);
            inst->m_InstFlags &= ~INSTANCE_ON_LAYER;
            if (layer) {
                inst->i_depth = float(layer->m_depth);
                CLayerManager::AddInstanceToLayer(room, layer, inst);
            } else {
                CLayerManager::AddInstance(room, inst);
            }
        }
        inst->m_InstFlags &= ~INSTANCE_IN_TREE;
        CollisionInsert(inst);
        // A body of the room it came from does not belong to this room's world.
        inst->RebuildPhysicsBody(room);
        inst->m_InstFlags |= INSTANCE_CARRIED_OVER;
    }
    ResetCarry();
}

void StartRoom(int index, bool gameStart) {
    New_Room = kRoomChangeNone;
    if (gameStart) {
        IO_Clear();
        IO_ClearKeysAndButtons();
    }
    CRoom* tmpl = Room_Data(index);
    if (index < 0 || !tmpl) {
        // Entering a room that does not exist would build it from nothing.
        rel_csol.Output("Unexisting room number: %d\n", index);
        New_Room = kRoomChangeEndGameByError;
        Run_Running = false;
        return;
    }
    if (size_t(index) >= Run_Room_List.size()) Run_Room_List.resize(size_t(index) + 1, nullptr);
    Current_Room = index;
    CRoom* room = Run_Room_List[size_t(index)];
    const bool built = room == nullptr;
    if (!built) {
        Run_Room = room;
        ResumeRoom(room);
    } else {
        room = new CRoom();
        Run_Room_List[size_t(index)] = room;
        Run_Room = room;
        room->Assign(tmpl, false, true);
    }
    g_CM.StartRoom();
    Modules_Call(module::kParticleMain, &KestovaModule::roomStart);
    Draw_Room_SetSize();
    RebuildTree(false);
    // The UI layers' room layers come with them from the last room; at the
    // first room start they are made (their instances join this room's
    // creation pass).
    CLayerManager::RestoreUILayers(room);
    UILayers_Create();
    RestorePersistentInstances();
    // With the carried instances in place the room's elements get what they
    // need while the room runs (bound instances, tile slabs, sequences).
    CLayerManager::BuildRoomLayerRuntimeData(room);
    if (built) CreationEvents(room);
    UpdateActiveLists();
    RemoveMarked();
    persnumb = 0;
    if (gameStart) {
        Perform_Event_All(EVENT_OTHER, OTHER_GAME_START);
        UpdateActiveLists();
        RemoveMarked();
    }
    if (built && room->m_CreationCode && Run_Room == room) RunRoomCreationCode(room);
    Perform_Event_All(EVENT_OTHER, OTHER_ROOM_START);
    g_EffectsManager.ExecuteEffectEventsForRoom("room_start", nullptr, false);
    UpdateActiveLists();
    RemoveMarked();
    g_GameStarted = true;
}

void EndRoom(bool gameEnd) {
    CRoom* room = Run_Room;
    if (!room) return;
    UpdateActiveLists();
    RemoveMarked();
    // The end events run as in a frame without a pending change.
    const int pending = New_Room;
    New_Room = kRoomChangeNone;
    struct EndsWithGame {
        explicit EndsWithGame(bool gameEnd) { g_RoomEndsWithGame = gameEnd; }
        ~EndsWithGame() { g_RoomEndsWithGame = false; }
    } endsWithGame(gameEnd);
    g_EffectsManager.ExecuteEffectEventsForRoom("room_end", nullptr, false);
    Perform_Event_All(EVENT_OTHER, OTHER_ROOM_END);
    UpdateActiveLists();
    RemoveMarked();
    if (gameEnd) {
        Perform_Event_All(EVENT_OTHER, OTHER_GAME_END);
        room->CleanPersistent();
        // The game is over: persistent instances go with it.
        for (CInstance* i = room->m_pFirstActive; i; i = i->m_pNextActive)
            if ((i->m_InstFlags & INSTANCE_PERSISTENT) && !(i->m_InstFlags & INSTANCE_REMOVED)) {
                i->m_InstFlags |= INSTANCE_REMOVED;
                ++CInstance::ms_markedCount;
            }
        UpdateActiveLists();
        RemoveMarked();
    }
    New_Room = pending;
    Modules_Call(module::kParticleMain, &KestovaModule::roomEnd);
    // Virtual keys belong to the room that made them.
    DeleteAllVirtualKeys();
    if (Run_Room == room) room->UpdateActive();
    GeneratePersistentLists(true);
    CLayerManager::CleanRoomLayerRuntimeData(room);
    g_ActiveListDirty = g_DeactiveListDirty = true;
    // A room that stays keeps the cameras it cloned for its views; the rest go.
    const bool keeps = room->m_persistent && !gameEnd;
    // The UI layers go on to the next room, whether this one stays or not.
    CLayerManager::TransitionUILayers(room);
    for (CViewKT* v : room->m_Views)
        if (CCamera* c = v ? g_CM.GetCamera(v->cameraID) : nullptr) c->m_keptByRoom = keeps;
    g_CM.EndRoom();
    if (keeps) {
        // The room stays in its slot; its instances leave the object lists and
        // the id table until it is entered again.
        for (CInstance* i = room->m_pFirstActive; i; i = i->m_pNextActive) {
            if (i->m_InstFlags & 0x2100043u) continue;
            if (i->m_pObject) i->m_pObject->RemoveInstance(i);
            CInstance::ms_ID2Instance.Remove(i->i_id, i);
        }
        CleanCollisions();
    } else {
        for (CRoom*& slot : Run_Room_List)
            if (slot == room) slot = nullptr;
        delete room;
        CleanCollisions();
    }
    Run_Room = nullptr;
    g_InstanceActivateDeactiveCount = 0;
}

void SwitchRoom(int index) {
    TagRoomSwitch(index);
    EndRoom(false);
    StartRoom(index, false);
}

void StartGame(bool restart) {
    // Every room's effect layers get their effects before the first room starts.
    g_EffectsManager.Init();
    rel_csol.Output("Done g_EffectsManager.Init()\n");
    // The render states go back to those the preparation saved, and are saved again.
    g_States.RestoreStates(true);
    g_States.SaveStates();
    rel_csol.Output("Done RenderStateManager\n");
    if (restart) GR_Text_ResetToDefault();
    Create_Object_Lists();
    rel_csol.Output("Done ObjectLists\n");
    // Every game, a restarted one too, initialises its extensions: the end of
    // the last one finalised them.
    if (!Extension_Initialize()) return;
    rel_csol.Output("Done Extension_Initialize\n");
    if (restart) g_DoneFirstRoomCreation = false;
    // The UI layers destroyed at the end of the last game are built again.
    if (restart && g_pUILayers_wad) UILayers_Reload();
    if (Run_Room_List.size() < size_t(Room_Number())) Run_Room_List.resize(size_t(Room_Number()), nullptr);
    if (persnumb > 0) {
        rel_csol.Output("Doing Persistent Instances\n");
        for (int k = 0; k < persnumb; ++k) {
            CInstance* inst = persinst[k];
            if (!inst) continue;
            // A restart keeps only the instances of view-space UI layers.
            if (!restart || (inst->m_InstFlags & INSTANCE_PERSISTENT)) {
                DropCarried(inst);
                persinst[k] = nullptr;
            }
        }
        rel_csol.Output("Done Persistent Instances\n");
        if (!restart) ResetCarry();
    }
    // A game without rooms runs its frames without a room.
    if (CountRooms() == 0) return;
    // A debugger still awaited enters the first room itself.
    if (g_bWaitForDebuggerConnect) return;
    int room = New_Room;
    if (room == kRoomChangeEndGame || room == kRoomChangeEndGameByError) {
        rel_csol.Output("Game ended before loading first room\n");
        Run_Running = false;
        return;
    }
    if (room == kRoomChangeRestartGame || room == kRoomChangeNone) room = Room_First();
    if (room < 0) {
        rel_csol.Output("The game has no rooms to start in: the room order is empty\n");
        New_Room = kRoomChangeEndGameByError;
        Run_Running = false;
        return;
    }
    rel_csol.Output("About to startroom\n");
    StartRoom(room, true);
    // A room asked for by the first room's start events is entered at once, once.
    if (New_Room >= 0) {
        const int next = New_Room;
        TagRoomSwitch(next);
        EndRoom(false);
        StartRoom(next, false);
    }
    MemoryManager::DumpMemory(nullptr, nullptr, false);
}

namespace {

void EndTheGame() {
    // Every voice stops at once: nothing of the ended game may go on sounding.
    // A game that ends before audio started (a failed load) has none.
    if (Audio_GetState() == kAudioRunning) Audio_SoundStopAll(true);
    // The UI layers go first, while their room layers are still in the room.
    UILayers_Destroy();
    // The extensions' finalisation functions run while the game still stands.
    Extension_Finalize();
    EndRoom(true);
    for (CRoom*& slot : Run_Room_List) {
        CRoom* r = slot;
        slot = nullptr;
        if (r == Run_Room) Run_Room = nullptr;
        delete r;
    }
    Run_Room_List.clear();
    Run_Room = nullptr;
    for (int k = 0; k < persnumb; ++k)
        if (persinst[k]) DropCarried(persinst[k]);
    ResetCarry();
    // Zip saves and unzips the game started stop and let their objects go;
    // then every container the game made goes (a restart starts without any).
    ZipAsync_EndGame();
    Modules_Call(module::kDataStructures, &KestovaModule::endGame);
    DeleteCollisionTrees();
    TimeSources_EndGame();  // every call_later source ends with the game
    GR_Text_ResetToDefault();
    // The window's cursor and the render states are the defaults again.
    GR_Window_Set_Cursor(0);
    g_States.Reset();
    // The rooms' layers let go of their effects; the definitions stay for a restart.
    g_EffectsManager.Clean();
    DoGenerationalGC(4);
}

}  // namespace

void Run_EndGame() {
    // The end events run at shut-down or on a restart, where nothing above
    // catches a script error: one raised there is an uncaught error like any
    // other, and the game's handler (or the report) ends the program.
    try {
        EndTheGame();
    } catch (const ZVKTLException& e) {
        ZVCatchKTLException(e);
    }
}

void LoadGame() {
    New_Room = kRoomChangeNone;
    IO_Clear();
    Command_LoadGame(g_pLoadGameName);
}

void Game_Prepare() {
    g_GameStarted = false;
    // The game runs at the speed the game data gives; score, lives, cursor and
    // transition start again.
    if (g_WadGameSpeed > 0) g_GameTimer.SetFrameRate(g_WadGameSpeed);
    GameState_Prepare();
    Draw_Color = g_InitialDrawColor;
    GR_Window_Set_Cursor(option_showcursor ? 0 : -1);
    GR_D3D_Set_Texture_Interpolation(option_interpolate);
}

void RoomStart_InstallHooks() {
    g_RoomChangeHooks.roomCount = Room_Number;
    g_RoomChangeHooks.startRoom = StartRoom;
    g_RoomChangeHooks.endRoom = EndRoom;
    g_RoomChangeHooks.startGame = StartGame;
    g_RoomChangeHooks.endGame = Run_EndGame;
    g_RoomChangeHooks.loadGame = LoadGame;
    g_UpdateActiveLists = UpdateActiveLists;
    EventLoops_Install();
}
