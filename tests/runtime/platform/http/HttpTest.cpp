// HTTP requests from the built-ins to a loopback server and back as events:
// progress while a GET arrives, the completion map, POST, time-outs, refused
// schemes, general requests with headers and buffers, and file downloads.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/http/HttpRequestHandler.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/platform/AsyncFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/core/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

struct Args {
    std::vector<RValue> v;
    Args& Str(const char* s) {
        RValue r{};
        r.kind = KIND_UNDEFINED;
        ZVCreateString(&r, s);
        v.push_back(r);
        return *this;
    }
    Args& Num(double d) {
        RValue r{};
        r.kind = KIND_NUMBER;
        r.val = d;
        v.push_back(r);
        return *this;
    }
    ~Args() {
        for (RValue& r : v) FREE_RValue(&r);
    }
};

int Call(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), Args& a) {
    RValue result{};
    result.kind = KIND_UNDEFINED;
    f(result, nullptr, nullptr, int(a.v.size()), a.v.data());
    return int(REAL_RValue(&result));
}

// Two GETs of one file whose replies the test lets go on: "/first" sends a
// part of the body and holds the rest back, "/second" holds all of it; both
// send the same bytes in the end.
struct TwoHeldReplies {
    static constexpr size_t kBodySize = 256 * 1024, kFirstPart = 64 * 1024;
    static void WaitFor(const std::atomic<bool>& flag, LoopbackConnection& c) {
        for (int i = 0; i < 4000 && !flag.load(); ++i) c.Wait(5);
    }
    TwoHeldReplies() : body(kBodySize, '\0') {
        for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    }
    ~TwoHeldReplies() { firstGoesOn = secondGoesOn = true; }
    std::string body;
    std::atomic<bool> firstGoesOn{false}, secondGoesOn{false}, secondAsked{false};
    LoopbackHttpServer server{[this](const LoopbackRequest& r, LoopbackConnection& c) {
        if (r.target == "/first") {
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n");
            c.Send(body.substr(0, kFirstPart));
            WaitFor(firstGoesOn, c);
            c.Send(body.substr(kFirstPart));
        } else {
            secondAsked = true;
            WaitFor(secondGoesOn, c);
            c.Reply(200, body);
        }
    }};
};

std::string WholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Http : public AsyncGame {
protected:
    void SetUp() override {
        AsyncGame::SetUp();
        m_dir = fs::temp_directory_path() / ("kestova-http-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        test_env::Set("XDG_DATA_HOME", m_dir.c_str());
        Platform_ResetPrePends();
        g_httpConnectTimeout = 60000;
    }
    void TearDown() override {
        HttpClient_SetMaxBodyBytes(0);
        AsyncGame::TearDown();
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
        fs::remove_all(m_dir);
    }
    bool Completed(int id) {
        return FramesUntil([&] { return !CompletionsOf(id).empty(); });
    }
    fs::path m_dir;
};

TEST_F(Http, GetInPiecesRaisesProgressThenOneEventWithThePartsKeys) {
    const std::string body(300 * 1024, 'k');
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nX-Trace: a: b\r\nConnection: close\r\n\r\n");
        for (size_t at = 0; at < body.size(); at += 30 * 1024) {
            c.Send(body.substr(at, 30 * 1024));
            c.Wait(40);
        }
    });
    Args a;
    a.Str(server.Url("/big").c_str());
    const int id = Call(F_HttpGet, a);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Completed(id));
    const auto progress = ProgressOf(id);
    ASSERT_GE(progress.size(), 2u);
    // Keys in the map's iteration order: by CRC-32 bucket, then insertion.
    EXPECT_EQ(progress.front().keys,
              (std::vector<std::string>{"contentLength", "url", "id", "status", "sizeDownloaded"}));
    EXPECT_EQ(progress.front().values.at("contentLength"), std::to_string(body.size()));
    EXPECT_EQ(progress.front().values.at("status"), "1");
    const auto done = CompletionsOf(id);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].keys,
              (std::vector<std::string>{"response_headers", "http_status", "url", "id", "status", "result"}));
    EXPECT_EQ(done[0].values.at("result"), body);  // larger than the 128 KiB block: stored whole
    EXPECT_EQ(done[0].values.at("http_status"), "200");
    EXPECT_EQ(done[0].values.at("status"), "0");
    EXPECT_EQ(done[0].values.at("url"), server.Url("/big"));
    EXPECT_EQ(done[0].responseHeaders.at("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(done[0].responseHeaders.at("X-Trace"), "a: b");
    // Progress stops with the completion; the record and its maps are gone.
    SingleStep();
    EXPECT_EQ(ProgressOf(id).size(), progress.size());
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(DsMap_Count(), 0);
}

TEST_F(Http, PostSendsAFormRaisesNoProgressAndConsecutiveIds) {
    const std::string reply(200 * 1024, 'r');
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, reply); });
    Args a, b;
    a.Str(server.Url("/php/x").c_str()).Str("action=login&url=a%40b");
    b.Str(server.Url("/php/y").c_str()).Str("second");
    const int id = Call(F_HttpPostString, a);
    const int id2 = Call(F_HttpPostString, b);
    EXPECT_EQ(id2, id + 1);
    ASSERT_TRUE(Completed(id) && Completed(id2));
    EXPECT_TRUE(ProgressOf(id).empty());
    EXPECT_EQ(CompletionsOf(id)[0].values.at("result").size(), reply.size());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const LoopbackRequest& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.headers.at("content-type"), "application/x-www-form-urlencoded");
    }
    const LoopbackRequest& first = requests[0].target == "/php/x" ? requests[0] : requests[1];
    EXPECT_EQ(first.body, "action=login&url=a%40b");
}

