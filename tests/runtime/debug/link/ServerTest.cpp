// The debugger server over loopback against a small debugger client of the
// test's own: nothing without a server, the port search, the login, the quit
// that waits for the disconnection, the announcement and the frame history.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include <gtest/gtest.h>

#include "runtime/core/interpreter/VM.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"

namespace {

constexpr int kTries = 2000;

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// A listening socket on 127.0.0.1:port (-1 when the port is taken already).
int Occupy(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool PortFree(int port) {
    const int fd = Occupy(port);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The debugger's side of the connection.
class Client {
public:
    explicit Client(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~Client() { Close(); }
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    void Send(const Bytes& b) { ASSERT_EQ(send(m_fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    // Reads exactly n bytes, serving the server between tries; fewer when
    // the server closed the connection.
    Bytes Read(size_t n) {
        Bytes out;
        for (int i = 0; i < kTries && out.size() < n; ++i) {
            if (g_pDbgServer) g_pDbgServer->Process();
            uint8_t buf[4096];
            const ssize_t r = recv(m_fd, buf, std::min(sizeof(buf), n - out.size()), MSG_DONTWAIT);
            if (r == 0) break;
            if (r > 0)
                out.insert(out.end(), buf, buf + r);
            else
                usleep(500);
        }
        return out;
    }
    // True once the server has closed the connection.
    bool ClosedByServer() {
        for (int i = 0; i < kTries; ++i) {
            if (g_pDbgServer) g_pDbgServer->Process();
            uint8_t b;
            const ssize_t r = recv(m_fd, &b, 1, MSG_DONTWAIT);
            if (r == 0) return true;
            usleep(500);
        }
        return false;
    }
    void Login(uint32_t word1 = kLoginWord1) {
        ASSERT_EQ(Read(kIdentificationSize).size(), size_t(kIdentificationSize));
        Bytes login(16, 0);
        PutLE32(login.data(), word1);
        PutLE32(login.data() + 4, kLoginWord2);
        PutLE32(login.data() + 8, 16);
        Send(login);
    }
    bool connected = false;

private:
    int m_fd = -1;
};

class DebuggerServer : public testing::Test {
protected:
    void SetUp() override {
        zvSocket::Startup();
        Server_InstallHooks();
        InitNetworking();
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        m_port = g_DebuggerServerPort;
    }
    void TearDown() override {
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        g_DebuggerServerPort = m_port;
        g_DebuggerRestartingGame = false;
    }
    // A server on a free port of the test's own.
    DbgTCPServer_Server* Install() {
        auto* server = new DbgTCPServer_Server(0, false);
        DbgLink_InstallServer(server);
        return server;
    }
    void ServeUntil(const std::function<bool()>& done) {
        for (int i = 0; i < kTries && !done(); ++i) {
            if (g_pDbgServer) g_pDbgServer->Process();
            usleep(500);
        }
    }
    uint32_t m_port = 0;
};

TEST_F(DebuggerServer, WithoutAServerNothingRunsAndNothingIsOpened) {
    const int before = OpenDescriptors();
    Debug_InitRemoteInterface();
    g_DebuggerRestartingGame = true;
    for (int i = 0; i < 10; ++i) {
        TickDebugger();
        DebuggerMessageLoopTick();
        Debug_RestartedTarget();
    }
    EXPECT_EQ(g_pServer, nullptr);
    EXPECT_EQ(g_pDbgServer, nullptr);
    EXPECT_TRUE(g_DebuggerRestartingGame);  // only a server ends a restart
    int samples = -1;
    DbgLink_FrameHistory(&samples);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DebuggerServer, ABusyFirstPortMovesToTheNext) {
    const int blocker = Occupy(6502);  // -1: someone else holds it, busy all the same
    if (!PortFree(6503)) GTEST_SKIP() << "6503 is taken on this machine";
    ConsoleCapture console;
    g_DebuggerServerPort = 6502;
    DbgTCPServer_Server* server = DbgServer::CreateDbgServer();
    EXPECT_EQ(server->Port(), 6503);
    EXPECT_TRUE(console.Has("Trying debugger server port: 6502\n")) << console.All();
    EXPECT_TRUE(console.Has("Trying debugger server port: 6503\n"));
    EXPECT_TRUE(console.Has("[DbgServer]6503\n"));
    EXPECT_FALSE(console.Has("[DbgServer]6502\n"));
    delete server;
    if (blocker >= 0) close(blocker);
}

TEST_F(DebuggerServer, WithoutPortSearchABusyPortThrowsAtOnce) {
    const int blocker = Occupy(0);
    sockaddr_in a{};
    socklen_t n = sizeof(a);
    getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &n);
    const int port = ntohs(a.sin_port);
    ConsoleCapture console;
    try {
        DbgTCPServer_Server server(port, false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to create DbgTCPServer_Server");
    }
    int tries = 0;
    const std::string text = console.All();  // the walk reads the text it holds
    for (const char* p = text.c_str(); (p = std::strstr(p, "Trying debugger server port")); ++p) ++tries;
    EXPECT_EQ(tries, 1);
    close(blocker);
}

TEST_F(DebuggerServer, ListensOnTheLoopbackOnly) {
    DbgTCPServer_Server* server = Install();
    sockaddr_in6 bound{};
    socklen_t n = sizeof(bound);
    ASSERT_EQ(getsockname(server->Server()->m_pSocket->m_descriptor, reinterpret_cast<sockaddr*>(&bound), &n), 0);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &bound.sin6_addr, text, sizeof(text));
    EXPECT_STREQ(text, "::ffff:127.0.0.1");
}

TEST_F(DebuggerServer, AWrongLoginDropsTheConnection) {
    DbgTCPServer_Server* server = Install();
    Client client(server->Port());
    ASSERT_TRUE(client.connected);
    client.Login(0x12345678);
    EXPECT_TRUE(client.ClosedByServer());
    EXPECT_FALSE(DebuggerIsConnected());
}

TEST_F(DebuggerServer, ALoginConnectsAndEndsTheAnnouncement) {
    // The debugger host listens for the announcement on a port of its own.
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t n = sizeof(a);
    getsockname(udp, reinterpret_cast<sockaddr*>(&a), &n);
    g_pszDebuggerIP = "127.0.0.1";
    g_DebuggerIPPort = ntohs(a.sin_port);

    DbgTCPServer_Server* server = Install();
    DebuggerCreateIPSocket();
    ASSERT_TRUE(DebuggerAnnouncing());
    TickDebugger();
    TickDebugger();  // within the half second: no second datagram
    char got[64] = {};
    ssize_t r = -1;
    for (int i = 0; i < kTries && r < 0; ++i, usleep(500)) r = recv(udp, got, sizeof(got), MSG_DONTWAIT);
    // One framed datagram: magic word, header size, payload size, payload.
    ASSERT_EQ(r, kPacketHeaderSize + 8);
    EXPECT_EQ(GetLE32(reinterpret_cast<uint8_t*>(got)), kPacketMagic);
    EXPECT_EQ(GetLE32(reinterpret_cast<uint8_t*>(got) + 4), uint32_t(kPacketHeaderSize));
    EXPECT_EQ(GetLE32(reinterpret_cast<uint8_t*>(got) + 8), 8u);
    EXPECT_EQ(std::string(got + kPacketHeaderSize, 8), "LUV:Zrwx");
    EXPECT_LT(recv(udp, got, sizeof(got), MSG_DONTWAIT), 0);

    Client client(server->Port());
    client.Login();
    const Bytes reply = client.Read(kReplySize);
    ASSERT_EQ(reply.size(), size_t(kReplySize));
    EXPECT_EQ(GetLE32(reply.data() + 8), 12u);
    EXPECT_TRUE(DebuggerIsConnected());
    EXPECT_FALSE(DebuggerAnnouncing());
    close(udp);
}

TEST_F(DebuggerServer, AQuitWaitsForTheDisconnection) {
    DbgTCPServer_Server* server = Install();
    Client client(server->Port());
    client.Login();
    ASSERT_EQ(client.Read(kReplySize).size(), size_t(kReplySize));
    ConsoleCapture console;
    client.Send(Request(20).Done());
    ServeUntil([] { return g_bKillDebugServer; });
    ASSERT_TRUE(g_bKillDebugServer);
    EXPECT_TRUE(console.Has("Got Debugger quit command\n"));
    TickDebugger();
    EXPECT_NE(g_pDbgServer, nullptr);  // still connected
    client.Close();
    for (int i = 0; i < kTries && g_pDbgServer; ++i, usleep(500)) TickDebugger();
    EXPECT_EQ(g_pDbgServer, nullptr);
    EXPECT_EQ(g_pServer, nullptr);
    EXPECT_FALSE(DebuggerIsConnected());
    EXPECT_TRUE(console.Has("Killing debug server\n"));
}

TEST_F(DebuggerServer, ADisconnectionDropsBreakpointsAndResumes) {
    DbgTCPServer_Server* server = Install();
    Client client(server->Port());
    client.Login();
    ASSERT_EQ(client.Read(kReplySize).size(), size_t(kReplySize));
    client.Send(Request(3).Done());
    ServeUntil([] { return DbgLink_Paused(); });
    ASSERT_TRUE(DbgLink_Paused());
    client.Close();
    ServeUntil([] { return !DebuggerIsConnected(); });
    EXPECT_FALSE(DebuggerIsConnected());
    EXPECT_FALSE(DbgLink_Paused());
}

TEST_F(DebuggerServer, TheHistoryKeepsTheFirst128Frames) {
    float speed = 30;
    DbgLinkHost host;
    static float* s_speed = nullptr;
    s_speed = &speed;
    host.roomSpeed = [] { return *s_speed; };
    DbgLink_SetHost(host);
    Install();
    for (int i = 0; i < 130; ++i, speed += 1) TickDebugger();
    int samples = 0;
    const float* history = DbgLink_FrameHistory(&samples);
    ASSERT_EQ(samples, 128);
    EXPECT_EQ(history[0], 30.0f);
    EXPECT_EQ(history[127], 157.0f);
    // Paused frames add nothing.
    DbgLink_ClearFrameHistory();
    DbgLink_Paused() = true;
    TickDebugger();
    DbgLink_FrameHistory(&samples);
    EXPECT_EQ(samples, 0);
}

TEST_F(DebuggerServer, APeerThatClosesMidReplyDoesNotEndTheProcess) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    close(pair[1]);
    auto* old = std::signal(SIGPIPE, SIG_DFL);  // a write without MSG_NOSIGNAL would end the test program
    zvSocket socket(pair[0], eSocketType_tcp, 1 << 20, false);
    DbgTCPServer_Socket connection(&socket);
    const Bytes big(200000, 7);
    EXPECT_LT(connection.Write(big.data(), unsigned(big.size())), 0);
    std::signal(SIGPIPE, old);
}

TEST_F(DebuggerServer, TheBackgroundThreadServesWhileTheMainThreadIsBlocked) {
    std::atomic<int> turns{0};
    static std::atomic<int>* s_turns = nullptr;
    s_turns = &turns;
    DbgLink_InstallServer(new StepServer([] { ++*s_turns; }));
    DebuggerRunBackgroundMessageLoop();
    EXPECT_TRUE(DebuggerBackgroundLoopRunning());
    for (int i = 0; i < 400 && turns.load() < 2; ++i) usleep(5000);
    DebuggerStopBackgroundMessageLoop();
    EXPECT_FALSE(DebuggerBackgroundLoopRunning());
    const int after = turns.load();
    EXPECT_GE(after, 2);
    usleep(40000);
    EXPECT_EQ(turns.load(), after);  // stopped and joined
}

}  // namespace
