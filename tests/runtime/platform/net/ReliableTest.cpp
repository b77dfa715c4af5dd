// Reliable datagrams between two loopback sockets on a fake clock, with a
// relay between them that loses the datagrams a test picks, and crafted
// datagrams for the receiver's checks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Reliable.h"
#include "runtime/platform/net/Socket.h"
#include "tests/runtime/platform/net/NetTestSupport.h"
#include "tests/runtime/platform/net/ReliableSocket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Time moves only when a test adds to it or code sleeps through it, so waits of seconds pass at
// once and land on exact moments.
class FakeClock : public TimingClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros; }
    int64_t now = 1000000000;
};

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

int BoundPort(int fd) {
    // The pool's sockets are IPv6, hence this address type; Peer below uses the IPv4 one.
    sockaddr_in6 a{};
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin6_port);
}

// A plain datagram socket on 127.0.0.1.
class Peer {
public:
    Peer() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Port 0 lets the system choose, and the number is read back below.
        sockaddr_in a = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Peer() { ::close(fd); }
    void SendTo(int to, const Bytes& d) const {
        sockaddr_in a = Loopback(to);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // The next datagram waiting, with its sender's port; false when none.
    bool Receive(Bytes* out, int* from = nullptr) const {
        // Large enough for the biggest UDP datagram, so nothing is cut off.
        uint8_t block[65536];
        sockaddr_in a{};
        socklen_t n = sizeof(a);
        // Does not wait, so a test has to leave a moment of real time after a send before it asks.
        ssize_t got = ::recvfrom(fd, block, sizeof(block), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
        if (got < 0) return false;
        out->assign(block, block + got);
        if (from) *from = ntohs(a.sin_port);
        return true;
    }
    int fd = -1;
    int port = 0;
};

// Sits between a sender and a receiver: what the sender sends it passes to
// the receiver (unless `lose` says otherwise), what comes back to the sender.
class Relay {
public:
    Relay(int senderPort, int receiverPort) : m_sender(senderPort), m_receiver(receiverPort) {}
    void Pump() {
        Bytes d;
        int from = 0;
        while (m_peer.Receive(&d, &from)) {
            // The source port is the only thing that tells the directions apart: whatever does not
            // come from the sender's port counts as an answer and goes back to the sender.
            if (from == m_sender) {
                ++forwarded;
                // The count goes up before the loss is decided, so `forwarded` tells how many
                // datagrams the sender sent, lost ones included.
                if (lose && lose(forwarded)) continue;
                m_peer.SendTo(m_receiver, d);
            } else {
                ++returned;
                m_peer.SendTo(m_sender, d);
            }
        }
    }
    int Port() const { return m_peer.port; }
    std::function<bool(int)> lose;  // the n-th datagram from the sender, from 1
    int forwarded = 0;
    int returned = 0;

private:
    Peer m_peer;
    int m_sender;
    int m_receiver;
};

// A datagram as the layer writes it, with a correct checksum.
Bytes Datagram(uint32_t type, uint32_t id, const Bytes& body) {
    Bytes d(12 + body.size());
    PutLE32(d.data() + 4, type);
    PutLE32(d.data() + 8, id);
    std::memcpy(d.data() + 12, body.data(), body.size());
    // The checksum goes in last, because it covers everything after its own four bytes: type, id
    // and body. With a body of 2 bytes the datagram has 14, and 10 of them are summed.
    PutLE32(d.data(), CalcCRC(d.data() + 4, int(d.size()) - 4));
    return d;
}

class ReliableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock is installed before networking starts and the sockets are made, so
        // whatever time they take comes from it.
        m_saved = Timing_SetClock(&m_clock);
        InitNetworking();
        RelyReset();
        DrainNetworkEvents();
        m_sender = MakeSocket();
        m_receiver = MakeSocket();
        m_buffer = CreateBuffer(8, eBuffer_Format_Fixed, 1);
        std::memcpy(GetIBuffer(m_buffer)->Data(), "ABCDEFGH", 8);
    }
    void TearDown() override {
        // Pending packets go first, then the sockets, then the buffer. The saved clock returns
        // last but has to be back before the fixture ends, since m_clock is destroyed with it.
        RelyReset();
        for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
        if (m_buffer >= 0) FreeIBuffer(m_buffer);
        DrainNetworkEvents();
        Timing_SetClock(m_saved);
    }
    static int MakeSocket() { return MakeReliableSocket(); }
    int Port(int id) { return BoundPort(g_SocketPool[id].socket->m_descriptor); }
    // Entries waiting for acknowledgement that a socket sent.
    static int PendingOf(int id) {
        int n = 0;
        // The list holds the packets of all sockets together, so entries are matched by the id of
        // the socket that sent them.
        for (SRelyEntry* e = g_reliableHead; e; e = e->next) n += e->socket == id ? 1 : 0;
        return n;
    }
    // A few frames at the current time, the relay passing datagrams between them.
    void Frames(Relay* relay, int count = 4) {
        for (int i = 0; i < count; ++i) {
            // These are real pauses, because the kernel needs real time to deliver; the fake clock
            // stands still meanwhile. The relay runs before ProcessNetworking, so what one frame
            // sends is passed on in the next frame at the earliest.
            usleep(500);
            if (relay) relay->Pump();
            usleep(500);
            ProcessNetworking();
            for (NetEvent& e : DrainNetworkEvents()) m_events.push_back(std::move(e));
        }
    }
    void Advance(double seconds) { m_clock.now += static_cast<int64_t>(seconds * 1000000); }

