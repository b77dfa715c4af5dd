// The room list: template rooms by index with their names, the room order
// from the header, and navigation through it.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

void Room_Init();
// The "ROOM" chunk: a count and offsets of room records (0: no room there).
// Throws DataFileError on damage.
void Room_Load(uint8_t* data, uint32_t length, uint8_t* base);
bool Room_Prepare();
// The room order from the header chunk of `length` bytes, by format version;
// false (and an empty order) when the order lies outside the chunk.
bool Room_LoadOrder(const uint8_t* header, uint32_t length, int version);
// Replaces the room order (the run-time form of the header's list).
void Room_SetOrder(const std::vector<int>& order);

int Room_Number();
int CountRooms();
bool Room_Exists(int index);
CRoom* Room_Data(int index);
// The room's name, or "<undefined>".
const char* Room_Name(int index);
int Room_Find(const char* name);
int Room_Find(const CRoom* room);
void Room_List(std::vector<int>& out);
// First and last room of the order; -1 when the order is empty.
int Room_First();
int Room_Last();
// The room after / before `room` in the order; -1 when the order has fewer than
// 2 rooms or the room is not in it (reported through ZVError as well).
int Room_Next(int room);
int Room_Previous(int room);
int Room_Add();
int Room_Duplicate(int index);
bool Room_Assign(int destination, int source);
// Takes a record or stored-instance table that a room gave up and frees it
// (with MemoryManager::Free) once no room and no running copy points at it.
void Room_RetireBlock(void* block);
int Room_Get_maxid();
void Room_Set_maxid(int id);
int Room_Get_maxtileid();
void Room_Set_maxtileid(int id);
void Room_Free();
void FINALIZE_Room_Main();

// Running copies of persistent rooms by index, owned here.
extern std::vector<CRoom*> Run_Room_List;

// The frame of the cursor sprite that is drawn.
extern int Cursor_Subimage;
// The display scale, the GUI size (negative: the device's), and whether room
// drawing runs its GUI pass.
extern float g_DisplayScaleX;
extern float g_DisplayScaleY;
extern int g_GUI_Width;
extern int g_GUI_Height;
extern bool g_InGUI_Zone;
// Runs whenever Room_Init starts a fresh room list (the run layer installs
// its room-change entries there).
using RoomInitHook = void (*)();
void Room_SetInitHook(RoomInitHook hook);
