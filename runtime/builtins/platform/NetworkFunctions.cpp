// The network built-ins over the socket slots of the networking manager.
#include "runtime/builtins/platform/NetworkFunctions.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Reliable.h"
#include "runtime/platform/net/Server.h"
#include "runtime/platform/net/Socket.h"
#include "runtime/run/loop/MainLoop.h"

namespace {

// Stays set once startup has run; QuitNetworkingFunctions does not reset it, so a later call does
// not start the socket layer again.
bool s_socketInitDone = false;
// The size of the receive buffer CreateSocket gives a socket, separate from the message limit
// passed to its constructor.
constexpr int kReceiveBufferSize = 65536;

// Startup waits until a script first creates a socket or server, connects or resolves a name. Any
// new entry point that may come first has to call this too.
void StartupOnce() {
    if (s_socketInitDone) return;
    zvSocket::Startup();
    s_socketInitDone = true;
}

// CreateSocket opens the descriptor of these kinds at once, even when no local port is asked for.
bool IsDatagramKind(int kind) { return kind == 1 || kind == 4 || kind == 5; }
bool IsWebSocketKind(int kind) { return kind == eSocketType_ws || kind == eSocketType_wss; }

// The slot of an id that is in range and in use, else null.
SocketSlot* UsedSlot(int id) {
    // The range test has to come before the pool lookup, since ids come straight from scripts. The
    // pointer returned leads into the pool itself, so it shows whatever the slot holds later.
    if (id < 0 || id >= kSocketSlotCount || !g_SocketPool[id].inUse) return nullptr;
    return &g_SocketPool[id];
}

// A slot's own socket, or a server's listening socket.
zvSocket* SlotSocket(const SocketSlot* slot) {
    // Null is passed through, so the result of UsedSlot can be handed over unchecked.
    if (!slot) return nullptr;
    // A server slot has no socket of its own and falls through to the listening one. Calls that
    // must refuse servers test slot->socket directly instead.
    if (slot->socket) return slot->socket;
    return slot->server ? slot->server->m_pSocket : nullptr;
}

// The buffer argument i names (a buffer id or a typed buffer reference).
IBuffer* BufferArg(RValue* args, int i) {
    // The cast gives the null callback its exact type. An id without a buffer yields null, which
    // callers have to check before using it.
    return GetIBuffer(ZVGetRef(args, i, REFTAG_BUFFER, static_cast<bool (*)(int32_t)>(nullptr), true, true));
}

// A size that stays inside the buffer's memory: anything else would send
// bytes that do not belong to the buffer.
bool SizeFits(const IBuffer* buffer, int size) { return size >= 0 && size <= buffer->Size(); }

// Takes a free slot, puts a new socket into it and returns the slot's id, or -1 on failure. With
// bindLocal the socket is also opened here and, except for kind 3, bound to the local port.
int CreateSocket(int kind, bool bindLocal, int localPort) {
    StartupOnce();
    if (kind == eSocketType_bluetooth) ZVError("Error: Bluetooth not yet implemented");
    const int id = AllocSocket();
    // A raise returns while errors are suppressed: stop rather than fill slot -1.
    if (id < 0) {
        ZVError("Cannot allocate any more sockets");
        return -1;
    }
    // The socket is built outside the lock; only the write to the shared pool needs it.
    auto* socket = new zvSocket(static_cast<eSocketType>(kind), kClientMaxMessageSize);
    {
        SOCKET_AutoMutex lock;
        g_SocketPool[id].socket = socket;
    }
    // The socket keeps its own id, which the asynchronous connects return to the script.
    socket->m_socketId = id;
    socket->AllocateBuffer(kReceiveBufferSize);
    if (bindLocal) {
        socket->CreateSocket();
        // Kind 3 is opened but not bound, so its local port is ignored.
        if (kind != 3) {
            sockaddr_in6 any{};
            // The IPv6 wildcard address is used, so the bind is not tied to one network interface.
            any.sin6_family = AF_INET6;
            any.sin6_addr = in6addr_any;
            // The port is cut to 16 bits before its bytes are put in network order: 70000 would
            // become 4464.
            any.sin6_port = htons(static_cast<uint16_t>(localPort));
            // A descriptor that was not opened is caught before Bind sees it. Either failure
            // releases the slot again, so a script that retries does not use up the pool.
            if (socket->m_descriptor < 0 || socket->Bind(reinterpret_cast<sockaddr*>(&any), sizeof(any)) < 0) {
                FreeSocket(id);
                return -1;
            }
        }
    } else if (IsDatagramKind(kind)) {
        // These sockets can send without connecting first, so they need a descriptor now. Other
        // kinds leave here without one.
        socket->CreateSocket();
    }
    return id;
}

// The socket of a client slot for the connect built-ins, or null.
zvSocket* ConnectTarget(RValue* args) {
    StartupOnce();
    const int id = ZVGetInt32(args, 0);
    // The raise may return while errors are suppressed; UsedSlot then turns the negative id into
    // null.
    if (id < 0) ZVError("Illegal socket index");
    SocketSlot* slot = UsedSlot(id);
    // A server slot has no socket here, so trying to connect one fails like an unknown id.
    zvSocket* socket = slot ? slot->socket : nullptr;
    // A second connect would close the descriptor of the one under way, whose
    // outcome then came as a failure only when its time ran out.
    if (socket && (socket->m_connecting || socket->m_wsConnecting || socket->m_handshakePending)) {
        dbg_csol.Output("Socket(%d): a connection is already under way; connect refused\n", id);
        return nullptr;
    }
    return socket;
}

// A null host becomes "", so the connect calls get a valid string.
const char* HostArg(RValue* args) {
    const char* host = ZVGetString(args, 1);
    return host ? host : "";
}

// Shared by network_send_udp, which sends framed, and network_send_udp_raw, which does not. It
// returns -1 when it refuses a call and otherwise what the send returned.
int SendUdp(RValue* args, bool framed, const char* name) {
    // Held through lookup and send, so code that takes the same lock cannot empty the slot in
    // between.
    SOCKET_AutoMutex lock;
    const int id = ZVGetInt32(args, 0);
    const char* host = ZVGetString(args, 1);
    const int port = ZVGetInt32(args, 2);
    IBuffer* buffer = BufferArg(args, 3);
    const int size = ZVGetInt32(args, 4);
    SocketSlot* slot = UsedSlot(id);
    if (!slot || !buffer || !host) return -1;
    if (!SizeFits(buffer, size)) return -1;
    // Only framed sends from a client socket can take the reliable route; a raw send skips it even
    // when the socket is marked reliable.
    if (framed && slot->socket && slot->socket->m_reliable) {
        if (slot->socket->IsStreamKind()) {
            dbg_csol.Output("%s() - can only send UDP on UDP sockets\n", "network_send_udp");
            return -1;
        }
        return RelySendReliable(id, host, port, buffer, size);
    }
    // A server may send as well, through its listening socket.
    zvSocket* socket = SlotSocket(slot);
    if (!socket) return -1;
    if (socket->IsStreamKind()) {
        dbg_csol.Output("%s() - can only send UDP on UDP sockets\n", name);
        return -1;
    }
    return socket->SendUDPPacket(host, port, buffer->Data(), size, framed);
}

// Checks the client count and kind before taking a slot, then starts the server. The raw flag is
// handed to the server's constructor.
int CreateServer(RValue* args, bool raw) {
    const int maxClients = ZVGetInt32(args, 2);
    if (maxClients > kServerMaxClients)
        ZVError("Maximum number of clients for server must be less than %d on this platform", kServerMaxClients);
    if (maxClients < 1) ZVError("Maximum number of clients for server cannot be less than 1");
    StartupOnce();
    const int kind = ZVGetInt32(args, 0);
    if (kind == eSocketType_bluetooth) ZVError("Error: Bluetooth not yet implemented");
    if (kind == eSocketType_wss) ZVError("Error: WSS not yet implemented");
    const int id = AllocSocket();
    // A raise returns while errors are suppressed: stop rather than fill slot -1.
    if (id < 0) {
        ZVError("Cannot allocate anymore sockets");
        return -1;
    }
    auto* server = new zvServer(raw);
    // Held to the end of the function, so others that take the lock do not meet a server that is
    // only half started.
    SOCKET_AutoMutex lock;
    g_SocketPool[id].server = server;
    if (server->Init(static_cast<eSocketType>(kind), ZVGetInt32(args, 1), maxClients) != 0) {
        // The slot is undone by hand: the server is deleted and the slot reset to its default, so
        // no pointer to the deleted server stays behind.
        delete server;
        g_SocketPool[id] = SocketSlot{};
        return -1;
    }
    // The id is given only once Init has succeeded.
    server->SetSocketID(id);
    return id;
}

}  // namespace

