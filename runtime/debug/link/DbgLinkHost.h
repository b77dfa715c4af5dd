// What the debugger link reaches above its layer: the main loop's flags, the
// room speed and frame rate, the message pump, the restart, and the writers
// that walk the world (objects, rooms, instances). The run layer hands them
// over with DbgLink_SetHost; until it does, the link keeps flags of its own
// and the world's sections and records are empty.
#pragma once

#include <cstdint>

class DbgWriter;
class ZVObjectBase;

struct DbgLinkHost {
    // The main loop's flags: the game does not advance while paused; exit
    // ends it; room-speed sync makes frames wait for the room speed.
    bool* paused = nullptr;
    bool* exit = nullptr;
    bool* roomSpeedSync = nullptr;
    // The measured frame rate and the current room speed.
    int (*fps)() = nullptr;
    float (*roomSpeed)() = nullptr;
    // The platform's message pump, run in every turn of the paused loop.
    void (*processMessages)() = nullptr;
    // Asks the game to restart at the end of the frame.
    void (*restartGame)() = nullptr;
    // The world's sections of the game structure, each writing its count and
    // records (objects, room and instance creation code returning
    // the number of instance records, UI-layer records from a name index,
    // time lines). A null entry writes a zero count.
    void (*writeObjects)(DbgWriter& out) = nullptr;
    int (*writeCreationCode)(DbgWriter& out) = nullptr;
    void (*writeUILayerCode)(DbgWriter& out, int firstNameIndex) = nullptr;
    void (*writeTimelines)(DbgWriter& out) = nullptr;
    // The instance record of a live instance; false when the id names none.
    bool (*writeInstance)(DbgWriter& out, int32_t id) = nullptr;
    // The instance record of an object of instance kind; false when none.
    bool (*writeInstanceRecord)(DbgWriter& out, ZVObjectBase* instance) = nullptr;
    // The current room's active instances: count, then id and object index.
    void (*writeInstanceIds)(DbgWriter& out) = nullptr;
    // The instance a watch runs on when the game is not stopped in code
    // (made on first use at 0, 0 with id 0 and object 0, kept for the run).
    ZVObjectBase* (*watchInstance)() = nullptr;
};

void DbgLink_SetHost(const DbgLinkHost& host);
const DbgLinkHost& DbgLink_Host();

// The main loop's flags through the host (or the link's own).
bool& DbgLink_Paused();
bool& DbgLink_Exit();
bool& DbgLink_RoomSpeedSync();
