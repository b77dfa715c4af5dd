// The session's UDP endpoint: it owns the socket, drains it on every pump and
// hands each datagram to its owner, relay messages (recognised by the relay
// magic word) parsed, peer messages as the bytes received. It counts the
// datagrams and bytes that pass through it in both directions.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>

#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/UdpRelayMsg.h"
#include "runtime/rollback/netplay/network/UdpSocket.h"

namespace Rollback {

class Udp : public IPollSink {
public:
    // What a backend implements to receive datagrams.
    class Callbacks {
    public:
        virtual ~Callbacks() = default;
        // A datagram that is not a relay message; data is valid only during
        // the call and is not checked in any way (a peer message is parsed
        // and checked by the protocol that claims it).
        virtual void OnMsg(const sockaddr_in& from, const uint8_t* data, int len) = 0;
        // A relay message, already read; does nothing unless overridden.
        virtual void OnRelayMsg(const sockaddr_in& from, const UdpRelayMsg& msg, int len);
    };

    Udp() = default;
    ~Udp() override = default;

    // Opens the socket on the port (0: the system chooses), stores the
    // callbacks and registers on the poll loop. False when the socket could
    // not be opened: the endpoint then stays without one.
    bool InitSocket(uint16_t port, Poll* poll, Callbacks* callbacks);
    // Stores the callbacks and registers, without a socket.
    void Init(Poll* poll, Callbacks* callbacks);

    void SendTo(const void* data, int len, int flags, const sockaddr* to, int tolen);
    // Receives every waiting datagram and hands each to the callbacks.
    bool OnLoopPoll() override;

    bool HasSocket() const { return _socket && _socket->fd() >= 0; }
    // The bound port in host byte order (0 without a socket).
    uint16_t port() const { return _socket ? _socket->port() : 0; }

    uint32_t packets_sent() const { return _packets_sent; }
    uint32_t packets_received() const { return _packets_received; }
    uint32_t bytes_sent() const { return _bytes_sent; }
    uint32_t bytes_received() const { return _bytes_received; }

private:
    std::unique_ptr<UdpSocket> _socket;
    Callbacks* _callbacks = nullptr;
    uint32_t _packets_sent = 0;
    uint32_t _packets_received = 0;
    uint32_t _bytes_sent = 0;
    uint32_t _bytes_received = 0;
};

}  // namespace Rollback