void F_NETWORK_Create_Socket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The result is set before the arguments are read, so it already holds the failure value if
    // creation is cut short.
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, CreateSocket(ZVGetInt32(args, 0), false, 0));
}

void F_NETWORK_Create_Socket_Ext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, CreateSocket(ZVGetInt32(args, 0), true, ZVGetInt32(args, 1)));
}

void F_NETWORK_Create_Server(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, CreateServer(args, false));
}

void F_NETWORK_Create_Server_Raw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, CreateServer(args, true));
}

void F_NETWORK_Connect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A wrong argument count leaves this 0, while a missing or busy socket gives -1.
    builtin::SetNumber(&result, 0);
    if (argc != 3) return ZVError("Illegal argument count");
    zvSocket* socket = ConnectTarget(args);
    if (!socket) {
        builtin::SetNumber(&result, -1);
        return;
    }
    // Records which family of calls the socket belongs to. The packet and raw send functions log a
    // warning when they are used on the other kind.
    socket->m_raw = false;
    builtin::SetNumber(&result, socket->ConnectWrap(HostArg(args), ZVGetInt32(args, 2), true));
}

void F_NETWORK_Connect_ex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    zvSocket* socket = ConnectTarget(args);
    if (!socket) return;
    socket->m_raw = true;
    const int port = ZVGetInt32(args, 2);
    // Web sockets go through ConnectWrap even in raw form, with the last argument false. Other
    // kinds connect directly.
    if (IsWebSocketKind(socket->m_kind))
        builtin::SetNumber(&result, socket->ConnectWrap(HostArg(args), port, false));
    else
        builtin::SetNumber(&result, socket->Connect(HostArg(args), port));
}

