// Framed packets: cutting bytes into messages, the client handshake against
// scripted peers, connects, and delivery of what arrives as data events.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/net/NetProtocol.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/net/Socket.h"
#include "tests/runtime/platform/net/NetTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds only the 12 header bytes, as three little-endian words at offsets 0, 4 and 8. The size is
// signed so that a case can ask for -4, which goes out as 0xFFFFFFFC; nothing here makes the words
// agree with the bytes that follow.
Bytes Header(uint32_t magic, uint32_t headerSize, int32_t size) {
    Bytes out(12);
    PutLE32(out.data(), magic);
    PutLE32(out.data() + 4, headerSize);
    PutLE32(out.data() + 8, static_cast<uint32_t>(size));
    return out;
}

// Feeds each read to the socket and collects the messages each read gives.
std::vector<std::vector<std::string>> Feed(zvSocket& socket, std::vector<Bytes> reads) {
    std::vector<std::vector<std::string>> out;
    for (Bytes& read : reads) {
        // The empty list goes in before unpacking, so a read that completes no message still shows
        // as {} and the results line up with the reads one to one.
        out.emplace_back();
        // Both pointers are passed by address, so each UnpackKTS call can move them and the loop
        // carries on from there. They start afresh for every read, so a half-received message has
        // to be kept by the socket itself.
        uint8_t* cursor = read.data();
        uint8_t* end = read.data() + read.size();
        uint8_t* message = nullptr;
        int length = 0;
        while (socket.UnpackKTS(&cursor, &end, &message, &length)) out.back().push_back(Text(message, length));
    }
    return out;
}

// The two connect settings and the event queue are shared by the whole process. They are put back
// on both sides of a test, so neither a setting nor a leftover event reaches the next one.
class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_network_connect_timeout = 50000;
        g_network_async_connect = false;
        DrainNetworkEvents();
    }
    void TearDown() override {
        // Slots are released first and the queue is emptied last, so that an event queued up to
        // that point is gone too.
        for (int i = 0; i < kSocketSlotCount; ++i) FreeSocket(i);
        g_network_connect_timeout = 50000;
        g_network_async_connect = false;
        DrainNetworkEvents();
    }
    // Runs the socket's per-frame step until an event is queued or 5 s passed.
    std::vector<NetEvent> StepUntilEvent(zvSocket* s) {
        int64_t start = Timing_Time();
        // Timing_Time counts microseconds. If the limit passes, the drain below returns an empty
        // list and the caller's size check fails instead of the test hanging.
        while (Timing_Time() - start < 5000000) {
            s->ProcessWrap();
            // A non-null head means that something is queued. Otherwise the 2 ms pause gives the
            // peer and the kernel time to make progress before the next step.
            if (g_pHttpHead) break;
            usleep(2000);
        }
        return DrainNetworkEvents();
    }
};

}  // namespace

