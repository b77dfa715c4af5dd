// Asynchronous event delivery.
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/core/values/MadeValues.h"

#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "runtime/run/loop/EventLoops.h"

// The index of the map that describes the event being delivered, for event code to read; -1 when
// there is none. Deliver and Progress set it around each event.
int g_HTTP_AsyncLoad = -1;

namespace {

using madevalue::Undefined;

// A queued call. The node owns both values until RunMethods has made the call or
// AsyncMethods_Clear drops it.
struct AsyncMethod {
    AsyncMethod* next;
    RValue callable;
    RValue argument;
};
AsyncMethod* g_pAsyncMethodList = nullptr;
AsyncMethod* g_pAsyncMethodTail = nullptr;
AsyncJsonReader g_pAsyncJsonReader = nullptr;

void RunMethods() {
    AsyncMethod* node = g_pAsyncMethodList;
    // The list is detached before the first call, so a method that queues another starts a new
    // list, which waits for the next RunMethods instead of prolonging this one.
    g_pAsyncMethodList = g_pAsyncMethodTail = nullptr;
    while (node) {
        AsyncMethod* next = node->next;
        RValue result = Undefined();
        CALL_RValue(g_pGlobal, g_pGlobal, &result, &node->callable, 1, &node->argument);
        FREE_RValue(&result);
        FREE_RValue(&node->callable);
        FREE_RValue(&node->argument);
        delete node;
        node = next;
    }
}

// Unlinks `record` (after `prev`, or the head).
void Unlink(HTTP_REQ_CONTEXT* prev, HTTP_REQ_CONTEXT* record) {
    if (prev)
        prev->m_pNext = record->m_pNext;
    else
        g_pHttpHead = record->m_pNext;
    // The link is cleared only after the neighbour or the head has taken it over; otherwise the
    // records behind this one would be lost.
    record->m_pNext = nullptr;
    Http_Unlisted(record);
}

// Takes a record already unlinked and ends its life: the process callback may fill in a map and
// returns the event number, the event runs, the map is destroyed, then cleanup runs before the
// delete because it still needs the record. Without a process callback there is no event, only the
// cleanup.
void Deliver(HTTP_REQ_CONTEXT* record) {
    g_HTTP_AsyncLoad = -1;
    if (record->m_pProcess) {
        const int event = record->m_pProcess(record, record->m_pUserData, &g_HTTP_AsyncLoad);
        // Numbers below 60 run no event, yet a map made by the callback is still destroyed below.
        if (event >= 60) HandleWebEvent(event);
        // Event code that destroyed the map itself gets the warning.
        if (g_HTTP_AsyncLoad >= 0) DestroyDsMap(g_HTTP_AsyncLoad, true);
    }
    g_HTTP_AsyncLoad = -1;
    if (record->m_pCleanup) record->m_pCleanup(record);
    delete record;
}

// Raises event 62 for a transfer still receiving. Unlike Deliver it leaves the record listed, so
// its completion can follow later.
void Progress(HTTP_REQ_CONTEXT* record) {
    g_HTTP_AsyncLoad = -1;
    HttpCreateUpdateMap(record, record->m_pUserData, &g_HTTP_AsyncLoad);
    HandleWebEvent(62);
    DestroyDsMap(g_HTTP_AsyncLoad, true);
    g_HTTP_AsyncLoad = -1;
}

}  // namespace

int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* record, void*, int* mapIndex) {
    const DsMapInit entries[] = {
        {"id", nullptr, double(record->m_id)},
        {"status", nullptr, 1.0},
        {"url", record->m_pURL ? record->m_pURL : "", 0.0},
        {"contentLength", nullptr, double(record->m_contentLength)},
        {"sizeDownloaded", nullptr, double(record->m_received)},
    };
    *mapIndex = CreateDsMap(5, entries);
    return 62;
}

void AddAsyncMethod(const RValue* callable, const char* text) {
    auto* node = new AsyncMethod{nullptr, Undefined(), Undefined()};
    if (callable) COPY_RValue(&node->callable, callable);
    RValue parsed = Undefined();
    // The argument takes one of three forms: the value the reader parsed, the raw text when there
    // is no reader or it refuses the text, or the number 0 when text is null.
    if (text && g_pAsyncJsonReader && g_pAsyncJsonReader(&parsed, text)) {
        node->argument = parsed;
    } else if (text) {
        // A reader that refused the text may have left something in parsed, so it is released
        // before the raw text is used.
        FREE_RValue(&parsed);
        ZVSetString(&node->argument, text);
    } else {
        node->argument.kind = KIND_NUMBER;
        node->argument.val = 0.0;
    }
    // Appending at the tail makes the methods run in the order they were added.
    if (g_pAsyncMethodTail)
        g_pAsyncMethodTail->next = node;
    else
        g_pAsyncMethodList = node;
    g_pAsyncMethodTail = node;
}

void AsyncEvents_SetJsonReader(AsyncJsonReader reader) { g_pAsyncJsonReader = reader; }

void AsyncMethods_Clear() {
    for (AsyncMethod* n = g_pAsyncMethodList; n;) {
        AsyncMethod* next = n->next;
        FREE_RValue(&n->callable);
        FREE_RValue(&n->argument);
        delete n;
        n = next;
    }
    g_pAsyncMethodList = g_pAsyncMethodTail = nullptr;
}

void HandleAsyncEvents() {
    // Replies the HTTP client finished since the last frame reach their records first.
    HttpClient_DispatchCompletions();
    // So do the video's start and end, noticed by its decoder off the frame.
    VideoPlayback_DispatchReports();
    Mutex& mutex = HttpMutex();
    // Held until the function returns, event code included; the guard below releases it on every
    // way out.
    mutex.Lock();
    struct Unlock {
        Mutex& m;
        ~Unlock() { m.Unlock(); }
    } unlock{mutex};
    RunMethods();
    // One walk delivers the records listed at its start plus an allowance for
    // those raised meanwhile: a handler that raises an event from its own event
    // cannot keep the frame from ending. The rest wait for the next frame.
    int budget = kAsyncWalkAllowance;
    // Inactive records count too: with 3 records listed, the walk may deliver 3 more than the
    // allowance.
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) ++budget;
    HTTP_REQ_CONTEXT* prev = nullptr;
    HTTP_REQ_CONTEXT* record = g_pHttpHead;
    while (record) {
        if (record->m_active != 1) {
            prev = record;
            record = record->m_pNext;
            continue;
        }
        // Runs before the state is tested, so a record that its update completes is delivered in
        // this same walk.
        if (record->m_pUpdate) record->m_pUpdate(record);
        if (record->m_state.load() == HTTP_STATE_DONE) {
            if (budget <= 0) {
                // Static, so the message appears once per run of the program, not once per frame.
                static bool s_reported = false;
                if (!s_reported)
                    dbg_csol.Output(
                        "Asynchronous events: more raised than one frame delivers; the rest follow next frame\n");
                s_reported = true;
                break;
            }
            --budget;
            // Unlinking must come first, since Deliver deletes the record and event code may walk
            // or change the list meanwhile.
            Unlink(prev, record);
            Deliver(record);
            // Event code may have added or removed records: start again.
            prev = nullptr;
            // Starting again also repeats the update, and any progress event, of active records
            // ahead of the one delivered, so an update callback must bear several calls in one
            // frame.
            record = g_pHttpHead;
            continue;
        }
        if (record->m_state.load() == HTTP_STATE_RECEIVING && record->m_pProcess) Progress(record);
        prev = record;
        record = record->m_pNext;
    }
}
