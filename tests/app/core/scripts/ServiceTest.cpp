// Against the real web service on a free local port: the update check of
// game start gets an answer, and the answer brings up the update question.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/platform/services/UserDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using apptest::Builtin;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::TextOf;

// tovarin-server on 127.0.0.1 with a port of its choosing, stopped with the test.
class Service {
public:
    explicit Service(const std::string& settings) {
        char pattern[] = "/tmp/tovarin-service-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::ofstream(m_folder + "/service.conf") << settings;
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl("server/tovarin-server", "tovarin-server", "--config", (m_folder + "/service.conf").c_str(),
                  "--listen", "127.0.0.1:0", "--data", m_folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "listening on ADDR:PORT" once it accepts connections.
        FILE* lines = fdopen(out[0], "r");
        char line[512];
        while (lines && std::fgets(line, sizeof line, lines)) {
            const std::string text = line;
            const size_t at = text.find("listening on ");
            if (at == std::string::npos) continue;
            m_address = "http://" + text.substr(at + 13, text.find_last_not_of("\r\n") - at - 12);
            break;
        }
        m_output = lines;
    }
    ~Service() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) std::fclose(m_output);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    const std::string& Address() const { return m_address; }

private:
    std::string m_folder, m_address;
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

TEST(Service, ANewerVersionOnTheServiceBringsUpTheUpdateQuestion) {
    ASSERT_TRUE(std::filesystem::exists("server/tovarin-server"));
    Service service("update_version = 202700\nupdate_url = https://example.org/tovarin-new\n");
    ASSERT_FALSE(service.Address().empty());
    SaveArea area;
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    std::string update;
    double questions = -1;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        // The reply arrives as an asynchronous event of a later step.
        for (int i = 0; i < 400 && TextOf(Global("update_server_file")).empty(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        update = TextOf(Global("update_server_file"));
        frames(3);
        questions = Number(Builtin("instance_number", {ZVRValue{72.0}}));
    });
    UserDefaults_Reset();
    EXPECT_EQ(update, "https://example.org/tovarin-new");
    EXPECT_EQ(questions, 1);
}

TEST(Service, TheCurrentVersionAsksNothing) {
    Service service("update_version = 202641\nupdate_url = https://example.org/tovarin-new\n");
    ASSERT_FALSE(service.Address().empty());
    SaveArea area;
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    std::string update = "unset";
    double questions = -1;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        for (int i = 0; i < 60; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        update = TextOf(Global("update_server_file"));
        questions = Number(Builtin("instance_number", {ZVRValue{72.0}}));
    });
    UserDefaults_Reset();
    EXPECT_EQ(update, "");
    EXPECT_EQ(questions, 0);
}

}  // namespace
