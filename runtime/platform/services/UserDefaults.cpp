// The user defaults' key file.
#include "runtime/platform/services/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "runtime/platform/Platform.h"

namespace {

std::map<std::string, std::string> g_values;
bool g_loaded = false;

std::string FilePath() { return std::string(GetSavePrePend()) + kUserDefaultsFile; }

void Load() {
    if (g_loaded) return;
    g_loaded = true;
    g_values.clear();
    std::ifstream in(FilePath());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        g_values[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

}  // namespace

std::string UserDefaults_Get(const char* key) {
    Load();
    auto it = g_values.find(key ? key : "");
    return it == g_values.end() ? std::string() : it->second;
}

void UserDefaults_Set(const char* key, const std::string& value) {
    Load();
    std::string v = value;
    // One line per key: a line break cannot enter a value.
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    g_values[key ? key : ""] = v;
}

bool UserDefaults_Synchronize() {
    Load();
    std::string text;
    for (const auto& [k, v] : g_values) text += k + "=" + v + "\n";
    const std::string path = FilePath();
    const std::string temp = path + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

void UserDefaults_Reset() {
    g_values.clear();
    g_loaded = false;
}