TEST_F(Http, SilentServerTimesOutAsAFailure) {
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.Wait(8000); });
    Args t;
    t.Num(1000);
    RValue ignored{};
    F_HttpSetConnectTimeout(ignored, nullptr, nullptr, 1, t.v.data());
    Args a;
    a.Str(server.Url("/silent").c_str());
    const int id = Call(F_HttpGet, a);
    ASSERT_TRUE(Completed(id));
    const SeenEvent e = CompletionsOf(id)[0];
    EXPECT_EQ(e.values.at("status"), "-1");
    EXPECT_FALSE(e.values.at("result").empty());  // the error's description
}

TEST_F(Http, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect) {
    for (const char* url : {"ftp://x", "HTTP://127.0.0.1/", "file:///etc/passwd", "http:/x"}) {
        Args a;
        a.Str(url);
        EXPECT_EQ(Call(F_HttpGet, a), -1) << url;
    }
    Args number;
    number.Num(5);
    EXPECT_EQ(Call(F_HttpGet, number), -1);
    EXPECT_EQ(g_pHttpHead, nullptr);  // nothing was started
    LoopbackHttpServer server(
        [](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(302, "", "Location: ftp://127.0.0.1/x\r\n"); });
    Args a;
    a.Str(server.Url("/moved").c_str());
    const int id = Call(F_HttpGet, a);
    ASSERT_TRUE(Completed(id));
    EXPECT_EQ(CompletionsOf(id)[0].values.at("status"), "-1");
}

TEST_F(Http, FailureReportedWithStatus200ReachesScriptsAs500) {
    HttpClient_SetMaxBodyBytes(1000);
    LoopbackHttpServer server(
        [](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, std::string(5000, 'x')); });
    Args a;
    a.Str(server.Url("/large").c_str());
    const int id = Call(F_HttpGet, a);
    ASSERT_TRUE(Completed(id));
    const SeenEvent e = CompletionsOf(id)[0];
    EXPECT_EQ(e.values.at("status"), "-1");
    EXPECT_EQ(e.values.at("http_status"), "500");
    EXPECT_EQ(e.values.at("result"), "Reply too large");
}

