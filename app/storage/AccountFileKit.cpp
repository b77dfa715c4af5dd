/*
 * Builds paths in the signed-in account's folder, writes and reads the files there, wraps the
 * runtime's ds containers and escapes text for the cipher. A save takes its path from
 * AccountFilePath, which tests it with StaysInside, passes the text to WriteStoredFile and may
 * then queue the file with UploadAccountFile. A load goes from ReadStoredFile or ReadStoredText
 * through a decoder to a map read by Member and ListItem. Lists and maps are runtime handles that
 * live until destroyed, so whoever decodes a map must end with DestroyMap.
 */
#include "app/storage/AccountFileKit.h"

#include <cstdio>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"

using namespace tovarin::rt;

namespace tovarin::storage {

namespace {

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for itself as U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the number of bytes that follow: 0xC3 >> 5 is 6, so
        // one. A stray continuation byte such as 0xA9 matches no case and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool ok = extra >= 0 && i + size_t(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((t >> 6) != 2) ok = false;
            code = (code << 6) | (t & 0x3F);
        }
        // Steps over one byte, not the whole failed sequence, so a valid character right after a
        // broken lead byte is still read.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendU(std::string& out, uint32_t unit) {
    // Six characters and the terminating zero need 7 bytes; the mask in the call keeps the number
    // at four digits.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(unit & 0xFFFF));
    out += hex;
}

// A character outside the printable range as "\u" escapes (UTF-16 units).
void AppendEscaped(std::string& out, uint32_t code) {
    if (code >= 0x10000) {
        // Splits the code into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give
        // d83d and lower ten bits 0x200 give de00.
        code -= 0x10000;
        AppendU(out, 0xD800 + (code >> 10));
        AppendU(out, 0xDC00 + (code & 0x3FF));
    } else {
        AppendU(out, code);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of a "\uXXXX" at position i of the text, or -1.
int UnitAt(const std::string& text, size_t i) {
    // The length test comes first, so an escape cut off by the end of the text gives -1 without
    // reading past it.
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int h = HexValue(text[k]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

bool Printable(uint32_t code) { return code >= 32 && code <= 126; }

}  // namespace

ZVRValue AccountField(int row, int field) { return Element(Element(Global("accounts"_held), row), field); }

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

// Compares whole components, so "a/../b" is refused while "a..b/c" passes. The text alone is
// judged; the disk is not consulted.
bool StaysInside(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The bound includes size() because a path ending in "/" leaves start there, where substr
    // still validly gives an empty last part.
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// With no rows in `accounts` this returns false without a report and leaves *path alone. A refused
// path is still stored in *path, so callers must go by the result before using it.
bool AccountFilePath(CInstance* self, const std::string& file, std::string* path) {
    const ZVRValue accounts = Global("accounts"_held);
    if (Length(accounts) < 1) return false;
    const ZVRValue name = AccountField(0, 3);
    const std::string folder = TextOf(name);
    *path = folder + Slash() + file;
    if (!IsText(name) || folder.empty() || !StaysInside(*path)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("refused path " + *path)});
        return false;
    }
    return true;
}

void UploadAccountFile(CInstance* self, const std::string& file) {
    const std::string reference = TextOf(AccountField(0, 3)) + "(" + TextOf(AccountField(0, 4)) + ")" + Slash() + file;
    RunScript(ktl_Script_sc_upload, self, {Text(reference)});
}

bool WriteStoredFile(CInstance* self, const std::string& path, const std::string& text, const std::string& what) {
    if (!StoreText(path, text)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text(what)});
        return false;
    }
    // Reached only after the text is stored, so a failed write adds no entry to the index.
    AddToIndex(path);
    return true;
}

bool ReadStoredFile(const std::string& path, std::string* line) {
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}))) return false;
    return ReadFirstLine(path, line);
}

bool ReadStoredText(const std::string& path, ZVRValue* line) {
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}))) return false;
    return ReadFirstLineText(path, line);
}

ZVRValue NewList(std::initializer_list<ZVRValue> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (const ZVRValue& v : values) ListAdd(list, v);
    return list;
}

void ListAdd(const ZVRValue& list, const ZVRValue& value) { Call(g_Func_ds_list_add, {list, value}); }

int ListSize(const ZVRValue& list) { return int(Number(Call(g_Func_ds_list_size, {list}))); }

