// The events queued on the asynchronous event list since the last call,
// taken off the list and delivered as the frame loop would: each record's
// handler run, the map it hands to scripts read and destroyed, and the
// record retired, its payload first.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"

// Every record on the list, in list order: a producer that appends puts its
// oldest first, one that prepends its newest.
inline std::vector<HTTP_REQ_CONTEXT*> TakeQueuedRecords() {
    std::vector<HTTP_REQ_CONTEXT*> records;
    HTTP_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) records.push_back(r);
    g_pHttpHead = nullptr;
    return records;
}

// Delivers one record and retires it; `describe(event, map)` says in a line
// what it handed to scripts.
template <typename Describe>
std::string DeliverQueued(HTTP_REQ_CONTEXT* r, Describe describe) {
    int map = -1;
    const int event = r->m_pProcess(r, r->m_pUserData, &map);
    DS_AutoMutex lock;
    std::string line = describe(event, GetDsMap(map));
    DestroyDsMap(map, false);
    if (r->m_pCleanup) r->m_pCleanup(r);
    delete r;
    return line;
}

// The events of producers that prepend, oldest first, each as
// "<event number> <text of key>".
inline std::vector<std::string> TakeQueuedEvents(const char* key) {
    std::vector<HTTP_REQ_CONTEXT*> records = TakeQueuedRecords();
    std::reverse(records.begin(), records.end());
    std::vector<std::string> delivered;
    for (HTTP_REQ_CONTEXT* r : records) {
        delivered.push_back(DeliverQueued(r, [key](int event, CDS_Map* map) {
            const RValue* value = map->Find(key);
            return std::to_string(event) + " " +
                   (value && KIND_OF(value) == KIND_STRING ? RValueStringText(value) : "?");
        }));
    }
    return delivered;
}
