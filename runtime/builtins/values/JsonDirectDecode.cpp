// A JSON object's text read straight into ds containers (see the header).
#include "runtime/builtins/values/JsonDirectDecode.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"

namespace {

// Deeper nesting is left to json-c, whose own limit (128 levels) decides.
constexpr int kDepthLimit = 100;
// Integers of more digits may not fit 64 bits: json-c's reading of them is left to it.
constexpr size_t kIntegerDigitsMax = 18;
// Longer numbers are left to json-c (JSON's form allows any length).
constexpr size_t kNumberTextMax = 64;

// Member names met in the text, each kept as one string that every map
// with a member of that name shares (an array of small objects names the
// same few members in each: a record and a block for every one of them was
// most of such a file's memory). A string's text never changes, so sharing
// it is not seen; names longer than a short word are made anew each time.
class NameStrings {
public:
    NameStrings() = default;
    ~NameStrings() {
        for (RValue& v : m_kept) FREE_RValue(&v);
    }
    NameStrings(const NameStrings&) = delete;
    NameStrings& operator=(const NameStrings&) = delete;

    // `key` (undefined before) becomes a string of the name.
    void Make(const std::string& name, RValue* key) {
        if (name.size() > kLongest) {
            ZVCreateString(key, name.c_str());
            return;
        }
        uint32_t h = 2166136261u;
        for (const char c : name) h = (h ^ uint8_t(c)) * 16777619u;
        RValue& kept = m_kept[h % kSlots];
        if (KIND_OF(&kept) == KIND_STRING && kept.pRefString->size() == name.size() &&
            std::memcmp(kept.pRefString->m_thing, name.data(), name.size()) == 0) {
            ZVCreateString(key, kept.pRefString);
            return;
        }
        ZVCreateString(key, name.c_str());
        COPY_RValue(&kept, key);
    }

private:
    static constexpr size_t kLongest = 32;
    static constexpr size_t kSlots = 256;
    RValue m_kept[kSlots] = {};
};

class Reader {
public:
    Reader(const char* text, size_t length) : m_at(text), m_end(text + length) {}

    int Decode() {
        SkipBlanks();
        if (!Take('{')) return -1;
        const int top = NewMap();
        if (!FillMap(themaps.Get(top), 1)) {
            DestroyDsMap(top, false);
            return -1;
        }
        SkipBlanks();
        if (m_at != m_end) {
            // Text after the object: json-c's reading of it is its own.
            DestroyDsMap(top, false);
            return -1;
        }
        return top;
    }

private:
    void SkipBlanks() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    }
    bool Take(char c) {
        if (m_at == m_end || *m_at != c) return false;
        ++m_at;
        return true;
    }
    bool Peek(char c) const { return m_at != m_end && *m_at == c; }

    static int NewMap() {
        auto* map = new CDS_Map();
        const int slot = FindFreeDsMapIndex();
        themaps.Set(slot, map);
        return slot;
    }

    // A container value as the tree's conversion marks it.
    static RValue Marked(int slot, uint32_t mark) {
        RValue v{};
        v.kind = KIND_NUMBER | mark;
        v.val = double(slot);
        return v;
    }