// Runs each row on a new socket, so no partial message or skip count carries over from the row
// before. The expected messages are grouped by read, which checks when a message comes out as well
// as what it holds.
TEST(FramedUnpack, CutsStreamsAndDatagrams) {
    struct Case {
        const char* name;
        eSocketType kind;
        bool raw;
        int32_t maxSize;
        std::vector<Bytes> reads;
        std::vector<std::vector<std::string>> messages;
        const char* warning;
    };
    const Bytes hello = Framed("hello");
    // Framed "hello" is 12 + 5 = 17 bytes, which makes 17 reads of one byte. The first 16 must
    // give nothing and the last one the whole message.
    std::vector<Bytes> byByte;
    std::vector<std::vector<std::string>> byByteMessages;
    for (uint8_t b : hello) {
        byByte.push_back({b});
        byByteMessages.push_back({});
    }
    byByteMessages.back() = {"hello"};
    // A payload of 17 sits right at the limit: the row with a maximum of 17 delivers it, the row
    // with 16 discards it.
    const Bytes big = Framed(std::string(17, 'x'));
    // The size word here counts the whole packet: 12 header bytes + 32 zeros + 2 payload bytes =
    // 46. The packet is expected with its header still on, unlike an ordinary one, whose size word
    // counts the payload alone.
    const Bytes debuggerPacket = Join({Header(kDebuggerPacketMagic, 44, 46), Bytes(32, 0), Raw("dd")});
    // The "maximum + 1" row splits at byte 10, inside the 12-byte header, so the size is known
    // only in the second read; the rest is then skipped and "next" found behind it. After a
    // negative size the following read must decode normally. A datagram without a usable header is
    // passed on whole: one that claims 50 bytes but carries 2 comes out as all 14 bytes, header
    // included. The last row claims a size of 0, less than its own header size of 44.
    const Case cases[] = {
        {"three in one read",
         eSocketType_tcp,
         false,
         64,
         {Join({Framed("a"), Framed("bb"), Framed("ccc")})},
         {{"a", "bb", "ccc"}},
         nullptr},
        {"one byte at a time", eSocketType_tcp, false, 64, byByte, byByteMessages, nullptr},
        {"exactly the maximum", eSocketType_tcp, false, 17, {big}, {{std::string(17, 'x')}}, nullptr},
        {"maximum + 1 over two reads",
         eSocketType_tcp,
         false,
         16,
         {Bytes(big.begin(), big.begin() + 10), Join({Bytes(big.begin() + 10, big.end()), Framed("next")})},
         {{}, {"next"}},
         "WARNING: Discarding 17 byte message on socket 5 - use network_set_config() to increase message size "
         "limit\n"},
        {"negative size",
         eSocketType_tcp,
         false,
         64,
         {Header(kPacketMagic, 12, -4), Framed("after")},
         {{}, {"after"}},
         "WARNING: Discarding malformed data on socket 5 - are you mixing raw/non-raw network APIs?\n"},
        {"no header on a stream",
         eSocketType_tcp,
         false,
         64,
         {Raw("this is not a packet")},
         {{}},
         "WARNING: Discarding malformed data on socket 5"},
        {"raw stream", eSocketType_tcp, true, 64, {Raw("any bytes at all")}, {{"any bytes at all"}}, nullptr},
        {"10-byte datagram", eSocketType_udp, false, 64, {Raw("0123456789")}, {{"0123456789"}}, nullptr},
        {"framed datagram", eSocketType_udp, false, 64, {Framed("8 bytes!")}, {{"8 bytes!"}}, nullptr},
        {"datagram shorter than its size word",
         eSocketType_udp,
         false,
         64,
         {Join({Header(kPacketMagic, 12, 50), Raw("ab")})},
         {{Text(Join({Header(kPacketMagic, 12, 50), Raw("ab")}).data(), 14)}},
         nullptr},
        {"debugger packet", eSocketType_tcp, false, 64, {debuggerPacket}, {{Text(debuggerPacket.data(), 46)}}, nullptr},
        {"debugger packet smaller than its header",
         eSocketType_tcp,
         false,
         64,
         {Join({Header(kDebuggerPacketMagic, 44, 0), Bytes(40, 0)})},
         {{}},
         "Discarding malformed data"},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        zvSocket socket(c.kind, c.maxSize);
        // The expected warnings name socket 5, so the id must be set before the first read.
        socket.m_socketId = 5;
        socket.m_raw = c.raw;
        EXPECT_EQ(Feed(socket, c.reads), c.messages) << c.name;
        // The warning is matched as a substring, so a row may give just its beginning. A row with
        // nullptr checks nothing about the console; it does not demand silence.
        if (c.warning) {
            EXPECT_TRUE(capture.Contains(c.warning)) << c.name << ": " << capture.Text();
        }
    }
}

// Skipping has to be remembered between reads, because the discarded packet is far longer than a
// single read.
TEST(FramedUnpack, OversizedPacketSkippedAcrossManyReads) {
    ConsoleCapture capture;
    zvSocket socket(eSocketType_tcp, 100);
    Bytes big = Framed(std::string(1000, 'z'));
    std::vector<Bytes> reads;
    // The packet is 12 + 1000 = 1012 bytes, which gives 144 reads of 7 bytes and one of 4. The
    // header itself is spread over the first two reads.
    for (size_t at = 0; at < big.size(); at += 7)
        reads.emplace_back(big.begin() + at, big.begin() + std::min(big.size(), at + 7));
    reads.push_back(Join({Framed("tail"), Framed("end")}));
    auto got = Feed(socket, reads);
    // Only the last read may give messages. It starts exactly where the oversized packet ends, so
    // skipping one byte too many or too few would spoil the header of "tail".
    for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_TRUE(got[i].empty()) << i;
    EXPECT_EQ(got.back(), (std::vector<std::string>{"tail", "end"}));
}

