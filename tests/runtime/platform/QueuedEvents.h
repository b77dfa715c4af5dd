// The events queued on the asynchronous event list since the last call,
// taken off the list oldest first and delivered as the frame loop would, each
// as "<event number> <text of key>" from the map it hands to scripts.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"

inline std::vector<std::string> TakeQueuedEvents(const char* key) {
    std::vector<HTTP_REQ_CONTEXT*> records;
    {
        HTTP_AutoMutex lock;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) records.insert(records.begin(), r);
        g_pHttpHead = nullptr;
    }
    std::vector<std::string> delivered;
    for (HTTP_REQ_CONTEXT* r : records) {
        int map = -1;
        const int event = r->m_pProcess(r, r->m_pUserData, &map);
        DS_AutoMutex lock;
        const RValue* value = GetDsMap(map)->Find(key);
        delivered.push_back(std::to_string(event) + " " +
                            (value && KIND_OF(value) == KIND_STRING ? RValueStringText(value) : "?"));
        DestroyDsMap(map, false);
        if (r->m_pCleanup) r->m_pCleanup(r);
        delete r;
    }
    return delivered;
}
