// Ini file parsing.
#include "runtime/data/IniFile.h"

#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

IniFile::IniFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    Parse(ss.str());
    m_loaded = true;
}

IniFile IniFile::FromText(const std::string& text) {
    IniFile ini;
    ini.Parse(text);
    ini.m_loaded = true;
    return ini;
}

void IniFile::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            m_sections.push_back(
                {Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            current = &m_sections.back();
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || !current) continue;
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        current->keys.push_back({Trim(line.substr(0, eq)), value});
    }
}

const IniFile::Key* IniFile::GetKey(const std::string& section, const std::string& key) const {
    for (const Section& s : m_sections) {
        if (s.name != section) continue;
        for (const Key& k : s.keys)
            if (k.name == key) return &k;
    }
    return nullptr;
}

void IniFile::SetKey(const std::string& section, const std::string& key, const std::string& value) {
    for (Section& s : m_sections) {
        if (s.name != section) continue;
        for (Key& k : s.keys)
            if (k.name == key) {
                k.value = value;
                return;
            }
        s.keys.push_back({key, value});
        return;
    }
    m_sections.push_back({section, {{key, value}}});
}
