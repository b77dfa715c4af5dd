// The network built-ins over loopback: slot ids, the errors scripts get, the
// sends that refuse sizes outside their buffer, and datagrams that arrive as
// networking events through the per-frame step.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/platform/NetworkFunctions.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"

using namespace builtincall;

namespace {
namespace NetworkFunctionsTestLocal {

// Runs client and server in one process over loopback and checks what a script would see: return
// values, raised errors, console lines and events. The built-ins hand out ids that index
// g_SocketPool; ProcessNetworking moves the traffic and queues records on the shared HTTP request
// list. TakeNetworkEvents empties that list and flattens each record into a map of numbers, and
// StepForEvents repeats both until enough events are in. Sends draw on one 8-byte buffer made by
// the fixture, so sizes and first bytes are known in advance. Servers bind port 0, and the tests
// read back the port that the system chose.
RValue N(double d) { return Num(d); }
RValue S(const char* text) { return Str(text); }

// The networking events queued so far, oldest first, each as key -> number (texts as -1,
// the buffer reference as its index),
// with the event number under "event".
std::vector<std::map<std::string, double>> TakeNetworkEvents() {
    std::vector<HTTP_REQ_CONTEXT*> records;
    {
        // The lock covers just the detaching of the list. The callbacks below run without it, and
        // from here on the records belong to this function.
        HTTP_AutoMutex lock;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) records.push_back(r);
        g_pHttpHead = nullptr;
    }
    std::vector<std::map<std::string, double>> out;
    for (HTTP_REQ_CONTEXT* r : records) {
        int index = -1;
        // The callback builds the event's map, puts its index in `index` and returns the event
        // number.
        const int event = r->m_pProcess(r, r->m_pUserData, &index);
        std::map<std::string, double> seen;
        seen["event"] = event;
        // Held from the lookup until the map is destroyed, since the pointers to keys and values
        // point into it.
        DS_AutoMutex lock;
        CDS_Map* map = GetDsMap(index);
        for (int i = 0; i < map->Size(); ++i) {
            const RValue* k = map->KeyAt(i);
            const RValue* v = map->ValueAt(i);
            // For a reference the low 32 bits hold the index, which is what GetIBuffer takes
            // below.
            seen[RValueStringText(k)] = KIND_OF(v) == KIND_NUMBER ? v->val
                                        : KIND_OF(v) == KIND_REF  ? double(int32_t(v->v64 & 0xFFFFFFFF))
                                                                  : -1;
        }
        // Read before the record's cleanup runs, while the buffer is still there. A missing or
        // empty buffer gives -1, which no real byte can equal.
        if (seen.count("buffer")) {
            IBuffer* b = GetIBuffer(int(seen["buffer"]));
            seen["first_byte"] = b && b->UsedSize() > 0 ? b->Data()[0] : -1;
        }
        DestroyDsMap(index, false);
        // Cleanup takes the record itself, so it has to run before the delete.
        if (r->m_pCleanup) r->m_pCleanup(r);
        delete r;
        out.push_back(seen);
    }
    return out;
}

// Reads back the port the system gave a socket bound to port 0, converted from network byte order.
// The id must be a socket's, not a server's, and the socket must already have its descriptor.
int LocalPort(int id) {
    sockaddr_in6 a{};
    socklen_t n = sizeof(a);
    getsockname(g_SocketPool[id].socket->m_descriptor, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin6_port);
}

// Starts networking afresh for each test, with a buffer whose contents spell out their own
// positions: 'A' first, 'H' eighth.
class NetworkBuiltins : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Buffer_InitMutexes();
        Server_InstallHooks();
        InitNetworking();
        m_buffer = CreateBuffer(8, 0, 1);
        // Exactly eight letters without a terminator, which fills the buffer, so a send of 9 is
        // the first one too large.
        std::memcpy(GetIBuffer(m_buffer)->Data(), "ABCDEFGH", 8);
    }
    void TearDown() override {
        // Networking stops first so that nothing new is queued; then the leftover events are
        // drained, which still looks at their buffers; the buffers go after that.
        QuitNetworkingFunctions();
        TakeNetworkEvents();
        FreeAllBuffers();
        BuiltinCallTest::TearDown();
    }
    int m_buffer = -1;
};