    // After '{': the members up to '}' into `map`.
    bool FillMap(CDS_Map* map, int depth) {
        SkipBlanks();
        if (Take('}')) return true;
        for (;;) {
            SkipBlanks();
            std::string name;
            if (!String(&name) || name.find('\0') != std::string::npos) return false;
            SkipBlanks();
            if (!Take(':')) return false;
            SkipBlanks();
            RValue key{};
            key.kind = KIND_UNDEFINED;
            m_names.Make(name, &key);
            const bool ok = Member(map, &key, depth);
            FREE_RValue(&key);
            if (!ok) return false;
            SkipBlanks();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

    // A member's value, added under `key`. A nested container is made and
    // added before its contents are read, as the tree's conversion makes it
    // before filling it: the containers take the same indices in the same order.
    bool Member(CDS_Map* map, RValue* key, int depth) {
        if (Peek('{') || Peek('[')) {
            const bool isMap = *m_at == '{';
            ++m_at;
            if (depth + 1 >= kDepthLimit) return false;
            const int slot = isMap ? NewMap() : CreateDsList();
            const RValue value = Marked(slot, isMap ? DS_MARK_MAP : DS_MARK_LIST);
            if (!map->Add(key, &value)) {
                // A member named twice: json-c keeps its last value in the first place.
                if (isMap)
                    DestroyDsMap(slot, false);
                else
                    DestroyDsList(slot);
                return false;
            }
            return isMap ? FillMap(themaps.Get(slot), depth + 1) : FillList(GetDsList(slot), depth + 1);
        }
        RValue value{};
        value.kind = KIND_UNDEFINED;
        if (!Scalar(&value)) return false;
        const bool added = map->Add(key, &value);
        FREE_RValue(&value);
        return added;
    }

    // After '[': the elements up to ']' appended to `list`.
    bool FillList(CDS_List* list, int depth) {
        SkipBlanks();
        if (Take(']')) return true;
        for (;;) {
            SkipBlanks();
            if (Peek('{') || Peek('[')) {
                const bool isMap = *m_at == '{';
                ++m_at;
                if (depth + 1 >= kDepthLimit) return false;
                const int slot = isMap ? NewMap() : CreateDsList();
                const RValue value = Marked(slot, isMap ? DS_MARK_MAP : DS_MARK_LIST);
                list->Add(&value);
                if (!(isMap ? FillMap(themaps.Get(slot), depth + 1) : FillList(GetDsList(slot), depth + 1)))
                    return false;
            } else {
                RValue value{};
                value.kind = KIND_UNDEFINED;
                if (!Scalar(&value)) return false;
                list->Add(&value);
                FREE_RValue(&value);
            }
            SkipBlanks();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }

    // A string, a number, true, false or null.
    bool Scalar(RValue* out) {
        if (m_at == m_end) return false;
        const char c = *m_at;
        if (c == '"') {
            std::string text;
            if (!String(&text)) return false;
            JsonDecodedString(text.data(), text.size(), out);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
        for (const auto& [word, value] : {std::pair{"true", 1.0}, {"false", 0.0}}) {
            const size_t n = std::strlen(word);
            if (size_t(m_end - m_at) >= n && std::memcmp(m_at, word, n) == 0 && !LetterAt(m_at + n)) {
                m_at += n;
                out->kind = KIND_NUMBER;
                out->val = value;
                return true;
            }
        }
        if (size_t(m_end - m_at) >= 4 && std::memcmp(m_at, "null", 4) == 0 && !LetterAt(m_at + 4)) {
            m_at += 4;
            out->kind = KIND_UNDEFINED;
            return true;
        }
        return false;
    }

    bool LetterAt(const char* p) const {
        if (p == m_end) return false;
        const char c = *p;
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    // JSON's number form only: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(RValue* out) {
        const char* start = m_at;
        const char* p = m_at;
        if (p != m_end && *p == '-') ++p;
        if (p == m_end) return false;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p != m_end && *p >= '0' && *p <= '9') ++p;
        } else {
            return false;
        }
        const size_t integerDigits = size_t(p - start) - (*start == '-' ? 1 : 0);
        bool real = false;
        if (p != m_end && *p == '.') {
            real = true;
            ++p;
            if (p == m_end || *p < '0' || *p > '9') return false;
            while (p != m_end && *p >= '0' && *p <= '9') ++p;
        }
        if (p != m_end && (*p == 'e' || *p == 'E')) {
            real = true;
            ++p;
            if (p != m_end && (*p == '+' || *p == '-')) ++p;
            if (p == m_end || *p < '0' || *p > '9') return false;
            while (p != m_end && *p >= '0' && *p <= '9') ++p;
        }
        // A number runs into a letter or a dot only in a text json-c reads its own way.
        if (p != m_end && (LetterAt(p) || *p == '.')) return false;
        const size_t length = size_t(p - start);
        if (length > kNumberTextMax || (!real && integerDigits > kIntegerDigitsMax)) return false;
        char buffer[kNumberTextMax + 1];
        std::memcpy(buffer, start, length);
        buffer[length] = '\0';
        m_at = p;
        if (real) {
            // json-c reads a number with a fraction or an exponent with strtod.
            out->kind = KIND_NUMBER;
            out->val = std::strtod(buffer, nullptr);
            return true;
        }
        errno = 0;
        const long long v = std::strtoll(buffer, nullptr, 10);
        if (errno != 0) return false;
        JsonDecodedInteger(int64_t(v), out);
        return true;
    }

    static void AppendUtf8(std::string* text, uint32_t code) {
        if (code < 0x80) {
            text->push_back(char(code));
        } else if (code < 0x800) {
            text->push_back(char(0xC0 | (code >> 6)));
            text->push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text->push_back(char(0xE0 | (code >> 12)));
            text->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text->push_back(char(0x80 | (code & 0x3F)));
        } else {
            text->push_back(char(0xF0 | (code >> 18)));
            text->push_back(char(0x80 | ((code >> 12) & 0x3F)));
            text->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            text->push_back(char(0x80 | (code & 0x3F)));
        }
    }

    bool Hex4(uint32_t* code) {
        if (m_end - m_at < 4) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_at[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        m_at += 4;
        *code = v;
        return true;
    }

    // A double-quoted string with the standard escapes; its bytes (any byte
    // of 0x80 or more kept as it is, as json-c keeps it) into `text`.
    bool String(std::string* text) {
        if (!Take('"')) return false;
        for (;;) {
            // The run up to the next quote, escape or control character is copied whole.
            const char* run = m_at;
            while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20) ++m_at;
            text->append(run, size_t(m_at - run));
            if (m_at == m_end) return false;
            const char c = *m_at++;
            if (c == '"') return true;
            if (c != '\\' || m_at == m_end) return false;
            const char e = *m_at++;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    text->push_back(e);
                    break;
                case 'b':
                    text->push_back('\b');
                    break;
                case 'f':
                    text->push_back('\f');
                    break;
                case 'n':
                    text->push_back('\n');
                    break;
                case 'r':
                    text->push_back('\r');
                    break;
                case 't':
                    text->push_back('\t');
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(&code)) return false;
                    if (code >= 0xDC00 && code <= 0xDFFF) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return false;
                        m_at += 2;
                        if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(text, code);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    const char* m_at;
    const char* m_end;
    NameStrings m_names;
};

}  // namespace

int JsonDecodeObjectDirect(const char* text, size_t length) {
    if (!text) return -1;
    DS_AutoMutex lock;
    return Reader(text, length).Decode();
}
