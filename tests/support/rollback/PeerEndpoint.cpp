/*
 * Plays one end of a loopback connection that a test drives by hand. The constructor opens the
 * socket, ConnectTo sets up the protocol over that socket and the same poll loop, and Pump then
 * moves everything on. Datagrams arrive through OnMsg, which logs those that parse and offers each
 * one to the protocol. The counting and searching methods only read the two logs, events and
 * received, so they show the state as of the last Pump.
 */
#include "tests/support/rollback/PeerEndpoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/rollback/netplay/RollbackPlatform.h"

namespace rollback_test {

// Port 0 lets the system choose a free port, which port() then reports. A failure here is recorded
// against the test, but construction goes on.
PeerEndpoint::PeerEndpoint() { EXPECT_TRUE(udp.InitSocket(0, &poll, this)); }

void PeerEndpoint::ConnectTo(uint16_t peer_port, int queue, uint32_t relay_value,
                             const Rollback::ConnectStatus* local_connect_status, const int* join_frames) {
    protocol.Init(&udp, &poll, queue, htonl(INADDR_LOOPBACK), peer_port, local_connect_status, join_frames,
                  relay_value);
}

void PeerEndpoint::Pump() {
    poll.Pump();
    // One event object is refilled on each turn and copied into events, so the log keeps the order
    // in which the protocol handed them out.
    Rollback::UdpProtocol::Event event;
    while (protocol.GetEvent(event)) events.push_back(event);
}

void PeerEndpoint::OnMsg(const sockaddr_in& from, const uint8_t* data, int len) {
    Rollback::UdpMsg msg;
    // Logged before the protocol is asked, so a datagram it refuses still shows in received if it
    // parses. The time comes from the library's clock.
    if (msg.Read(data, len)) received.push_back({Rollback::RollbackPlatform::GetCurrentTimeMS(), msg.hdr.type, msg});
    // Asked even when parsing failed above, so refused can count datagrams that received does not
    // hold.
    if (protocol.HandlesMsg(from, data, len))
        protocol.OnMsg(data, len);
    else
        refused++;
}

std::vector<int> PeerEndpoint::InputFrames() const {
    std::vector<int> frames;
    for (const auto& event : events)
        if (event.type == Rollback::UdpProtocol::Event::Input) frames.push_back(event.input.frame);
    return frames;
}

int PeerEndpoint::CountEvents(Rollback::UdpProtocol::Event::Type type) const {
    int count = 0;
    for (const auto& event : events) count += event.type == type;
    return count;
}

int PeerEndpoint::CountReceived(uint8_t type) const {
    int count = 0;
    for (const Received& r : received) count += r.type == type;
    return count;
}

const Rollback::UdpMsg* PeerEndpoint::LastReceived(uint8_t type) const {
    // Searches from the newest back. The pointer leads into received, so a later Pump that appends
    // to it can leave the pointer dangling.
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->type == type) return &it->msg;
    return nullptr;
}

bool PumpUntilRunning(PeerEndpoint& a, PeerEndpoint& b, int rounds, FakeClock* clock, uint32_t step_ms) {
    for (int i = 0; i < rounds; i++) {
        a.Pump();
        b.Pump();
        if (a.protocol.IsRunning() && b.protocol.IsRunning()) return true;
        // Reached only when a side is not yet running, so the round that succeeds does not move
        // the clock.
        if (clock) clock->advance(step_ms);
    }
    // Gives the answer when rounds is 0 and the loop never runs.
    return a.protocol.IsRunning() && b.protocol.IsRunning();
}

void SendRaw(uint16_t to_port, const void* data, int len) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // Leaves only this function on failure; the calling test carries on.
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(to_port);
    // A short or failed send is recorded without returning, so the socket is still closed below.
    EXPECT_EQ(sendto(fd, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), len);
    close(fd);
}

std::vector<uint8_t> WireBytes(const Rollback::UdpMsg& msg) {
    std::vector<uint8_t> bytes(Rollback::kMaxDatagramBytes);
    // Write returns the length it used, and the full-size buffer is cut down to that.
    bytes.resize(static_cast<size_t>(msg.Write(bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

}  // namespace rollback_test
