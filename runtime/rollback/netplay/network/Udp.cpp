/*
 * Moves datagrams between one socket and its callbacks, with the poll loop driving reception.
 * Registration happens even when the socket could not be opened, and the poll pass then does
 * nothing.
 */
#include "runtime/rollback/netplay/network/Udp.h"

#include "runtime/rollback/netplay/network/UdpMsg.h"

namespace Rollback {

void Udp::Callbacks::OnRelayMsg(const sockaddr_in&, const UdpRelayMsg&, int) {}

bool Udp::InitSocket(uint16_t port, Poll* poll, Callbacks* callbacks) {
    _socket = std::make_unique<UdpSocket>(port);
    Init(poll, callbacks);
    return HasSocket();
}

void Udp::Init(Poll* poll, Callbacks* callbacks) {
    _callbacks = callbacks;
    poll->RegisterLoop(this);
}

void Udp::SendTo(const void* data, int len, int flags, const sockaddr* to, int tolen) {
    // Counted before the send, whatever its outcome, and also without a socket.
    _packets_sent++;
    _bytes_sent += static_cast<uint32_t>(len);
    if (_socket) _socket->Send(data, len, flags, to, tolen);
}

bool Udp::OnLoopPoll() {
    if (!_socket) return true;
    uint8_t buffer[kMaxDatagramBytes];
    for (;;) {
        sockaddr_in from{};
        const int length = _socket->Receive(buffer, from, sizeof buffer);
        // A negative length ends the drain; an empty datagram has length 0 and is still counted
        // and handed on.
        if (length < 0) break;
        _packets_received++;
        _bytes_received += static_cast<uint32_t>(length);
        // Without callbacks the waiting datagrams are still taken off the socket and counted.
        if (!_callbacks) continue;
        if (UdpRelayMsg::HasMagic(buffer, length)) {
            UdpRelayMsg msg;
            Buffer cursor(buffer, static_cast<uint32_t>(length));
            msg.Read(cursor);
            _callbacks->OnRelayMsg(from, msg, length);
        } else {
            _callbacks->OnMsg(from, buffer, length);
        }
    }
    return true;
}

}  // namespace Rollback
