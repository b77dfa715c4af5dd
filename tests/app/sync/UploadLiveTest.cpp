// The upload queue against the real web service (tovarin-server on
// 127.0.0.1, a port of its own): queued files arrive whole and once, the
// newer stamp wins across the turn of a year, and a post made while the
// service was down goes again once a service listens.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/FirstLine.h"

namespace {
namespace UploadLiveTestLocal {

using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using tovarin::testing::ServerProcess;
using Texts = std::vector<std::string>;

const std::string kAccount = "kim@school.org", kPassword = "pw2026";  // the service takes six characters or more
const std::string kAddress = kAccount + "(" + kPassword + ")";
constexpr int kTickSteps = 90;

void Register(ServerProcess& server) {
    ASSERT_EQ(
        server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", kAccount}, {"argument1", kPassword}}),
        "USER CREATED");
}

std::string Stored(ServerProcess& server, const std::string& name) {
    const auto reply = server.get("/php/hidden/accounts/" + kAddress + "/" + name);
    return reply && reply->status == 200 ? reply->body : "<none>";
}

ZVRValue Controller() { return tovarin::rt::BuiltinVariable("id", tovarin::rt::FirstInstance(kObjectPersistent)); }

void Queue(const Texts& names) {
    ZVRValue queue = tovarin::rt::InstanceVariable(Controller(), "upload_array");
    if (KIND_OF(&queue) != KIND_ARRAY) queue = Array({});
    for (const std::string& name : names)
        tovarin::rt::SetElement(queue, tovarin::rt::Length(queue), Text(kAddress + "/" + name));
    tovarin::rt::SetInstanceVariable(Controller(), "upload_array", queue);
}

int QueueLength() { return tovarin::rt::Length(tovarin::rt::InstanceVariable(Controller(), "upload_array")); }

// The posts to the sync endpoint among a spy's calls ("url,body").
Texts SyncBodies(const BuiltinSpy& post) {
    Texts bodies;
    for (const std::string& call : post.Calls())
        if (const size_t at = call.find("/php/sync.php?,"); at != std::string::npos)
            bodies.push_back(call.substr(at + 15));
    return bodies;
}

std::string LiveFixture(const std::string& extra = "") {
    return R"({"http": "live", "debug": true, "globals": {"sync_id": "7"})" + extra + "}";
}

TEST(UploadLive, QueuedFilesArriveWholeAndOnceThenTheCalendarIsPublished) {
    ServerProcess server;
    Register(server);
    pickertest::LiveArea area(server);
    const std::string events = "{\"sync_time\":[202600000005],\n\"events\":[\"quiz & test = 1+1 100%\"],\n\"n\":1}\n";
    Texts bodies, replies, traces;
    std::string stored;
    // Signed in, so that the drain's publication has an account to go under.
    const std::string signedIn = R"({"http": "live", "globals": {"sync_id": "7", "accounts": [[false, "Kim", true, ")" +
                                 kAccount + R"(", ")" + kPassword + R"(", true]]}})";
    Harness_Run(signedIn, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        // The account's data loaded, as after the sign-in; the files to go up
        // are written after its load, which would rewrite them.
        tovarin::rt::Call(g_Func_instance_create_layer, {tovarin::rt::Num(0), tovarin::rt::Num(0), Text("la_9"),
                                                         tovarin::rt::Num(kObjectPersistentEvents)});
        area.Write(kAccount + "/calendar.events", events);
        area.Write(kAccount + "/math.course", "{\"sync_time\":[202600000005],\"main\":[\"Math\"]}");
        BuiltinSpy post("http_post_string", true);
        Queue({"calendar.events", "calendar.events", "math.course", "calendar.events"});
        // The controller's next tick drains the queue.
        for (int i = 0; i <= kTickSteps && QueueLength() > 0; ++i) frames(1);
        for (const char* name : {"UPLOADED:calendar.events", "UPLOADED:math.course"})
            replies.push_back(recorder.WaitFor(frames, name));
        bodies = SyncBodies(post);
        traces = post.Calls();
        // Read now: when the run ends the holder saves and sends its own events
        // over the file written here behind its back.
        stored = Stored(server, "calendar.events");
    });
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].substr(0, bodies[0].find("&text=")), "action=upload&url=" + kAddress + "/calendar.events");
    EXPECT_NE(bodies[0].find("&text={\"sync_time\":[202600000005],\n\"events\":[\"quiz QwErTy[AND] test QwErTy[EQUALS] "
                             "1QwErTy[PLUS]1 100QwErTy[PERCENT]\"],\n\"n\":1}\n&sync_id=7&override=true&key="),
              std::string::npos)
        << bodies[0];
    EXPECT_EQ(bodies[1].substr(0, bodies[1].find("&text=")), "action=upload&url=" + kAddress + "/math.course");
    EXPECT_EQ(replies, (Texts{"UPLOADED:calendar.events", "UPLOADED:math.course"}));
    EXPECT_EQ(stored, events);
    int publishes = 0;
    for (const std::string& t : traces) publishes += t.find("/public_calendars.php?,") != std::string::npos;
    EXPECT_EQ(publishes, 1);
}

