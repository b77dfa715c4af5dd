// The web service as a test fixture: `tovarin-server` on 127.0.0.1 with a
// port of its choosing, its data in a folder of its own, both gone with the
// object. Tests write Address() into the save area's UserDefaults.ini
// ("service_address") so that the application's requests reach it, and
// MakeTeacher turns an account registered there into a teacher's.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace apptest {

class LoopbackService {
public:
    explicit LoopbackService(const std::string& settings) {
        char pattern[] = "/tmp/tovarin-service-XXXXXX";
        m_folder = mkdtemp(pattern);
        std::ofstream(m_folder + "/service.conf") << settings;
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(kProgram, "tovarin-server", "--config", (m_folder + "/service.conf").c_str(), "--listen",
                  "127.0.0.1:0", "--data", m_folder.c_str(), static_cast<char*>(nullptr));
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
    ~LoopbackService() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) std::fclose(m_output);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;
    const std::string& Address() const { return m_address; }

    // `tovarin-server --data DIR admin make-teacher NAME` on this service's
    // data: true when the command succeeded (the account must exist).
    bool MakeTeacher(const std::string& name) const {
        const pid_t pid = fork();
        if (pid == 0) {
            execl(kProgram, "tovarin-server", "--config", (m_folder + "/service.conf").c_str(), "--data",
                  m_folder.c_str(), "admin", "make-teacher", name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The service program, relative to the build folder the tests run in.
    static constexpr const char* kProgram = "server/tovarin-server";

private:
    std::string m_folder, m_address;
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

}  // namespace apptest
