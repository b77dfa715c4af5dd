// Rooms: the current room with its active instance list in creation order.
#pragma once

#include <cstdint>

class CInstance;

class CRoom {
public:
    CRoom() = default;
    // Appends to the active list.
    void AddInstance(CInstance* inst);
    void RemoveInstance(CInstance* inst);

    char* m_pName = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
};

// The current room (null between rooms) and its index.
extern CRoom* Run_Room;
extern int Current_Room;

// The room's name, or "<undefined>".
const char* Room_Name(int index);
