// What the tests of the in-window panels share about the requests a dialog
// answers: the delivery of the answered records as the frame loop does it,
// and the answer a record holds.
#pragma once

#include <string>
#include <vector>

#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"

namespace paneltest {

// The answered records go, each through its own processing, and the next
// queued dialog opens (between two drawn frames).
inline void DeliverAnswered() {
    std::vector<HTTP_REQ_CONTEXT*> done;
    {
        HTTP_AutoMutex lock;
        for (HTTP_REQ_CONTEXT** link = &g_pHttpHead; *link;) {
            HTTP_REQ_CONTEXT* r = *link;
            if (r->m_state.load() != HTTP_STATE_DONE) {
                link = &r->m_pNext;
                continue;
            }
            *link = r->m_pNext;
            r->m_pNext = nullptr;
            done.push_back(r);
        }
    }
    for (HTTP_REQ_CONTEXT* r : done) {
        int map = -1;
        r->m_pProcess(r, r->m_pUserData, &map);
        DS_AutoMutex lock;
        DestroyDsMap(map, false);
        if (r->m_pCleanup) r->m_pCleanup(r);  // the payload goes with the record
        delete r;
    }
}

// The text a record was answered with; "(none)" while it is not answered.
inline std::string Answer(int id) {
    HTTP_AutoMutex lock;
    HTTP_REQ_CONTEXT* record = Http_FindRecord(id);
    if (!record || record->m_state.load() != HTTP_STATE_DONE || !record->m_pData) return "(none)";
    return reinterpret_cast<const char*>(record->m_pData);
}

}  // namespace paneltest
