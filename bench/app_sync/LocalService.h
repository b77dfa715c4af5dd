// A tovarin-server for the benchmarks: on 127.0.0.1 (a port of its
// choosing) with a store of its own and cheap password hashing, stopped and
// removed with the object. Extra setting lines may be given.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/platform/services/UserDefaults.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/support/FirstLine.h"

namespace benchservice {

// tovarin-server on 127.0.0.1 (a port of its choosing) with a store of its
// own, stopped and removed with the object.
class LocalService {
public:
    explicit LocalService(const std::string& settings = "") {
        char pattern[] = "/tmp/tovarin-bench-service-XXXXXX";
        m_root = mkdtemp(pattern);
        std::ofstream(m_root + "/server.conf")
            << "hash_ops = 1\nhash_memory_kib = 64\nthreads = 4\ndata = " << m_root << "/data\n"
            << settings;
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            const int log = open((m_root + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) dup2(log, STDERR_FILENO);
            const std::string config = m_root + "/server.conf";
            execl(TOVARIN_SERVER_EXE, TOVARIN_SERVER_EXE, "--config", config.c_str(), "--listen", "127.0.0.1:0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        const std::string line = ReadFirstLine(out[0], std::chrono::seconds(20));
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0)
            m_address = "http://" + line.substr(prefix.size(), line.find('\n') - prefix.size());
    }
    ~LocalService() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;
    const std::string& Address() const { return m_address; }
    // Runs "tovarin-server --config <its settings> <arguments>"; true on success.
    bool Command(const std::string& arguments) const {
        const std::string line = std::string("timeout -s KILL 60 ") + TOVARIN_SERVER_EXE + " --config '" + m_root +
                                 "/server.conf' " + arguments + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

private:
    std::string m_root, m_address;
    pid_t m_pid = -1;
};

// The save area's settings point the program at the service; false, the
// benchmark skipped with the reason, when the service did not start.
inline bool UseService(const LocalService& service, SaveArea& area, benchmark::State& state) {
    if (service.Address().empty()) {
        state.SkipWithError("tovarin-server did not start");
        return false;
    }
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    return true;
}

}  // namespace benchservice
