// A save area of its own for one test: a fresh folder as $XDG_DATA_HOME,
// removed afterwards, with helpers to place and read files in it. A harness
// run outside any SaveArea makes one for itself, so no run reads or leaves
// files in the user's own save area.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/platform/Platform.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tests/support/core/TestEnvironment.h"

class SaveArea {
public:
    // How many SaveAreas are alive (the harness makes one when none is).
    static int& Active() {
        static int active = 0;
        return active;
    }
    SaveArea() {
        ++Active();
        char pattern[] = "/tmp/tovarin-save-XXXXXX";
        m_home = mkdtemp(pattern);
        m_variable.emplace("XDG_DATA_HOME", m_home);
        Platform_ResetPrePends();
        m_root = Platform_SaveAreaPath();
        std::filesystem::create_directories(m_root);
        // Requests go to a port nothing listens on, not to a service that
        // may run on the default address; a test that wants one names it.
        Write("UserDefaults.ini", "service_address=http://127.0.0.1:9\n");
        UserDefaults_Reset();
    }
    ~SaveArea() {
        --Active();
        m_variable.reset();
        Platform_ResetPrePends();
        UserDefaults_Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }
    SaveArea(const SaveArea&) = delete;
    SaveArea& operator=(const SaveArea&) = delete;

    std::string Path(const std::string& relative) const { return m_root + relative; }
    void Write(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << content;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Has(const std::string& relative) const { return std::filesystem::exists(Path(relative)); }

private:
    std::string m_home, m_root;
    std::optional<test_env::Scoped> m_variable;
};