void F_NETWORK_Connect_ASync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    if (argc != 3) return ZVError("Illegal argument count");
    zvSocket* socket = ConnectTarget(args);
    if (!socket) return;
    socket->m_raw = false;
    // The setting is global and scripts can change it through network_set_config. It is switched
    // on for this one connect and then put back, so keep returns out of the lines between.
    const bool saved = g_network_async_connect;
    g_network_async_connect = true;
    const int r = socket->ConnectWrap(HostArg(args), ZVGetInt32(args, 2), true);
    g_network_async_connect = saved;
    // A connect that was started returns the socket's id and not the connect call's own value; a
    // negative value leaves the -1 set above.
    if (r >= 0) builtin::SetNumber(&result, socket->m_socketId);
}

void F_NETWORK_Connect_ASync_ex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    zvSocket* socket = ConnectTarget(args);
    if (!socket) return;
    socket->m_raw = true;
    const bool saved = g_network_async_connect;
    g_network_async_connect = true;
    // Unlike the blocking raw connect, this uses ConnectWrap for every kind of socket.
    const int r = socket->ConnectWrap(HostArg(args), ZVGetInt32(args, 2), false);
    g_network_async_connect = saved;
    if (r >= 0) builtin::SetNumber(&result, socket->m_socketId);
}

