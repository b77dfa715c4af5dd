// Ini files: sections of key = value lines held in memory, looked up and
// changed by exact name, and written back whole in a fixed quoted form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class IniFile {
public:
    struct Key {
        std::string name;
        std::string value;
        int number = 0;
    };
    struct Section {
        std::string name;
        int number = 0;
        int nextKey = 0;
        // In key-number order: the order of first reading or creation.
        std::vector<Key> keys;
    };

    // An empty ini without a file name.
    IniFile() = default;
    // An ini for a save-area or bundle name; with readNow its text is fetched
    // (from the save area when the file is there and not bundleOnly, else
    // from the bundle) and parsed at once.
    IniFile(const char* name, bool readNow, bool bundleOnly);
    // Reads and parses a file at a path that is already mapped (the options
    // file); an unreadable file gives an empty ini. It is never written back.
    explicit IniFile(const std::string& path);

    // Takes a copy of the text and parses it.
    void SetText(const char* text);
    // Parses the text, fetching the named file first when there is none;
    // false when there is neither.
    bool ReadIniFile();

    Section* GetSection(const std::string& name);
    const Key* GetKey(const std::string& section, const std::string& key) const;
    int ReadInt(const std::string& section, const std::string& key, int fallback) const;
    float ReadFloat(const std::string& section, const std::string& key, float fallback) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // Sets a key, creating its section and the key as needed; false without a
    // section or key name. Section "SYSTEM_COMMAND" with key "INI_FILE_FLUSH"
    // and value "NOW" writes the file at once and stores nothing.
    bool SetKey(const char* section, const char* key, const char* value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

    // The whole text (sections and keys by number when inOrder, else by
    // name), written to the file when changed and named.
    std::string WriteIniFile(bool inOrder);
    size_t CalcFileSize() const;

    const std::vector<Section>& Sections() const { return m_sections; }
    bool Loaded() const { return m_loaded; }
    bool Changed() const { return m_changed; }
    bool HasFileName() const { return m_hasName; }
    int LineCount() const { return m_lineCount; }

private:
    // The parser's steps over m_text from m_pos.
    bool IsWhiteSpace(char c) const;
    // Skips blanks and comments; true when a line was crossed.
    bool SkipWhiteSpace();
    void NextLine();
    bool ReadKey(std::string& name, std::string& value);
    bool ReadSectionHeader();
    bool _sysReadIniFile(bool bundleOnly);
    bool _sysWriteIniFile(const std::string& text);
    void AddKey(Section& s, const std::string& name, const std::string& value);

    std::string m_fileName;
    bool m_hasName = false;
    std::string m_text;
    bool m_hasText = false;
    size_t m_pos = 0;
    int m_lineCount = 0;
    bool m_changed = false;
    bool m_loaded = false;
    std::vector<Section> m_sections;
    int m_nextSection = 0;
    // The section keys are being read into (an index into m_sections), -1 none.
    int m_current = -1;
};

// The size of the last ini file read.
extern size_t g_LastFileSize;
