// Test support: the frame's asynchronous pass as the runtime walks it, the
// records done delivered and freed, except that those whose event would be a
// Save-Load map are handed to a function of the caller's instead. A record
// listed during the pass (an event raised by a completion) is delivered in
// the same pass.
#pragma once

#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"

inline void RunAsyncPass(HttpProcessFn saveLoadEvent) {
    HTTP_AutoMutex lock;
    for (;;) {
        HTTP_REQ_CONTEXT* prev = nullptr;
        HTTP_REQ_CONTEXT* r = g_pHttpHead;
        for (; r; prev = r, r = r->m_pNext) {
            if (r->m_active != 1) continue;
            if (r->m_pUpdate) r->m_pUpdate(r);
            if (r->m_state.load() == HTTP_STATE_DONE) break;
        }
        if (!r) return;
        (prev ? prev->m_pNext : g_pHttpHead) = r->m_pNext;
        int map = -1;
        const HttpProcessFn process = r->m_pProcess == PB_DSMap ? saveLoadEvent : r->m_pProcess;
        if (process) process(r, r->m_pUserData, &map);
        if (map >= 0) DestroyDsMap(map, false);
        if (r->m_pCleanup) r->m_pCleanup(r);
        delete r;
    }
}