void F_NETWORK_Send_Packet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    // Taken before the lookup, so the slot and its socket stay in place through the send for
    // anyone sharing the lock.
    SOCKET_AutoMutex lock;
    SocketSlot* slot = UsedSlot(ZVGetInt32(args, 0));
    if (!slot) return;
    // A used slot without a socket of its own belongs to a server, which cannot send packets this
    // way.
    if (!slot->socket) {
        dbg_csol.Output("network_send_packet() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    zvSocket* socket = slot->socket;
    if (!socket->IsStreamKind()) {
        dbg_csol.Output("network_send_packet() - can only be used on TCP sockets\n");
        return;
    }
    // Mixing the two families is only reported; the packet is still sent.
    if (socket->m_raw)
        dbg_csol.Output(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* buffer = BufferArg(args, 1);
    const int size = ZVGetInt32(args, 2);
    if (!buffer || !SizeFits(buffer, size)) return;
    // For web sockets any return that is not negative is reported as the size asked for. For other
    // kinds SendPacket's own value is passed on.
    if (IsWebSocketKind(socket->m_kind))
        builtin::SetNumber(&result, socket->SendWSPacket(buffer->Data(), size, true, false) < 0 ? -1 : size);
    else
        builtin::SetNumber(&result, socket->SendPacket(buffer->Data(), size));
}

void F_NETWORK_Send_Raw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    // The options argument is optional and read only when it was passed. Bit 1 asks for binary and
    // bit 2 for text, so 3 asks for both and is rejected.
    int options = 0;
    if (argc > 3) {
        options = ZVGetInt32(args, 3);
        if (options == 3)
            ZVError("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        if (options < 0 || options > 3) ZVError("network_send_raw() - Invalid 'options' parameter");
    }
    SOCKET_AutoMutex lock;
    SocketSlot* slot = UsedSlot(ZVGetInt32(args, 0));
    if (!slot) return;
    if (!slot->socket) {
        dbg_csol.Output("network_send_raw() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    zvSocket* socket = slot->socket;
    if (!socket->IsStreamKind()) {
        dbg_csol.Output("network_send_raw() - can only be used on TCP sockets\n");
        return;
    }
    if (!socket->m_raw)
        dbg_csol.Output(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* buffer = BufferArg(args, 1);
    const int size = ZVGetInt32(args, 2);
    if (!buffer) return;
    // The options have a meaning for web sockets only, so either bit on another kind raises an
    // error before anything is sent.
    if (!IsWebSocketKind(socket->m_kind)) {
        if (options & 2)
            ZVError("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
        if (options & 1)
            ZVError("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
        if (!SizeFits(buffer, size)) return;
        builtin::SetNumber(&result, socket->Write(buffer->Data(), size));
        return;
    }
    if (!SizeFits(buffer, size)) return;
    // Only bit 2 selects text: options 0 and 1 send in the same way.
    builtin::SetNumber(&result, socket->SendWSPacket(buffer->Data(), size, false, (options & 2) != 0) < 0 ? -1 : size);
}

void F_NETWORK_Send_Broadcast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, -1);
    // Registered with three arguments, it reads four: a call that passes
    // three has no size, and reading one would read past its arguments.
    if (argc < 4) {
        dbg_csol.Output("network_send_broadcast - expects a socket, a port, a buffer and a size (%d given)\n", argc);
        return;
    }
    IBuffer* buffer = BufferArg(args, 2);
    if (!buffer) return ZVError("Illegal Buffer ID");
    SOCKET_AutoMutex lock;
    const int id = ZVGetInt32(args, 0);
    SocketSlot* slot = UsedSlot(id);
    if (!slot) {
        dbg_csol.Output("network_send_broadcast - invalid socket ID specified (%d)\n", id);
        return;
    }
    // Either a client's socket or a server's listening socket may broadcast, as long as it is not
    // a stream.
    zvSocket* socket = SlotSocket(slot);
    if (!socket) return;
    if (socket->IsStreamKind()) {
        dbg_csol.Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    const int size = ZVGetInt32(args, 3);
    if (!SizeFits(buffer, size)) return;
    const int r = socket->Broadcast(ZVGetInt32(args, 1), buffer->Data(), size);
    // Success reports the size asked for; a negative code is passed on unchanged.
    builtin::SetNumber(&result, r >= 0 ? size : r);
}

void F_NETWORK_Send_UDP(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, SendUdp(args, true, "network_send_udp"));
}

void F_NETWORK_Send_UDP_Raw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, -1);
    builtin::SetNumber(&result, SendUdp(args, false, "network_send_udp_raw"));
}

void F_NETWORK_Resolve(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Resolving a name may be a script's first network call, so startup cannot be left to socket
    // creation.
    StartupOnce();
    const char* host = ZVGetString(args, 0);
    // The text returned belongs to this function and is released with free once the result has
    // been set. A name that does not resolve gives "".
    char* text = host ? zvSocket::ResolveToString(host) : nullptr;
    builtin::SetString(&result, text ? text : "");
    std::free(text);
}

void F_NETWORK_Destroy_Socket(RValue&, CInstance*, CInstance*, int, RValue* args) { FreeSocket(ZVGetInt32(args, 0)); }

void F_NETWORK_Set_Timeout(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    builtin::SetNumber(&result, 0);
    SOCKET_AutoMutex lock;
    SocketSlot* slot = UsedSlot(ZVGetInt32(args, 0));
    // An unused id travels through as null and leaves the result at 0.
    zvSocket* socket = SlotSocket(slot);
    if (!socket) return;
    builtin::SetNumber(&result, socket->SetTimeout(ZVGetInt32(args, 1), ZVGetInt32(args, 2)));
}

void F_NETWORK_Set_Config(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    builtin::SetNumber(&result, 0);
    SOCKET_AutoMutex lock;
    // Any number of arguments may come: every option takes a value after it,
    // and one that was not passed is not read.
    if (argc < 1) {
        builtin::SetNumber(&result, -1);
        ZVError("network_set_config : unknown parameter");
        return;
    }
    // Options 0 and 1 change global settings. Options 2 to 8 act on one socket, whose id is the
    // second argument.
    const int option = ZVGetInt32(args, 0);
    if (option >= 0 && option <= 8 && argc < 2) {
        dbg_csol.Output("network_set_config - option %d expects a value\n", option);
        builtin::SetNumber(&result, -1);
        return;
    }
    if (option == 0) {
        g_network_connect_timeout = ZVGetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_network_async_connect = ZVGetInt32(args, 1) != 0;
        return;
    }
    if (option < 2 || option > 8) {
        builtin::SetNumber(&result, -1);
        ZVError("network_set_config : unknown parameter");
    }
    // The same argument that held the value for options 0 and 1 is the socket id from here on. An
    // unused id leaves the result at 0.
    SocketSlot* slot = UsedSlot(ZVGetInt32(args, 1));
    if (!slot) return;
    zvSocket* socket = SlotSocket(slot);
    const bool server = slot->server != nullptr;
    switch (option) {
        case 2:
            if (server) ZVError("unable to enable reliable UDP on a server it must be a socket");
            if (socket) socket->m_reliable = true;
            break;
        case 3:
            if (server) ZVError("unable to disable reliable UDP on a server it must be a socket");
            if (socket) socket->m_reliable = false;
            break;
        case 4:
            // The one option whose result comes from the socket; the others leave 0 when they
            // succeed.
            if (socket) builtin::SetNumber(&result, socket->AvoidTimeWait());
            break;
        case 5:
            if (server) ZVError("unable to set WS Protocol on a server it must be a socket");
            // The protocol is a third argument. When it is missing the option does nothing and the
            // result stays 0.
            if (socket && argc > 2) socket->SetWSProtocol(ZVGetString(args, 2));
            break;
        case 6:
        case 7:
            // Option 6 turns multicast on and option 7 turns it off.
            if (socket) socket->SetMulticast(option == 6);
            break;
        case 8:
            // As with the protocol, the new limit is read only if a third argument was passed.
            if (socket && argc > 2) socket->m_maxMessageSize = ZVGetInt32(args, 2);
            break;
        default:
            break;
    }
}

void NetworkFunctions_Link() {
    Server_InstallHooks();
    // Hands ProcessNetworking to the main loop as the handler of its networking phase.
    SetUpdatePhase(kPhaseNetworking, ProcessNetworking);
}

void InitNetworkingFunctions() {
    Server_InstallHooks();
    InitNetworking();
    Function_Add("network_create_socket", F_NETWORK_Create_Socket, 1, false);
    Function_Add("network_create_socket_ext", F_NETWORK_Create_Socket_Ext, 2, false);
    Function_Add("network_create_server", F_NETWORK_Create_Server, 3, false);
    Function_Add("network_create_server_raw", F_NETWORK_Create_Server_Raw, 3, false);
    Function_Add("network_connect", F_NETWORK_Connect, 3, false);
    Function_Add("network_connect_raw", F_NETWORK_Connect_ex, 3, false);
    Function_Add("network_connect_async", F_NETWORK_Connect_ASync, 3, false);
    Function_Add("network_connect_raw_async", F_NETWORK_Connect_ASync_ex, 3, false);
    Function_Add("network_send_packet", F_NETWORK_Send_Packet, 3, false);
    Function_Add("network_send_raw", F_NETWORK_Send_Raw, 3, false);
    Function_Add("network_send_broadcast", F_NETWORK_Send_Broadcast, 3, false);
    Function_Add("network_send_udp", F_NETWORK_Send_UDP, 5, false);
    Function_Add("network_send_udp_raw", F_NETWORK_Send_UDP_Raw, 5, false);
    Function_Add("network_resolve", F_NETWORK_Resolve, 1, false);
    Function_Add("network_destroy", F_NETWORK_Destroy_Socket, 1, false);
    Function_Add("network_set_timeout", F_NETWORK_Set_Timeout, 3, false);
    // The count of -1 lets any number of arguments through, which is why F_NETWORK_Set_Config
    // checks argc itself.
    Function_Add("network_set_config", F_NETWORK_Set_Config, -1, false);
}

void QuitNetworkingFunctions() {
    // Servers first, each releasing its connections; then what is left.
    for (int i = 0; i < kSocketSlotCount; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].server) FreeSocket(i);
    // Runs over the whole pool, including slots that are unused or were emptied by the first pass,
    // so FreeSocket has to accept those.
    for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
    // Comes last, after the sockets that could use the reliable layer have been released.
    RelyReset();
}
