// The networking manager's shared state as the sockets need it: the slot
// table that names sockets by id, "SocketMutex", the connect settings, the
// raisers of the networking events (Other event 68) and the calls that the
// server half hands in.
#pragma once

#include <cstdint>

#include "runtime/core/memory/Locks.h"

class zvSocket;
class zvServer;

// The Other event number of every networking event.
inline constexpr int kNetworkingEventNumber = 68;
inline constexpr int kSocketSlotCount = 1024;

// One slot: a socket (a client socket or an accepted connection) or a
// server, and for a connection the server that accepted it.
struct SocketSlot {
    bool inUse = false;
    zvSocket* socket = nullptr;
    zvServer* server = nullptr;
    zvServer* owningServer = nullptr;
};
extern SocketSlot g_SocketPool[kSocketSlotCount];

// "SocketMutex" (recursive): guards the table and every socket and server.
extern Mutex* g_SocketMutex;
struct SOCKET_AutoMutex {
    SOCKET_AutoMutex() { g_SocketMutex->Lock(); }
    ~SOCKET_AutoMutex() { g_SocketMutex->Unlock(); }
    SOCKET_AutoMutex(const SOCKET_AutoMutex&) = delete;
    SOCKET_AutoMutex& operator=(const SOCKET_AutoMutex&) = delete;
};

// Milliseconds that bound connects, WebSocket and TLS set-up and each
// handshake step.
extern int32_t g_network_connect_timeout;
// Connects start in the background and report through event type 4.
extern bool g_network_async_connect;

// Whether messages are dumped as hex (the "-networkdebug" switch, which lives
// above this layer: start-up hands in its address).
void Network_SetDebugOutputFlag(const bool* flag);
bool Network_DebugOutput();

// The first free slot from 0 upwards, marked in use with nothing in it; -1
// when all are taken.
int AllocSocket();
// Releases a slot: its socket is closed and deleted (a connection leaves its
// server's poll set first), the slot cleared; no event is raised. Ids out of
// range print "FreeSocket: Specified socket %d invalid\n". A server slot is
// released by the server unit, its connections first.
void FreeSocket(int id);
// The id of the slot that holds the socket, or -1.
int GetSocketIndex(zvSocket* socket);
// Clears every slot (without closing what was in them).
void InitNetworking();
// The per-frame step: drives every socket and server in id order, reads what
// arrived on client sockets, raising networking events, and runs the
// reliable-datagram timers.
void ProcessNetworking();

// What the server unit hands in: its handling of a message that arrived on a
// connection it accepted, one step of a server, a server's id and listening
// socket, taking a connection out of its server's poll set, and the release
// of a server slot (its connections first).
struct NetworkServerHooks {
    void (*packet)(zvServer* server, zvSocket* connection, uint8_t* data, int length, int messageType) = nullptr;
    void (*process)(zvServer* server) = nullptr;
    int (*serverId)(zvServer* server) = nullptr;
    zvSocket* (*listeningSocket)(zvServer* server) = nullptr;
    void (*dropConnection)(zvServer* server, zvSocket* connection) = nullptr;
    void (*freeServer)(int id) = nullptr;
};
void Network_SetServerHooks(const NetworkServerHooks& hooks);
void Server_ProcessDataPacket(zvServer* server, zvSocket* connection, uint8_t* data, int length, int messageType);
// One step of every server slot, under "SocketMutex": a synchronous connect
// runs it between its polls so that a server of this program can accept it.
void PollServersOnly();

// Event raisers: each builds the event's ds_map and queues it as Other event
// 68. A message type below 0 means none.
void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, int otherPort, const char* ip,
                                       bool connected);
void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded);
void ThrowNetworkEvent(int socketId, int bufferIndex, int size, int messageType);