    FakeClock m_clock;
    TimingClock* m_saved = nullptr;
    int m_sender = -1;
    int m_receiver = -1;
    int m_buffer = -1;
    std::vector<NetEvent> m_events;
};

TEST_F(ReliableFixture, ALostFirstCopyArrivesOnceAfterTheResendTime) {
    Relay relay(Port(m_sender), Port(m_receiver));
    // Loses just the first datagram, so a delivery can only come from the resend.
    relay.lose = [](int n) { return n == 1; };
    EXPECT_EQ(RelySendReliable(m_sender, "127.0.0.1", relay.Port(), GetIBuffer(m_buffer), 8), 8);
    Frames(&relay);
    EXPECT_EQ(relay.forwarded, 1);
    EXPECT_TRUE(m_events.empty());
    // At 2.9 s nothing may be resent yet; 0.2 s later, at 3.1 s, the second copy must have gone
    // out.
    Advance(2.9);
    Frames(&relay);
    EXPECT_EQ(relay.forwarded, 1) << "resent too early";
    Advance(0.2);
    Frames(&relay);
    EXPECT_EQ(relay.forwarded, 2);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].values.at("id"), std::to_string(m_receiver));
    EXPECT_EQ(Text(m_events[0].data.data(), int(m_events[0].data.size())), "ABCDEFGH");
    // The packet has arrived, but its acknowledgement has not been sent yet, so the sender still
    // keeps its copy.
    EXPECT_EQ(PendingOf(m_sender), 1);
    // The receiver acknowledges within a second; the sender forgets the packet.
    Advance(1.1);
    Frames(&relay);
    EXPECT_EQ(relay.returned, 1);
    EXPECT_EQ(PendingOf(m_sender), 0);
    EXPECT_EQ(m_events.size(), 1u);
}

TEST_F(ReliableFixture, PendingCopiesAreOutOfTheScriptsReach) {
    Relay relay(Port(m_sender), Port(m_receiver));
    relay.lose = [](int n) { return n == 1; };
    RelySendReliable(m_sender, "127.0.0.1", relay.Port(), GetIBuffer(m_buffer), 8);
    // Scripts free buffers by index; the kept copy is not one of them.
    FreeAllBuffers();
    // The index was released together with all the others, so TearDown must not free it again.
    m_buffer = -1;
    Advance(3.1);
    Frames(&relay);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(Text(m_events[0].data.data(), int(m_events[0].data.size())), "ABCDEFGH");
}

