// Asynchronous request records: work finished off the frame (HTTP replies,
// dialogs, loads, system events) waits in this list for the frame's delivery.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/core/memory/Locks.h"

struct HTTP_REQ_CONTEXT;

// Builds the result map into *mapIndex and hands back the Other event number
// to raise (below 60: none).
using HttpProcessFn = int (*)(HTTP_REQ_CONTEXT* record, void* userData, int* mapIndex);
using HttpCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
using HttpUpdateFn = void (*)(HTTP_REQ_CONTEXT* record);

enum : int32_t {
    HTTP_STATE_NEW = 1,
    HTTP_STATE_RECEIVING = 3,
    HTTP_STATE_DONE = 7,
};

// The data block an HTTP request record may hold; the block is made when
// the reply arrives, at the reply's size.
constexpr int32_t HTTP_REQUEST_BLOCK_SIZE = 131072;

struct HTTP_REQ_CONTEXT {
    // Creates the record and lists it (at the tail of a non-empty list when
    // `append`, else at the head). `state` is the state it is listed in: a
    // record made complete on another thread is listed whole, never half made.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, HttpProcessFn process, HttpCleanupFn cleanup, void* userData,
                     bool append, int32_t state = HTTP_STATE_NEW);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Parses a header block ("Name: value" lines ended by "\r\n") into the
    // response-header map; a key already there keeps its first value.
    void SetResponseHeaders(const char* text);

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    uint8_t* m_pData = nullptr;  // received bytes, m_capacity long (malloc'd), or null (capacity 0)
    void* m_pUserData = nullptr;
    char* m_pURL = nullptr;
    HttpProcessFn m_pProcess = nullptr;
    HttpCleanupFn m_pCleanup = nullptr;
    HttpUpdateFn m_pUpdate = nullptr;
    uint8_t m_active = 1;
    std::atomic<int32_t> m_state{HTTP_STATE_NEW};
    int32_t m_id = 0;
    uint8_t m_success = 0;
    int32_t m_httpStatus = 200;
    int32_t m_responseHeaders = -1;
    int32_t m_capacity = 0;
    int32_t m_received = 0;
    int32_t m_contentLength = -1;
    // A zero byte follows the m_received stored bytes (a reply's body is kept
    // as a text too, so the text form needs no copy).
    bool m_terminated = false;
};

// The list of records and the id counter shared by every kind of record.
extern HTTP_REQ_CONTEXT* g_pHttpHead;
extern std::atomic<int32_t> g_HTTP_ID;
// "HttpMutex" (recursive): guards the list.
Mutex& HttpMutex();

struct HTTP_AutoMutex {
    HTTP_AutoMutex() { HttpMutex().Lock(); }
    ~HTTP_AutoMutex() { HttpMutex().Unlock(); }
    HTTP_AutoMutex(const HTTP_AutoMutex&) = delete;
    HTTP_AutoMutex& operator=(const HTTP_AutoMutex&) = delete;
};

// Queues a finished event that hands ds_map `mapIndex` to Other event
// `eventNumber` (and frees buffer `bufferIndex` after it, when 0 or more).
// Safe on any thread; events come out in the order they were raised.
void CreateAsynEventWithDSMap(int mapIndex, int eventNumber);
void CreateAsynEventWithDSMapAndBuffer(int mapIndex, int bufferIndex, int eventNumber);
// Lists an already complete record at the head: the next walk calls `process`.
HTTP_REQ_CONTEXT* CreateCompletedHTTPRequest(HttpProcessFn process, void* userData);
// The process and cleanup callbacks of ready-made events.
int PB_DSMap(HTTP_REQ_CONTEXT* record, void* payload, int* mapIndex);
void PB_DSMapCleanup(HTTP_REQ_CONTEXT* record);
// The listed record with this id (ids are never reused), or null.
HTTP_REQ_CONTEXT* Http_FindRecord(int32_t id);
// Whoever takes a record off the list says so: it is found by id no more.
void Http_Unlisted(HTTP_REQ_CONTEXT* record);
// Unlists and destroys every record (game end, shut-down, tests).
void Http_FreeAll();
// The ds_maps that listed records own and free themselves: each record's
// response-header map and the map a ready-made event hands over. They
// belong to work that outlives a game's end (a restart delivers the events).
std::vector<int> Http_HeldMaps();
