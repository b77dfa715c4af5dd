// Asynchronous request records: work finished off the frame (HTTP replies,
// dialogs, loads, system events) waits in this list for the frame's delivery.
#pragma once

#include <cstdint>

#include "runtime/core/memory/Locks.h"

struct HTTP_REQ_CONTEXT;

// Hands back the event number; may put a ds_map index into *mapIndex.
using HttpProcessFn = int (*)(HTTP_REQ_CONTEXT* record, void* userData, int* mapIndex);
using HttpCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
using HttpUpdateFn = void (*)(HTTP_REQ_CONTEXT* record);

enum : int32_t {
    HTTP_STATE_NEW = 1,
    HTTP_STATE_RECEIVING = 3,
    HTTP_STATE_DONE = 7,
};

struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    void* m_pData = nullptr;
    void* m_pUserData = nullptr;
    char* m_pURL = nullptr;
    HttpProcessFn m_pProcess = nullptr;
    HttpCleanupFn m_pCleanup = nullptr;
    HttpUpdateFn m_pUpdate = nullptr;
    uint8_t m_ready = 1;
    int32_t m_state = HTTP_STATE_NEW;
    int32_t m_id;
    int32_t m_received = 0;
    int32_t m_contentLength = -1;
};

// The list of records and its lock ("HttpMutex", recursive).
extern HTTP_REQ_CONTEXT* g_pHttpHead;
Mutex& HttpMutex();

// Links a record into the list (at the head, or at the tail), under the lock.
void Http_AddRecord(HTTP_REQ_CONTEXT* record, bool atTail);
// Queues a finished record whose event hands `mapIndex` to event `eventNumber`.
void CreateAsynEventWithDSMap(int mapIndex, int eventNumber);
// Destroys every record still queued (game end, shut-down, tests).
void Http_FreeAll();
