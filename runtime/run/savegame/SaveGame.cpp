// Saving and loading the game state. A load reads everything (globals, global
// variables, cameras, every room, virtual keys) into temporaries first and
// changes the running game only once all of it has been read cleanly.
#include "runtime/run/savegame/SaveGame.h"
#include "runtime/data/GlobalVariablesSaved.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/SavedFields.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/input/VirtualKeys.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

using namespace saved;

char* g_pLoadGameName = nullptr;
DebuggerTagFn g_pDebuggerTagHook = nullptr;

namespace {

constexpr int kSaveBufferSize = 131072;

// The load queue: a buffer given by index (looked up again at the check, so a
// buffer freed in the meantime is noticed) and the buffer read from a file.
int s_queuedIndex = -1;
int s_tempIndex = -1;
bool s_queuedFromFile = false;
int32_t s_lastVersion = 0;

void Tag(const char* tag) {
    if (g_DebugBuild) return;
    if (g_pDebuggerTagHook)
        g_pDebuggerTagHook(tag);
    else
        Debug_AddTag(eTagGameFlow, "%s", tag);
}

// ---- the game-state globals ------------------------------------------------------

struct SavedGlobals {
    int32_t gameId = 0, currentRoom = -1, newRoom = -1, transition = 0, score = 0;
    int32_t scoreShow = 0, scoreShowSet = 0, lives = 0, livesShow = 0, healthShow = 0;
    int32_t cursorSprite = -1, cursorSubimage = 0, drawAutomatic = 1;
    double health = 0;
    std::string scoreCaption, livesCaption, healthCaption;
};

bool GetString(IBuffer* b, std::string& out) {
    char* text = GetText(b);
    if (!text) return false;
    out = text;
    MemoryManager::Free(text);
    return true;
}

bool ReadGlobals(IBuffer* b, SavedGlobals& g) {
    int32_t version = 0;
    if (!GetS32(b, version)) return false;
    s_lastVersion = version;
    if (!SaveGame_VersionIsRead(version)) return false;
    return GetS32(b, g.gameId) && GetS32(b, g.currentRoom) && GetS32(b, g.newRoom) && GetS32(b, g.transition) &&
           GetS32(b, g.score) && GetS32(b, g.scoreShow) && GetS32(b, g.scoreShowSet) && GetString(b, g.scoreCaption) &&
           GetS32(b, g.lives) && GetS32(b, g.livesShow) && GetString(b, g.livesCaption) && GetF64(b, g.health) &&
           GetS32(b, g.healthShow) && GetString(b, g.healthCaption) && GetS32(b, g.cursorSprite) &&
           GetS32(b, g.cursorSubimage) && GetS32(b, g.drawAutomatic);
}

// A caption saved as an empty text was none (or empty, which shows the same);
// it comes back as none so that the default caption text is used again.
void SetCaption(RefString*& slot, const std::string& text, bool emptyIsNone) {
    if (text.empty() && emptyIsNone) {
        GameState_SetCaption(slot, nullptr);
        return;
    }
    RefString* s = new RefString(text.c_str());
    GameState_SetCaption(slot, s);
    s->dec();
}

void ApplyGlobals(const SavedGlobals& g) {
    Game_Id = uint32_t(g.gameId);
    Current_Room = g.currentRoom;
    New_Room = g.newRoom;
    Transition_Kind = g.transition;
    Score = g.score;
    Score_ShowCaption = g.scoreShow != 0;
    Score_ShowCaptionSet = g.scoreShowSet != 0;
    SetCaption(Score_Caption, g.scoreCaption, true);
    Lives = g.lives;
    Lives_ShowCaption = g.livesShow != 0;
    SetCaption(Lives_Caption, g.livesCaption, true);
    Health = g.health;
    Health_ShowCaption = g.healthShow != 0;
    SetCaption(Health_Caption, g.healthCaption, false);
    Cursor_Sprite = g.cursorSprite;
    Cursor_Subimage = g.cursorSubimage;
    Draw_Automatic = g.drawAutomatic != 0;
}

// ---- the state read but not yet applied ----------------------------------------

// Throws a room read from a save away: its instances go without any event, and
// the running game's collision switch (which freeing a room resets) is kept.
void DiscardLoadedRoom(CRoom* room) {
    if (!room) return;
    const bool addAll = g_fast_collision_add_all_objects;
    room->DiscardInstances();
    delete room;
    g_fast_collision_add_all_objects = addAll;
}

struct LoadedState {
    SavedGlobals globals;
    GlobalVariablesSaved variables;
    CCameraManager cameras;
    int32_t maxId = 0, maxTileId = 0;
    std::vector<CRoom*> rooms;
    VirtualKeysSaved keys;

