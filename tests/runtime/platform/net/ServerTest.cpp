// Servers over loopback against plain client sockets: the framed login and
// its refusal, raw accepts, the WebSocket opening handshake, datagram
// servers, and the events each raises.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"
#include "tests/runtime/platform/net/NetTestSupport.h"

namespace {
namespace ServerTestLocal {

using Bytes = std::vector<uint8_t>;

Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The parts are laid end to end in list order, which lets a test put a handshake and the packets
// behind it into a single write, so that the receiver can find them in one read.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A right login of kLoginSize bytes, returned by value so that a test can spoil its own copy, as
// WrongLoginDropsTheClientOnly does.
Bytes Login() {
    Bytes login(kLoginSize);
    BuildLoginPacket(login.data());
    return login;
}

// Only the names are taken. Comparing them as a set makes a test fail on a missing key and on an
// unexpected extra one alike.
std::set<std::string> Keys(const NetEvent& e) {
    std::set<std::string> keys;
    for (const auto& [k, v] : e.values) keys.insert(k);
    return keys;
}

// The tests expect this same set for a client's arrival (type 1) and for its leaving (type 2).
const std::set<std::string> kConnectKeys = {"type", "id", "socket", "port", "other_port", "ip"};

// Each header line passed in must bring its own CRLF. The CRLF added here makes the blank line
// that ends the request, so an empty string still gives a complete request with Host alone.
std::string Upgrade(const std::string& headers) {
    return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}
// The key is fixed so that the server's answer can be compared with a literal. Connection holds a
// list on purpose: the server has to find Upgrade among other tokens.
const std::string kGoodHeaders =
    "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: x3JJHMbDL1EzLkh9GBhXDw==\r\n"
    "Sec-WebSocket-Version: 13\r\n";

// Server and clients share one thread, so the server moves only while PumpUntil or Pump runs. A
// test must pump between writing to a client socket and expecting the server's answer on it.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zvSocket::Startup();
        Server_InstallHooks();
        InitNetworking();
        // Events left in the queue by earlier tests would shift the positions at which the tests
        // look in m_events.
        DrainNetworkEvents();
    }
    void TearDown() override {
        // Client ends that a test already closed through Close are no longer in the list, so no
        // descriptor is closed twice.
        for (int fd : m_clients) ::close(fd);
        // Server slots are freed first, while the slots of their connections are still in use. The
        // second pass then calls FreeSocket on the whole pool, slots that are already free
        // included.
        for (int i = 0; i < kSocketSlotCount; ++i)
            if (g_SocketPool[i].inUse && g_SocketPool[i].server) FreeSocket(i);
        for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
        DrainNetworkEvents();
    }

    // A server in a slot, as network_create_server makes one.
    int MakeServer(eSocketType kind, bool raw, int maxClients, bool debugger = false) {
        // Nothing else is in the pool at the start of a test, and the tests count on that: the
        // server gets slot 0 and its first connection slot 1.
        const int id = AllocSocket();
        auto* server = new zvServer(raw);
        g_SocketPool[id].server = server;
        // Port 0 lets the system choose a free port, which Port reads back afterwards. The check
        // is an EXPECT because ASSERT cannot be used in a function that returns a value, so the id
        // comes back even when Init fails.
        EXPECT_EQ(server->Init(kind, 0, maxClients, debugger), 0);
        server->SetSocketID(id);
        return id;
    }
    zvServer* Server(int id) { return g_SocketPool[id].server; }
    int Port(int id) { return Server(id)->m_pSocket->m_port; }

