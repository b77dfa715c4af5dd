// Asynchronous delivery: finished records become Other events with their map
// in async_load; receiving ones get progress event 62; maps die after the event.
#include <string>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/world/Event.h"
#include "tests/runtime/run/events/EventsFixture.h"

namespace {

std::string AsyncGame() {
    std::string events;
    for (int n : {60, 62, 65, 70, 76, 77, 78, 79, 80})
        events += (events.empty() ? "" : ",") + std::string(R"({"type": 7, "number": )") + std::to_string(n) +
                  R"(, "code": "ktl_Object_ev_Async_0"})";
    return std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_async", "events": [)" + events +
           R"(]}], "rooms": [{"name": "rm", "instances": [{"object": "ob_async"}]}]})";
}

int NoEvent(HTTP_REQ_CONTEXT*, void*, int*) { return 0; }

TEST_F(EventsTest, EventNumbersReachTheirHandlersExceptTheReservedOnes) {
    StartGameFrom(AsyncGame());
    struct Case {
        int number;
        bool delivered;
    };
    const Case cases[] = {{60, true},  {65, false}, {70, true},  {76, false},
                          {77, false}, {78, false}, {79, false}, {80, true}};
    for (const Case& c : cases) {
        g_eventRuns.clear();
        const int map = CreateDsMap();
        CreateAsynEventWithDSMap(map, c.number);
        EXPECT_TRUE(g_eventRuns.empty());  // not at once: at the next asynchronous phase
        Frame();
        const auto runs = SelvesOf(EVENT_OTHER, c.number);
        EXPECT_EQ(runs.size(), c.delivered ? 1u : 0u) << c.number;
        if (c.delivered) {
            EXPECT_EQ(g_asyncLoads.back(), map);
        }
        // The map goes right after the event, delivered or not.
        EXPECT_EQ(GetDsMap(map), nullptr) << c.number;
        EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    }
}

TEST_F(EventsTest, ReceivingRecordRaisesProgressWithItsMap) {
    StartGameFrom(AsyncGame());
    auto* receiving = new HTTP_REQ_CONTEXT("http://example.org/a", 0, NoEvent, nullptr, nullptr, false);
    receiving->m_state = HTTP_STATE_RECEIVING;
    receiving->m_received = 10;
    receiving->m_contentLength = 100;
    auto* waiting = new HTTP_REQ_CONTEXT("http://example.org/b", 0, NoEvent, nullptr, nullptr, true);
    waiting->m_state = HTTP_STATE_DONE;
    waiting->m_active = 0;  // not taking part: neither updated nor delivered

    // The progress handler reads the values while the map is alive.
    g_eventRuns.clear();
    Frame();
    ASSERT_EQ(g_asyncKeys.size(), 1u);
    // In the map's iteration order: by CRC-32 bucket, then insertion.
    EXPECT_EQ(g_asyncKeys[0], (std::vector<std::string>{"contentLength", "url", "id", "status", "sizeDownloaded"}));
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 62).size(), 1u);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_EQ(DsMap_Count(), 2);        // the two records' header maps
    EXPECT_EQ(g_pHttpHead, receiving);  // both records stay queued
    EXPECT_EQ(receiving->m_pNext, waiting);

    // A finished record behind it: the walk restarts after the delivery, so the
    // receiving record gets a second progress event in the same pass.
    const int map = CreateDsMap();
    CreateAsynEventWithDSMap(map, 60);
    g_eventRuns.clear();
    Frame();
    std::vector<int> numbers;
    for (const EventRun& r : g_eventRuns) numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<int>{62, 60, 62}));
    EXPECT_EQ(DsMap_Count(), 2);
}

TEST_F(EventsTest, ProgressMapHoldsTheRecordsValues) {
    auto* listed = new HTTP_REQ_CONTEXT("http://example.org/file", 0, NoEvent, nullptr, nullptr, false);
    HTTP_REQ_CONTEXT& record = *listed;
    record.m_received = 7;
    int map = -1;
    EXPECT_EQ(HttpCreateUpdateMap(&record, nullptr, &map), 62);
    CDS_Map* m = GetDsMap(map);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Find("id")->val, double(record.m_id));
    EXPECT_EQ(m->Find("status")->val, 1.0);
    EXPECT_STREQ(RValueStringText(m->Find("url")), "http://example.org/file");
    EXPECT_EQ(m->Find("contentLength")->val, -1.0);
    EXPECT_EQ(m->Find("sizeDownloaded")->val, 7.0);
    EXPECT_TRUE(DestroyDsMap(map));
    EXPECT_FALSE(DestroyDsMap(map, false));  // gone already
}

}  // namespace

namespace {

double g_capturedMember = -1;
uint32_t g_capturedKind = 0xFFFF;
void CaptureArgument(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.kind = KIND_UNDEFINED;
    g_capturedKind = argc > 0 ? (args[0].kind & 0xFFFFFF) : 0xFFFF;
    g_capturedMember = -1;
    if (argc > 0 && g_capturedKind == KIND_STRUCT && args[0].pObj) {
        if (const RValue* a = args[0].pObj->FindValue("a")) g_capturedMember = a->val;
    }
}

}  // namespace

TEST_F(EventsTest, AQueuedMethodGetsItsTextParsedAsJson) {
    StartGameFrom(AsyncGame());
    int index = -1;
    if (!Code_Function_Find("test_async_capture", &index)) {
        Function_Add("test_async_capture", CaptureArgument, 1, false);
        ASSERT_TRUE(Code_Function_Find("test_async_capture", &index));
    }
    RValue callable{};
    callable.kind = KIND_UNDEFINED;
    ASSERT_TRUE(Method_MakeUnbound(index, &callable));
    AsyncEvents_SetJsonReader(JsonParse);
    AddAsyncMethod(&callable, R"({"a": 5})");
    Frame();
    EXPECT_EQ(g_capturedKind, uint32_t(KIND_STRUCT));
    EXPECT_EQ(g_capturedMember, 5.0);
    // A text that is no JSON still arrives, as the text.
    AddAsyncMethod(&callable, "not json {");
    Frame();
    EXPECT_EQ(g_capturedKind, uint32_t(KIND_STRING));
    FREE_RValue(&callable);
}
