/*
 * Runs a listening endpoint: it opens the main socket, polls it together with the accepted
 * connections, and turns what arrives into login replies, connect and disconnect events, debugger
 * calls or data events. The networking manager reaches it through a table of free functions that
 * forward to zvServer. On a stream server, Process leads to Accept or to the connection's
 * ReadAndProcessDataStream, whose messages come back through the packet hook to ProcessDataPacket;
 * on a datagram server, each datagram read goes there directly. What ProcessDataPacket does
 * depends on the connection's state, which moves through Upgrade and Login to Connected as its
 * kind requires. A connection refused while it is being read is only marked, and the poll loop
 * releases it afterwards. ProcessTCP and ProcessUDP hold the socket mutex for the whole step.
 */
#include "runtime/platform/net/Server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/WebSocketClient.h"

namespace {

// A starting size only: ReadAndProcessDataStream grows the block when more bytes are waiting.
constexpr int kConnectionReceiveSize = 4096;
// Connections that may queue in the kernel between steps. It matters because ProcessTCP accepts at
// most one client per call.
constexpr int kListenBacklog = 5;

// The kinds that are listened on and accepted from. Any other kind takes the datagram path in
// Init, Process and ProcessDataPacket, so the three have to agree through this one test.
bool IsStream(eSocketType kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }

// A negative result means the connection has no slot; ReleaseDropped relies on that.
int SlotOf(zvSocket* connection) { return GetSocketIndex(connection); }

// One line of an upgrade request: [begin, end).
struct Line {
    // Both pointers lie inside the received bytes, which carry no terminating null, so every
    // search has to be bounded by the end.
    const char* begin;
    const char* end;
};

// True when the header line's name is exactly `name`; its value then starts
// two characters behind the colon (a colon and one space).
bool HeaderIs(const Line& line, const char* name, std::string* value) {
    const char* colon =
        static_cast<const char*>(std::memchr(line.begin, ':', static_cast<size_t>(line.end - line.begin)));
    if (!colon) return false;
    const size_t nameLength = std::strlen(name);
    // Comparing the lengths first keeps "Upgrade-Insecure-Requests" (25 characters) from passing
    // as "Upgrade" (7), and keeps memcmp in front of the colon.
    if (static_cast<size_t>(colon - line.begin) != nameLength || std::memcmp(line.begin, name, nameLength) != 0)
        return false;
    // In "Upgrade: websocket" the colon is at 7 and the value starts at 9. A line that ends right
    // behind its colon would put the start past the end, so it is clamped and the value is empty.
    const char* v = colon + 2 <= line.end ? colon + 2 : line.end;
    value->assign(v, line.end);
    return true;
}

// Accepts LF LF as well as LF CR LF. For the bytes CR LF CR LF the match is found at index 1: the
// LF there is followed by CR at 2 and LF at 3. Both look-aheads are checked against the length.
bool HasEmptyLine(const uint8_t* data, int length) {
    for (int i = 0; i + 1 < length; ++i) {
        if (data[i] != '\n') continue;
        if (data[i + 1] == '\n' || (i + 2 < length && data[i + 1] == '\r' && data[i + 2] == '\n')) return true;
    }
    return false;
}

// ---- What the networking manager calls --------------------------------------

void HookPacket(zvServer* server, zvSocket* connection, uint8_t* data, int length, int messageType) {
    server->ProcessDataPacket(connection, data, length, messageType);
}
void HookProcess(zvServer* server) { server->Process(); }
int HookServerId(zvServer* server) { return server->m_id; }
zvSocket* HookListeningSocket(zvServer* server) { return server->m_pSocket; }
// Only leaves the poll set and lowers the client count; closing and deleting the connection stay
// with whoever calls the hook.
void HookDropConnection(zvServer* server, zvSocket* connection) { server->DeleteSocket(connection); }

// Entries stay null until a debugger link installs them, which is why each call below tests its
// entry first.
DebuggerServerHooks g_debuggerHooks;

// The id has to name a slot that holds a server. The connections go before the server, because
// taking them out needs the server's poll set.
void HookFreeServer(int id) {
    SOCKET_AutoMutex lock;
    SocketSlot& slot = g_SocketPool[id];
    zvServer* server = slot.server;
    for (SocketSlot& other : g_SocketPool) {
        if (!other.inUse || other.owningServer != server) continue;
        if (other.socket) {
            // The poll set holds plain pointers, so the connection must leave it before it is
            // deleted.
            server->DeleteSocket(other.socket);
            other.socket->Close();
            delete other.socket;
        }
        other = SocketSlot{};
    }
    // The destructor frees the main socket, the poll set and the receive buffer but no
    // connections, so this has to follow the loop.
    delete server;
    slot = SocketSlot{};
}

}  // namespace

