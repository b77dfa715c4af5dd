// Ini file parsing, changes and the written form.
#include "runtime/data/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/LoadSave.h"

// Parses ini text into sections and keys kept in file order, answers lookups by exact name, and
// turns the result back into text. A constructor, SetText or _sysReadIniFile puts the text in
// m_text; ReadIniFile then walks it with the cursor m_pos through ReadSectionHeader and ReadKey,
// and drops it. m_current is the index of the section receiving keys, or -1 for none. Edits raise
// m_changed, and WriteIniFile touches the disk only when that flag is up and a file name is known.
size_t g_LastFileSize = 0;

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsCommentStart(char c) { return c == '#' || c == ';'; }

// A name or value written back cannot hold a line end: it would end the
// line early and could start keys or sections of their own.
std::string OneLine(const std::string& value) {
    std::string out = value;
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

}  // namespace

// The name is kept even when nothing is read, since a later write needs it as its target.
IniFile::IniFile(const char* name, bool readNow, bool bundleOnly) {
    if (name) {
        m_fileName = name;
        m_hasName = true;
    }
    if (readNow && _sysReadIniFile(bundleOnly)) ReadIniFile();
}

// Reads from a path directly and does not keep it as the file name, which _sysReadIniFile and
// WriteIniFile rely on.
IniFile::IniFile(const std::string& path) {
    uint32_t size = 0;
    uint8_t* data = LoadSave::_ReadFile(path, &size);
    if (!data) return;
    m_text.assign(reinterpret_cast<const char*>(data), size);
    m_hasText = true;
    g_LastFileSize = size;
    MemoryManager::Free(data);
    ReadIniFile();
}

// Null counts as empty text. Sections already held are not cleared: the new text adds to them, and
// a key that exists keeps its value.
void IniFile::SetText(const char* text) {
    m_text = text ? text : "";
    m_hasText = true;
    ReadIniFile();
}

bool IniFile::_sysReadIniFile(bool bundleOnly) {
    if (!m_hasName || m_fileName.empty()) return false;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    // A file in the save area takes precedence over the bundled one, unless the caller asks for
    // the bundle alone.
    if (!bundleOnly && LoadSave::SaveFileExists(m_fileName))
        data = LoadSave::ReadSaveFile(m_fileName, &size);
    else if (LoadSave::BundleFileExists(m_fileName))
        data = LoadSave::ReadBundleFile(m_fileName, &size);
    if (!data) return false;
    m_text.assign(reinterpret_cast<const char*>(data), size);
    m_hasText = true;
    g_LastFileSize = size;
    MemoryManager::Free(data);
    return true;
}

bool IniFile::_sysWriteIniFile(const std::string& text) {
    return LoadSave::WriteFile(m_fileName, text.data(), text.size());
}

bool IniFile::IsWhiteSpace(char c) const { return IsBlank(c); }

// Returns whether a line end or a comment was passed, which is how ReadKey notices that a value is
// missing from its line.
bool IniFile::SkipWhiteSpace() {
    bool crossed = false;
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c == '\n') {
            ++m_lineCount;
            crossed = true;
            ++m_pos;
        } else if (IsWhiteSpace(c)) {
            ++m_pos;
        } else if (IsCommentStart(c)) {
            ++m_lineCount;
            crossed = true;
            NextLine();
        } else {
            break;
        }
    }
    return crossed;
}