TEST(FramedUnpack, ConnectionWaitingForLoginTakesSixteenBytes) {
    zvSocket socket(eSocketType_tcp, 64);
    // The owner is just the address of a local int, which makes the pointer non-null. Nothing
    // reached from this test may read through it as a zvServer.
    int dummy = 0;
    socket.m_pOwningServer = reinterpret_cast<zvServer*>(&dummy);
    socket.m_state = eSocketState_Login;
    uint8_t login[kLoginSize];
    BuildLoginPacket(login);
    Bytes all(login, login + kLoginSize);
    // The login carries no packet header, so the socket has to go by its state and count bytes.
    // Nine bytes are too few and give nothing; the second read completes the login, which comes
    // out unchanged as one message.
    auto got = Feed(socket, {Bytes(all.begin(), all.begin() + 9), Bytes(all.begin() + 9, all.end())});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].empty());
    ASSERT_EQ(got[1].size(), 1u);
    EXPECT_EQ(got[1][0], Text(login, kLoginSize));
}

namespace {

// A peer that identifies itself with `identification`, reads the login and
// answers with `reply`. `loginOk` tells whether the login had the right words.
std::thread ScriptedServer(Listener& listener, Bytes identification, Bytes reply, std::atomic<int>* loginOk) {
    // The byte vectors are copied into the thread, but the listener is held by reference and
    // loginOk by pointer. The caller must join the thread before either goes out of scope.
    return std::thread([&listener, identification, reply, loginOk]() {
        int fd = listener.Accept();
        // Accept gives up after its default time-out, so the thread ends and can be joined even if
        // no client comes.
        if (fd < 0) return;
        WriteAll(fd, identification.data(), identification.size());
        uint8_t login[kLoginSize];
        // If the client leaves without a login, loginOk keeps its starting value and no reply is
        // sent.
        if (ReadExactly(fd, login, kLoginSize)) {
            bool ok = GetLE32(login) == kLoginWord1 && GetLE32(login + 4) == kLoginWord2 && GetLE32(login + 8) == 16;
            loginOk->store(ok ? 1 : 0);
            WriteAll(fd, reply.data(), reply.size());
        }
        // Stay until the client has gone.
        char c;
        // The result does not matter: the call returns when the client closes, or after 2 s at the
        // latest, which bounds the caller's join.
        ReadExactly(fd, &c, 1, 2000);
        ::close(fd);
    });
}

Bytes Identification() { return Bytes(kIdentificationText, kIdentificationText + kIdentificationSize); }

Bytes Reply() {
    Bytes r(kReplySize);
    BuildReplyPacket(r.data());
    return r;
}

}  // namespace