TEST_F(NetworkBuiltins, SlotsRunFromZeroAndAFreedIdIsGivenNext) {
    // Stream sockets take no operating-system socket until they connect.
    for (int i = 0; i < kSocketSlotCount; ++i) ASSERT_EQ(Number(F_NETWORK_Create_Socket, {N(0)}), i);
    // All slots are taken, so one more request raises an error instead of returning an id.
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Socket, {N(0)}), "Cannot allocate any more sockets");
    RValue nothing = Call(F_NETWORK_Destroy_Socket, {N(5)});
    FREE_RValue(&nothing);
    // Slot 5 is the one free place in a full pool, so the new socket has to get that id.
    EXPECT_EQ(Number(F_NETWORK_Create_Socket, {N(0)}), 5);
}

TEST_F(NetworkBuiltins, ScriptErrors) {
    const int tcp = int(Number(F_NETWORK_Create_Socket, {N(0)}));
    const int udp = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    struct Case {
        BuiltinFn f;
        std::vector<RValue> args;
        const char* error;
    };
    // The option values show three separate checks: -1 and 4 are out of range, 3 combines the two
    // flags 1 and 2, and either flag alone still needs a WebSocket socket, which `tcp` is not. The
    // last case leaves out the port.
    const Case cases[] = {
        {F_NETWORK_Create_Socket, {N(2)}, "Error: Bluetooth not yet implemented"},
        {F_NETWORK_Send_Raw, {N(tcp), N(m_buffer), N(8), N(-1)}, "network_send_raw() - Invalid 'options' parameter"},
        {F_NETWORK_Send_Raw, {N(tcp), N(m_buffer), N(8), N(4)}, "network_send_raw() - Invalid 'options' parameter"},
        {F_NETWORK_Send_Raw,
         {N(tcp), N(m_buffer), N(8), N(3)},
         "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {F_NETWORK_Send_Raw,
         {N(tcp), N(m_buffer), N(8), N(2)},
         "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
        {F_NETWORK_Send_Raw,
         {N(tcp), N(m_buffer), N(8), N(1)},
         "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
        {F_NETWORK_Send_Broadcast, {N(udp), N(9999), N(999), N(8)}, "Illegal Buffer ID"},
        {F_NETWORK_Set_Config, {N(9), N(0)}, "network_set_config : unknown parameter"},
        {F_NETWORK_Connect, {N(-1), S("127.0.0.1"), N(1)}, "Illegal socket index"},
        {F_NETWORK_Connect, {N(tcp), S("127.0.0.1")}, "Illegal argument count"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.f, c.args), c.error);
}

// With errors suppressed (the debugger's evaluation) a raise returns: each
// built-in stops at its error rather than read arguments it was not given,
// fill the slot before the first or send from a buffer that is not there.
TEST_F(NetworkBuiltins, ARaiseEndsTheCallWhileErrorsAreSuppressed) {
    const int udp = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    ASSERT_GE(udp, 0);
    bool raised = false;
    for (BuiltinFn f : {F_NETWORK_Connect, F_NETWORK_Connect_ASync}) {
        // The port is left out, so the call has to end at its argument count.
        RValue r = CallSuppressed(f, {N(udp), S("127.0.0.1")}, &raised);
        EXPECT_TRUE(raised);
        FREE_RValue(&r);
    }
    RValue r = CallSuppressed(F_NETWORK_Send_Broadcast, {N(udp), N(9999), N(999), N(8)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(r.val, -1);
    // Every slot taken: neither a socket nor a server is put before the first slot.
    for (int i = 1; i < kSocketSlotCount; ++i) ASSERT_GE(Number(F_NETWORK_Create_Socket, {N(0)}), 0);
    r = CallSuppressed(F_NETWORK_Create_Socket, {N(0)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(r.val, -1);
    // Servers share the pool with sockets, so a full pool turns them away in the same way.
    r = CallSuppressed(F_NETWORK_Create_Server, {N(0), N(0), N(4)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(r.val, -1);
}

// The same wrong kind of id is handled in two ways: a setting raises an error, while a send
// answers -1 and writes to the console.
TEST_F(NetworkBuiltins, ServerSlotsRefuseSocketOnlySettings) {
    const int id = int(Number(F_NETWORK_Create_Server, {N(0), N(0), N(4)}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(ErrorOf(F_NETWORK_Set_Config, {N(2), N(id)}),
              "unable to enable reliable UDP on a server it must be a socket");
    EXPECT_EQ(ErrorOf(F_NETWORK_Set_Config, {N(3), N(id)}),
              "unable to disable reliable UDP on a server it must be a socket");
    EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(id), N(m_buffer), N(8)}), -1);
    EXPECT_NE(Console().find("network_send_packet() - can only be used on TCP sockets (not servers)\n"),
              std::string::npos);
}

TEST_F(NetworkBuiltins, WrongKindsAndIdsGiveMinusOne) {
    const int udp = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(udp), N(m_buffer), N(8)}), -1);
    EXPECT_NE(Console().find("network_send_packet() - can only be used on TCP sockets\n"), std::string::npos);
    // Neither 1024 nor 700 was handed out here, as the one socket made holds the first slot. Both
    // give -1 without raising.
    EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(1024), N(m_buffer), N(8)}), -1);
    EXPECT_EQ(Number(F_NETWORK_Send_Broadcast, {N(700), N(9999), N(m_buffer), N(8)}), -1);
    EXPECT_NE(Console().find("network_send_broadcast - invalid socket ID specified (700)\n"), std::string::npos);
}

// A call that passes fewer arguments than the built-in reads: the values
// after them (here a size, a time-out) belong to someone else and are not read.
TEST_F(NetworkBuiltins, ArgumentsThatWereNotPassedAreNotRead) {
    const int udp = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    // All four values are really in the array, but the call says 3. A built-in that ignored the
    // count would find a usable size of 8 and send.
    RValue args[] = {N(udp), N(9999), N(m_buffer), N(8)};
    RValue result = Undef();
    F_NETWORK_Send_Broadcast(result, nullptr, nullptr, 3, args);
    EXPECT_EQ(result.val, -1);
    EXPECT_NE(Console().find("network_send_broadcast - expects a socket, a port, a buffer and a size (3 given)\n"),
              std::string::npos);

    const int32_t timeout = g_network_connect_timeout;
    // The 1234 sits just behind the single counted argument; if it were read, the connect time-out
    // would change.
    RValue config[] = {N(0), N(1234)};
    result = Undef();
    F_NETWORK_Set_Config(result, nullptr, nullptr, 1, config);
    EXPECT_EQ(result.val, -1);
    EXPECT_EQ(g_network_connect_timeout, timeout);
    // Without arguments even the setting's number is missing, and the call ends as it does for an
    // unknown setting.
    EXPECT_EQ(ErrorOf(F_NETWORK_Set_Config, {}), "network_set_config : unknown parameter");
}

TEST_F(NetworkBuiltins, DatagramsArriveAsEightByteEvents) {
    // Kind 1 is a datagram socket, and port 0 leaves the choice of port to the system.
    const int receiver = int(Number(F_NETWORK_Create_Socket_Ext, {N(1), N(0)}));
    ASSERT_GE(receiver, 0);
    const int port = LocalPort(receiver);
    const int sender = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    EXPECT_EQ(Number(F_NETWORK_Send_UDP_Raw, {N(sender), S("127.0.0.1"), N(port), N(m_buffer), N(8)}), 8);
    // The framed send counts its 12-byte header, so it answers 20 where the raw send answers 8.
    // The receiver strips the header, and both events report size 8.
    EXPECT_EQ(Number(F_NETWORK_Send_UDP, {N(sender), S("127.0.0.1"), N(port), N(m_buffer), N(8)}), 8 + 12);
    std::vector<std::map<std::string, double>> events;
    // Delivery takes time even on loopback, so this polls for about a second at most and stops
    // once both datagrams are in.
    for (int tries = 0; tries < 200 && events.size() < 2; ++tries) {
        ProcessNetworking();
        for (auto& e : TakeNetworkEvents()) events.push_back(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(events.size(), 2u);
    for (auto& e : events) {
        EXPECT_EQ(e["event"], 68);
        EXPECT_EQ(e["type"], 3);
        EXPECT_EQ(e["id"], receiver);
        EXPECT_EQ(e["size"], 8);
        // The key "server" belongs to data on an accepted connection and "message_type" to
        // WebSocket data, so a plain datagram has neither.
        EXPECT_EQ(e.count("server"), 0u);
        EXPECT_EQ(e.count("message_type"), 0u);
    }
}

TEST_F(NetworkBuiltins, SizesOutsideTheBufferSendNothing) {
    const int receiver = int(Number(F_NETWORK_Create_Socket_Ext, {N(1), N(0)}));
    const int port = LocalPort(receiver);
    const int sender = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    // One byte past the end, a negative size and one far too large.
    for (int size : {9, -1, 100000})
        EXPECT_EQ(Number(F_NETWORK_Send_UDP_Raw, {N(sender), S("127.0.0.1"), N(port), N(m_buffer), N(size)}), -1)
            << size;
    // Gives a datagram sent by mistake time to arrive; without the wait, an empty list would prove
    // little.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ProcessNetworking();
    EXPECT_TRUE(TakeNetworkEvents().empty());
}

TEST_F(NetworkBuiltins, ResolveGivesTheAddressOrNothing) {
    EXPECT_NE(TextOf(F_NETWORK_Resolve, {S("127.0.0.1")}).find("127.0.0.1"), std::string::npos);
    // The .invalid domain is reserved and does not resolve. Failure gives an empty text, not an
    // error.
    EXPECT_EQ(TextOf(F_NETWORK_Resolve, {S("no-such-host.invalid")}), "");
}

// For server slots, where the pool entry's server pointer is set.
int ServerPort(int id) { return g_SocketPool[id].server->m_pSocket->m_port; }

// Counts servers, clients and accepted connections alike, since each holds a slot.
int UsedSlots() {
    int n = 0;
    for (const SocketSlot& s : g_SocketPool) n += s.inUse ? 1 : 0;
    return n;
}

// Steps the networking until `count` events were collected or `tries` steps
// (2 ms apart) passed.
std::vector<std::map<std::string, double>> StepForEvents(size_t count, int tries = 1500) {
    std::vector<std::map<std::string, double>> events;
    // One drain can bring in several events, so the result may hold more than `count`, and after a
    // time-out fewer. Callers therefore check the size. The default of 1500 steps allows about
    // three seconds.
    for (; tries > 0 && events.size() < count; --tries) {
        ProcessNetworking();
        for (auto& e : TakeNetworkEvents()) events.push_back(e);
        if (events.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return events;
}

// Leaves out the two entries that TakeNetworkEvents adds itself, so what remains is what a script
// finds in the map. The keys come out sorted, because std::map keeps them so.
std::vector<std::string> KeysOf(const std::map<std::string, double>& e) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : e)
        if (k != "event" && k != "first_byte") keys.push_back(k);
    return keys;
}

TEST_F(NetworkBuiltins, AConnectWhileOneIsUnderWayIsRefused) {
    const int server = int(Number(F_NETWORK_Create_Server_Raw, {N(0), N(0), N(4)}));
    const int tcp = int(Number(F_NETWORK_Create_Socket, {N(0)}));
    ASSERT_GE(Number(F_NETWORK_Connect_ASync_ex, {N(tcp), S("127.0.0.1"), N(ServerPort(server))}), 0);
    zvSocket* socket = g_SocketPool[tcp].socket;
    // Whether or not loopback finished at once, a background connect is under way.
    socket->m_connecting = true;
    // Kept to show that the refused calls neither close nor replace the socket of the connect
    // under way.
    const int descriptor = socket->m_descriptor;
    for (BuiltinFn connect :
         {F_NETWORK_Connect, F_NETWORK_Connect_ex, F_NETWORK_Connect_ASync, F_NETWORK_Connect_ASync_ex})
        EXPECT_EQ(Number(connect, {N(tcp), S("127.0.0.1"), N(ServerPort(server))}), -1);
    EXPECT_NE(Console().find("a connection is already under way; connect refused\n"), std::string::npos);
    // The first connect still has its descriptor and reports its outcome.
    EXPECT_EQ(socket->m_descriptor, descriptor);
    // Two events are due, the server's accept and the client's outcome, and their order is not
    // fixed.
    const auto events = StepForEvents(2);
    bool outcome = false;
    // The type is tested first because at() would throw on the accept event, which has no
    // "succeeded" key.
    for (const auto& e : events) outcome = outcome || (e.at("type") == 4 && e.at("succeeded") == 1);
    EXPECT_TRUE(outcome);
}

// A socket connected again after its connection ended: the bytes the earlier
// connection left unread (a packet cut short) are not the new one's first.
TEST_F(NetworkBuiltins, AReconnectedSocketStartsWithoutTheEarlierConnectionsBytes) {
    const int server = int(Number(F_NETWORK_Create_Server_Raw, {N(0), N(0), N(4)}));
    const int tcp = int(Number(F_NETWORK_Create_Socket, {N(0)}));
    const uint8_t partial[] = {0xDE, 0xC0, 0xAD};
    // Puts three stray bytes straight into the socket's accumulator, as a packet cut short would
    // leave them.
    g_SocketPool[tcp].socket->m_packetAcc.Keep(partial, sizeof partial);
    ASSERT_EQ(Number(F_NETWORK_Connect_ex, {N(tcp), S("127.0.0.1"), N(ServerPort(server))}), 0);
    auto events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]["type"], 1);
    // The connect event hands over the id of the server's end, which is the one to send from to
    // reach the client.
    const int accepted = int(events[0]["socket"]);
    EXPECT_EQ(Number(F_NETWORK_Send_Raw, {N(accepted), N(m_buffer), N(3)}), 3);
    events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], tcp);
    // Exactly the three bytes sent. Leftovers from before would have come first, with 0xDE in
    // place of 'A'.
    EXPECT_EQ(events[0]["size"], 3);
    EXPECT_EQ(events[0]["first_byte"], 'A');
}

