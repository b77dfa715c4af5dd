// The session front end: without a backend every call answers "no session";
// with one it forwards, keeps the statistics the backend writes, and replaces
// or closes it. The backend base answers what a backend leaves out.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/rollback/netplay/Backend.h"
#include "runtime/rollback/netplay/Session.h"

namespace {

using namespace Rollback;

// A backend that records its calls and says when it is destroyed.
class RecordingBackend : public Backend {
public:
    // The flag is the test's own variable, so it can still be read after the session has destroyed
    // the backend.
    explicit RecordingBackend(bool* destroyed) : destroyed_(destroyed) {}
    ~RecordingBackend() override { *destroyed_ = true; }

    // The 42 is an arbitrary value for idle() to hand back, which shows that the session returns
    // the backend's answer unchanged. The count taken here also feeds UpdateStats.
    int DoPoll() override {
        polls++;
        return 42;
    }
    // Handle 3 differs from the -1 the forwarding test starts with, so the test can tell that the
    // reference reached the backend and was written there.
    int AddPlayer(Player&, int& handle) override {
        handle = 3;
        return kResultOk;
    }
    int AddLocalInput(int, void*, int size) override {
        last_size = size;
        return kResultOk;
    }
    int SyncInput(void*, int, int& disconnect_flags) override {
        disconnect_flags = 2;
        return kResultOk;
    }
    int IncrementFrame() override {
        frames++;
        return kResultOk;
    }
    // The figure depends on the number of polls, so it tells when the statistics were written:
    // after one idle() it is 1 * 10 = 10, while statistics written only before that poll would
    // show 0. The peer list and num_peers are separate fields and are set to agree.
    void UpdateStats(Stats& stats) override {
        stats.rollback_frames = polls * 10;
        stats.peers.resize(2);
        stats.num_peers = 2;
    }

    int polls = 0;
    int frames = 0;
    int last_size = 0;

private:
    bool* destroyed_;
};

// Nothing is installed, so each call has to notice the missing backend before using it.
// get_last_confirmed_frame() returns a frame rather than a result code, so its answer for "none"
// is -1.
TEST(Session, WithoutABackendEveryCallAnswersNoSession) {
    Session session;
    Player player;
    int handle = 0;
    int flags = 0;
    NetworkStats stats;
    char data[4] = {};
    EXPECT_EQ(session.idle(), kResultNoSession);
    EXPECT_EQ(session.add_player(player, handle), kResultNoSession);
    EXPECT_EQ(session.start_game(), kResultNoSession);
    EXPECT_EQ(session.add_local_input(0, data, 1), kResultNoSession);
    EXPECT_EQ(session.synchronize_input(data, 4, flags), kResultNoSession);
    EXPECT_EQ(session.advance_frame(), kResultNoSession);
    EXPECT_EQ(session.get_network_stats(0, stats), kResultNoSession);
    EXPECT_EQ(session.set_player_prefs(data, 4, 1), kResultNoSession);
    EXPECT_EQ(session.get_last_confirmed_frame(), -1);
    EXPECT_EQ(session.close(), kResultNoSession);
}

TEST(Session, ForwardsToItsBackendAndClosesOnce) {
    Session session;
    bool destroyed = false;
    auto owned = std::make_unique<RecordingBackend>(&destroyed);
    // Ownership moves into the session on the next line. This plain pointer lets the test look at
    // the recorder's counters, and is valid only until close() destroys the backend.
    RecordingBackend* backend = owned.get();
    session.install_backend(std::move(owned));
    EXPECT_EQ(session.idle(), 42);
    // Exactly one poll has run by now, hence 10. An idle() added before this line would change the
    // figure.
    EXPECT_EQ(session.stats().rollback_frames, 10);
    EXPECT_EQ(session.stats().peers.size(), 2u);
    Player player;
    int handle = -1;
    EXPECT_EQ(session.add_player(player, handle), kResultOk);
    EXPECT_EQ(handle, 3);
    char data[4] = {};
    int flags = 0;
    EXPECT_EQ(session.add_local_input(0, data, 3), kResultOk);
    EXPECT_EQ(backend->last_size, 3);
    EXPECT_EQ(session.synchronize_input(data, 4, flags), kResultOk);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(session.advance_frame(), kResultOk);
    EXPECT_EQ(backend->frames, 1);
    // close() destroys the backend before it returns, so the flag is already set on the next line
    // and the second close() finds no session. The backend pointer must not be used from here on.
    EXPECT_EQ(session.close(), kResultOk);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(session.close(), kResultNoSession);
}

TEST(Session, InstallingABackendDestroysTheOldOneAtOnce) {
    Session session;
    bool first_gone = false;
    bool second_gone = false;
    // Each backend has its own flag, so the checks can tell a replaced backend from one still
    // installed: the first is gone as soon as the second install returns, and the second is still
    // alive.
    session.install_backend(std::make_unique<RecordingBackend>(&first_gone));
    session.install_backend(std::make_unique<RecordingBackend>(&second_gone));
    EXPECT_TRUE(first_gone);
    EXPECT_FALSE(second_gone);
}

// RecordingBackend overrides none of the functions behind these calls, so the answers come from
// the Backend base. Giving the recorder one of these overrides would turn its check here into a
// test of the recorder.
TEST(Session, BackendDefaultsAnswerUnsupportedOrNothing) {
    Session session;
    bool destroyed = false;
    session.install_backend(std::make_unique<RecordingBackend>(&destroyed));
    char data[4] = {};
    EXPECT_EQ(session.set_frame_delay(2), kResultUnsupported);
    EXPECT_EQ(session.set_disconnect_timeout(100), kResultUnsupported);
    EXPECT_EQ(session.set_disconnect_notify_start(100), kResultUnsupported);
    EXPECT_EQ(session.set_report_checksum(true), kResultUnsupported);
    EXPECT_EQ(session.use_random_input(true), kResultUnsupported);
    EXPECT_EQ(session.sync_on_frame(true), kResultUnsupported);
    EXPECT_EQ(session.start_game(), kResultUnsupported);
    EXPECT_EQ(session.send_chat_message("hi", -1), kResultUnsupported);
    EXPECT_EQ(session.set_player_prefs(data, 4), kResultUnsupported);
    EXPECT_EQ(session.set_player_prefs(data, 4, 1), kResultUnsupported);
    EXPECT_EQ(session.set_extra_network_latency(10), kResultUnsupported);
    // Not every default is "unsupported": disconnecting a player and asking for network statistics
    // succeed without doing anything, so a caller cannot take kResultOk as proof that the backend
    // supports them.
    EXPECT_EQ(session.disconnect_player(1), kResultOk);
    EXPECT_EQ(session.get_last_confirmed_frame(), -1);
    NetworkStats stats;
    // A marker value: the default reports success without filling in the record, so 77 has to
    // survive the call.
    stats.ping = 77;
    EXPECT_EQ(session.get_network_stats(0, stats), kResultOk);
    EXPECT_EQ(stats.ping, 77) << "left as it was";
}

}  // namespace