TEST_F(NetFixture, HandshakeWithScriptedPeers) {
    Bytes wrongIdentification = Identification();
    // A single bit changes while the length stays right, so the client receives a complete text
    // and must reject it by its contents. The reply below is altered in the same way.
    wrongIdentification[3] ^= 1;
    Bytes wrongReply = Reply();
    wrongReply[4] ^= 0x40;
    struct Case {
        const char* name;
        Bytes identification;
        Bytes reply;
        int result;
        // 1 means the right login words, 0 wrong ones, and -1 that no login was received. The
        // wrong identification expects -1, because the client must give up before sending its
        // login.
        int loginOk;
        const char* line;
    };
    const Case cases[] = {
        {"right", Identification(), Reply(), 0, 1, "Socket(9): Handshake completed.\n"},
        {"wrong identification", wrongIdentification, Reply(), -1, -1,
         "Socket(9): Handshake step 1 failed (format mismatch).\n"},
        {"wrong reply", Identification(), wrongReply, -1, 1, "Socket(9): Handshake step 2 failed (format mismatch).\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        Listener listener;
        std::atomic<int> loginOk{-1};
        std::thread peer = ScriptedServer(listener, c.identification, c.reply, &loginOk);
        zvSocket socket(eSocketType_tcp, kClientMaxMessageSize);
        socket.m_socketId = 9;
        // SetUp switched background connects off, so the return value already tells how the
        // handshake ended.
        EXPECT_EQ(socket.ConnectWrap("127.0.0.1", listener.Port(), true), c.result) << c.name;
        // Closing comes before the join, as the peer waits for the client to leave and would
        // otherwise sit out its 2 s. After the join, loginOk has its final value.
        socket.Close();
        peer.join();
        EXPECT_EQ(loginOk.load(), c.loginOk) << c.name;
        EXPECT_TRUE(capture.Contains(c.line)) << c.name << ": " << capture.Text();
    }
}

TEST_F(NetFixture, SynchronousConnectToAClosedPortFails) {
    ConsoleCapture capture;
    zvSocket socket(eSocketType_tcp, kClientMaxMessageSize);
    socket.m_socketId = 4;
    EXPECT_EQ(socket.Connect("127.0.0.1", ClosedPort()), -1);
    EXPECT_TRUE(capture.Contains("Socket(4): Connection to 127.0.0.1 failed: Connection refused\n")) << capture.Text();
    // A failed connect must not leave a descriptor behind in the socket.
    EXPECT_EQ(socket.m_descriptor, -1);
}

TEST_F(NetFixture, BackgroundConnectRaisesItsOutcome) {
    Listener listener;
    g_network_async_connect = true;
    zvSocket* s = NewSlotSocket(eSocketType_tcp);
    // With background connects on, 0 does not yet mean connected. The outcome arrives later as an
    // event of type 4.
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", listener.Port(), false), 0);
    auto events = StepUntilEvent(s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].number, kNetworkingEventNumber);
    EXPECT_EQ(events[0].values["type"], "4");
    EXPECT_EQ(events[0].values["succeeded"], "1");
    EXPECT_EQ(events[0].values["socket"], std::to_string(s->m_socketId));
    EXPECT_EQ(events[0].values["id"], std::to_string(s->m_socketId));
    // The IPv4 peer is reported in its IPv4-mapped IPv6 form.
    EXPECT_EQ(events[0].values["ip"], "::ffff:127.0.0.1");
    EXPECT_EQ(events[0].values["port"], std::to_string(listener.Port()));

    zvSocket* refused = NewSlotSocket(eSocketType_tcp);
    // The return value is ignored here, since the refusal is expected through the event, with
    // "succeeded" at 0.
    refused->ConnectWrap("127.0.0.1", ClosedPort(), false);
    events = StepUntilEvent(refused);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values["succeeded"], "0");
}

TEST_F(NetFixture, PeerThatNeverIdentifiesItselfTimesOut) {
    ConsoleCapture capture;
    Listener listener;
    g_network_async_connect = true;
    // Cut from the fixture's 50000 so that the time-out is raised well within the 5 s that
    // StepUntilEvent allows.
    g_network_connect_timeout = 300;
    zvSocket* s = NewSlotSocket(eSocketType_tcp);
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", listener.Port(), true), 0);
    // The connection is accepted but nothing is written, so what runs out is the wait for the
    // identification and not the connect.
    int peer = listener.Accept();
    auto events = StepUntilEvent(s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values["type"], "4");
    EXPECT_EQ(events[0].values["succeeded"], "0");
    char expected[64];
    // The expected text stops at "start=" because the times after it differ from run to run.
    std::snprintf(expected, sizeof(expected), "Socket(%d): Handshake step 1 timed out (start=", s->m_socketId);
    EXPECT_TRUE(capture.Contains(expected)) << capture.Text();
    if (peer >= 0) ::close(peer);
}

TEST_F(NetFixture, StreamDataBecomesEventsWithTheirBytes) {
    Listener listener;
    zvSocket* s = NewSlotSocket(eSocketType_tcp);
    // The buffer asked for is 16, while the first write is 17 + 5012 + 7 = 5036 bytes, so
    // receiving must cope with data much larger than the buffer.
    s->AllocateBuffer(16);
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", listener.Port(), false), 0);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    std::string large(5000, 'L');
    Bytes third = Framed("third");
    // The seven bytes of "third" end inside its 12-byte header. Two events are due now; the third
    // has to wait for the other 10 bytes.
    Bytes first = Join({Framed("first"), Framed(large), Bytes(third.begin(), third.begin() + 7)});
    WriteAll(peer, first.data(), first.size());
    // Gives loopback delivery time to finish, because the data is read by a single call.
    usleep(50000);
    ASSERT_EQ(s->ReadAndProcessDataStream(nullptr), 1);
    auto events = DrainNetworkEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].values["type"], "3");
    EXPECT_EQ(Text(events[0].data.data(), 5), "first");
    EXPECT_EQ(events[0].values["size"], "5");
    EXPECT_EQ(events[0].values.count("message_type"), 0u);
    EXPECT_EQ(events[1].data, Bytes(large.begin(), large.end()));
    EXPECT_EQ(events[1].values["ip"], "::ffff:127.0.0.1");

    WriteAll(peer, third.data() + 7, third.size() - 7);
    usleep(50000);
    ASSERT_EQ(s->ReadAndProcessDataStream(nullptr), 1);
    events = DrainNetworkEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Text(events[0].data.data(), static_cast<int>(events[0].data.size())), "third");

    ::close(peer);
    usleep(50000);
    // After the peer has closed, the result changes from 1 to 0, which is how a caller learns of
    // the end of the stream.
    EXPECT_EQ(s->ReadAndProcessDataStream(nullptr), 0);
}