TEST_F(NetworkBuiltins, ServerArgumentsAndSlots) {
    // The limit lies between 1014, which is accepted further down, and 1015.
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Server, {N(0), N(0), N(1015)}),
              "Maximum number of clients for server must be less than 1014 on this platform");
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Server_Raw, {N(0), N(0), N(0)}),
              "Maximum number of clients for server cannot be less than 1");
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Server, {N(2), N(0), N(4)}), "Error: Bluetooth not yet implemented");
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Server, {N(7), N(0), N(4)}), "Error: WSS not yet implemented");
    // Each of the refused calls above must leave the pool as it was.
    EXPECT_EQ(UsedSlots(), 0);

    const int server = int(Number(F_NETWORK_Create_Server, {N(0), N(0), N(1014)}));
    EXPECT_EQ(server, 0);
    EXPECT_GT(ServerPort(server), 0);
    // The port is taken: a second server on it fails and gives its slot back.
    EXPECT_EQ(Number(F_NETWORK_Create_Server, {N(0), N(ServerPort(server)), N(4)}), -1);
    // Still just the first server: the failed one did not keep its slot.
    EXPECT_EQ(UsedSlots(), 1);

    EXPECT_EQ(ErrorOf(F_NETWORK_Set_Config, {N(5), N(server), S("chat")}),
              "unable to set WS Protocol on a server it must be a socket");
    // Settings that apply to a server reach its listening socket.
    EXPECT_EQ(Number(F_NETWORK_Set_Config, {N(4), N(server)}), 0);
    RValue none = Call(F_NETWORK_Set_Config, {N(8), N(server), N(1000)});
    FREE_RValue(&none);
    // The server has no message limit of its own to look at here; the value lands on the socket it
    // listens with.
    EXPECT_EQ(g_SocketPool[server].server->m_pSocket->m_maxMessageSize, 1000);
    EXPECT_EQ(Number(F_NETWORK_Set_Timeout, {N(server), N(250), N(500)}), 0);
    EXPECT_EQ(g_SocketPool[server].server->m_pSocket->m_readTimeout, 250);

    // Fills whatever is left of the pool. UsedSlots is read once, before the loop adds to it.
    for (int i = UsedSlots(); i < kSocketSlotCount; ++i) ASSERT_GE(Number(F_NETWORK_Create_Socket, {N(0)}), 0);
    EXPECT_EQ(ErrorOf(F_NETWORK_Create_Server, {N(0), N(0), N(4)}), "Cannot allocate anymore sockets");
}

