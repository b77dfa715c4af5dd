// The user defaults' key file.
#include "runtime/platform/services/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "runtime/core/support/Console.h"
#include "runtime/platform/Platform.h"

namespace {

// Filled by Load at the first use and shared by the functions below without a lock. Being sorted,
// it is written out in key order.
std::map<std::string, std::string> g_values;
bool g_loaded = false;

std::string FilePath() { return std::string(GetSavePrePend()) + kUserDefaultsFile; }

// A file that is missing or cannot be opened reads as empty text and so as no keys. It is not
// tried again until UserDefaults_Reset.
void Load() {
    if (g_loaded) return;
    g_loaded = true;
    std::ifstream in(FilePath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> ignored;
    g_values = UserDefaults_Parse(text, &ignored);
    // A setting written wrongly would otherwise fall back to its default
    // without a word. The line itself is not shown: it may hold a password.
    for (const int line : ignored)
        rel_csol.Output("%s line %d ignored: it is no \"name=value\" line\n", kUserDefaultsFile, line);
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::map<std::string, std::string> UserDefaults_Parse(std::string_view text, std::vector<int>* ignoredLines) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first name.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::map<std::string, std::string> values;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trimmed(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // The first "=" splits the line, so "a=b=c" sets a to "b=c".
        const size_t eq = line.find('=');
        const std::string_view name = eq == std::string_view::npos ? std::string_view() : Trimmed(line.substr(0, eq));
        if (name.empty()) {
            if (ignoredLines) ignoredLines->push_back(number);
            continue;
        }
        values[std::string(name)] = std::string(Trimmed(line.substr(eq + 1)));
    }
    return values;
}

std::string UserDefaults_Get(const char* key) {
    Load();
    auto it = g_values.find(key ? key : "");
    return it == g_values.end() ? std::string() : it->second;
}

void UserDefaults_Set(const char* key, const std::string& value) {
    // The file has to be read first: a load after the assignment would replace the whole map and
    // lose the new value.
    Load();
    std::string v = value;
    // One line per key: a line break cannot enter a value.
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    g_values[key ? key : ""] = v;
}

// Writes a temporary file and renames it over the old one, so a failure midway leaves the old file
// whole. Only keys are written: comments in a file edited by hand do not survive.
bool UserDefaults_Synchronize() {
    Load();
    std::string text;
    for (const auto& [k, v] : g_values) text += k + "=" + v + "\n";
    const std::string path = FilePath();
    const std::string temp = path + ".new";
    // Mode 0600 keeps a new file readable by its owner alone, and O_NOFOLLOW refuses a symbolic
    // link at the temporary name.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // The data must reach the disk before the rename makes it the real file. Here and below the
    // call stands left of "&& ok", so it runs even after a failure and the descriptor is closed.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

// Values set but not yet synchronized are lost.
void UserDefaults_Reset() {
    g_values.clear();
    g_loaded = false;
}