// Saved on 31 December, then again on 2 January: the January copy carries
// the greater stamp and the service keeps it.
TEST(UploadLive, ACopySavedInJanuaryReplacesTheOneOfDecember) {
    ServerProcess server;
    Register(server);
    pickertest::LiveArea area(server);
    const std::string path = kAccount + "/math.course";
    std::string december, january;
    Harness_Run(LiveFixture(R"(, "tz": "CET-1", "clock": 1767225598000000)"), [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        Harness_Act(R"([{"clock": 1767225599000000}])");  // 2025-12-31T23:59:59Z
        area.Write(path, "{\"sync_time\":[0],\"main\":[\"December\"]}");
        Script(ktl_Script_sc_update_sync_time, {Text(path)});
        Queue({"math.course"});
        Script(ktl_Script_sc_upload_array);
        december = recorder.WaitFor(frames, "UPLOADED:");
        Harness_Act(R"([{"clock": 1767348000000000}])");  // 2026-01-02T10:00:00Z
        area.Write(path, "{\"sync_time\":[0],\"main\":[\"January\"]}");
        Script(ktl_Script_sc_update_sync_time, {Text(path)});
        Queue({"math.course"});
        Script(ktl_Script_sc_upload_array);
        // The same text again: wait for the second upload reply itself.
        const auto uploads = [&] {
            Texts seen;
            for (const std::string& r : recorder.Seen())
                if (r.rfind("UPLOADED:", 0) == 0) seen.push_back(r);
            return seen;
        };
        for (int i = 0; i < 200 && uploads().size() < 2; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        january = uploads().size() == 2 ? uploads()[1] : "";
    });
    EXPECT_EQ(december, "UPLOADED:math.course");
    EXPECT_EQ(january, "UPLOADED:math.course");
    EXPECT_EQ(Stored(server, "math.course"), "{\"sync_time\":[202600122400],\"main\":[\"January\"]}");
}

// A second tovarin-server on the store of the first and on a port of our
// choosing (the one the first listened on).
class ServiceOnPort {
public:
    ServiceOnPort(const ServerProcess& store, int port) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            const std::string listen = "127.0.0.1:" + std::to_string(port);
            execl(TOVARIN_SERVER_EXE, TOVARIN_SERVER_EXE, "--config", store.configPath().c_str(), "--listen",
                  listen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        const std::string line = ReadFirstLine(out[0], std::chrono::seconds(20));
        m_listening = line.find("listening on 127.0.0.1:" + std::to_string(port)) != std::string::npos;
    }
    ~ServiceOnPort() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ServiceOnPort(const ServiceOnPort&) = delete;
    ServiceOnPort& operator=(const ServiceOnPort&) = delete;
    bool Listening() const { return m_listening; }

private:
    pid_t m_pid = -1;
    bool m_listening = false;
};

TEST(UploadLive, APostMadeWhileTheServiceWasDownGoesOnceItIsBack) {
    ServerProcess server;
    Register(server);
    pickertest::LiveArea area(server);
    const int port = server.port();
    const std::string course = "{\"sync_time\":[202600000005],\"main\":[\"Math\"]}";
    area.Write(kAccount + "/math.course", course);
    bool requeued = false, listening = false;
    std::string reply;
    size_t postsWhenBack = 0, postsLater = 0;
    std::string stored;
    Harness_Run(LiveFixture(), [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        BuiltinSpy post("http_post_string", true);
        Queue({"math.course"});
        server.stop();
        Script(ktl_Script_sc_upload_array);
        for (int i = 0; i < 200 && QueueLength() == 0; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        requeued = QueueLength() == 1;
        ServiceOnPort back(server, port);
        listening = back.Listening();
        const size_t before = SyncBodies(post).size();
        reply = recorder.WaitFor(frames, "UPLOADED:");
        postsWhenBack = SyncBodies(post).size() - before;
        frames(2 * kTickSteps);
        postsLater = SyncBodies(post).size() - before;
        httplib::Client client("127.0.0.1", port);
        const auto got = client.Get("/php/hidden/accounts/" + kAddress + "/math.course");
        stored = got && got->status == 200 ? got->body : "<none>";
    });
    EXPECT_TRUE(requeued);
    ASSERT_TRUE(listening);
    EXPECT_EQ(reply, "UPLOADED:math.course");
    EXPECT_EQ(postsWhenBack, 1u);
    EXPECT_EQ(postsLater, 1u);
    EXPECT_EQ(stored, course);
}

}  // namespace UploadLiveTestLocal
}  // namespace
