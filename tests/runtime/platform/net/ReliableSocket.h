// A reliable UDP socket in the engine's pool, bound to any address at a port
// of the system's choosing: what the reliability tests and the networking
// benchmark send and receive on. Header only, so that a benchmark program
// takes it without the tests' support.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"

// The socket's slot in the pool.
inline int MakeReliableSocket() {
    const int id = AllocSocket();
    auto* s = new zvSocket(eSocketType_udp, kClientMaxMessageSize);
    s->m_socketId = id;
    s->AllocateBuffer(65536);
    s->CreateSocket();
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    s->Bind(reinterpret_cast<sockaddr*>(&any), sizeof(any));
    s->m_reliable = true;
    g_SocketPool[id].socket = s;
    return id;
}
