// The per-frame networking step with every slot free and with 200 idle
// clients on one server, and 10,000 reliable datagrams between two loopback
// sockets (delivered, repeats dropped, acknowledgements exchanged).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Reliable.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"
#include "tests/runtime/platform/net/ReliableSocket.h"

namespace {

// Frees the queued events; returns how many there were.
int DropEvents() {
    int n = 0;
    {
        // The count has to be taken before the list is freed, and the inner scope gives the lock
        // back before Http_FreeAll runs.
        HTTP_AutoMutex lock;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) ++n;
    }
    Http_FreeAll();
    return n;
}

// Frees the slots that hold servers first, then goes over every slot, including those just freed.
// Events are dropped last, so that any queued by the earlier steps go too and the next benchmark
// starts with an empty list.
void ReleaseAll() {
    for (int i = 0; i < kSocketSlotCount; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].server) FreeSocket(i);
    for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
    RelyReset();
    DropEvents();
}

// Runs at the start of every benchmark call, so more than once in a process. ReleaseAll undoes the
// sockets and events but leaves the output flag set.
void Prepare() {
    Buffer_InitMutexes();
    zvSocket::Startup();
    Server_InstallHooks();
    InitNetworking();
    // Connect and accept lines would dominate what is measured.
    g_fInhibitDefaultOutput = true;
}

void BM_ProcessNetworkingAllFree(benchmark::State& state) {
    Prepare();
    for (auto _ : state) ProcessNetworking();
    ReleaseAll();
}
BENCHMARK(BM_ProcessNetworkingAllFree);

void BM_ProcessNetworking200IdleClients(benchmark::State& state) {
    Prepare();
    const int id = AllocSocket();
    auto* server = new zvServer(true);
    g_SocketPool[id].server = server;
    // The port is passed as 0, so the number the clients connect to is read from m_port
    // afterwards.
    if (server->Init(eSocketType_tcp, 0, 1000) != 0) {
        state.SkipWithError("no server");
        return;
    }
    server->SetSocketID(id);
    std::vector<int> clients;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(server->m_pSocket->m_port));
    for (int i = 0; i < 200; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) break;
        clients.push_back(fd);
        // A step after each connect lets the server accept clients as they come, so the queue of
        // waiting connections stays short.
        ProcessNetworking();
    }
    // Gives stragglers up to 1,000 more steps but stops as soon as all 200 are in. If a connect
    // failed above, the loop runs out and the check below reports an error instead of timing fewer
    // clients.
    for (int tries = 0; tries < 1000 && server->m_clientCount < 200; ++tries) ProcessNetworking();
    // Events from the set-up are freed here, so the timed steps do not start with them queued.
    DropEvents();
    if (server->m_clientCount != 200) state.SkipWithError("not every client was accepted");
    for (auto _ : state) ProcessNetworking();
    state.counters["clients"] = server->m_clientCount;
    for (int fd : clients) ::close(fd);
    ReleaseAll();
}
BENCHMARK(BM_ProcessNetworking200IdleClients);

int ReliableSocket() { return MakeReliableSocket(); }

// Asks the system for the bound port. It sits at the same offset in IPv4 and IPv6 addresses, so
// sin6_port reads it for either family.
int PortOf(int id) {
    sockaddr_in6 a{};
    socklen_t n = sizeof(a);
    getsockname(g_SocketPool[id].socket->m_descriptor, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin6_port);
}

void BM_Reliable10000Datagrams(benchmark::State& state) {
    Prepare();
    const int sender = ReliableSocket();
    const int receiver = ReliableSocket();
    const int port = PortOf(receiver);
    const int payload = CreateBuffer(64, eBuffer_Format_Fixed, 1);
    std::memset(GetIBuffer(payload)->Data(), 'p', 64);
    // Acknowledgements every frame, so that the pending list stays short.
    RelyConfig("ack_send_time", "0");
    constexpr int kCount = 10000;
    constexpr int kPerFrame = 100;
    int64_t delivered = 0;
    int64_t left = 0;
    for (auto _ : state) {
        // 10,000 datagrams at 100 a round make 100 rounds. Two steps a round let datagrams and
        // acknowledgements cross before the next 100 are sent.
        for (int sent = 0; sent < kCount; sent += kPerFrame) {
            for (int i = 0; i < kPerFrame; ++i) RelySendReliable(sender, "127.0.0.1", port, GetIBuffer(payload), 64);
            ProcessNetworking();
            ProcessNetworking();
            delivered += DropEvents();
        }
        // Extra steps for what is still under way, so that the pending count below shows datagrams
        // left unacknowledged and not just the last round's.
        for (int i = 0; i < 4; ++i) ProcessNetworking();
        delivered += DropEvents();
        left += RelyPendingCount();
    }
    // The total is divided by the iterations: 20,000 events over two iterations show as 10,000, so
    // a lower figure than kCount means missing deliveries.
    state.counters["delivered"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kAvgIterations);
    state.counters["pending_after"] = benchmark::Counter(static_cast<double>(left), benchmark::Counter::kAvgIterations);
    state.counters["packet_ids"] =
        benchmark::Counter(static_cast<double>(g_nextPacketId), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kCount);
    FreeIBuffer(payload);
    ReleaseAll();
}
BENCHMARK(BM_Reliable10000Datagrams)->Unit(benchmark::kMillisecond);

}  // namespace