    LoadedState() = default;
    LoadedState(const LoadedState&) = delete;
    LoadedState& operator=(const LoadedState&) = delete;
    ~LoadedState() {
        for (CRoom* r : rooms) DiscardLoadedRoom(r);
    }
};

// A pending room change the running game can act on.
bool ValidRoomChange(int32_t code) {
    if (code == kRoomChangeNone || code == kRoomChangeEndGame || code == kRoomChangeRestartGame ||
        code == kRoomChangeLoadGame || code == kRoomChangeEndGameByError)
        return true;
    return code >= 0 && code < Room_Number();
}

// Reads items 1 to 25; false on any damage. Nothing of the running game changes.
bool ReadState(IBuffer* b, bool all, LoadedState& s) {
    if (!ReadGlobals(b, s.globals)) return false;
    if (!Variable_Global_ReadSaved(b, all, s.variables)) return false;
    if (!CCameraManager::ReadSaved(b, s.cameras)) return false;
    int32_t slots = 0;
    // A slot takes at least its 4-byte flag; the game cannot have more slots than rooms.
    if (!GetCount(b, 4, slots) || slots > Room_Number()) return false;
    if (!GetS32(b, s.maxId) || !GetS32(b, s.maxTileId)) return false;
    s.rooms.assign(size_t(slots), nullptr);
    for (int32_t i = 0; i < slots; ++i) {
        int32_t present = 0;
        if (!GetS32(b, present) || (present != 0 && present != 1)) return false;
        if (!present) continue;
        CRoom* room = new CRoom();
        s.rooms[size_t(i)] = room;
        const bool maskSprite = s_lastVersion != SAVE_GAME_VERSION_WITHOUT_TILEMAP_MASK_SPRITE;
        if (!room->DeSerialise(b, false, maskSprite)) return false;
        // What the save does not carry comes from the game's own room.
        if (CRoom* data = Room_Data(i)) {
            room->m_clearscreen = data->m_clearscreen;
            room->m_clearDisplayBuffer = data->m_clearDisplayBuffer;
        }
    }
    const int32_t current = s.globals.currentRoom;
    if (current < 0 || current >= slots || !s.rooms[size_t(current)]) return false;
    if (!ValidRoomChange(s.globals.newRoom)) return false;
    return VirtualKeys_ReadSaved(b, s.keys);
}

int32_t HighestId(const CRoom* room, int32_t highest) {
    for (const CInstance* first : {room->m_pFirstActive, room->m_pFirstDeactive})
        for (const CInstance* i = first; i; i = i->m_pNextActive)
            if (i->i_id > highest) highest = i->i_id;
    return highest;
}

// Enters the instances of the room that becomes current into the running
// lists: id table, object lists, layers and the collision trees.
void LinkCurrentRoom(CRoom* room) {
    for (CInstance* i = room->m_pFirstActive; i; i = i->m_pNextActive) {
        if (CInstance::Find(i->i_id) == i) continue;  // a carried instance, linked already
        CInstance::ms_ID2Instance.Insert(i->i_id, i);
        if (i->m_pObject && (i->m_InstFlags & INSTANCE_DEACTIVATED) == 0) i->m_pObject->AddInstance(i);
        CLayerManager::AddInstance(room, i);
        i->m_InstFlags &= ~INSTANCE_IN_TREE;
        CollisionInsert(i);
    }
    for (CInstance* i = room->m_pFirstDeactive; i; i = i->m_pNextActive) {
        if (CInstance::Find(i->i_id) == i) continue;
        CInstance::ms_ID2Instance.Insert(i->i_id, i);
        CLayerManager::AddInstance(room, i);
    }
}

void DropSavedInstance(CRoom* room, int id) {
    for (CInstance* first : {room->m_pFirstActive, room->m_pFirstDeactive})
        for (CInstance* i = first; i; i = i->m_pNextActive)
            if (i->i_id == id) {
                room->DeleteInstance(i, true, true, false);
                return;
            }
}

// The other rooms kept in the save (persistent ones) hold their instances on
// their layers, as a persistent room that was left does.
void PlaceOnLayers(CRoom* room) {
    for (CInstance* i = room->m_pFirstActive; i; i = i->m_pNextActive) CLayerManager::AddInstance(room, i);
}

// Replaces the running game by the state read. Cannot fail.
void Commit(LoadedState& s) {
    // The instances of the room that was current go without any event; those
    // on view-space UI layers are carried into the loaded room.
    if (Run_Room) {
        GeneratePersistentLists(false);
        Run_Room->ClearInstances(true);
        Run_Room->ClearDeactiveInstances(true);
    }
    std::vector<CRoom*> old;
    old.swap(Run_Room_List);
    Run_Room_List.swap(s.rooms);
    Run_Room = nullptr;
    for (CRoom* r : old) {
        if (!r) continue;
        for (CViewKT* v : r->m_Views)
            if (v) v->cameraID = -1;
        r->DiscardInstances();
        delete r;
    }
    DeleteCollisionTrees();
    g_CM.TakeFrom(s.cameras);
    ApplyGlobals(s.globals);
    Variable_Global_Apply(s.variables);
    VirtualKeys_Apply(s.keys);

    int32_t highest = s.maxId;
    for (CRoom* r : Run_Room_List)
        if (r) highest = HighestId(r, highest);
    // The run's kept UI instances may have been made after the save, with ids
    // above the saved highest one.
    for (int k = 0; k < persnumb; ++k)
        if (persinst && persinst[k] && persinst[k]->i_id > highest) highest = persinst[k]->i_id;
    // Instances made after the load must not take an id that a loaded or a
    // kept one has.
    room_maxid = highest;
    room_maxtileid = s.maxTileId;

    CRoom* room = Run_Room_List[size_t(Current_Room)];
    // The run's view-space UI instances are kept through a load: a saved
    // instance with the id of one of them gives way, so that no id is doubled.
    for (int k = 0; k < persnumb; ++k)
        if (persinst && persinst[k]) DropSavedInstance(room, persinst[k]->i_id);
    Run_Room = room;
    for (CRoom* r : Run_Room_List)
        if (r && r != room) PlaceOnLayers(r);
    CLayerManager::RestoreUILayers(room);
    RestorePersistentInstances();
    LinkCurrentRoom(room);
    RebuildTree(false);
    g_ActiveListDirty = g_DeactiveListDirty = true;
}

// Frees the buffer read from a file when the load is done, however it ends.
struct TempBufferRelease {
    ~TempBufferRelease() {
        if (s_tempIndex >= 0) FreeIBuffer(s_tempIndex);
        s_tempIndex = -1;
    }
};

}  // namespace