TEST_F(Http, TimeOutsRoundUpToSecondsAndAreClamped) {
    struct Case {
        int ms, seconds;
    };
    for (Case c : {Case{1, 1}, Case{999, 1}, Case{1000, 1}, Case{1001, 2}, Case{60000, 60}})
        EXPECT_EQ(HTTP_TimeoutSeconds(c.ms), c.seconds) << c.ms;
    struct Set {
        double in;
        int out;
    };
    for (Set s : {Set{0, 1}, Set{-5, 1}, Set{10000000, 600000}, Set{2500, 2500}}) {
        Args a;
        a.Num(s.in);
        RValue r{};
        F_HttpSetConnectTimeout(r, nullptr, nullptr, 1, a.v.data());
        RValue got{};
        got.kind = KIND_UNDEFINED;
        F_HttpGetConnectTimeout(got, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(KIND_OF(&got), uint32_t(KIND_INT32));
        EXPECT_EQ(got.v32, s.out) << s.in;
    }
}

TEST_F(Http, RequestDropsHeadersWithSeparatorsInValuesAndSendsTheBodyItsLength) {
    LoopbackHttpServer server([](const LoopbackRequest& r, LoopbackConnection& c) { c.Reply(200, "got " + r.body); });
    const int headers = CreateDsMap();
    GetDsMap(headers)->AddString("X-Ok", "1");
    GetDsMap(headers)->AddString("X-Bad", "a: b");
    GetDsMap(headers)->AddString("Content-Length", "10");
    // A 100-byte buffer cut to the map's 10 bytes.
    const int body = CreateBuffer(100, eBuffer_Format_Fixed, 1);
    std::string bytes(100, 'b');
    GetIBuffer(body)->WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), 100);
    Args a;
    a.Str(server.Url("/put").c_str()).Str("PUT").Num(headers).Num(body);
    const int id = Call(F_HttpRequest, a);
    ASSERT_TRUE(Completed(id));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].headers.count("x-ok"), 1u);
    EXPECT_EQ(requests[0].headers.count("x-bad"), 0u);
    EXPECT_EQ(requests[0].headers.at("content-length"), "10");
    EXPECT_EQ(requests[0].body, std::string(10, 'b'));
    EXPECT_EQ(CompletionsOf(id)[0].values.at("result"), "got " + std::string(10, 'b'));

    // A method that cannot stand in a request line fails without reaching the server.
    Args bad;
    bad.Str(server.Url("/x").c_str()).Str("GET /y HTTP/1.1\r\nX:").Num(-1).Str("");
    const int badId = Call(F_HttpRequest, bad);
    ASSERT_TRUE(Completed(badId));
    EXPECT_EQ(CompletionsOf(badId)[0].values.at("status"), "-1");
    EXPECT_EQ(server.Requests().size(), 1u);
    FreeIBuffer(body);
}

// Numbers in the header map go out in the text form values print in: two
// decimals for a fraction, none for a whole number of any kind (they went out
// as "1.500000" and "5.000000"); a number key the same.
TEST_F(Http, HeaderNumbersGoOutInTheirTextForm) {
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, "ok"); });
    const int headers = CreateDsMap();
    CDS_Map* map = GetDsMap(headers);
    map->AddNumber("X-Ratio", 1.5);
    map->AddNumber("X-Count", 5);
    RValue key{}, value{};
    key.kind = KIND_NUMBER;
    key.val = 7;
    value.kind = KIND_INT64;
    value.v64 = 5;
    map->Add(&key, &value);
    Args a;
    a.Str(server.Url("/n").c_str()).Str("POST").Num(headers).Str("abcdef");
    const int id = Call(F_HttpRequest, a);
    ASSERT_TRUE(Completed(id));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("x-ratio"), "1.50");
    EXPECT_EQ(requests[0].headers.at("x-count"), "5");
    EXPECT_EQ(requests[0].headers.at("7"), "5");
}

