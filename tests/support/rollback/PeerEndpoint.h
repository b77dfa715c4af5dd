// One side of a peer connection for the netplay library's tests: its own poll
// loop, UDP endpoint on a free loopback port and one protocol, which takes the
// datagrams it serves. It keeps the protocol's events and the type and time
// of every datagram it received, and counts those its protocol refused.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "runtime/rollback/netplay/network/UdpMsg.h"
#include "runtime/rollback/netplay/network/UdpProtocol.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace rollback_test {

class PeerEndpoint : public Rollback::Udp::Callbacks {
public:
    PeerEndpoint();

    // Points the protocol at another endpoint on this machine (or at any port).
    void ConnectTo(uint16_t port, int queue, uint32_t relay_value = 0,
                   const Rollback::ConnectStatus* local_connect_status = nullptr, const int* join_frames = nullptr);
    void ConnectTo(const PeerEndpoint& other, int queue, uint32_t relay_value = 0) {
        ConnectTo(other.port(), queue, relay_value);
    }

    uint16_t port() const { return udp.port(); }
    // One pump of the poll loop, then the protocol's events collected.
    void Pump();

    void OnMsg(const sockaddr_in& from, const uint8_t* data, int len) override;

    // The Input events' frames, in order.
    std::vector<int> InputFrames() const;
    int CountEvents(Rollback::UdpProtocol::Event::Type type) const;
    int CountReceived(uint8_t type) const;
    // The last message of that type received; null when none.
    const Rollback::UdpMsg* LastReceived(uint8_t type) const;

    struct Received {
        uint32_t time;
        uint8_t type;
        Rollback::UdpMsg msg;
    };

    Rollback::Poll poll;
    Rollback::Udp udp;
    Rollback::UdpProtocol protocol;
    std::vector<Rollback::UdpProtocol::Event> events;
    std::vector<Received> received;
    int refused = 0;
};

// Pumps both sides until both protocols run (or the rounds run out), moving
// the library clock by step_ms each round when a clock is given. True when
// both are running.
bool PumpUntilRunning(PeerEndpoint& a, PeerEndpoint& b, int rounds = 200, FakeClock* clock = nullptr,
                      uint32_t step_ms = 0);

// Sends a datagram from a socket of its own (a third party).
void SendRaw(uint16_t to_port, const void* data, int len);

// The wire bytes of a message.
std::vector<uint8_t> WireBytes(const Rollback::UdpMsg& msg);

}  // namespace rollback_test
