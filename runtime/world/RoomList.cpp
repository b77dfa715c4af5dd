// The room list, room names, room order and the id counters.
#include "runtime/world/RoomList.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/data/GameHeader.h"
#include "runtime/world/WorldHooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/world/Room.h"

int Cursor_Subimage = 0;

namespace {
// Run's hooks that room changes go through, reinstalled with every fresh room list.
RoomInitHook g_roomInitHook = nullptr;
}  // namespace

void Room_SetInitHook(RoomInitHook hook) { g_roomInitHook = hook; }

std::vector<CRoom*> Run_Room_List;

float g_DisplayScaleX = 1.0f;
float g_DisplayScaleY = 1.0f;
int g_GUI_Width = -1;
int g_GUI_Height = -1;
bool g_GUI_Maximise = false;
float g_GUI_Xoffset = 2147483648.0f;
float g_GUI_Yoffset = 2147483648.0f;
float g_GUI_X_Scale = 1.0f;
float g_GUI_Y_Scale = 1.0f;
bool g_InGUI_Zone = false;

namespace {

std::vector<CRoom*> g_rooms;
std::vector<char*> g_roomNames;
std::vector<int32_t> g_roomOrder;
// The records and stored-instance tables that rooms gave up: those of
// replaced rooms, and tables replaced by storing an instance or clearing the
// stored ones. A room assigned from another, and every running copy of a
// room, points at its source's blocks instead of owning copies, so a block
// outlives the room that made it until no room and no running copy points at
// it any more.
std::vector<void*> g_retiredTables;

void FreeNames() {
    for (char*& n : g_roomNames) ZVStrFree(n);
    g_roomNames.clear();
}

void FreeRooms() {
    for (CRoom*& r : g_rooms) {
        CRoom* room = r;
        r = nullptr;
        if (room == Run_Room) Run_Room = nullptr;
        delete room;
    }
    g_rooms.clear();
}

bool TableInUse(const void* block) {
    if (Run_Room && Run_Room->Uses(block)) return true;
    for (const CRoom* r : g_rooms)
        if (r && r->Uses(block)) return true;
    for (const CRoom* r : Run_Room_List)
        if (r && r->Uses(block)) return true;
    return false;
}

// Frees the retired blocks nothing points at (every one with `all`, once the
// rooms are gone).
void FreeRetiredTables(bool all) {
    std::erase_if(g_retiredTables, [all](void* block) {
        if (!all && TableInUse(block)) return false;
        MemoryManager::Free(block);
        return true;
    });
}

char* NewRoomName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    return ZVStrDup(name);
}

}  // namespace

void Room_Init() {
    FreeRooms();
    FreeRetiredTables(true);
    FreeNames();
    g_roomOrder.clear();
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    g_GUI_Width = g_GUI_Height = -1;
    g_GUI_Maximise = false;
    g_GUI_Xoffset = g_GUI_Yoffset = 2147483648.0f;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1.0f;
    g_InGUI_Zone = false;
    if (g_roomInitHook) g_roomInitHook();
}

void Room_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t n = chunk.Count(0, "room list");
    for (size_t i = n; i < g_rooms.size(); ++i) {
        if (g_rooms[i] == Run_Room) Run_Room = nullptr;
        delete g_rooms[i];
        ZVStrFree(i < g_roomNames.size() ? g_roomNames[i] : nullptr);
    }
    g_rooms.resize(n, nullptr);
    g_roomNames.resize(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t record = chunk.Word(1 + i);
        CRoom* room = nullptr;
        char* name = nullptr;
        if (record != 0) {
            room = new CRoom();
            try {
                room->LoadFromChunk(f, record);
            } catch (...) {
                delete room;
                throw;
            }
            name = room->m_pName ? ZVStrDup(room->m_pName) : nullptr;
        }
        ZVStrFree(g_roomNames[i]);
        g_roomNames[i] = name;
        if (g_rooms[i] && g_rooms[i] != room) {
            if (g_rooms[i] == Run_Room) Run_Room = nullptr;
            delete g_rooms[i];
        }
        g_rooms[i] = room;
    }
    // The cameras of the rooms' views are permanent.
    if (g_WorldLayers.markPermanentCameras) g_WorldLayers.markPermanentCameras();
}

bool Room_Prepare() { return true; }

bool Room_LoadOrder(const uint8_t* header, uint32_t length, int version) {
    uint32_t at = 128;
    if (version <= 7)
        at = 44;
    else if (version <= 9)
        at = 100;
    else if (version == 10)
        at = 104;
    else if (version == 11)
        at = 112;
    else if (version == 12)
        at = 120;
    else if (version == 13)
        at = 124;
    g_roomOrder.clear();
    if (!header || uint64_t(at) + 4 > length) return false;
    uint32_t count;
    std::memcpy(&count, header + at, 4);
    if (count == 0) return true;
    if (uint64_t(at) + 4 + uint64_t(count) * 4 > length) return false;
    g_roomOrder.resize(count);
    std::memcpy(g_roomOrder.data(), header + at + 4, size_t(count) * 4);
    return true;
}

void Room_SetOrder(const std::vector<int>& order) { g_roomOrder.assign(order.begin(), order.end()); }

int Room_Number() { return static_cast<int>(g_rooms.size()); }

int CountRooms() {
    int n = 0;
    for (CRoom* r : g_rooms) n += r != nullptr;
    return n;
}