ZVRValue ListItem(const ZVRValue& list, int i) { return Call(g_Func_ds_list_find_value, {list, ZVRValue{double(i)}}); }

ZVRValue Member(const ZVRValue& map, const std::string& key) {
    return Call(g_Func_ds_map_find_value, {map, Text(key)});
}

// A missing key is answered by the undefined test, before the runtime is asked what kind of member
// it is.
bool MemberIsList(const ZVRValue& map, const std::string& key) {
    return !IsUndefined(Member(map, key)) && Truthy(Call(g_Func_ds_map_is_list, {map, Text(key)}));
}

bool MemberIsMap(const ZVRValue& map, const std::string& key) {
    return !IsUndefined(Member(map, key)) && Truthy(Call(g_Func_ds_map_is_map, {map, Text(key)}));
}

bool ItemIsList(const ZVRValue& list, int i) {
    return i >= 0 && i < ListSize(list) && Truthy(Call(g_Func_ds_list_is_list, {list, ZVRValue{double(i)}}));
}

ZVRValue PlainItem(const ZVRValue& list, int i) {
    // For the list [5, [1]], item 0 gives 5 and item 1 gives undefined. The range test must come
    // first, as the kind tests take an index into the list.
    if (i < 0 || i >= ListSize(list) || ItemIsList(list, i) ||
        Truthy(Call(g_Func_ds_list_is_map, {list, ZVRValue{double(i)}})))
        return ZVRValue{};
    return ListItem(list, i);
}

bool IsUndefined(const ZVRValue& value) { return KIND_OF(&value) == KIND_UNDEFINED; }

bool IsText(const ZVRValue& value) { return KIND_OF(&value) == KIND_STRING; }

ZVRValue DecodeJson(const std::string& text) { return Call(g_Func_json_decode, {Text(text)}); }

ZVRValue DecodeJson(const ZVRValue& text) { return Call(g_Func_json_decode, {text}); }

ZVRValue DecodeJsonObject(const std::string& text) {
    const ZVRValue map = DecodeJson(text);
    if (Number(map, kNoMap) == kNoMap) return map;
    // The decoder's wrapper has exactly one member, so a map of any other size, an empty object
    // included, is a real object.
    if (Number(Call(g_Func_ds_map_size, {map})) != 1) return map;
    const ZVRValue only = Member(map, "default");
    if (IsUndefined(only)) return map;
    // A real object may have a member of that name: its text starts with "{"
    // and no member can hold the whole text it is written in.
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Three cases: [1,2] does not start with "{" and is refused; {"default":5} does and its member
    // is not the text itself, so the map is returned; a broken text such as {abc comes back whole
    // under "default" and is refused.
    const bool object = first != std::string::npos && text[first] == '{';
    if (object && !(IsText(only) && TextOf(only) == text)) return map;
    // The caller gets -1 and so has no handle to free this map with.
    DestroyMap(map);
    return Num(kNoMap);
}

std::string EncodeJson(const ZVRValue& map) { return TextOf(Call(g_Func_json_encode, {map})); }

// Negative handles are skipped, so the -1 of a failed decode may be passed in.
void DestroyMap(const ZVRValue& map) {
    if (Number(map, -1) >= 0) Call(g_Func_ds_map_destroy, {map});
}

std::string EscapeForCipher(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (uint32_t code : CodePoints(text)) {
        if (code == '\\')
            out += "\\\\";
        else if (Printable(code))
            out += char(code);
        else
            AppendEscaped(out, code);
    }
    return out;
}

std::string UnescapeFromCipher(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        const int unit = UnitAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        uint32_t code = uint32_t(unit);
        i += 6;
        if (unit >= 0xD800 && unit < 0xDC00) {
            // A high surrogate needs a low one right after it: d83d and de00 give 0x10000 + 0xF400
            // + 0x200 = 0x1F600. Without one, just the first escape is consumed and what follows
            // is read on its own.
            const int low = UnitAt(text, i);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
                i += 6;
            } else {
                code = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// Unlike EscapeForCipher, leaves backslashes single: they belong to the JSON's own escapes, and
// doubling them would change the strings a decoder reads.
std::string JsonInPrintable(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (uint32_t code : CodePoints(json)) {
        if (Printable(code))
            out += char(code);
        else
            AppendEscaped(out, code);
    }
    return out;
}

}  // namespace tovarin::storage