// Replaces the whole set by copy; the caller's struct need not live on, and a default one switches
// every hook off.
void Server_SetDebuggerHooks(const DebuggerServerHooks& hooks) { g_debuggerHooks = hooks; }

void Server_InstallHooks() {
    NetworkServerHooks hooks;
    hooks.packet = HookPacket;
    hooks.process = HookProcess;
    hooks.serverId = HookServerId;
    hooks.listeningSocket = HookListeningSocket;
    hooks.dropConnection = HookDropConnection;
    hooks.freeServer = HookFreeServer;
    Network_SetServerHooks(hooks);
}

zvServer::zvServer(bool raw) : m_raw(raw) {
    m_pReceiveBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_receiveSize)));
    // With a size of 0 the first datagram takes the growing path in ProcessUDP, where realloc of a
    // null block allocates it anew.
    if (!m_pReceiveBuffer) m_receiveSize = 0;
}

zvServer::~zvServer() {
    delete m_pSocket;
    delete m_pFDSets;
    std::free(m_pReceiveBuffer);
}

// Each failure after the new socket is made sets m_pSocket back to null, which Process takes as
// "not open". A refused kind returns before the earlier socket is touched.
int zvServer::Init(eSocketType kind, int port, int maxClients, bool debugger) {
    m_maxClients = maxClients;
    m_debugger = debugger;
    m_kind = kind;
    if (kind > 7 || kind == eSocketType_bluetooth || kind < 0) return -1;
    delete m_pSocket;
    m_pSocket = new zvSocket(kind, kServerMaxMessageSize);
    m_pSocket->m_debugger = debugger;  // before CreateSocket, which sets linger from it
    m_pSocket->CreateSocket();
    if (m_pSocket->m_descriptor < 0) {
        dbg_csol.Output("Error: Can't open main server socket\n");
        delete m_pSocket;
        m_pSocket = nullptr;
        return -1;
    }
    // Every address, IPv4 too: the socket is dual-stack.
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    if (debugger) {
        // ::ffff:127.0.0.1, the IPv4 loopback on the dual-stack socket.
        any.sin6_addr.s6_addr[10] = 0xFF;
        any.sin6_addr.s6_addr[11] = 0xFF;
        any.sin6_addr.s6_addr[12] = 127;
        any.sin6_addr.s6_addr[15] = 1;
    }
    any.sin6_port = htons(static_cast<uint16_t>(port));
    int r = m_pSocket->Bind(reinterpret_cast<sockaddr*>(&any), sizeof(any));
    if (r != 0) {
        dbg_csol.Output("cannot bind port ");
        delete m_pSocket;
        m_pSocket = nullptr;
        return r;
    }
    if (IsStream(kind)) {
        r = m_pSocket->Listen(kListenBacklog);
        if (r != 0) {
            dbg_csol.Output("cannot listen on selected port");
            delete m_pSocket;
            m_pSocket = nullptr;
            return r;
        }
    } else {
        m_pSocket->AllocateBuffer(m_connectionBufferSize);
    }
    // The port it listens on: the one asked for, or the one the system chose for 0.
    sockaddr_in6 bound{};
    socklen_t length = sizeof(bound);
    if (getsockname(m_pSocket->m_descriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        port = ntohs(bound.sin6_port);
    // Accept copies this port into each connection, so with a requested port of 0 the events still
    // name the port that is really in use.
    m_pSocket->m_port = port;
    delete m_pFDSets;
    m_pFDSets = new CFD_Sets;
    // The set copies the descriptor, so the socket has to be open by now. Being added first it
    // stays at index 0, since a removal only moves the last entry into the gap.
    m_pFDSets->add(m_pSocket, true, false, false);
    return 0;
}

// Has to follow Init, which makes a new main socket with id 0. On a datagram server the data
// events carry the main socket's id.
void zvServer::SetSocketID(int id) {
    m_id = id;
    if (m_pSocket) m_pSocket->m_socketId = id;
}

bool zvServer::DeleteSocket(zvSocket* connection) {
    // The lookup compares pointers only, so a connection that is already closed can still be taken
    // out, and a second call cannot lower the count again.
    if (!m_pFDSets || !m_pFDSets->remove(connection)) return false;
    --m_clientCount;
    return true;
}

void zvServer::Process() {
    if (!m_pSocket || !m_pFDSets) return;
    if (IsStream(m_kind))
        ProcessTCP();
    else
        ProcessUDP();
}

void zvServer::Refuse(int descriptor) {
    // A temporary without a slot, a buffer or a place in the count. Close resets the descriptor,
    // so the destructor does not close it a second time.
    zvSocket refused(descriptor, m_kind, kServerMaxMessageSize, false);
    refused.ResolveIP();
    dbg_csol.Output("Client Refused: %s\n", refused.m_addressText);
    if (refused.Write(kRefusalText, kRefusalSize) != kRefusalSize) dbg_csol.Output("send error");
    refused.Close();
}

void zvServer::Accept() {
    // Only an accepted descriptor becomes a connection: a failed accept takes
    // no slot and is not counted.
    const int descriptor = m_pSocket->Accept();
    if (descriptor < 0) return;
    // With a limit of 2 and two clients present the third is refused; a limit of 0 refuses
    // everyone.
    if (m_clientCount >= m_maxClients) {
        Refuse(descriptor);
        return;
    }
    // The slots are shared with other sockets, so they can run out while the server is still below
    // its own limit.
    const int id = AllocSocket();
    if (id < 0) {
        Refuse(descriptor);
        return;
    }
    auto* connection = new zvSocket(descriptor, m_kind, kServerMaxMessageSize, false);
    connection->AllocateBuffer(kConnectionReceiveSize);
    // The owner also selects the server side of WebSocket reading: without it
    // ReadAndProcessDataStream would look for a client object and read nothing.
    connection->m_pOwningServer = this;
    connection->m_raw = m_raw;
    connection->m_debugger = m_debugger;
    connection->SetTimeout(connection->m_readTimeout, connection->m_writeTimeout);
    // Slot, count and poll set are filled before anything is written, so a failed greeting can be
    // undone by one FreeSocket.
    g_SocketPool[id].socket = connection;
    g_SocketPool[id].owningServer = this;
    ++m_clientCount;

    m_pFDSets->add(connection, true, false, false);
    // Fills in the peer's address text and port, which the connect and disconnect events report.
    connection->ResolveIP();
    dbg_csol.Output("Client(%d) Connected: %s\n", id, connection->m_addressText);
    connection->m_port = m_pSocket->m_port;
    connection->m_socketId = id;
    // A WebSocket client is still speaking HTTP at this point; its identification text follows the
    // upgrade, in ProcessWSLogin.
    if (!m_raw && m_kind != eSocketType_ws) {
        connection->m_state = eSocketState_Login;
        if (connection->Write(kIdentificationText, kIdentificationSize) != kIdentificationSize) {
            // A connection that cannot be greeted is let go whole: left in its
            // slot out of the poll set it would never be read nor freed.
            dbg_csol.Output("send error");
            FreeSocket(id);
            return;
        }
    }
    if (m_kind == eSocketType_ws) {
        connection->m_state = eSocketState_Upgrade;
    } else if (m_raw) {
        connection->m_state = eSocketState_Connected;
        // A raw connection has no login, so being accepted already makes it connected.
        ThrowConnectingSocketNetworkEvent(m_id, id, connection->m_port, connection->m_otherPort,
                                          connection->m_addressText, true);
    }
}

void zvServer::ProcessTCP() {
    SOCKET_AutoMutex lock;
    // A timeout of 0 only looks, so a step with nothing to do returns at once.
    if (m_pFDSets->poll(0) <= 0) return;
    for (int i = 0; i < m_pFDSets->count(); ++i) {
        if (!m_pFDSets->FDIsSet_by_index(i, 0)) continue;
        zvSocket* socket = m_pFDSets->GetzvSocket(i);
        if (socket == m_pSocket) {
            Accept();
            continue;
        }
        // Looked up while the connection is still alive; the release below needs it.
        const int id = SlotOf(socket);
        const int read = socket->ReadAndProcessDataStream(this);
        if (socket->m_dropPending && socket->m_state != eSocketState_Connected) {
            // Refused before it was connected: the game never heard of it.
            ReleaseDropped(socket);
        } else if (read == 0 || socket->m_dropPending) {
            // Readable with nothing to read: the client has gone. A connected
            // client that was let go (a malformed frame) goes the same way.
            dbg_csol.Output("Client(%d) Disconnected: %s\n", socket->m_socketId, socket->m_addressText);
            // Copied first, because FreeSocket releases the connection and the event is raised
            // only after it.
            const int state = socket->m_state;
            const int port = socket->m_port;
            const int otherPort = socket->m_otherPort;
            const std::string address = socket->m_addressText;
            const bool debugger = socket->m_debugger;
            // From here on the pointer is only compared, never followed. With entries main, A, B,
            // freeing A at index 1 moves B there together with its poll result, so the index steps
            // back and B is still served in this step.
            FreeSocket(id);
            if (debugger) {
                if (state >= eSocketState_Connected && g_debuggerHooks.closed) g_debuggerHooks.closed();
            } else if (state == eSocketState_Connected) {
                // Only a client the game was told about hears of its leaving:
                // one still waiting for its upgrade (state 4) never connected.
                ThrowConnectingSocketNetworkEvent(m_id, id, port, otherPort, address.c_str(), false);
            }
        } else {
            continue;
        }
        // The entry was taken out and the last one moved into its place:
        // look at this index again.
        if (i < m_pFDSets->count() && m_pFDSets->GetzvSocket(i) != socket) --i;
    }
}

void zvServer::ProcessUDP() {
    SOCKET_AutoMutex lock;
    if (m_pFDSets->poll(0) <= 0) return;
    if (!m_pFDSets->FDIsSet_by_zvSocket(m_pSocket, 0)) return;
    // Empties the queue in one step, since a poll result covers any number of waiting datagrams.
    for (;;) {
        const int waiting = m_pSocket->Peek();
        if (waiting <= 0) {
            // An empty datagram reads as nothing waiting, yet keeps the ones
            // behind it queued: take it off.
            char probe;
            pollfd p{m_pSocket->m_descriptor, POLLIN, 0};
            // Peek gives 0 both for an empty datagram and for an empty queue; poll tells the two
            // apart.
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
            if (::recv(m_pSocket->m_descriptor, &probe, 0, MSG_DONTWAIT) < 0) break;
            continue;
        }
        if (waiting > m_receiveSize) {
            // The initial 65536 bytes hold the largest ordinary UDP datagram. After a failed first
            // allocation the size is 0, and 500 waiting bytes grow it to 32768.
            const int grown = std::max(m_receiveSize + 32768, waiting);
            auto* block = static_cast<uint8_t*>(std::realloc(m_pReceiveBuffer, static_cast<size_t>(grown)));
            // The old block stays valid and the datagram stays queued for the next step.
            if (!block) break;
            m_pReceiveBuffer = block;
            m_receiveSize = grown;
        }
        char* sender = nullptr;
        int senderPort = 0;
        const int n = m_pSocket->ReadFrom(m_pReceiveBuffer, m_receiveSize, 0, &sender, &senderPort);
        if (n < 0) break;
        // The sender text is shared by all sockets and overwritten by the next read, so it is
        // copied at once.
        std::snprintf(m_pSocket->m_addressText, sizeof(m_pSocket->m_addressText), "%s", sender ? sender : "");
        // The main socket stands in for the sender here: its address and both ports change with
        // each datagram, and m_port no longer holds the listening port.
        m_pSocket->m_port = senderPort;
        m_pSocket->m_otherPort = senderPort;
        ProcessDataPacket(m_pSocket, m_pReceiveBuffer, n, -1);
    }
}

void zvServer::Drop(zvSocket* connection) { connection->m_dropPending = true; }

void zvServer::ReleaseDropped(zvSocket* connection) {
    const int id = SlotOf(connection);
    // A connection with a slot is released through it; one without is deleted here, but only if it
    // was still in the poll set.
    if (id >= 0)
        FreeSocket(id);
    else if (DeleteSocket(connection))
        delete connection;
}

void zvServer::ProcessDataPacket(zvSocket* connection, uint8_t* data, int length, int messageType) {
    // One read can hold several messages; those behind the one that caused the drop are ignored.
    if (connection->m_dropPending) return;
    if (connection->m_state == eSocketState_Login) {
        // The length is tested first, so the three words are read only when they are there. A
        // longer message passes too, provided its size word equals kLoginSize.
        const bool login = length >= kLoginSize && GetLE32(data) == kLoginWord1 && GetLE32(data + 4) == kLoginWord2 &&
                           GetLE32(data + 8) == static_cast<uint32_t>(kLoginSize);
        if (!login) {
            dbg_csol.Output("ERROR: login failed\n");
            Drop(connection);
            return;
        }
        uint8_t reply[kReplySize];
        // The reply goes out before the connect event is raised, so it precedes whatever is sent
        // in answer to that event.
        BuildReplyPacket(reply);
        if (m_kind == eSocketType_ws)
            connection->SendWSPacket(reply, kReplySize, false, false);
        else
            connection->Write(reply, kReplySize);
        // Later messages of the same read already count as data because the state changes here.
        connection->m_state = eSocketState_Connected;
        if (connection->m_debugger) {
            if (g_debuggerHooks.loggedIn) g_debuggerHooks.loggedIn();
            return;
        }
        ThrowConnectingSocketNetworkEvent(m_id, connection->m_socketId, connection->m_port, connection->m_otherPort,
                                          connection->m_addressText, true);
        return;
    }
    if (connection->m_state == eSocketState_Upgrade) {
        ProcessWSLogin(connection, data, length);
        return;
    }
    // A datagram server has no login: its main socket stays in the New state and has to pass.
    if (connection->m_state != eSocketState_Connected && IsStream(m_kind)) return;
    if (connection->m_debugger) {
        // Only whole debugger packets reach the link; framed packets of the
        // game's own protocol have no place on this connection.
        if (length >= kDebuggerHeaderSize && GetLE32(data) == kDebuggerPacketMagic &&
            GetLE32(data + 4) == static_cast<uint32_t>(kDebuggerHeaderSize) &&
            GetLE32(data + 8) == static_cast<uint32_t>(length) && g_debuggerHooks.packet)
            g_debuggerHooks.packet(connection, data, length);
        return;
    }
    // Stream packets have lost their header in UnpackKTS by now; a datagram is unwrapped here. A
    // header announcing 5 bytes in front of 8 delivers 5.
    if (!IsStream(m_kind) && length >= kPacketHeaderSize && GetLE32(data) == kPacketMagic &&
        GetLE32(data + 4) == static_cast<uint32_t>(kPacketHeaderSize)) {
        const uint32_t size = GetLE32(data + 8);
        // The length was checked against the header size, so the subtraction cannot go below 0. A
        // size larger than what follows leaves the datagram as it came, header included.
        if (size <= static_cast<uint32_t>(length - kPacketHeaderSize)) {
            data += kPacketHeaderSize;
            length = static_cast<int>(size);
        }
    }
    connection->SendDataToEvent(length, data, messageType);
}

void zvServer::FailWSLogin(zvSocket* connection, const char* reason) {
    dbg_csol.Output("Socket(%d): WS handshake failed (%s).\n", connection->m_socketId, reason);
    Drop(connection);
}

void zvServer::ProcessWSLogin(zvSocket* connection, const uint8_t* data, int length) {
    if (length < 4 || std::memcmp(data, "GET", 3) != 0) {
        dbg_csol.Output("Socket(%d): WS handshake failed (%s).\n", connection->m_socketId,
                        "first packet isn't a HTTP request");
        std::string dump = "Request data:";
        // Printable bytes appear as characters, the rest in hexadecimal: "G" gives " G" and a
        // carriage return gives " 0d".
        for (int i = 0; i < length; ++i) {
            char byte[8];
            std::snprintf(byte, sizeof(byte), data[i] >= 32 && data[i] <= 127 ? " %c" : " %02x", data[i]);
            dump += byte;
        }
        dump += "\n";
        dbg_csol.Output("%s", dump.c_str());
        Drop(connection);
        return;
    }
    if (!HasEmptyLine(data, length)) {
        FailWSLogin(connection, "request has no end within 16384 bytes");
        return;
    }
    std::string key;
    bool haveKey = false;
    bool haveConnection = false;
    bool haveUpgrade = false;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + length;
    // Each turn takes one line and one line ending, so p always advances. The request line passes
    // through as well and matches none of the three names.
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        const Line line{p, lineEnd};
        std::string value;
        if (HeaderIs(line, "Sec-WebSocket-Key", &value)) {
            key = value;
            haveKey = true;
        } else if (HeaderIs(line, "Connection", &value)) {
            // Searched rather than compared, because browsers may send a list such as "keep-alive,
            // Upgrade".
            if (value.find("Upgrade") == std::string::npos) {
                FailWSLogin(connection, "'Connection' does not contain 'Upgrade'");
                return;
            }
            haveConnection = true;
        } else if (HeaderIs(line, "Upgrade", &value)) {
            if (value.compare(0, 9, "websocket") != 0) {
                FailWSLogin(connection, "'Upgrade' is not 'websocket'");
                return;
            }
            haveUpgrade = true;
        }
        p = lineEnd;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
    }
    if (!haveKey) return FailWSLogin(connection, "'Sec-WebSocket-Key' was not sent");
    if (!haveConnection) return FailWSLogin(connection, "'Connection' was not sent");
    if (!haveUpgrade) return FailWSLogin(connection, "'Upgrade' was not sent");

    // The client checks Sec-WebSocket-Accept against the key it sent, so the key has to be exactly
    // the header's value, without the leading space.
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocket_AcceptFor(key) + "\r\n\r\n";
    // Still plain HTTP; only what follows this answer is sent in WebSocket frames.
    connection->Write(answer.data(), static_cast<int>(answer.size()));
    dbg_csol.Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", connection->m_socketId);
    if (m_raw) {
        connection->m_state = eSocketState_Connected;
        ThrowConnectingSocketNetworkEvent(m_id, connection->m_socketId, connection->m_port, connection->m_otherPort,
                                          connection->m_addressText, true);
    } else {
        // The framed login now runs inside the WebSocket: the client's next message is tested as a
        // login, and the connect event waits for it.
        connection->m_state = eSocketState_Login;
        connection->SendWSPacket(kIdentificationText, kIdentificationSize, false, false);
    }
}