TEST_F(NetFixture, DatagramsFramedAndRaw) {
    zvSocket* s = NewSlotSocket(eSocketType_udp);
    ASSERT_EQ(s->CreateSocket(), 0);
    s->AllocateBuffer(4);
    // The port stays 0, so the system picks a free one on Bind, and getsockname reads it back for
    // the sender.
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    ASSERT_EQ(s->Bind(reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    socklen_t length = sizeof(any);
    getsockname(s->m_descriptor, reinterpret_cast<sockaddr*>(&any), &length);
    int port = ntohs(any.sin6_port);

    zvSocket sender(eSocketType_udp, kClientMaxMessageSize);
    ASSERT_EQ(sender.CreateSocket(), 0);
    // The result counts bytes on the wire: 12 for the header plus 8 of payload. The raw send below
    // adds no header and returns 10.
    EXPECT_EQ(sender.SendUDPPacket("127.0.0.1", port, "8 bytes!", 8, true), 20);
    EXPECT_EQ(sender.SendUDPPacket("127.0.0.1", port, "0123456789", 10, false), 10);
    usleep(50000);
    s->ProcessUDP();
    auto events = DrainNetworkEvents();
    // One ProcessUDP call must deliver both waiting datagrams, the framed one stripped of its
    // header and the raw one as it was sent.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Text(events[0].data.data(), 8), "8 bytes!");
    EXPECT_EQ(events[0].data.size(), 8u);
    EXPECT_EQ(events[1].data.size(), 10u);
    // Datagram events give the plain IPv4 form, while the stream events above keep the "::ffff:"
    // prefix.
    EXPECT_EQ(events[0].values["ip"], "127.0.0.1");

    // Larger than the buffer and its usual growth: still whole.
    std::string large(40000, 'D');
    EXPECT_EQ(sender.SendUDPPacket("127.0.0.1", port, large.data(), 40000, false), 40000);
    usleep(50000);
    s->ProcessUDP();
    events = DrainNetworkEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data.size(), 40000u);

    ConsoleCapture capture;
    // Both ways of sending must report a name that does not resolve as -1.
    EXPECT_EQ(sender.SendTo(UnresolvableHost().c_str(), port, "x", 1), -1);
    EXPECT_EQ(sender.SendUDPPacket(UnresolvableHost().c_str(), port, "x", 1, true), -1);
}

TEST(SocketPollSet, AddsFindsAndRemoves) {
    zvSocket a(eSocketType_tcp, 64), b(eSocketType_tcp, 64), c(eSocketType_tcp, 64);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a.m_descriptor = fds[0];
    b.m_descriptor = fds[1];
    auto sets = std::make_unique<CFD_Sets>();
    // The flags ask for reading, writing and errors in that order, and the same order numbers the
    // sets queried below: 0 for reading, 1 for writing.
    EXPECT_TRUE(sets->add(&a, true, false, false));
    EXPECT_TRUE(sets->add(&b, true, true, false));
    EXPECT_EQ(sets->count(), 2);
    EXPECT_EQ(sets->poll(0), 1);  // b is writable, nothing to read yet
    EXPECT_FALSE(sets->FDIsSet_by_zvSocket(&a, 0));
    EXPECT_TRUE(sets->FDIsSet_by_zvSocket(&b, 1));
    // Set number 3 lies past the three kinds and must answer false.
    EXPECT_FALSE(sets->FDIsSet_by_index(1, 3));
    ::send(fds[1], "x", 1, 0);
    // At least one, not exactly one: b is still writable while a has become readable.
    EXPECT_GE(sets->poll(100), 1);
    EXPECT_TRUE(sets->FDIsSet_by_zvSocket(&a, 0));
    EXPECT_FALSE(sets->remove(&c));
    EXPECT_TRUE(sets->remove(&a));
    // Removal leaves no gap, so b moves from index 1 to index 0. An index kept from before a
    // removal may therefore name another socket.
    EXPECT_EQ(sets->find_idx_by_zvSocket(&b), 0);
    EXPECT_EQ(sets->GetzvSocket(0), &b);
    EXPECT_EQ(sets->find_idx_by_zvSocket(&a), -1);
    // The test closes these descriptors itself, so the sockets must let go of them before they are
    // destroyed.
    a.m_descriptor = b.m_descriptor = -1;
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SocketOptions, TimeoutsAreAppliedInMilliseconds) {
    zvSocket s(eSocketType_tcp, 64);
    ASSERT_EQ(s.CreateSocket(), 0);
    // The first value is the receive time-out and the second the send time-out.
    ASSERT_EQ(s.SetTimeout(250, 500), 0);
    timeval r{}, w{};
    socklen_t length = sizeof(r);
    getsockopt(s.m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &r, &length);
    getsockopt(s.m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &w, &length);
    // The kernel keeps time-outs in its own ticks: allow its rounding.
    EXPECT_NEAR(r.tv_sec * 1000 + r.tv_usec / 1000, 250, 10);
    EXPECT_NEAR(w.tv_sec * 1000 + w.tv_usec / 1000, 500, 10);
    // Starts at 1 so that a getsockopt that writes nothing cannot pass. With the option at 0, an
    // IPv6 socket also reaches IPv4 peers.
    int v6only = 1;
    length = sizeof(v6only);
    getsockopt(s.m_descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &length);
    EXPECT_EQ(v6only, 0);
}

TEST(SocketDebugDump, WritesRowsOfSixteen) {
    ConsoleCapture capture;
    // These 19 characters fill one row of 16 and leave three for a second row at offset 0x10. The
    // space there shows as 20 in the hex part and as a dot in the text part.
    std::string data = "ABCDEFGHIJKLMNOPq r";
    debug_display_buffer(&dbg_csol, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()));
    EXPECT_EQ(capture.Text(),
              "00000000 ::  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t A B C D E F G H I J K L M N O P\n"
              "00000010 ::  71 20 72\t q . r\n");
}

