// Running the question's actions against the real web service: a
// tovarin-server on 127.0.0.1 with a port of its own (as the server tests
// start it), the save area's settings pointing the application at it, and
// the reply texts the application's HTTP events read, recorded as they are
// read.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/ReplyWatch.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/server/ServerProcess.h"

namespace pickertest {

// The fixture of a live run.
inline constexpr const char* kLive = R"({"http": "live", "m_height": 20})";

// A save area whose application talks to `server`.
class LiveArea : public SaveArea {
public:
    explicit LiveArea(const tovarin::testing::ServerProcess& server) {
        Write("UserDefaults.ini", "service_address=http://127.0.0.1:" + std::to_string(server.port()) + "\n");
        UserDefaults_Reset();
    }
};

// While alive, every "result" an HTTP event reads from async_load is kept:
// the replies' texts, in the order the application read them; a reply
// waited for is taken, so the next wait finds the next one.
class ReplyRecorder : public apptest::ReplyWatch {
public:
    // Runs frames until a reply beginning with `prefix` has been read (a
    // few seconds at most); that reply, or "" when none came.
    std::string WaitFor(const HarnessFrames& frames, const std::string& prefix) {
        for (int i = 0; i < 200; ++i) {
            for (const std::string& r : Seen())
                if (r.rfind(prefix, 0) == 0 && !Taken(r)) return Take(r);
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        return "";
    }

private:
    bool Taken(const std::string& r) const {
        for (const std::string& t : m_taken)
            if (t == r) return true;
        return false;
    }
    std::string Take(const std::string& r) {
        m_taken.push_back(r);
        return r;
    }
    std::vector<std::string> m_taken;
};

}  // namespace pickertest