TEST_F(ReliableFixture, PendingPacketsAreResentOnePerFrameOldestFirst) {
    Relay relay(Port(m_sender), Port(m_receiver));
    // Losing everything keeps all three packets pending, so each further datagram counted is a
    // resend.
    relay.lose = [](int) { return true; };
    for (int i = 0; i < 3; ++i) RelySendReliable(m_sender, "127.0.0.1", relay.Port(), GetIBuffer(m_buffer), 8);
    // Noted before the resends, because they change the order of the list.
    const int first = g_reliableHead->id;
    Frames(&relay, 1);
    Advance(3.5);
    Frames(&relay, 1);
    // A resend leaves during ProcessNetworking, after that frame's pump, so one more pump is
    // needed to count it.
    relay.Pump();
    // Three first copies and one resend, although all three packets are due after 3.5 s. The
    // packet just resent moves to the tail, which puts the next oldest at the head.
    EXPECT_EQ(relay.forwarded, 4);
    EXPECT_EQ(g_reliableTail->id, first);
    Frames(&relay, 2);
    relay.Pump();
    // Two more frames add one resend each, so every packet has now been sent twice.
    EXPECT_EQ(relay.forwarded, 6);
    EXPECT_EQ(PendingOf(m_sender), 3);
}

TEST_F(ReliableFixture, TheReceiverChecksWhatArrives) {
    Peer peer;
    Bytes flipped = Datagram(eRelyType_Reliable, 40, {1, 2, 3, 4});
    // Byte 13 is the second byte of the body. It changes after the checksum was written, so the
    // two no longer agree.
    flipped[13] ^= 0x10;
    const std::string from = "127.0.0.1:" + std::to_string(peer.port);
    struct Case {
        const char* name;
        std::vector<Bytes> datagrams;
        size_t delivered;
        std::string line;
    };
    const Case cases[] = {
        {"repeated id",
         {Datagram(eRelyType_Reliable, 77, {9, 9}), Datagram(eRelyType_Reliable, 77, {9, 9})},
         1,
         "Already received packet 77 from " + from + "\n"},
        {"flipped byte", {flipped}, 0, "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
        {"unknown type",
         {Datagram(7, 1, {5})},
         0,
         "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
        {"shorter than its header", {Bytes{1, 2, 3, 4, 5}}, 0, "RELY: malformed packet from " + from},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        // Events pile up in the fixture, so each row starts from an empty list.
        m_events.clear();
        // Both copies of id 77 come from the same address and port, which the expected line names
        // along with the id. The second copy must be reported and not delivered.
        for (const Bytes& d : c.datagrams) peer.SendTo(Port(m_receiver), d);
        Frames(nullptr, 2);
        EXPECT_EQ(m_events.size(), c.delivered) << c.name;
        EXPECT_TRUE(console.Contains(c.line)) << c.name << ": " << console.Text();
    }
}

TEST_F(ReliableFixture, UnreliableDatagramsDeliverTheirPayload) {
    IBuffer* payload = GetIBuffer(m_buffer);
    // This call takes no size, so the buffer's used size has to say 8; the memcpy in SetUp filled
    // the bytes without touching that field.
    payload->m_UsedSize = 8;
    Relay relay(Port(m_sender), Port(m_receiver));
    EXPECT_GE(RelySendUnreliable(m_sender, "127.0.0.1", relay.Port(), payload), 0);
    Frames(&relay);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(Text(m_events[0].data.data(), int(m_events[0].data.size())), "ABCDEFGH");
    // Unlike a reliable send, nothing is kept for a resend.
    EXPECT_EQ(PendingOf(m_sender), 0);
}

TEST_F(ReliableFixture, AFullRingIsAcknowledgedAtOnce) {
    Peer peer;
    // Each datagram needs a new id, since a repeated one would be dropped and the ring would not
    // fill.
    for (uint32_t id = 1; id <= 255; ++id) peer.SendTo(Port(m_receiver), Datagram(eRelyType_Reliable, id, {1}));
    Frames(nullptr, 3);
    EXPECT_EQ(m_events.size(), 255u);
    Bytes ack;
    // The fake clock has not moved, so an acknowledgement here can come only from the full ring
    // and not from the timer.
    ASSERT_TRUE(peer.Receive(&ack)) << "no acknowledgement before a second passed";
    EXPECT_EQ(GetLE32(ack.data() + 4), eRelyType_Ack);
    EXPECT_EQ(GetLE32(ack.data()), CalcCRC(ack.data() + 4, int(ack.size()) - 4));
    // A 12-byte header and 255 ids of 4 bytes each make 1032 bytes.
    ASSERT_EQ(ack.size(), 12u + 255 * 4);
    std::set<uint32_t> ids;
    for (size_t at = 12; at < ack.size(); at += 4) ids.insert(GetLE32(ack.data() + at));
    // The set drops repeats, so 255 entries between 1 and 255 mean that every id is listed exactly
    // once.
    EXPECT_EQ(ids.size(), 255u);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), 255u);
}

