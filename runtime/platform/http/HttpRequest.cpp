// Asynchronous request records and their list.
#include "runtime/platform/http/HttpRequest.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
std::atomic<int32_t> g_HTTP_ID{0};

namespace {

// The user data of a ready-made event.
struct DsMapPayload {
    int mapIndex;
    int eventNumber;
    int bufferIndex;
};

// The listed records by id (under HttpMutex), so that a reply or a dialog's
// answer finds its record without walking the list: a start that asks for
// two files per saved account lists thousands of records, and each reply
// walked them all.
std::unordered_map<int32_t, HTTP_REQ_CONTEXT*>& ListedById() {
    static auto* records = new std::unordered_map<int32_t, HTTP_REQ_CONTEXT*>();
    return *records;
}

void Link(HTTP_REQ_CONTEXT* record, bool append) {
    if (append && g_pHttpHead) {
        HTTP_REQ_CONTEXT* last = g_pHttpHead;
        while (last->m_pNext) last = last->m_pNext;
        last->m_pNext = record;
    } else {
        record->m_pNext = g_pHttpHead;
        g_pHttpHead = record;
    }
}

}  // namespace

Mutex& HttpMutex() {
    static Mutex mutex("HttpMutex");
    return mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t capacity, HttpProcessFn process, HttpCleanupFn cleanup,
                                   void* userData, bool append, int32_t state)
    : m_pUserData(userData), m_pProcess(process), m_pCleanup(cleanup) {
    // The data block is made when there is something to keep (the reply's
    // body, a dialog's answer), at the size it needs: no reader looks past
    // the bytes received, and filling 128 KiB for every request touched
    // memory that most replies (short texts, failures) never use.
    (void)capacity;
    if (url) m_pURL = ZVStrDup(url);
    // The map is made before the list lock is taken, so this thread never
    // holds both locks.
    m_responseHeaders = CreateDsMap();
    m_state.store(state, std::memory_order_relaxed);
    HTTP_AutoMutex lock;
    m_id = g_HTTP_ID.fetch_add(1);
    Link(this, append);
    ListedById()[m_id] = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    Http_Unlisted(this);
    std::free(m_pData);
    m_pData = nullptr;
    ZVStrFree(m_pURL);
    m_pURL = nullptr;
    if (m_responseHeaders >= 0) DestroyDsMap(m_responseHeaders, false);
    m_responseHeaders = -1;
}

void HTTP_REQ_CONTEXT::SetResponseHeaders(const char* text) {
    if (!text) return;
    CDS_Map* map = GetDsMap(m_responseHeaders);
    if (!map) {
        dbg_csol.Output("Unable to find ResponseHeaders map\n");
        return;
    }
    const char* p = text;
    while (*p) {
        while (*p == '\r' || *p == '\n') ++p;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n') ++end;
        const std::string line(p, size_t(end - p));
        p = end;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        map->AddString(line.substr(0, colon).c_str(), line.substr(colon + 2).c_str());
    }
}

int PB_DSMap(HTTP_REQ_CONTEXT*, void* payload, int* mapIndex) {
    auto* p = static_cast<DsMapPayload*>(payload);
    if (!p) return 0;
    *mapIndex = p->mapIndex;
    return p->eventNumber;
}

void PB_DSMapCleanup(HTTP_REQ_CONTEXT* record) {
    auto* p = static_cast<DsMapPayload*>(record->m_pUserData);
    if (p && p->bufferIndex >= 0) FreeIBuffer(p->bufferIndex);
    delete p;
    record->m_pUserData = nullptr;
}

void CreateAsynEventWithDSMapAndBuffer(int mapIndex, int bufferIndex, int eventNumber) {
    auto* payload = new DsMapPayload{mapIndex, eventNumber, bufferIndex};
    // Listed complete: a walk on the main thread never meets it half made.
    new HTTP_REQ_CONTEXT(nullptr, 0, PB_DSMap, PB_DSMapCleanup, payload, true, HTTP_STATE_DONE);
}

void CreateAsynEventWithDSMap(int mapIndex, int eventNumber) {
    CreateAsynEventWithDSMapAndBuffer(mapIndex, -1, eventNumber);
}

HTTP_REQ_CONTEXT* CreateCompletedHTTPRequest(HttpProcessFn process, void* userData) {
    return new HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, userData, false, HTTP_STATE_DONE);
}

HTTP_REQ_CONTEXT* Http_FindRecord(int32_t id) {
    HTTP_AutoMutex lock;
    const auto& records = ListedById();
    const auto it = records.find(id);
    return it == records.end() ? nullptr : it->second;
}

void Http_Unlisted(HTTP_REQ_CONTEXT* record) {
    HTTP_AutoMutex lock;
    auto& records = ListedById();
    const auto it = records.find(record->m_id);
    if (it != records.end() && it->second == record) records.erase(it);
}

std::vector<int> Http_HeldMaps() {
    std::vector<int> maps;
    HTTP_AutoMutex lock;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) {
        if (r->m_responseHeaders >= 0) maps.push_back(r->m_responseHeaders);
        if (r->m_pProcess == PB_DSMap && r->m_pUserData)
            maps.push_back(static_cast<DsMapPayload*>(r->m_pUserData)->mapIndex);
    }
    return maps;
}

void Http_FreeAll() {
    HTTP_REQ_CONTEXT* r = nullptr;
    {
        HTTP_AutoMutex lock;
        r = g_pHttpHead;
        g_pHttpHead = nullptr;
        ListedById().clear();
    }
    while (r) {
        HTTP_REQ_CONTEXT* next = r->m_pNext;
        if (r->m_pCleanup) r->m_pCleanup(r);
        delete r;
        r = next;
    }
}