    int Connect(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // This blocking connect does not need the server to step: the kernel completes the TCP
        // handshake from the listen queue. A return from here therefore does not mean that the
        // server has accepted; tests wait for UsedSlots or an event for that.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        m_clients.push_back(fd);
        return fd;
    }
    void Close(int fd) {
        ::close(fd);
        // Forgetting the descriptor keeps TearDown from closing the same number again, which by
        // then could belong to something else.
        std::erase(m_clients, fd);
    }
    // Steps the networking until `done` holds (collecting events) or 3 s passed.
    bool PumpUntil(const std::function<bool()>& done) {
        // 1500 rounds of 2 ms give the 3 s. In each round the events are collected before `done`
        // is asked, so the condition sees what the step just run has raised, and at least one step
        // runs even if it held from the start.
        for (int i = 0; i < 1500; ++i) {
            ProcessNetworking();
            for (NetEvent& e : DrainNetworkEvents()) m_events.push_back(std::move(e));
            if (done()) return true;
            usleep(2000);
        }
        return false;
    }
    // For checks that something does not happen: there is no condition to wait for, so a fixed
    // number of steps gives an unwanted event its chance to show up.
    void Pump(int steps) {
        for (int i = 0; i < steps; ++i) {
            ProcessNetworking();
            for (NetEvent& e : DrainNetworkEvents()) m_events.push_back(std::move(e));
            usleep(1000);
        }
    }
    // Counts from the start of the test or the last m_events.clear(), not since the previous wait.
    // More than n events pass too.
    bool HasEvents(size_t n) { return m_events.size() >= n; }
    // The server's own slot counts as well: one server with one connection gives 2, and 1 means
    // that the connection is gone.
    int UsedSlots() {
        int n = 0;
        for (const SocketSlot& s : g_SocketPool) n += s.inUse ? 1 : 0;
        return n;
    }
    // True when the peer has closed the stream (after reading what is left).
    static bool AtEnd(int fd) {
        char c;
        pollfd p{fd, POLLIN, 0};
        // Polling first keeps recv from blocking. Only one byte is asked for and only a result of
        // 0 counts as the end, so a test has to read the data it expects from the peer before it
        // calls this.
        return ::poll(&p, 1, 3000) > 0 && ::recv(fd, &c, 1, 0) == 0;
    }

    std::vector<int> m_clients;
    // Events stay here in the order they were raised, and tests address them by position.
    std::vector<NetEvent> m_events;
};

TEST_F(ServerFixture, FramedLoginThenDataThenLeaving) {
    const int server = MakeServer(eSocketType_tcp, false, 4);
    const int fd = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    // The server took slot 0, so the connection it accepts is expected in the next one.
    const int client = 1;
    char identification[kIdentificationSize];
    // The identification arrives unasked, before the client has sent a byte.
    ASSERT_TRUE(ReadExactly(fd, identification, kIdentificationSize));
    EXPECT_EQ(std::memcmp(identification, kIdentificationText, kIdentificationSize), 0);
    Pump(5);
    EXPECT_TRUE(m_events.empty()) << "no connect event before the login";

    // The login and a packet behind it in one write.
    ASSERT_TRUE(WriteAll(fd, Join({Login(), Framed("hello")}).data(), kLoginSize + 12 + 5));
    // That one write must yield two events: the connect from the login, and the data from the 17
    // bytes behind it (a header of 12 and 5 of text). Bytes read along with the login must not be
    // lost.
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
    uint8_t reply[kReplySize];
    ASSERT_TRUE(ReadExactly(fd, reply, kReplySize));
    EXPECT_EQ(GetLE32(reply), kReplyWord1);
    EXPECT_EQ(GetLE32(reply + 4), kReplyWord2);

    // A copy, since other_port is needed again after the next PumpUntil, and growing m_events may
    // move its elements and leave a reference dangling.
    const NetEvent connected = m_events[0];
    EXPECT_EQ(connected.number, kNetworkingEventNumber);
    EXPECT_EQ(Keys(connected), kConnectKeys);
    EXPECT_EQ(connected.values.at("type"), "1");
    EXPECT_EQ(connected.values.at("id"), std::to_string(server));
    EXPECT_EQ(connected.values.at("socket"), std::to_string(client));
    EXPECT_EQ(connected.values.at("port"), std::to_string(Port(server)));
    EXPECT_EQ(connected.values.at("ip"), "127.0.0.1");

    // A reference will do here, as its last use comes before m_events grows again.
    const NetEvent& data = m_events[1];
    EXPECT_EQ(Keys(data), (std::set<std::string>{"type", "id", "size", "server", "buffer", "ip", "port"}));
    EXPECT_EQ(data.values.at("type"), "3");
    // The meaning of "id" depends on the event: in a data event it is the connection's slot and
    // "server" names the server, while in the connect event "id" is the server and "socket" the
    // connection.
    EXPECT_EQ(data.values.at("id"), std::to_string(client));
    EXPECT_EQ(data.values.at("server"), std::to_string(server));
    // The 12 bytes of packet header are cut off, so size and buffer cover the text alone.
    EXPECT_EQ(data.values.at("size"), "5");
    EXPECT_EQ(Text(data.data.data(), int(data.data.size())), "hello");

    Close(fd);
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(3); }));
    EXPECT_EQ(Keys(m_events[2]), kConnectKeys);
    EXPECT_EQ(m_events[2].values.at("type"), "2");
    EXPECT_EQ(m_events[2].values.at("socket"), std::to_string(client));
    // The same other_port as at the connect ties the leaving to the client that arrived.
    EXPECT_EQ(m_events[2].values.at("other_port"), connected.values.at("other_port"));
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(Server(server)->m_clientCount, 0);
}