// ---- saving ------------------------------------------------------------------------

void GameState_Serialise(IBuffer* b) {
    PutS32(b, SAVE_GAME_VERSION);
    PutS32(b, int32_t(Game_Id));
    PutS32(b, Current_Room);
    PutS32(b, New_Room);
    PutS32(b, Transition_Kind);
    PutS32(b, Score);
    PutS32(b, Score_ShowCaption ? 1 : 0);
    PutS32(b, Score_ShowCaptionSet ? 1 : 0);
    PutText(b, Score_Caption ? Score_Caption->get() : "");
    PutS32(b, Lives);
    PutS32(b, Lives_ShowCaption ? 1 : 0);
    PutText(b, Lives_Caption ? Lives_Caption->get() : "");
    PutF64(b, Health);
    PutS32(b, Health_ShowCaption ? 1 : 0);
    PutText(b, Health_Caption ? Health_Caption->get() : "");
    PutS32(b, Cursor_Sprite);
    PutS32(b, Cursor_Subimage);
    PutS32(b, Draw_Automatic ? 1 : 0);
    Variable_Global_Serialise(b);
    g_CM.Serialize(b);
    PutS32(b, int64_t(Run_Room_List.size()));
    PutS32(b, room_maxid);
    PutS32(b, room_maxtileid);
    for (CRoom* room : Run_Room_List) {
        PutS32(b, room ? 1 : 0);
        if (room) room->Serialise(b);
    }
    VirtualKeys_Serialise(b);
}

bool Command_SaveGame(int bufferIndex) {
    IBuffer* b = GetIBuffer(bufferIndex);
    if (!b) return false;
    Tag("Save game");
    GameState_Serialise(b);
    return true;
}

