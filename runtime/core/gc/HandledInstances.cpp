// The handled-instance list: a circular list through the instances' own nodes.
#include "runtime/core/gc/HandledInstances.h"

#include "runtime/core/code/VMExec.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"

namespace {

// Sentinel of the ring: its default links point at itself, which is the empty state, so linking
// and unlinking need no null checks.
SHandledLink g_handledHead;
HandledInstanceAccess g_access;

// Self-linking the node and clearing its owner lets its destructor and InstanceHandled see it as
// unlisted; m_pInstance stays set.
void Unlink(SHandledLink* node) {
    node->m_pPrev->m_pNext = node->m_pNext;
    node->m_pNext->m_pPrev = node->m_pPrev;
    node->m_pNext = node->m_pPrev = node;
    node->m_pOwner = nullptr;
}

void Append(SHandledLink* node, CInstance* inst) {
    node->m_pInstance = inst;
    node->m_pOwner = &g_handledHead;
    node->m_pPrev = g_handledHead.m_pPrev;
    node->m_pNext = &g_handledHead;
    // The old tail is reached through the head's m_pPrev, so this must run before the next line
    // overwrites it.
    g_handledHead.m_pPrev->m_pNext = node;
    g_handledHead.m_pPrev = node;
}

}  // namespace

SHandledLink::~SHandledLink() {
    if (m_pOwner && this != &g_handledHead) Unlink(this);
}

void HandledInstances_SetAccess(const HandledInstanceAccess& access) { g_access = access; }

bool InstanceHandled(CInstance* inst) {
    if (!inst || !g_access.link) return false;
    SHandledLink* node = g_access.link(inst);
    // Read before Unlink, which clears the owner.
    const bool was = node->m_pOwner == &g_handledHead;
    if (was) Unlink(node);
    Append(node, inst);
    return was;
}

void HandleInstance(CInstance* inst) { InstanceHandled(inst); }

void ClearHandledContainer() {
    while (g_handledHead.m_pNext != &g_handledHead) Unlink(g_handledHead.m_pNext);
}

void InitialiseHandledContainer() {}

int CountInstances() {
    int n = 0;
    for (SHandledLink* p = g_handledHead.m_pNext; p != &g_handledHead; p = p->m_pNext) ++n;
    return n;
}

void CheckInstances(int expected) {
    if (CountInstances() == expected) {
        dbg_csol.Output("CheckInstances %d is okay\n", expected);
        return;
    }
    dbg_csol.Output("CheckInstances %d is bad!!\n", expected);
    ZVAssertFailed("CheckInstances", __FILE__, __LINE__);
}

// With A, B, C listed, this writes null, A, B, sets pSelf from C and returns array + 3. An empty
// list yields only the null and leaves pSelf alone.
CInstance** IterateInstances(CInstance** array, VMExec* exec) {
    CInstance** out = array;
    *out++ = nullptr;
    while (g_handledHead.m_pNext != &g_handledHead) {
        SHandledLink* node = g_handledHead.m_pNext;
        CInstance* inst = node->m_pInstance;
        Unlink(node);
        // Tested after the unlink, so an empty ring means inst was the last one.
        if (g_handledHead.m_pNext == &g_handledHead) {
            if (exec && g_access.object) exec->pSelf = g_access.object(inst);
        } else {
            *out++ = inst;
        }
    }
    return out;
}