TEST_F(ServerFixture, WrongLoginDropsTheClientOnly) {
    ConsoleCapture console;
    const int server = MakeServer(eSocketType_tcp, false, 4);
    const int fd = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    char identification[kIdentificationSize];
    ASSERT_TRUE(ReadExactly(fd, identification, kIdentificationSize));
    Bytes wrong = Login();
    // A single flipped bit in the first byte has to be enough for a refusal.
    wrong[0] ^= 1;
    // A packet behind the wrong login must not be delivered.
    ASSERT_TRUE(WriteAll(fd, Join({wrong, Framed("sneaky")}).data(), kLoginSize + 12 + 6));
    // A refused login raises no event to wait for, so the freed slot is the sign that the server
    // has dealt with it.
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 1; }));
    EXPECT_TRUE(console.Contains("ERROR: login failed\n"));
    EXPECT_TRUE(AtEnd(fd));
    // A few more steps after the drop, so that a late connect, leaving or data event would be
    // caught by the next check.
    Pump(5);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(Server(server)->m_clientCount, 0);

    // The server goes on serving.
    const int next = Connect(Port(server));
    // A new connection gets a slot and its identification, so the failed login cost the server
    // nothing but that one client.
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    EXPECT_TRUE(ReadExactly(next, identification, kIdentificationSize));
}

TEST_F(ServerFixture, RawServerRaisesConnectAtAcceptAndDeliversBytesAsTheyCome) {
    const int server = MakeServer(eSocketType_tcp, true, 4);
    const int fd = Connect(Port(server));
    // The client has sent nothing yet: with no login to wait for, the accept alone raises the
    // connect event.
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(1); }));
    EXPECT_EQ(m_events[0].values.at("type"), "1");
    EXPECT_EQ(Keys(m_events[0]), kConnectKeys);
    ASSERT_TRUE(WriteAll(fd, "plain bytes", 11));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
    EXPECT_EQ(Text(m_events[1].data.data(), int(m_events[1].data.size())), "plain bytes");
    // Plain TCP data has no message_type; the WebSocket tests below expect that key to tell text
    // from binary.
    EXPECT_EQ(m_events[1].values.count("message_type"), 0u);
}

// Sockets come and go in any order: a server left in a high slot after the
// slots below it were freed is still driven every step, and the connection
// it accepts into a freed slot below it is served.
TEST_F(ServerFixture, ServerAboveFreedSlotsIsStillDriven) {
    // Two placeholders push the server up to a higher slot. They are freed before the client
    // connects, which leaves a gap below the server.
    const int below[2] = {AllocSocket(), AllocSocket()};
    const int server = MakeServer(eSocketType_tcp, true, 4);
    ASSERT_GT(server, below[1]);
    for (int id : below) FreeSocket(id);
    const int fd = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(1); }));
    EXPECT_EQ(m_events[0].values.at("type"), "1");
    // The connection has taken the lowest freed slot and so sits below its own server in the pool.
    EXPECT_EQ(m_events[0].values.at("socket"), "0");
    ASSERT_TRUE(WriteAll(fd, "late", 4));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
    EXPECT_EQ(Text(m_events[1].data.data(), int(m_events[1].data.size())), "late");
}

TEST_F(ServerFixture, FullServerRefusesUntilAClientLeaves) {
    // Room for one client, so the second connection is already one too many.
    const int server = MakeServer(eSocketType_tcp, true, 1);
    const int first = Connect(Port(server));
    // The first client must hold its place before the second connects; otherwise it would not be
    // certain which of them is refused.
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    const int second = Connect(Port(server));
    char refusal[kRefusalSize];
    // Accepted, told and closed within a few steps.
    Pump(20);
    ASSERT_TRUE(ReadExactly(second, refusal, kRefusalSize));
    EXPECT_EQ(Text(reinterpret_cast<uint8_t*>(refusal), kRefusalSize), "KT:BYE");
    EXPECT_TRUE(AtEnd(second));
    // The refused connection keeps no slot and is not counted: the two in use are the server and
    // the first client.
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_EQ(Server(server)->m_clientCount, 1);

    Close(first);
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 1; }));
    // Drops what the first client raised, so that position 0 and HasEvents count from the third
    // client on.
    m_events.clear();
    const int third = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(1); }));
    EXPECT_EQ(m_events[0].values.at("type"), "1");
    ASSERT_TRUE(WriteAll(third, "x", 1));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
}