bool Command_SaveGame(const char* fileName) {
    if (!fileName) {
        dbg_csol.Output("WARNING: Game save failed, null filename passed\n");
        return false;
    }
    IBuffer b(kSaveBufferSize, eBuffer_Format_Grow, 1);
    Tag("Save game");
    GameState_Serialise(&b);
    // The file layer refuses names outside the save area and replaces the
    // file only once the new one is complete on disk.
    if (!LoadSave::WriteFile(fileName, b.Data(), size_t(b.UsedSize()))) {
        dbg_csol.Output("WARNING: Game save failed, %s could not be written\n", fileName);
        return false;
    }
    return true;
}

// ---- the load queue -------------------------------------------------------------------

bool Command_LoadGame(int bufferIndex) {
    if (s_tempIndex >= 0) {
        dbg_csol.Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!GetIBuffer(bufferIndex)) {
        dbg_csol.Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    s_queuedIndex = bufferIndex;
    s_queuedFromFile = false;
    Tag("Load game");
    return true;
}

bool Command_LoadGame(const char* fileName) {
    if (!fileName) {
        dbg_csol.Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;
    std::string path;
    // A name that would leave the save area or the bundle is found in neither.
    if (LoadSave::SaveFileExists(fileName)) {
        path = LoadSave::_GetSaveFileName(fileName);
        data = LoadSave::ReadSaveFile(fileName, &size);
    } else if (LoadSave::BundleFileExists(fileName)) {
        path = LoadSave::_GetBundleFileName(fileName);
        data = LoadSave::ReadBundleFile(fileName, &size);
    }
    if (!data || size > uint32_t(INT32_MAX)) {
        MemoryManager::Free(data);
        dbg_csol.Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return false;
    }
    if (s_tempIndex >= 0) {
        MemoryManager::Free(data);
        dbg_csol.Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    const int index = CreateBuffer(int(size), eBuffer_Format_Grow, 1);
    IBuffer* b = GetIBuffer(index);
    if (b) b->WriteBytes(data, int(size));
    MemoryManager::Free(data);
    if (!b) return false;
    s_queuedIndex = index;
    s_queuedFromFile = true;
    s_tempIndex = index;
    Tag("Load game");
    return true;
}

// ---- loading --------------------------------------------------------------------------

bool GlobalState_DeSerialise(IBuffer* buffer) {
    SavedGlobals g;
    if (!ReadGlobals(buffer, g)) return false;
    ApplyGlobals(g);
    return true;
}

int32_t Get_SaveGameVersion() { return s_lastVersion; }

bool SaveGame_VersionIsRead(int32_t version) {
    return version == SAVE_GAME_VERSION || version == SAVE_GAME_VERSION_WITHOUT_TILEMAP_MASK_SPRITE;
}

bool Check_LoadGameState() {
    if (s_queuedIndex < 0) return false;
    TempBufferRelease release;
    const int index = s_queuedIndex;
    const bool fromFile = s_queuedFromFile;
    s_queuedIndex = -1;
    s_queuedFromFile = false;
    IBuffer* b = GetIBuffer(index);
    if (!b) {
        dbg_csol.Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    if (b->Position() != 0) b->Seek(0);
    auto state = std::make_unique<LoadedState>();
    if (!ReadState(b, !fromFile, *state)) {
        if (!SaveGame_VersionIsRead(s_lastVersion))
            dbg_csol.Output("WARNING: Game load failed, saved state version %d is not %d\n", s_lastVersion,
                            SAVE_GAME_VERSION);
        else
            dbg_csol.Output("WARNING: Game load failed, the saved state is damaged\n");
        return false;
    }
    Commit(*state);
    // The loaded room may differ in size from the one that was running.
    Draw_Room_SetSize();
    return true;
}

// ---- the -300 room change and the module's state ---------------------------------------

void SaveGame_SetLoadName(const char* fileName) {
    ZVStrFree(g_pLoadGameName);
    g_pLoadGameName = fileName ? ZVStrDup(fileName) : nullptr;
}

void SaveGame_Reset() {
    if (s_tempIndex >= 0) FreeIBuffer(s_tempIndex);
    s_tempIndex = -1;
    s_queuedIndex = -1;
    s_queuedFromFile = false;
    SaveGame_SetLoadName(nullptr);
}
