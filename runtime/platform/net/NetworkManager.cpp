#include "runtime/platform/net/NetworkManager.h"

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/DsMap.h"
#include "runtime/platform/HttpRequest.h"
#include "runtime/platform/net/Socket.h"

SocketSlot g_SocketPool[kSocketSlotCount];
int32_t g_network_connect_timeout = 50000;
bool g_network_async_connect = false;

namespace {

Mutex s_socketMutex("SocketMutex");
const bool* s_debugOutput = nullptr;
ServerPacketFn s_serverPacket = nullptr;
PollServersFn s_pollServers = nullptr;
ServerIdFn s_serverId = nullptr;
FreeServerFn s_freeServer = nullptr;

constexpr uint32_t kBufferRefTag = 0x08000001;

// The slot of an id in range that is in use, else null.
SocketSlot* SlotOf(int id) {
    if (id < 0 || id >= kSocketSlotCount || !g_SocketPool[id].inUse) return nullptr;
    return &g_SocketPool[id];
}

// The address and port an event reports for a slot.
void AddAddress(CDS_Map* map, const SocketSlot* slot) {
    if (!slot || !slot->socket) return;
    map->AddString("ip", slot->socket->m_addressText);
    map->AddNumber("port", slot->socket->m_port);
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
        if (s_freeServer) s_freeServer(id);
        return;
    }
    if (slot.socket) {
        slot.socket->Close();
        delete slot.socket;
    }
    slot = SocketSlot{};
}

int GetSocketIndex(zvSocket* socket) {
    SOCKET_AutoMutex lock;
    for (int i = 0; i < kSocketSlotCount; ++i)
        if (g_SocketPool[i].inUse && g_SocketPool[i].socket == socket) return i;
    return -1;
}

void InitNetworking() {
    SOCKET_AutoMutex lock;
    for (SocketSlot& slot : g_SocketPool) slot = SocketSlot{};
}

void ProcessNetworking() {
    const bool scopesChanged = zvSocket::CheckMulticastScopes();
    SOCKET_AutoMutex lock;
    for (int i = 0; i < kSocketSlotCount; ++i) {
        SocketSlot& slot = g_SocketPool[i];
        if (!slot.inUse) continue;
        if (slot.server) {
            // Servers are stepped by the server unit, which also keeps its
            // listening socket's groups.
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
    if (s_pollServers) s_pollServers();
}

void Network_SetServerHooks(ServerPacketFn packet, PollServersFn poll, ServerIdFn serverId, FreeServerFn freeServer) {
    s_serverPacket = packet;
    s_pollServers = poll;
    s_serverId = serverId;
    s_freeServer = freeServer;
}

void Server_ProcessDataPacket(zvServer* server, zvSocket* connection, uint8_t* data, int length, int messageType) {
    if (s_serverPacket) s_serverPacket(server, connection, data, length, messageType);
}

void PollServersOnly() {
    if (!s_pollServers) return;
    SOCKET_AutoMutex lock;
    s_pollServers();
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
    if (slot && slot->owningServer && s_serverId) map->AddNumber("server", s_serverId(slot->owningServer));
    RValue key{};
    ZVCreateString(&key, "buffer");
    RValue value{};
    builtin::SetRef(&value, kBufferRefTag, bufferIndex);
    map->Set(&key, &value);
    FREE_RValue(&key);
    AddAddress(map, slot);
    if (messageType >= 0) map->AddNumber("message_type", messageType);
    CreateAsynEventWithDSMapAndBuffer(index, bufferIndex, kNetworkingEventNumber);
}