TEST_F(ServerFixture, WebSocketUpgradeSplitOverReadsWithFramesBehindIt) {
    ConsoleCapture console;
    const int server = MakeServer(eSocketType_ws, true, 4);
    const int fd = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    const std::string request = Upgrade(kGoodHeaders);
    // The first half alone is no request yet.
    ASSERT_TRUE(WriteAll(fd, request.data(), 30));
    Pump(10);
    // An unfinished request must neither be answered with an error nor cost the client its
    // connection. The cut at byte 30 falls inside the Host line, after "Host: 127.".
    EXPECT_EQ(UsedSlots(), 2);
    // The rest of the request and two masked frames go out together, so the server has to switch
    // protocols in the middle of what it has read and still decode both frames.
    const Bytes rest = Join({Raw(request.substr(30)), Frame(true, 2, "bin", true), Frame(true, 1, "txt", true)});
    ASSERT_TRUE(WriteAll(fd, rest.data(), rest.size()));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(3); }));
    const std::string answer = ReadHeaderBlock(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u) << answer;
    // The accept value follows from the request's key alone, so the fixed key in kGoodHeaders
    // always leads to this one.
    EXPECT_NE(answer.find("Sec-WebSocket-Accept: HSmrc0sMlYUkAGmm5OPpG2HaGWk=\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(console.Contains("Socket(1): WebSocket handshake completed, switching to WS protocol.\n"));
    EXPECT_EQ(m_events[0].values.at("type"), "1");
    EXPECT_EQ(Text(m_events[1].data.data(), 3), "bin");
    // The event's numbering runs opposite to the frame opcodes: a binary frame (opcode 2) is
    // reported as 1, and a text frame (opcode 1) as 2.
    EXPECT_EQ(m_events[1].values.at("message_type"), "1");
    EXPECT_EQ(Text(m_events[2].data.data(), 3), "txt");
    EXPECT_EQ(m_events[2].values.at("message_type"), "2");
}

TEST_F(ServerFixture, FramedWebSocketServerIdentifiesAndTakesTheLoginAsAMessage) {
    const int server = MakeServer(eSocketType_ws, false, 4);
    const int fd = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
    const std::string request = Upgrade(kGoodHeaders);
    ASSERT_TRUE(WriteAll(fd, request.data(), request.size()));
    // The server answers only while it is stepped, so the steps have to come before the blocking
    // reads below.
    Pump(10);
    ASSERT_NE(ReadHeaderBlock(fd).find("101"), std::string::npos);
    // One unmasked binary message holding the 18 bytes.
    uint8_t frame[2 + kIdentificationSize];
    ASSERT_TRUE(ReadExactly(fd, frame, sizeof(frame)));
    // 0x82 is the final-fragment bit 0x80 plus opcode 2. The next byte is the bare length 18,
    // which shows that the mask bit 0x80 is clear.
    EXPECT_EQ(frame[0], 0x82);
    EXPECT_EQ(frame[1], kIdentificationSize);
    EXPECT_EQ(std::memcmp(frame + 2, kIdentificationText, kIdentificationSize), 0);
    // On a framed server the upgrade alone raises nothing; the connect event waits for the login,
    // as it does over plain TCP.
    EXPECT_TRUE(m_events.empty());

    const Bytes login = Login();
    const Bytes message = Frame(true, 2, Text(login.data(), kLoginSize), true);
    ASSERT_TRUE(WriteAll(fd, message.data(), message.size()));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(1); }));
    EXPECT_EQ(m_events[0].values.at("type"), "1");
    uint8_t reply[2 + kReplySize];
    ASSERT_TRUE(ReadExactly(fd, reply, sizeof(reply)));
    EXPECT_EQ(reply[0], 0x82);
    // The reply comes as a WebSocket message too, so its first word lies behind the 2 bytes of
    // frame header.
    EXPECT_EQ(GetLE32(reply + 2), kReplyWord1);
}