TEST_F(Http, AnEmptyBufferReceivesTheReply) {
    const std::string reply = std::string("bytes\0with zero", 15);
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, reply); });
    const int buffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
    Args a;
    a.Str(server.Url("/b").c_str()).Str("GET").Num(-1).Num(buffer);
    const int id = Call(F_HttpRequest, a);
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 1);  // held until the reply is in
    ASSERT_TRUE(Completed(id));
    const SeenEvent e = CompletionsOf(id)[0];
    EXPECT_EQ(e.keys, (std::vector<std::string>{"response_headers", "http_status", "contentLength", "url", "id",
                                                "status", "sizeDownloaded", "result"}));
    EXPECT_EQ(e.values.at("result"), "15");
    IBuffer* b = GetIBuffer(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->UsedSize())), reply);
    EXPECT_EQ(b->m_RefCount, 0);
    FreeIBuffer(buffer);
}

// A program that is ending waits for what it sent, without a frame between.
TEST_F(Http, AWaitForTheRequestsOnTheirWayEndsOnceTheyHaveArrived) {
    std::atomic<bool> release{false};
    LoopbackHttpServer server([&](const LoopbackRequest& r, LoopbackConnection& c) {
        if (r.target == "/held") {
            while (!release.load()) c.Wait(5);
        } else {
            c.Wait(100);
        }
        c.Reply(200, "got " + r.body);
    });
    // Without a frame in between, as a program that is ending waits.
    Args a, b;
    a.Str(server.Url("/slow").c_str()).Str("first");
    b.Str(server.Url("/slow").c_str()).Str("second");
    const int id = Call(F_HttpPostString, a);
    const int id2 = Call(F_HttpPostString, b);
    EXPECT_TRUE(HttpClient_WaitUntilFinished(std::chrono::seconds(60)));
    std::vector<std::string> bodies;
    for (const LoopbackRequest& r : server.Requests()) bodies.push_back(r.body);
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second"}));
    // A request the server holds is still on its way when the limit passes.
    Args h;
    h.Str(server.Url("/held").c_str()).Str("third");
    const int held = Call(F_HttpPostString, h);
    EXPECT_FALSE(HttpClient_WaitUntilFinished(std::chrono::milliseconds(50)));
    release = true;
    EXPECT_TRUE(HttpClient_WaitUntilFinished(std::chrono::seconds(60)));
    // Their completions still reach the program as events.
    ASSERT_TRUE(Completed(id) && Completed(id2) && Completed(held));
    EXPECT_EQ(CompletionsOf(held)[0].values.at("result"), "got third");
}

// A window at rest dispatches every frame with nothing waiting; a reply that
// comes in between those frames reaches its record in the very next frame.
TEST_F(Http, AReplyArrivingWhileFramesFindNothingWaitingIsDeliveredInTheNextFrame) {
    std::atomic<bool> release{false};
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
        while (!release.load()) c.Wait(5);
        c.Reply(200, "late");
    });
    Args a;
    a.Str(server.Url("/late").c_str());
    const int id = Call(F_HttpGet, a);
    for (int frame = 0; frame < 5; ++frame) {
        SingleStep();
        EXPECT_EQ(HttpClient_DispatchCompletions(), 0);
    }
    EXPECT_TRUE(CompletionsOf(id).empty());
    release = true;
    // Finished: its completion waits in the outbox, no frame has taken it.
    ASSERT_TRUE(HttpClient_WaitUntilFinished(std::chrono::seconds(60)));
    SingleStep();
    const auto done = CompletionsOf(id);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].values.at("result"), "late");
    SingleStep();
    EXPECT_EQ(CompletionsOf(id).size(), 1u);
}