bool Room_Exists(int index) { return index >= 0 && index < Room_Number() && g_rooms[size_t(index)]; }
CRoom* Room_Data(int index) { return Room_Exists(index) ? g_rooms[size_t(index)] : nullptr; }

const char* Room_Name(int index) {
    if (!Room_Exists(index)) {
        // The running room of a game without a room list (tests) still has its name.
        if (Run_Room && index == Current_Room && Run_Room->m_pName) return Run_Room->m_pName;
        return "<undefined>";
    }
    const char* name = size_t(index) < g_roomNames.size() ? g_roomNames[size_t(index)] : nullptr;
    return name ? name : "";
}

int Room_Find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < Room_Number(); ++i)
        if (g_rooms[size_t(i)] && size_t(i) < g_roomNames.size() && g_roomNames[size_t(i)] &&
            std::strcmp(g_roomNames[size_t(i)], name) == 0)
            return i;
    return -1;
}

int Room_Find(const CRoom* room) {
    if (!room) return -1;
    for (int i = 0; i < Room_Number(); ++i)
        if (g_rooms[size_t(i)] == room) return i;
    return -1;
}

void Room_List(std::vector<int>& out) {
    for (int i = 0; i < Room_Number(); ++i)
        if (g_rooms[size_t(i)]) out.push_back(i);
}

bool isFirstRoom(const CRoom* room) {
    if (!room || g_roomOrder.empty()) return false;
    const CRoom* first = Room_Data(g_roomOrder.front());
    return first && first->RecordData() && first->RecordData() == room->RecordData();
}

int Room_First() { return g_roomOrder.empty() ? -1 : g_roomOrder.front(); }
int Room_Last() { return g_roomOrder.empty() ? -1 : g_roomOrder.back(); }

int Room_Next(int room) {
    const int count = static_cast<int>(g_roomOrder.size());
    if (count < 2) return -1;
    for (int p = count - 2; p >= 0; --p)
        if (g_roomOrder[size_t(p)] == room) return g_roomOrder[size_t(p + 1)];
    ZVError("Room_Next: room %d has no next room in the room order", room);
    return -1;
}

int Room_Previous(int room) {
    const int count = static_cast<int>(g_roomOrder.size());
    if (count < 2) return -1;
    for (int p = 1; p < count; ++p)
        if (g_roomOrder[size_t(p)] == room) return g_roomOrder[size_t(p - 1)];
    ZVError("Room_Previous: room %d has no previous room in the room order", room);
    return -1;
}

int Room_Add() {
    const int index = static_cast<int>(g_roomNames.size());
    g_roomNames.push_back(NewRoomName(index));
    auto* room = new CRoom();
    room->CreateWADStorage();
    ZVStrFree(room->m_pName);
    room->m_pName = ZVStrDup(g_roomNames.back());
    if (size_t(index) >= g_rooms.size()) g_rooms.resize(size_t(index) + 1, nullptr);
    g_rooms[size_t(index)] = room;
    return index;
}

int Room_Duplicate(int index) {
    CRoom* source = Room_Data(index);
    if (!source) return -1;
    const int fresh = Room_Number();
    if (g_roomNames.size() < size_t(fresh)) g_roomNames.resize(size_t(fresh), nullptr);
    g_roomNames.push_back(NewRoomName(fresh));
    auto* room = new CRoom();
    room->m_ownsStorage = true;
    room->Assign(source, false, false);
    // The copy's cameras belong to a room in the data, not to a visit: room
    // end must never take them.
    for (CViewKT* v : room->m_Views)
        if (v && g_WorldLayers.keepCamera) g_WorldLayers.keepCamera(v->cameraID);
    ZVStrFree(room->m_pName);
    room->m_pName = ZVStrDup(g_roomNames.back());
    g_rooms.push_back(room);
    return fresh;
}

bool Room_Assign(int destination, int source) {
    CRoom* src = Room_Data(source);
    if (!src || !Room_Exists(destination)) return false;
    CRoom* old = g_rooms[size_t(destination)];
    auto* room = new CRoom();
    room->Assign(src, false, true);
    ZVStrFree(room->m_pName);
    room->m_pName = old->m_pName ? ZVStrDup(old->m_pName) : nullptr;
    g_rooms[size_t(destination)] = room;
    // The replaced room is freed unless it is running (the room change frees
    // that one), but the blocks it made stay while a copy still uses them:
    // the new room itself when it was assigned from the room it replaces.
    for (void* block : old->ReleaseTables()) g_retiredTables.push_back(block);
    if (old != Run_Room) delete old;
    FreeRetiredTables(false);
    return true;
}

void Room_RetireBlock(void* block) {
    if (!block) return;
    g_retiredTables.push_back(block);
    FreeRetiredTables(false);
}

int Room_Get_maxid() { return room_maxid; }
void Room_Set_maxid(int id) { room_maxid = id; }
int Room_Get_maxtileid() { return room_maxtileid; }
void Room_Set_maxtileid(int id) { room_maxtileid = id; }

void Room_Free() {
    Run_Room = nullptr;
    for (CRoom*& r : Run_Room_List) {
        delete r;
        r = nullptr;
    }
    Run_Room_List.clear();
    FreeRooms();
    FreeRetiredTables(true);
    g_roomOrder.clear();
    FreeNames();
}

void FINALIZE_Room_Main() {
    Room_Free();
    Cursor_Subimage = 0;
}