// A connected client that sends a frame no peer may send (a 64-bit length
// with its top bit set) is let go and the game hears of it as of any client
// that leaves; the server goes on serving the others.
TEST_F(ServerFixture, MalformedFrameEndsTheConnectionAsALeaving) {
    ConsoleCapture console;
    const int server = MakeServer(eSocketType_ws, true, 4);
    const int bad = Connect(Port(server));
    const int good = Connect(Port(server));
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 3; }));
    const std::string request = Upgrade(kGoodHeaders);
    for (int fd : {bad, good}) ASSERT_TRUE(WriteAll(fd, request.data(), request.size()));
    // Both connect events are in before the bad frame goes out, so the event at position 2 can
    // only come from what follows.
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
    for (int fd : {bad, good}) ASSERT_NE(ReadHeaderBlock(fd).find("101"), std::string::npos);
    // The second byte, 0xFF, is the mask bit plus 127, which announces an 8-byte length; that
    // length is 2^64 - 14. The header itself takes 2 + 8 + 4 = 14 bytes, so header plus length
    // wraps to 0 in 64 bits. The well-formed frame behind it must not be delivered.
    const Bytes malformed = Join(
        {Bytes{0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2, 1, 2, 3, 4}, Frame(true, 1, "never", true)});
    ASSERT_TRUE(WriteAll(bad, malformed.data(), malformed.size()));
    // Both the freed slot and the event are waited for, since the bad client has to vanish from
    // the pool and be reported.
    ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2 && HasEvents(3); }));
    EXPECT_TRUE(AtEnd(bad));
    EXPECT_TRUE(console.Contains("Malformed WebSocket frame (header is 0x82), closing the connection\n"))
        << console.Text();
    EXPECT_EQ(m_events[2].values.at("type"), "2");
    EXPECT_EQ(Keys(m_events[2]), kConnectKeys);
    EXPECT_EQ(Server(server)->m_clientCount, 1);
    const Bytes hello = Frame(true, 1, "still here", true);
    ASSERT_TRUE(WriteAll(good, hello.data(), hello.size()));
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(4); }));
    EXPECT_EQ(Text(m_events[3].data.data(), 10), "still here");
}

TEST_F(ServerFixture, BadUpgradeRequestsDropTheConnection) {
    struct Case {
        std::string request;
        const char* reason;
    };
    // The requests built by Upgrade each have one thing missing or wrong. The lower-case "upgrade"
    // name counts as not sent, so header names are matched by exact case here. The last request
    // passes the size limit without ever reaching its blank line.
    const Case cases[] = {
        {Upgrade("Upgrade: websocket\r\nConnection: Upgrade\r\n"), "'Sec-WebSocket-Key' was not sent"},
        {Upgrade("Upgrade: websocket\r\nSec-WebSocket-Key: abc\r\n"), "'Connection' was not sent"},
        {Upgrade("upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\n"), "'Upgrade' was not sent"},
        {Upgrade("Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Key: abc\r\n"),
         "'Connection' does not contain 'Upgrade'"},
        {Upgrade("Upgrade: h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\n"), "'Upgrade' is not 'websocket'"},
        {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"GET / HTTP/1.1\r\nX: " + std::string(kUpgradeRequestLimit, 'y'), "request has no end within 16384 bytes"},
    };
    // One server takes the whole list, so each round also shows that the refusal before it left
    // the server working.
    const int server = MakeServer(eSocketType_ws, true, 4);
    for (const Case& c : cases) {
        // A fresh capture for each case, so that a reason printed for an earlier one cannot
        // satisfy the check.
        ConsoleCapture console;
        const int fd = Connect(Port(server));
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; })) << c.reason;
        ASSERT_TRUE(WriteAll(fd, c.request.data(), c.request.size()));
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 1; })) << c.reason;
        EXPECT_TRUE(console.Contains(std::string("WS handshake failed (") + c.reason + ").\n"))
            << c.reason << "\n"
            << console.Text().substr(0, 300);
        EXPECT_TRUE(AtEnd(fd)) << c.reason;
        EXPECT_EQ(Server(server)->m_clientCount, 0) << c.reason;
        Close(fd);
    }
    // These clients never finished connecting, so neither an arrival nor a leaving may be reported
    // for them.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ServerFixture, DatagramServerCutsOnlyWholeFramedDatagrams) {
    const int server = MakeServer(eSocketType_udp, false, 4);
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    m_clients.push_back(fd);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(Port(server)));
    Bytes whole = Framed("payload");
    // The packet starts out correct. Its length field, at offset 8 of the 12-byte header, is then
    // raised from 5 to 99.
    Bytes lying = Framed("short");
    PutLE32(lying.data() + 8, 99);  // claims more than it holds
    // An empty datagram first: it must not hold up the others.
    for (const Bytes& d : {Bytes{}, whole, lying})
        ASSERT_EQ(::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), ssize_t(d.size()));
    // Three datagrams give two events: the empty one raises none.
    ASSERT_TRUE(PumpUntil([&] { return HasEvents(2); }));
    sockaddr_in self{};
    socklen_t n = sizeof(self);
    // The socket was never bound, so the system gave it a port at the first sendto; only after
    // that is there a port to ask for.
    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n);
    EXPECT_EQ(Text(m_events[0].data.data(), int(m_events[0].data.size())), "payload");
    // A datagram whose length field does not fit is handed over as it came, header included, and
    // not cut or dropped.
    EXPECT_EQ(m_events[1].data, lying);
    for (const NetEvent& e : m_events) {
        EXPECT_EQ(e.values.at("id"), std::to_string(server));
        EXPECT_EQ(e.values.at("ip"), "127.0.0.1");
        EXPECT_EQ(e.values.at("port"), std::to_string(ntohs(self.sin_port)));
        // There is no connection behind a datagram, so the event has no "server" key; "id" is the
        // server's own slot, and ip and port are the sender's.
        EXPECT_EQ(e.values.count("server"), 0u);
    }
}