// Many requests in flight at once (a start asks for two files per saved
// account): each reply, whatever order they come back in, lands in its own
// record, and a delivered record is found by its id no more.
TEST_F(Http, ManyRequestsInFlightEachGetTheirOwnReply) {
    LoopbackHttpServer server([](const LoopbackRequest& r, LoopbackConnection& c) {
        // Later paths answer sooner, so replies come back out of order.
        c.Wait(r.target.size() % 7 * 3);
        c.Reply(200, "reply to " + r.target);
    });
    constexpr int kRequests = 200;
    std::vector<int> ids;
    for (int i = 0; i < kRequests; ++i) {
        Args a;
        a.Str(server.Url("/account" + std::to_string(i)).c_str());
        ids.push_back(Call(F_HttpGet, a));
        ASSERT_NE(Http_FindRecord(ids.back()), nullptr);
    }
    ASSERT_TRUE(FramesUntil(
        [&] { return std::all_of(ids.begin(), ids.end(), [&](int id) { return !CompletionsOf(id).empty(); }); }));
    for (int i = 0; i < kRequests; ++i) {
        const auto done = CompletionsOf(ids[size_t(i)]);
        ASSERT_EQ(done.size(), 1u) << i;
        EXPECT_EQ(done[0].values.at("result"), "reply to /account" + std::to_string(i));
        EXPECT_EQ(Http_FindRecord(ids[size_t(i)]), nullptr) << i;
    }
    EXPECT_EQ(g_pHttpHead, nullptr);
}

// Requests dropped before their replies were handled (the game ended) let go
// of what they hold: the buffer a reply was to land in is free to go, and the
// file name a reply was to be written to is freed.
TEST_F(Http, RequestsDroppedBeforeTheirReplyLetGoOfTheirTargets) {
    LoopbackHttpServer server([](const LoopbackRequest&, LoopbackConnection& c) { c.Reply(200, "late"); });
    const int buffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
    Args a;
    a.Str(server.Url("/b").c_str()).Str("GET").Num(-1).Num(buffer);
    ASSERT_GE(Call(F_HttpRequest, a), 0);
    Args f;
    f.Str(server.Url("/f").c_str()).Str("later.bin");
    ASSERT_GE(Call(F_HttpGetFile, f), 0);
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 1);
    Http_FreeAll();
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 0);
    FreeIBuffer(buffer);
}

