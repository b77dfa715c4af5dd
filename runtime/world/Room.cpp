// Rooms.
#include "runtime/world/Room.h"

#include "runtime/world/Instance.h"

CRoom* Run_Room = nullptr;
int Current_Room = -1;

void CRoom::AddInstance(CInstance* inst) {
    inst->m_pNextActive = nullptr;
    if (m_pLastActive)
        m_pLastActive->m_pNextActive = inst;
    else
        m_pFirstActive = inst;
    m_pLastActive = inst;
    ++m_activeCount;
}

void CRoom::RemoveInstance(CInstance* inst) {
    CInstance* prev = nullptr;
    for (CInstance* i = m_pFirstActive; i; prev = i, i = i->m_pNextActive) {
        if (i != inst) continue;
        (prev ? prev->m_pNextActive : m_pFirstActive) = i->m_pNextActive;
        if (m_pLastActive == i) m_pLastActive = prev;
        i->m_pNextActive = nullptr;
        --m_activeCount;
        return;
    }
}

const char* Room_Name(int index) {
    if (Run_Room && index == Current_Room && Run_Room->m_pName) return Run_Room->m_pName;
    return "<undefined>";
}
