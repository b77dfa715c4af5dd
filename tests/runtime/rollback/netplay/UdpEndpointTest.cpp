// The UDP endpoint and the poll loop: which callback a datagram reaches, the
// port it binds, a port already held, and the pump running every sink.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/rollback/netplay/Session.h"
#include "runtime/rollback/netplay/network/Poll.h"
#include "runtime/rollback/netplay/network/Udp.h"
#include "tests/support/rollback/NetplayTestSupport.h"
#include "tests/support/rollback/PeerEndpoint.h"
#include "tests/support/rollback/ToyGame.h"

namespace {

using namespace Rollback;

// Keeps the two kinds of datagram apart, so a test can see which callback each one reached.
// Payloads are stored with their explicit length, so a zero byte would not cut them short.
class RecordingCallbacks : public Udp::Callbacks {
public:
    void OnMsg(const sockaddr_in&, const uint8_t* data, int len) override {
        messages.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
    }
    void OnRelayMsg(const sockaddr_in&, const UdpRelayMsg& msg, int len) override {
        relay_types.push_back(msg.type);
        relay_lengths.push_back(len);
    }
    std::vector<std::string> messages;
    std::vector<int> relay_types;
    std::vector<int> relay_lengths;
};

// The datagrams close in on the relay magic: a short one, the first seven letters alone, then
// sixteen bytes whose eighth is 'x' instead of 'r'. The last plain one is as long as the relay
// datagram, so length alone cannot decide the callback.
TEST(UdpEndpoint, RelayMagicDecidesTheCallback) {
    Poll poll;
    Udp udp;
    RecordingCallbacks callbacks;
    ASSERT_TRUE(udp.InitSocket(0, &poll, &callbacks));
    rollback_test::SendRaw(udp.port(), "hi", 2);
    rollback_test::SendRaw(udp.port(), "zelvano", 7);
    rollback_test::SendRaw(udp.port(), "zelvanox-header!", 16);
    // The 5 at index 11 is the message type that the callback must report.
    const uint8_t relay[16] = {'z', 'e', 'l', 'v', 'a', 'n', 'o', 'r', 1, 8, 0, 5, 9, 0, 0, 0};
    rollback_test::SendRaw(udp.port(), relay, sizeof relay);
    // A single pump has to drain all four waiting datagrams, not just one.
    poll.Pump();
    EXPECT_EQ(callbacks.messages, (std::vector<std::string>{"hi", "zelvano", "zelvanox-header!"}));
    EXPECT_EQ(callbacks.relay_types, (std::vector<int>{5}));
    EXPECT_EQ(callbacks.relay_lengths, (std::vector<int>{16}));
    // The counters cover both kinds of datagram, whichever callback they went to: 2 + 7 + 16 + 16
    // = 41 bytes.
    EXPECT_EQ(udp.packets_received(), 4u);
    EXPECT_EQ(udp.bytes_received(), 2u + 7u + 16u + 16u);
}

TEST(UdpEndpoint, BindingPortZeroLogsTheChosenPort) {
    // The capture starts before InitSocket, because the line it looks for is written while
    // binding.
    rollback_test::LogCapture capture;
    Poll poll;
    Udp udp;
    RecordingCallbacks callbacks;
    ASSERT_TRUE(udp.InitSocket(0, &poll, &callbacks));
    ASSERT_NE(udp.port(), 0);
    EXPECT_NE(capture.take().find("UDP bound to port " + std::to_string(udp.port()) + ".\n"), std::string::npos);
}

TEST(UdpEndpoint, APortAlreadyHeldIsRefused) {
    Poll poll;
    Udp holder;
    RecordingCallbacks callbacks;
    ASSERT_TRUE(holder.InitSocket(0, &poll, &callbacks));
    {
        rollback_test::LogCapture capture;
        Udp second;
        // The holder is still in scope and keeps its port bound, so asking for the same number
        // must fail.
        EXPECT_FALSE(second.InitSocket(holder.port(), &poll, &callbacks));
        EXPECT_NE(capture.take().find("UDP could not bind to port " + std::to_string(holder.port()) + ".\n"),
                  std::string::npos);
    }
    // A spectator told to use that port does not start, and the session keeps
    // what it had.
    rollback_test::ToyGame game(2, 1);
    rollback_test::ToyListener listener(game);
    Session session;
    // A running single-player session gives the failed starts below something to lose. Comparing
    // the backend pointer afterwards shows that it was not replaced, even by another backend of
    // the same kind.
    ASSERT_EQ(session.start_singleplayer(&listener, false, false), kResultOk);
    Backend* before = session.backend();
    EXPECT_EQ(session.start_spectating(&listener, "game", 2, 1, holder.port(), "127.0.0.1", 7000), kResultNetworkError);
    EXPECT_EQ(session.backend(), before);
    // The local port is 0 this time, so the held port cannot be the cause of this failure.
    EXPECT_EQ(session.start_spectating(&listener, "game", 2, 1, 0, "", 7000), kResultNetworkError)
        << "a host address that does not parse";
    EXPECT_EQ(session.backend(), before);
}

// A sink answers true to go on and false once it has finished; this one gives a fixed answer and
// counts how often it was asked.
class CountingSink : public IPollSink {
public:
    explicit CountingSink(bool result) : result_(result) {}
    bool OnLoopPoll() override {
        calls++;
        return result_;
    }
    int calls = 0;

private:
    bool result_;
};

// Pump() returns true when some sink has finished, the opposite sense of the sinks' own answers.
// The finished sink stands before the last one to show that its answer does not end the round, and
// the null sink is skipped.
TEST(Poll, EverySinkRunsEvenAfterOneFinishes) {
    Poll poll;
    CountingSink first(true);
    CountingSink finished(false);
    CountingSink last(true);
    poll.RegisterLoop(&first);
    poll.RegisterLoop(nullptr);
    poll.RegisterLoop(&finished);
    poll.RegisterLoop(&last);
    EXPECT_TRUE(poll.Pump());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(finished.calls, 1);
    EXPECT_EQ(last.calls, 1);
    Poll quiet;
    quiet.RegisterLoop(&first);
    // The only sink here answers true, meaning it goes on, so Pump() reports false.
    EXPECT_FALSE(quiet.Pump());
}

}  // namespace