TEST(SocketDebugDump, NetworkDebugDumpsSentAndDeliveredMessages) {
    ConsoleCapture capture;
    bool debug = true;
    // The flag is handed over by address, so it is reset to nullptr below before the local goes
    // out of scope.
    Network_SetDebugOutputFlag(&debug);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        zvSocket s(eSocketType_tcp, 64);
        s.m_descriptor = fds[0];
        // The 15 bytes are the 12-byte header plus "hey", yet the dump checked below shows just
        // the three payload bytes.
        EXPECT_EQ(s.SendPacket("hey", 3), 15);
        s.SendDataToEvent(2, reinterpret_cast<const uint8_t*>("ok"), -1);
    }
    Network_SetDebugOutputFlag(nullptr);
    ::close(fds[1]);
    // This test has no fixture, so it removes the event queued by SendDataToEvent itself.
    DrainNetworkEvents();
    EXPECT_TRUE(capture.Contains("WRI : 00000000 ::  68 65 79\t h e y\n")) << capture.Text();
    EXPECT_TRUE(capture.Contains("RCV : 00000000 ::  6f 6b\t o k\n")) << capture.Text();
}

TEST(SocketBroadcast, FirstBroadcastSwitchesBroadcastingOn) {
    ConsoleCapture capture;
    zvSocket s(eSocketType_udp, 64);
    ASSERT_EQ(s.CreateSocket(), 0);
    // The broadcast must not leave the machine: send it on the loopback device.
    if (setsockopt(s.m_descriptor, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0)
        GTEST_SKIP() << "cannot keep a broadcast on the loopback device";
    // Starts at -1 so that the 0 expected next must really have come from getsockopt.
    int on = -1;
    socklen_t length = sizeof(on);
    getsockopt(s.m_descriptor, SOL_SOCKET, SO_BROADCAST, &on, &length);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(s.Broadcast(ClosedPort(), "x", 1), 0);
    EXPECT_EQ(s.m_broadcastState, 1);
    getsockopt(s.m_descriptor, SOL_SOCKET, SO_BROADCAST, &on, &length);
    EXPECT_EQ(on, 1);
}
