#include "runtime/platform/net/NetworkManager.h"

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/Reliable.h"
#include "runtime/platform/net/Socket.h"

SocketSlot g_SocketPool[kSocketSlotCount];
int32_t g_network_connect_timeout = 50000;
bool g_network_async_connect = false;

namespace {

Mutex s_socketMutex("SocketMutex");
// One past the highest slot ever handed out: every slot from here up is free,
// so the per-frame walk looks at none of the table while nothing is open.
// Only AllocSocket marks a slot in use, and it takes the lowest free one, so
// the bound stays as low as the most sockets open at once.
int s_slotBound = 0;
const bool* s_debugOutput = nullptr;
NetworkServerHooks s_server;

// The slot of an id in range that is in use, else null.
SocketSlot* SlotOf(int id) {
    if (id < 0 || id >= kSocketSlotCount || !g_SocketPool[id].inUse) return nullptr;
    return &g_SocketPool[id];
}

// The socket a slot's events read their address from: its own, or a
// server's listening socket.
zvSocket* AddressSocket(const SocketSlot* slot) {
    if (!slot) return nullptr;
    if (slot->socket) return slot->socket;
    if (slot->server && s_server.listeningSocket) return s_server.listeningSocket(slot->server);
    return nullptr;
}

// The address and port an event reports for a slot.
void AddAddress(CDS_Map* map, const SocketSlot* slot) {
    zvSocket* socket = AddressSocket(slot);
    if (!socket) return;
    map->AddString("ip", socket->m_addressText);
    map->AddNumber("port", socket->m_port);
}

}  // namespace

Mutex* g_SocketMutex = &s_socketMutex;

void Network_SetDebugOutputFlag(const bool* flag) { s_debugOutput = flag; }
bool Network_DebugOutput() { return s_debugOutput && *s_debugOutput; }

int AllocSocket() {
    SOCKET_AutoMutex lock;
    for (int i = 0; i < kSocketSlotCount; ++i) {
        if (!g_SocketPool[i].inUse) {
            g_SocketPool[i] = SocketSlot{};
            g_SocketPool[i].inUse = true;
            if (i >= s_slotBound) s_slotBound = i + 1;
            return i;
        }
    }
    return -1;
}

void FreeSocket(int id) {
    SOCKET_AutoMutex lock;
    if (id < 0 || id >= kSocketSlotCount) {
        dbg_csol.Output("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    SocketSlot& slot = g_SocketPool[id];
    if (!slot.inUse) return;
    if (slot.server) {
        if (s_server.freeServer) s_server.freeServer(id);
        return;
    }
    if (slot.owningServer && slot.socket && s_server.dropConnection)
        s_server.dropConnection(slot.owningServer, slot.socket);
    if (slot.socket) {
        slot.socket->Close();
        delete slot.socket;
    }
    slot = SocketSlot{};
}

int GetSocketIndex(zvSocket* socket) {
    SOCKET_AutoMutex lock;
    for (int i = 0; i < s_slotBound; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].socket == socket) return i;
    return -1;
}

void InitNetworking() {
    SOCKET_AutoMutex lock;
    for (SocketSlot& slot : g_SocketPool) slot = SocketSlot{};
    s_slotBound = 0;
}

void ProcessNetworking() {
    const bool scopesChanged = zvSocket::CheckMulticastScopes();
    SOCKET_AutoMutex lock;
    // The bound is read again at each slot: a slot opened by the walk itself
    // (a server accepting a connection) is driven in the same walk.
    for (int i = 0; i < s_slotBound; ++i) {
        SocketSlot& slot = g_SocketPool[i];
        if (!slot.inUse) continue;
        if (slot.server) {
            zvSocket* listening = s_server.listeningSocket ? s_server.listeningSocket(slot.server) : nullptr;
            if (scopesChanged && listening && listening->m_multicast)
                listening->UpdateMulticastGroups(zvSocket::GetMulticastScopes());
            if (s_server.process) s_server.process(slot.server);
            continue;
        }
        zvSocket* socket = slot.socket;
        if (!socket) continue;
        if (scopesChanged && socket->m_multicast) socket->UpdateMulticastGroups(zvSocket::GetMulticastScopes());
        socket->ProcessWrap();
        // The step may have released the slot (a failed background connect).
        if (!slot.inUse || slot.socket != socket) continue;
        if (!socket->m_pReceiveBuffer || slot.owningServer || socket->m_connecting || socket->m_wsConnecting ||
            socket->m_handshakePending)
            continue;
        if (socket->IsStreamKind())
            socket->ReadAndProcessDataStream(nullptr);
        else
            socket->ProcessUDP();
    }
    RelyTick();
}

void Network_SetServerHooks(const NetworkServerHooks& hooks) { s_server = hooks; }

void Server_ProcessDataPacket(zvServer* server, zvSocket* connection, uint8_t* data, int length, int messageType) {
    if (s_server.packet) s_server.packet(server, connection, data, length, messageType);
}

void PollServersOnly() {
    if (!s_server.process) return;
    SOCKET_AutoMutex lock;
    for (int i = 0; i < s_slotBound; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].server) s_server.process(g_SocketPool[i].server);
}

void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, int otherPort, const char* ip,
                                       bool connected) {
    int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    map->AddNumber("type", connected ? 1 : 2);
    map->AddNumber("id", serverId);
    map->AddNumber("socket", socketId);
    map->AddNumber("port", port);
    map->AddNumber("other_port", otherPort);
    map->AddString("ip", ip);
    CreateAsynEventWithDSMap(index, kNetworkingEventNumber);
}

void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded) {
    SOCKET_AutoMutex lock;
    int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    map->AddNumber("type", 4);
    map->AddNumber("socket", socketId);
    map->AddNumber("id", socketId);
    map->AddNumber("succeeded", succeeded ? 1 : 0);
    AddAddress(map, SlotOf(socketId));
    CreateAsynEventWithDSMap(index, kNetworkingEventNumber);
}

void ThrowNetworkEvent(int socketId, int bufferIndex, int size, int messageType) {
    SOCKET_AutoMutex lock;
    int index = CreateDsMap();
    CDS_Map* map = GetDsMap(index);
    map->AddNumber("type", 3);
    map->AddNumber("id", socketId);
    map->AddNumber("size", size);
    const SocketSlot* slot = SlotOf(socketId);
    if (slot && slot->owningServer && s_server.serverId)
        map->AddNumber("server", s_server.serverId(slot->owningServer));
    RValue key{};
    ZVCreateString(&key, "buffer");
    RValue value{};
    builtin::SetRef(&value, reftag::kBuffer, bufferIndex);
    map->Set(&key, &value);
    FREE_RValue(&key);
    AddAddress(map, slot);
    if (messageType >= 0) map->AddNumber("message_type", messageType);
    CreateAsynEventWithDSMapAndBuffer(index, bufferIndex, kNetworkingEventNumber);
}