// Stops on the line end without consuming it, so that SkipWhiteSpace still sees it.
void IniFile::NextLine() {
    while (m_pos < m_text.size() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
}

bool IniFile::ReadSectionHeader() {
    const size_t close = m_text.find(']', m_pos + 1);
    if (close == std::string::npos) {
        // An unclosed header consumes the rest of the text, which ends the loop in ReadIniFile.
        m_pos = m_text.size();
        m_current = -1;
        return false;
    }
    const std::string name = m_text.substr(m_pos + 1, close - m_pos - 1);
    m_pos = close + 1;
    // A header repeated later in the file adds its keys to the first section
    // of that name, so that writing the file back loses none of them.
    for (size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name == name) {
            m_current = int(i);
            return true;
        }
    Section s;
    s.name = name;
    s.number = m_nextSection++;
    m_sections.push_back(std::move(s));
    m_current = int(m_sections.size() - 1);
    return true;
}

// False covers several cases: a header is next, the text has ended, or a key was dropped. The
// caller tells them apart by where m_pos stands, so a '[' is left unconsumed.
bool IniFile::ReadKey(std::string& name, std::string& value) {
    SkipWhiteSpace();
    const size_t size = m_text.size();
    if (m_pos >= size || m_text[m_pos] == '[') return false;
    const size_t eq = m_text.find('=', m_pos);
    if (eq == std::string::npos) {
        m_pos = size;
        return false;
    }
    // Trims blanks and comment signs back from the "=": "speed ;=4" gives the name "speed".
    size_t end = eq;
    while (end > m_pos && (IsBlank(m_text[end - 1]) || IsCommentStart(m_text[end - 1]))) --end;
    name = m_text.substr(m_pos, end - m_pos);
    m_pos = eq + 1;
    value.clear();
    // A text ending right after "=" still yields the key, with an empty value.
    if (m_pos >= size) return true;
    // A value on the next line (or a comment straight after "=") drops the key.
    if (SkipWhiteSpace()) return false;
    if (m_pos >= size) return true;
    const char quote = m_text[m_pos];
    // Quotes of either kind keep comment signs and outer blanks in the value. It ends at the same
    // quote or at the line end, with no escapes; whatever follows the closing quote on the line is
    // ignored.
    if (quote == '"' || quote == '\'') {
        const size_t start = m_pos + 1;
        size_t stop = start;
        while (stop < size && m_text[stop] != quote && m_text[stop] != '\r' && m_text[stop] != '\n') ++stop;
        value = m_text.substr(start, stop - start);
        m_pos = stop;
        if (m_pos < size && m_text[m_pos] == quote) {
            ++m_pos;
            NextLine();
        }
        return true;
    }
    // An unquoted value ends at a comment or the line end and loses its trailing blanks: "lives=
    // 12 ; start" gives "12", and m_pos stays on the ";" for the next SkipWhiteSpace to pass over.
    size_t stop = m_pos;
    while (stop < size && m_text[stop] != '\r' && m_text[stop] != '\n' && !IsCommentStart(m_text[stop])) ++stop;
    size_t last = stop;
    while (last > m_pos && (m_text[last - 1] == ' ' || m_text[last - 1] == '\t')) --last;
    value = m_text.substr(m_pos, last - m_pos);
    m_pos = stop;
    return true;
}

void IniFile::AddKey(Section& s, const std::string& name, const std::string& value) {
    for (const Key& k : s.keys)
        if (k.name == name) return;  // the first key of a name stays
    s.keys.push_back({name, value, s.nextKey++});
}

bool IniFile::ReadIniFile() {
    // Text already in memory is parsed as it is; the file is read only when there is none.
    if (!m_hasText && !_sysReadIniFile(false)) return false;
    const size_t size = m_text.size();
    m_pos = 0;
    m_lineCount = 0;
    m_current = -1;
    // Steps over a UTF-8 byte order mark.
    if (size > 2 && static_cast<unsigned char>(m_text[0]) == 0xEF && static_cast<unsigned char>(m_text[1]) == 0xBB &&
        static_cast<unsigned char>(m_text[2]) == 0xBF)
        m_pos = 3;
    SkipWhiteSpace();
    // Jumps to the first header, so keys written before it belong to no section and are ignored.
    const size_t first = m_text.find('[', m_pos);
    if (first == std::string::npos) {
        m_pos = size;
    } else {
        m_pos = first;
        ReadSectionHeader();
    }
    while (m_pos < size) {
        const size_t before = m_pos;
        std::string name;
        std::string value;
        if (ReadKey(name, value)) {
            // The index is -1 without a section, and must not reach the cast to size_t.
            if (m_current >= 0) AddKey(m_sections[size_t(m_current)], name, value);
            continue;
        }
        if (m_pos < size && m_text[m_pos] == '[') {
            ReadSectionHeader();
            continue;
        }
        // Each pass has to move m_pos, or the loop would not end.
        if (m_pos == before) ++m_pos;
    }
    m_text.clear();
    m_text.shrink_to_fit();
    // With the text gone, another call has to read the file again.
    m_hasText = false;
    m_loaded = true;
    return true;
}

IniFile::Section* IniFile::GetSection(const std::string& name) {
    for (Section& s : m_sections)
        if (s.name == name) return &s;
    return nullptr;
}

const IniFile::Key* IniFile::GetKey(const std::string& section, const std::string& key) const {
    for (const Section& s : m_sections) {
        if (s.name != section) continue;
        for (const Key& k : s.keys)
            if (k.name == key) return &k;
        // Section names are unique, since ReadSectionHeader and SetKey both reuse an existing
        // section, so no later one needs searching.
        return nullptr;
    }
    return nullptr;
}

int IniFile::ReadInt(const std::string& section, const std::string& key, int fallback) const {
    const Key* k = GetKey(section, key);
    // The fallback serves only a missing key: atoi turns "abc" into 0 and "12abc" into 12.
    return k ? std::atoi(k->value.c_str()) : fallback;
}

float IniFile::ReadFloat(const std::string& section, const std::string& key, float fallback) const {
    const Key* k = GetKey(section, key);
    return k ? float(std::atof(k->value.c_str())) : fallback;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
    const Key* k = GetKey(section, key);
    return k ? k->value : fallback;
}

bool IniFile::SetKey(const char* section, const char* key, const char* value) {
    // Raised before the command test, so that a flush request finds the flag up and writes when
    // there is a file name.
    m_changed = true;
    // This section name is a command channel and is not stored; true is returned whether or not
    // the command is recognised.
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0)
            WriteIniFile(true);
        return true;
    }
    if (!section || !key) return false;
    Section* s = GetSection(section);
    if (!s) {
        Section made;
        made.name = section;
        made.number = m_nextSection++;
        m_sections.push_back(std::move(made));
        // Taken after the insertion, because the local section has been moved from and the lookup
        // gave null.
        s = &m_sections.back();
    }
    for (Key& k : s->keys)
        if (k.name == key) {
            k.value = value ? value : "";
            return true;
        }
    s->keys.push_back({key, value ? value : "", s->nextKey++});
    return true;
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    Section* s = GetSection(section);
    if (!s) return false;
    for (auto it = s->keys.begin(); it != s->keys.end(); ++it)
        if (it->name == key) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            s->keys.erase(it);
            m_changed = true;
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const std::string& section) {
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (it->name == section) {
            m_sections.erase(it);
            m_changed = true;
            // The section keys were read into may have moved.
            m_current = -1;
            return true;
        }
    return false;
}

