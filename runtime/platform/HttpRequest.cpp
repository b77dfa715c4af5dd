// Asynchronous request records and their list.
#include "runtime/platform/HttpRequest.h"

#include <atomic>

#include "runtime/core/values/String.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;

namespace {

// Atomic because records take their number in the constructor, outside the list's lock.
std::atomic<int32_t> g_nextRequestId{0};

// Travels in m_pData from CreateAsynEventWithDSMap to HandBackMap, and is deleted by FreePayload.
struct DsMapPayload {
    int mapIndex;
    int eventNumber;
};

int HandBackMap(HTTP_REQ_CONTEXT* record, void*, int* mapIndex) {
    auto* p = static_cast<DsMapPayload*>(record->m_pData);
    *mapIndex = p->mapIndex;
    return p->eventNumber;
}

void FreePayload(HTTP_REQ_CONTEXT* record) {
    delete static_cast<DsMapPayload*>(record->m_pData);
    record->m_pData = nullptr;
}

}  // namespace

// Built on the first call, so it is ready even for code that runs during static initialisation.
Mutex& HttpMutex() {
    static Mutex mutex("HttpMutex");
    return mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData)
    : m_pUserData(userData),
      m_pURL(ZVStrDup(url ? url : "")),
      m_pProcess(process),
      m_pCleanup(cleanup),
      m_id(g_nextRequestId++) {}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() { ZVStrFree(m_pURL); }

void Http_AddRecord(HTTP_REQ_CONTEXT* record, bool atTail) {
    if (!record) return;
    HttpMutex().Lock();
    record->m_pNext = nullptr;
    // An empty list has no tail to walk to, so a tail insert takes the head branch too.
    if (!atTail || !g_pHttpHead) {
        record->m_pNext = g_pHttpHead;
        g_pHttpHead = record;
    } else {
        HTTP_REQ_CONTEXT* last = g_pHttpHead;
        while (last->m_pNext) last = last->m_pNext;
        last->m_pNext = record;
    }
    HttpMutex().Unlock();
}

void CreateAsynEventWithDSMap(int mapIndex, int eventNumber) {
    auto* record = new HTTP_REQ_CONTEXT("", HandBackMap, FreePayload, nullptr);
    record->m_pData = new DsMapPayload{mapIndex, eventNumber};
    // The record is complete before it is linked, since another thread holding the lock may see it
    // right after.
    record->m_state = HTTP_STATE_DONE;
    // Events raised this way arrive in the order they were raised.
    Http_AddRecord(record, true);
}

void Http_FreeAll() {
    HttpMutex().Lock();
    HTTP_REQ_CONTEXT* r = g_pHttpHead;
    // Detaches the whole list under the lock, then destroys it outside, so cleanup callbacks run
    // without the mutex held by this function.
    g_pHttpHead = nullptr;
    HttpMutex().Unlock();
    while (r) {
        HTTP_REQ_CONTEXT* next = r->m_pNext;
        // Cleanup comes before the delete because the destructor frees only the URL, not m_pData.
        if (r->m_pCleanup) r->m_pCleanup(r);
        delete r;
        r = next;
    }
}
