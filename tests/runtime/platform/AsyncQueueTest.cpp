// The request records: header blocks, ready-made events from many threads,
// and a walk that ends although handlers keep raising events.
#include <atomic>
#include <set>
#include <thread>

#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/platform/AsyncFixture.h"

namespace {
namespace AsyncQueueTestLocal {

int NoEvent(HTTP_REQ_CONTEXT*, void*, int*) { return 0; }

TEST_F(AsyncGame, ResponseHeaderBlockKeepsFirstValuesAndValuesWithSeparators) {
    auto* record = new HTTP_REQ_CONTEXT("http://127.0.0.1/", 0, NoEvent, nullptr, nullptr, false);
    record->SetResponseHeaders("K: a\r\nK: b\r\nL: x: y");
    record->SetResponseHeaders("no separator\r\n\r\n\r\nM:n");
    record->SetResponseHeaders(nullptr);
    CDS_Map* map = GetDsMap(record->m_responseHeaders);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_STREQ(RValueStringText(map->Find("K")), "a");
    EXPECT_STREQ(RValueStringText(map->Find("L")), "x: y");
    // The map goes with the record.
    const int index = record->m_responseHeaders;
    Http_FreeAll();
    EXPECT_EQ(GetDsMap(index), nullptr);
}

TEST_F(AsyncGame, EventsRaisedByEightThreadsDuringWalksArriveOnceEach) {
    constexpr int kThreads = 8, kEach = 150;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &started] {
            ++started;
            for (int i = 0; i < kEach; ++i) {
                const int map = CreateDsMap();
                GetDsMap(map)->AddNumber("n", t * kEach + i);
                CreateAsynEventWithDSMap(map, 70);
            }
        });
    }
    // Frames walk the list while the threads add to it.
    ASSERT_TRUE(FramesUntil([&] { return int(g_seenEvents.size()) >= kThreads * kEach; }));
    for (std::thread& t : threads) t.join();
    SingleStep();
    std::multiset<std::string> seen;
    for (const SeenEvent& e : g_seenEvents) seen.insert(e.values.at("n"));
    EXPECT_EQ(seen.size(), size_t(kThreads * kEach));
    for (int n = 0; n < kThreads * kEach; ++n) EXPECT_EQ(seen.count(std::to_string(n)), 1u) << n;
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(DsMap_Count(), 0);
}

int g_raised = 0;
int RaiseAnother(HTTP_REQ_CONTEXT*, void*, int*) {
    ++g_raised;
    CreateCompletedHTTPRequest(RaiseAnother, nullptr);
    return 0;
}

TEST_F(AsyncGame, AWalkEndsAlthoughEachDeliveryRaisesAnother) {
    g_raised = 0;
    CreateCompletedHTTPRequest(RaiseAnother, nullptr);
    HandleAsyncEvents();
    // The one listed at the start plus the allowance; the next waits.
    EXPECT_EQ(g_raised, 1 + kAsyncWalkAllowance);
    ASSERT_NE(g_pHttpHead, nullptr);
    HandleAsyncEvents();
    EXPECT_EQ(g_raised, 2 + 2 * kAsyncWalkAllowance);
}

TEST_F(AsyncGame, ReadyMadeEventWithBufferFreesItAndIdsComeFromOneCounter) {
    const int before = g_HTTP_ID.load();
    const int a = CreateCompletedHTTPRequest(NoEvent, nullptr)->m_id;
    CreateAsynEventWithDSMap(CreateDsMap(), 60);
    const int c = (new HTTP_REQ_CONTEXT(nullptr, 0, NoEvent, nullptr, nullptr, true))->m_id;
    EXPECT_EQ(a, before);
    EXPECT_EQ(c, before + 2);
    // A buffer handed with an event is freed after it, also when nobody has the event.
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(), buffer, 65);
    SingleStep();
    ASSERT_EQ(g_seenEvents.size(), 1u);
    EXPECT_EQ(g_seenEvents[0].number, 60);
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
}

}  // namespace AsyncQueueTestLocal
}  // namespace
