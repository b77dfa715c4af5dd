// Ini files: sections of key = value lines, kept in their stored order.
#pragma once

#include <string>
#include <vector>

class IniFile {
public:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };

    IniFile() = default;
    // Reads and parses a file; an unreadable file gives an empty ini.
    explicit IniFile(const std::string& path);
    static IniFile FromText(const std::string& text);

    // The key of a section, or null.
    const Key* GetKey(const std::string& section, const std::string& key) const;
    void SetKey(const std::string& section, const std::string& key, const std::string& value);
    const std::vector<Section>& Sections() const { return m_sections; }
    bool Loaded() const { return m_loaded; }

private:
    void Parse(const std::string& text);
    std::vector<Section> m_sections;
    bool m_loaded = false;
};