// Counts the exact written size: four bytes around a section name, five around a key and its
// value. Section "a" with b="1" takes 5 + 7 = 12. OneLine swaps characters one for one, so it does
// not alter the count.
size_t IniFile::CalcFileSize() const {
    size_t n = 0;
    for (const Section& s : m_sections) {
        n += s.name.size() + 4;
        for (const Key& k : s.keys) n += k.name.size() + k.value.size() + 5;
    }
    return n;
}

std::string IniFile::WriteIniFile(bool inOrder) {
    // Pointers are sorted instead of the sections, so writing by name leaves the stored order
    // alone.
    std::vector<const Section*> sections;
    for (const Section& s : m_sections) sections.push_back(&s);
    if (!inOrder)
        std::sort(sections.begin(), sections.end(),
                  [](const Section* a, const Section* b) { return a->name < b->name; });
    std::string text;
    text.reserve(CalcFileSize() + 1);
    for (const Section* s : sections) {
        text += "[" + OneLine(s->name) + "]\r\n";
        std::vector<const Key*> keys;
        for (const Key& k : s->keys) keys.push_back(&k);
        if (!inOrder) std::sort(keys.begin(), keys.end(), [](const Key* a, const Key* b) { return a->name < b->name; });
        for (const Key* k : keys) text += OneLine(k->name) + "=\"" + OneLine(k->value) + "\"\r\n";
    }
    // The text is returned whether or not it is also written to disk.
    if (m_changed && m_hasName && !m_fileName.empty()) {
        // A failed write keeps the flag, so a later close tries again.
        if (_sysWriteIniFile(text)) m_changed = false;
    }
    return text;
}