TEST_F(Http, GetFileMakesItsFoldersStaysInTheSaveAreaAndKeepsTheTargetOnFailure) {
    LoopbackHttpServer server([](const LoopbackRequest& r, LoopbackConnection& c) {
        if (r.target == "/gone")
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");  // cut short
        else
            c.Reply(200, "file body");
    });
    const std::string save = GetSavePrePend();
    Args a;
    a.Str(server.Url("/f").c_str()).Str("d1/d2/f.bin");
    const int id = Call(F_HttpGetFile, a);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(fs::is_directory(save + "d1/d2"));  // before the request completes
    ASSERT_TRUE(Completed(id));
    const SeenEvent e = CompletionsOf(id)[0];
    EXPECT_EQ(e.values.at("status"), "0");
    EXPECT_EQ(e.values.at("result"), save + "d1/d2/f.bin");
    std::stringstream text;
    text << std::ifstream(save + "d1/d2/f.bin").rdbuf();
    EXPECT_EQ(text.str(), "file body");
    struct stat st {};
    ASSERT_EQ(stat((save + "d1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    for (const char* name : {"../x", "/tmp/x", "d1/../../x", "..\\x", ""}) {
        Args bad;
        bad.Str(server.Url("/f").c_str()).Str(name);
        EXPECT_EQ(Call(F_HttpGetFile, bad), -1) << name;
    }

    // A request that fails leaves the old file as it was.
    Args failing;
    failing.Str(server.Url("/gone").c_str()).Str("d1/d2/f.bin");
    const int failId = Call(F_HttpGetFile, failing);
    ASSERT_TRUE(Completed(failId));
    EXPECT_EQ(CompletionsOf(failId)[0].values.at("status"), "-1");
    std::stringstream after;
    after << std::ifstream(save + "d1/d2/f.bin").rdbuf();
    EXPECT_EQ(after.str(), "file body");
}

// A file fetched twice at once (a list asked for again before its files
// arrived) is whole after each of the two replies, whichever ends first.
TEST_F(Http, TwoOverlappingFetchesOfOneFileEachLeaveItWhole) {
    TwoHeldReplies replies;
    const std::string save = GetSavePrePend();
    Args a, b;
    a.Str(replies.server.Url("/first").c_str()).Str("d/f.bin");
    b.Str(replies.server.Url("/second").c_str()).Str("d/f.bin");
    const int first = Call(F_HttpGetFile, a);
    ASSERT_TRUE(FramesUntil([&] { return !ProgressOf(first).empty(); }));
    const int second = Call(F_HttpGetFile, b);
    ASSERT_TRUE(FramesUntil([&] { return replies.secondAsked.load(); }));
    replies.firstGoesOn = true;
    ASSERT_TRUE(Completed(first));
    EXPECT_EQ(CompletionsOf(first)[0].values.at("status"), "0");
    EXPECT_TRUE(WholeFile(save + "d/f.bin") == replies.body);
    replies.secondGoesOn = true;
    ASSERT_TRUE(Completed(second));
    EXPECT_EQ(CompletionsOf(second)[0].values.at("status"), "0");
    EXPECT_TRUE(WholeFile(save + "d/f.bin") == replies.body);
    EXPECT_EQ(NamesIn(save + "d"), (std::vector<std::string>{"f.bin"}));
}

// The client's own downloads to a file (the package download): two
// transfers to one destination at once, or one started while an older one
// is cancelled, never write into each other's temporary file.
class HttpClientFiles : public ::testing::Test {
protected:
    struct Outcomes : HttpClientDelegate {
        std::map<uint64_t, std::string> ended;  // handle -> "" when finished, else the error
        std::map<uint64_t, int64_t> received;
        void RequestDidReceiveBytes(uint64_t handle, int32_t, int64_t bytes, int64_t) override {
            received[handle] += bytes;
        }
        void RequestFinished(const HttpClientReply& reply) override { ended[reply.handle] = ""; }
        void RequestFailed(const HttpClientReply& reply) override {
            ended[reply.handle] = reply.errorDescription.empty() ? "failed" : reply.errorDescription;
        }
    };
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-http-files-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    uint64_t Fetch(const std::string& url) {
        HttpClientRequest r;
        r.url = url;
        r.destinationPath = (m_dir / "f.bin").string();
        r.reportProgress = true;
        r.delegate = &m_outcomes;
        return HttpClient_Start(std::move(r));
    }
    bool DispatchUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            HttpClient_DispatchCompletions();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Ended(uint64_t handle) {
        return DispatchUntil([&] { return m_outcomes.ended.count(handle) != 0; });
    }
    fs::path m_dir;
    Outcomes m_outcomes;
};

TEST_F(HttpClientFiles, TwoTransfersToOneDestinationEachPutAWholeFileInPlace) {
    TwoHeldReplies replies;
    const uint64_t first = Fetch(replies.server.Url("/first"));
    ASSERT_TRUE(DispatchUntil([&] { return m_outcomes.received[first] > 0; }));
    const uint64_t second = Fetch(replies.server.Url("/second"));
    ASSERT_TRUE(DispatchUntil([&] { return replies.secondAsked.load(); }));
    replies.firstGoesOn = true;
    ASSERT_TRUE(Ended(first));
    EXPECT_EQ(m_outcomes.ended[first], "");
    EXPECT_TRUE(WholeFile(m_dir / "f.bin") == replies.body);
    replies.secondGoesOn = true;
    ASSERT_TRUE(Ended(second));
    EXPECT_EQ(m_outcomes.ended[second], "");
    EXPECT_TRUE(WholeFile(m_dir / "f.bin") == replies.body);
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"f.bin"}));
}

TEST_F(HttpClientFiles, ATransferStartedAsAnOlderOneIsCancelledKeepsItsFile) {
    TwoHeldReplies replies;
    const uint64_t older = Fetch(replies.server.Url("/first"));
    ASSERT_TRUE(DispatchUntil([&] { return m_outcomes.received[older] > 0; }));
    replies.secondGoesOn = true;
    const uint64_t newer = Fetch(replies.server.Url("/second"));
    HttpClient_Cancel(older);
    ASSERT_TRUE(Ended(newer));
    EXPECT_EQ(m_outcomes.ended[newer], "");
    EXPECT_TRUE(WholeFile(m_dir / "f.bin") == replies.body);
    EXPECT_EQ(m_outcomes.ended.count(older), 0u);
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"f.bin"}));
}

}  // namespace