TEST_F(NetworkBuiltins, FramedClientAndServerInOneProgram) {
    const int server = int(Number(F_NETWORK_Create_Server, {N(0), N(0), N(4)}));
    const int client = int(Number(F_NETWORK_Create_Socket, {N(0)}));
    // The synchronous connect steps the servers while it waits, so the
    // server accepts it and takes its login.
    ASSERT_EQ(Number(F_NETWORK_Connect, {N(client), S("127.0.0.1"), N(ServerPort(server))}), 0);
    auto events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    auto connected = events[0];
    EXPECT_EQ(connected["event"], 68);
    EXPECT_EQ(connected["type"], 1);
    EXPECT_EQ(connected["id"], server);
    // The exact set of keys in a connect event; a script reads them by these names.
    EXPECT_EQ(KeysOf(connected), (std::vector<std::string>{"id", "ip", "other_port", "port", "socket", "type"}));
    const int accepted = int(connected["socket"]);
    // The link from an accepted connection back to its server, which is how its slot can be told
    // from a client's.
    EXPECT_EQ(g_SocketPool[accepted].owningServer, g_SocketPool[server].server);

    // The return value includes the 12-byte header, 17 in all, while the event reports the 5 bytes
    // of payload.
    EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(client), N(m_buffer), N(5)}), 5 + 12);
    events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], 3);
    // Data is reported under the accepted connection's id, with the listening server named
    // separately, so a script can tell clients apart.
    EXPECT_EQ(events[0]["id"], accepted);
    EXPECT_EQ(events[0]["server"], server);
    EXPECT_EQ(events[0]["size"], 5);
    EXPECT_EQ(events[0]["first_byte"], 'A');
    EXPECT_EQ(KeysOf(events[0]), (std::vector<std::string>{"buffer", "id", "ip", "port", "server", "size", "type"}));

    // And back: the server answers on the accepted connection's id.
    EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(accepted), N(m_buffer), N(3)}), 3 + 12);
    events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], client);
    EXPECT_EQ(events[0]["size"], 3);
    // On the client's side no server of this program is involved in the receiving socket, so the
    // key is absent.
    EXPECT_EQ(events[0].count("server"), 0u);

    RValue nothing = Call(F_NETWORK_Destroy_Socket, {N(client)});
    FREE_RValue(&nothing);
    events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    // The server's side notices the closed stream and reports type 2. It carries the same "socket"
    // and "other_port" as the connect event, so a script can match the two.
    EXPECT_EQ(events[0]["type"], 2);
    EXPECT_EQ(events[0]["socket"], accepted);
    EXPECT_EQ(events[0]["other_port"], connected["other_port"]);
    // The client's slot was freed by the call and the accepted connection's by the disconnect,
    // which leaves the server.
    EXPECT_EQ(UsedSlots(), 1);
}