// The same must hold for raw and framed servers, whether the client sent nothing or a request that
// lacks its closing blank line.
TEST_F(ServerFixture, AWebSocketClientLeavingBeforeItsUpgradeRaisesNoEvent) {
    struct Case {
        bool raw;
        std::string sent;
    } cases[] = {
        {true, ""},
        {true, "GET /chat HTTP/1.1\r\nUpgrade: websocket\r\n"},
        {false, ""},
        {false, "GET /chat HTTP/1.1\r\nUpgrade: websocket\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.raw ? "raw, sent: " : "framed, sent: ") + c.sent);
        m_events.clear();
        const int server = MakeServer(eSocketType_ws, c.raw, 4);
        const int fd = Connect(Port(server));
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
        if (!c.sent.empty()) {
            ASSERT_TRUE(WriteAll(fd, c.sent.data(), c.sent.size()));
        }
        // Lets the server read the partial request first, so that the close meets a connection
        // with a half-filled buffer.
        Pump(5);
        Close(fd);
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 1; }));
        Pump(5);
        EXPECT_TRUE(m_events.empty()) << m_events.size() << " events";
        EXPECT_EQ(Server(server)->m_clientCount, 0);
        // The next case makes a server of its own; with this one still in its slot, the UsedSlots
        // counts would be off by one.
        FreeSocket(server);
    }
}

TEST_F(ServerFixture, OnlyTheDebuggerServerAndItsConnectionsDropUnsentDataOnClose) {
    for (const bool debugger : {false, true}) {
        SCOPED_TRACE(debugger ? "debugger server" : "plain server");
        const int server = MakeServer(eSocketType_tcp, false, 4, debugger);
        const int fd = Connect(Port(server));
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 2; }));
        // The listening socket and the connection it accepted are both checked. Freeing the server
        // at the end of each round is what puts the connection in slot 1 again.
        for (zvSocket* s : {Server(server)->m_pSocket, g_SocketPool[1].socket}) {
            ASSERT_NE(s, nullptr);
            // Preset to values that neither check would accept in l_linger, so a getsockopt that
            // left the struct untouched would be noticed.
            linger l{-1, -1};
            socklen_t length = sizeof(l);
            ASSERT_EQ(getsockopt(s->m_descriptor, SOL_SOCKET, SO_LINGER, &l, &length), 0);
            // Linger switched on with a time of 0 makes close discard unsent data and reset the
            // connection. Switched off, close returns at once and the kernel still tries to
            // deliver the rest.
            EXPECT_EQ(l.l_onoff != 0, debugger);
            EXPECT_EQ(l.l_linger, 0);
        }
        Close(fd);
        ASSERT_TRUE(PumpUntil([&] { return UsedSlots() == 1; }));
        FreeSocket(server);
    }
}

}  // namespace ServerTestLocal
}  // namespace