TEST_F(ReliableFixture, AnAcknowledgementFreesOnlyWholeListedIds) {
    Peer peer;
    RelySendReliable(m_sender, "127.0.0.1", peer.port, GetIBuffer(m_buffer), 8);
    RelySendReliable(m_sender, "127.0.0.1", peer.port, GetIBuffer(m_buffer), 8);
    Bytes first;
    Bytes second;
    usleep(1000);
    ASSERT_TRUE(peer.Receive(&first));
    ASSERT_TRUE(peer.Receive(&second));
    const uint32_t firstId = GetLE32(first.data() + 8);
    const uint32_t secondId = GetLE32(second.data() + 8);
    // The first id whole, then the first two bytes of the second.
    Bytes body(8);
    PutLE32(body.data(), firstId);
    PutLE32(body.data() + 4, secondId);
    // Six bytes hold one whole id and half of another. Datagram computes the checksum after the
    // cut, so the packet is valid apart from its odd length, and only the first id may be
    // released.
    body.resize(6);
    peer.SendTo(Port(m_sender), Datagram(eRelyType_Ack, 900, body));
    Frames(nullptr, 2);
    ASSERT_EQ(PendingOf(m_sender), 1);
    EXPECT_EQ(g_reliableHead->id, int(secondId));
    EXPECT_TRUE(m_events.empty());
}

TEST_F(ReliableFixture, SizesOutsideTheBufferSendNothing) {
    Peer peer;
    // One value below zero and one just past the 8 bytes of the buffer.
    for (int size : {-1, 9})
        EXPECT_EQ(RelySendReliable(m_sender, "127.0.0.1", peer.port, GetIBuffer(m_buffer), size), -1) << size;
    EXPECT_EQ(PendingOf(m_sender), 0);
    usleep(1000);
    Bytes d;
    EXPECT_FALSE(peer.Receive(&d));
    // A refused send must not use up a packet id.
    EXPECT_EQ(g_nextPacketId, 1u);
}

TEST(ReliableConfig, TimesAreBounded) {
    RelyReset();
    struct Case {
        const char* key;
        const char* value;
        bool taken;
    };
    // The order of the rows matters: the refused "2s" and empty value come after 2.5, and 10.5
    // comes after 10, so the checks below also show that a refused value leaves the earlier one in
    // place. Keys match whatever their case.
    const Case cases[] = {
        {"RESEND_TIME", "31", false},  {"resend_time", "2.5", true},
        {"Ack_Send_Time", "10", true}, {"ack_send_time", "10.5", false},
        {"resend_time", "2s", false},  {"resend_time", "", false},
        {"other", "1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RelyConfig(c.key, c.value), c.taken) << c.key << "=" << c.value;
    EXPECT_FLOAT_EQ(g_rely_resend_time, 2.5f);
    EXPECT_FLOAT_EQ(g_ack_send_time, 10.0f);
    RelyReset();
}

}  // namespace