TEST_F(NetworkBuiltins, DestroyingAServerFreesItsClientsQuietly) {
    const int server = int(Number(F_NETWORK_Create_Server_Raw, {N(0), N(0), N(4)}));
    for (int i = 0; i < 2; ++i) {
        const int client = int(Number(F_NETWORK_Create_Socket, {N(0)}));
        ASSERT_EQ(Number(F_NETWORK_Connect_ex, {N(client), S("127.0.0.1"), N(ServerPort(server))}), 0);
    }
    ASSERT_EQ(StepForEvents(2).size(), 2u);
    // One server, two clients and the two connections it accepted.
    ASSERT_EQ(UsedSlots(), 5);
    RValue nothing = Call(F_NETWORK_Destroy_Socket, {N(server)});
    FREE_RValue(&nothing);
    // The server and its two accepted connections are gone; the clients keep their slots until
    // they are destroyed themselves.
    EXPECT_EQ(UsedSlots(), 2);
    // The clients see their streams end; nobody gets an event.
    EXPECT_TRUE(StepForEvents(1, 25).empty());
}

TEST_F(NetworkBuiltins, ReliableSendsThroughTheBuiltIns) {
    const int receiver = int(Number(F_NETWORK_Create_Socket_Ext, {N(1), N(0)}));
    const int sender = int(Number(F_NETWORK_Create_Socket, {N(1)}));
    const int tcp = int(Number(F_NETWORK_Create_Socket, {N(0)}));
    // The setting is given to the stream socket as well, to show that it does not turn it into one
    // that can send datagrams.
    for (int id : {receiver, sender, tcp}) {
        RValue none = Call(F_NETWORK_Set_Config, {N(2), N(id)});
        FREE_RValue(&none);
    }
    EXPECT_EQ(Number(F_NETWORK_Send_UDP, {N(tcp), S("127.0.0.1"), N(1), N(m_buffer), N(8)}), -1);
    EXPECT_NE(Console().find("network_send_udp() - can only send UDP on UDP sockets\n"), std::string::npos);
    // The reliable path checks the size against the buffer too: 9 is one byte too many.
    EXPECT_EQ(Number(F_NETWORK_Send_UDP, {N(sender), S("127.0.0.1"), N(LocalPort(receiver)), N(m_buffer), N(9)}), -1);
    // Answers 8, the payload alone, unlike the framed send without this setting, which answers 20
    // for the same bytes.
    EXPECT_EQ(Number(F_NETWORK_Send_UDP, {N(sender), S("127.0.0.1"), N(LocalPort(receiver)), N(m_buffer), N(8)}), 8);
    auto events = StepForEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], receiver);
    EXPECT_EQ(events[0]["size"], 8);
    EXPECT_EQ(events[0]["first_byte"], 'A');
}

