// zvServer: a listening endpoint. A TCP or WebSocket server accepts
// connections, each of which takes a socket slot of its own and is owned by
// the server; a UDP server receives datagrams on its one socket. The server
// runs the server half of the framed login and of the WebSocket opening
// handshake, and raises the connect, disconnect and data events.
#pragma once

#include <cstdint>

#include "runtime/platform/net/Socket.h"

// The most clients a server may be given (a few slots stay for sockets).
inline constexpr int kServerMaxClients = 1014;

class zvServer {
public:
    explicit zvServer(bool raw);
    ~zvServer();
    zvServer(const zvServer&) = delete;
    zvServer& operator=(const zvServer&) = delete;

    // Opens the server on the port of every address: 0, or a negative result.
    // A debugger server listens on 127.0.0.1 only (a logged-in debugger
    // controls the process) and hands its packets to the debugger hooks.
    int Init(eSocketType kind, int port, int maxClients, bool debugger = false);
    // One step: accepts, reads and delivers what arrived. Nothing before Init.
    void Process();
    void ProcessTCP();
    void ProcessUDP();
    // One message that arrived on a connection (or on a UDP server's socket);
    // a message type below 0 means none.
    void ProcessDataPacket(zvSocket* connection, uint8_t* data, int length, int messageType);
    // A WebSocket upgrade request, whole up to its empty line.
    void ProcessWSLogin(zvSocket* connection, const uint8_t* data, int length);
    // Takes a connection out of the poll set; the client count drops when it
    // was there. Returns whether it was.
    bool DeleteSocket(zvSocket* connection);
    void SetSocketID(int id);
    void Render() {}
    void Quit() {}

    zvSocket* m_pSocket = nullptr;
    CFD_Sets* m_pFDSets = nullptr;
    uint8_t* m_pReceiveBuffer = nullptr;
    int32_t m_receiveSize = 65536;
    int32_t m_connectionBufferSize = 131072;
    int32_t m_id = -1;
    bool m_raw = false;
    bool m_debugger = false;
    eSocketType m_kind = eSocketType_tcp;
    int32_t m_maxClients = kServerMaxClients;
    int32_t m_clientCount = 0;

private:
    void Accept();
    void Refuse(int descriptor);
    // Fails an upgrade: prints why and drops the connection.
    void FailWSLogin(zvSocket* connection, const char* reason);
    // Marks a connection to be released once its read is over (releasing it
    // while its own bytes are being cut would free what is being read).
    void Drop(zvSocket* connection);
    void ReleaseDropped(zvSocket* connection);
};

// What a debugger server hands on; installed by the debugger link. Every
// entry may be null.
struct DebuggerServerHooks {
    // A connection passed the login.
    void (*loggedIn)() = nullptr;
    // One whole debugger packet (magic, header size 44, size word = length).
    void (*packet)(zvSocket* connection, uint8_t* data, int length) = nullptr;
    // A logged-in connection closed.
    void (*closed)() = nullptr;
};
void Server_SetDebuggerHooks(const DebuggerServerHooks& hooks);

// Hands the server's operations to the networking manager. Called by the
// network built-ins' registration; calling it again changes nothing.
void Server_InstallHooks();