TEST_F(NetworkBuiltins, WebSocketClientAndServerInOneProgram) {
    struct Case {
        bool rawServer;
        BuiltinFn connect;
    };
    // Two passes: the framed server with the plain connect, then the raw server with the _ex
    // connect. Each client has to match its server's kind.
    for (const Case& c : {Case{false, F_NETWORK_Connect}, Case{true, F_NETWORK_Connect_ex}}) {
        const int server = int(Number(c.rawServer ? F_NETWORK_Create_Server_Raw : F_NETWORK_Create_Server,
                                      {N(eSocketType_ws), N(0), N(4)}));
        const int client = int(Number(F_NETWORK_Create_Socket, {N(eSocketType_ws)}));
        // The port travels inside the address, so the port argument of the connect can be 0.
        const std::string url = "ws://127.0.0.1:" + std::to_string(ServerPort(server)) + "/";
        ASSERT_EQ(Number(c.connect, {N(client), S(url.c_str()), N(0)}), 0) << c.rawServer;
        auto events = StepForEvents(1);
        ASSERT_EQ(events.size(), 1u) << c.rawServer;
        EXPECT_EQ(events[0]["type"], 1);
        const int accepted = int(events[0]["socket"]);
        if (c.rawServer) {
            // Option 2 sends as text and option 1 as binary, and the receiver's message_type shows
            // the same number.
            EXPECT_EQ(Number(F_NETWORK_Send_Raw, {N(client), N(m_buffer), N(4), N(2)}), 4);
            EXPECT_EQ(Number(F_NETWORK_Send_Raw, {N(client), N(m_buffer), N(6), N(1)}), 6);
        } else {
            // Over WebSocket the answer is the payload size, 5, without the 12 bytes that a framed
            // stream socket adds.
            EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(client), N(m_buffer), N(5)}), 5);
        }
        events = StepForEvents(c.rawServer ? 2 : 1);
        ASSERT_EQ(events.size(), c.rawServer ? 2u : 1u);
        EXPECT_EQ(events[0]["id"], accepted);
        EXPECT_EQ(events[0]["server"], server);
        if (c.rawServer) {
            EXPECT_EQ(events[0]["size"], 4);
            EXPECT_EQ(events[0]["message_type"], 2);
            EXPECT_EQ(events[1]["size"], 6);
            EXPECT_EQ(events[1]["message_type"], 1);
        } else {
            EXPECT_EQ(events[0]["size"], 5);
            // A framed packet carries no option, and it arrives marked as binary.
            EXPECT_EQ(events[0]["message_type"], 1);
        }
        // The server's answer reaches the client as a message.
        if (c.rawServer)
            EXPECT_EQ(Number(F_NETWORK_Send_Raw, {N(accepted), N(m_buffer), N(2)}), 2);
        else
            EXPECT_EQ(Number(F_NETWORK_Send_Packet, {N(accepted), N(m_buffer), N(2)}), 2);
        events = StepForEvents(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["id"], client);
        EXPECT_EQ(events[0]["size"], 2);
        // Closes everything from this pass and throws away events still queued, so the next pass
        // counts only its own.
        QuitNetworkingFunctions();
        TakeNetworkEvents();
    }
}

}  // namespace NetworkFunctionsTestLocal
}  // namespace
