// The string family's conversion and character access: `string` and
// `@@string@@` with their placeholders, formatting, characters and codes,
// bytes, positions and substrings. Positions count characters from 1.
#include "runtime/builtins/values/StringFunctions.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>

#include "runtime/builtins/values/StringText.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// "{0}", "{1}", ...: grown to the largest number of values seen, never shrunk.
std::vector<std::string>& PlaceholderCache() {
    static std::vector<std::string> cache;
    return cache;
}

// The size before each push is the next number, so entry i is exactly "{i}". Growth may move the
// strings, so StringExpandPlaceholders calls this before it starts to scan and takes its
// references to entries afterwards.
void EnsurePlaceholders(size_t n) {
    std::vector<std::string>& cache = PlaceholderCache();
    while (cache.size() < n) cache.push_back("{" + std::to_string(cache.size()) + "}");
}

// The value's text as the value printers write it, in a buffer that starts
// at `capacity` bytes and grows.
std::string ValueText(const RValue* v, int capacity) {
    ValueTextBuffer text(capacity);
    text.Append(v);
    return std::string(text.Text(), text.Length());
}

void StringFormatted(RValue& result, int argc, RValue* args, bool braceEscapes) {
    if (argc < 1 || !args) return;
    if (KIND_OF(&args[0]) != KIND_STRING) {
        // Integers, the common case, are written without a buffer.
        char digits[kIntegerTextSize];
        // A zero length means no integer text was written, and the value goes on to the general
        // buffer below.
        if (const size_t n = STRING_IntegerText(&args[0], digits)) {
            ZVCreateString(&result, digits, n);
            return;
        }
        ValueTextBuffer text(256);
        text.Append(&args[0]);
        FREE_RValue(&result);
        ZVCreateString(&result, text.Text());
        return;
    }
    if (argc == 1) {
        COPY_RValue(&result, &args[0]);
        return;
    }
    std::vector<const char*> texts;
    texts.reserve(size_t(argc - 1));
    for (int i = 1; i < argc; ++i) texts.push_back(ZVGetString(args, i));
    // The expansion is complete before the old result is released, so nothing it reads depends on
    // the result's storage.
    const std::string out = StringExpandPlaceholders(RValueStringText(&args[0]), texts, braceEscapes);
    FREE_RValue(&result);
    ZVCreateString(&result, out.c_str());
}

}  // namespace

// One pass from left to right. A text that has been put in is not scanned again, so a text of
// "{1}" given for "{0}" stays as those three characters. A number with no text, such as "{5}" with
// two texts, is copied as it stands, and a null text counts as empty.
std::string StringExpandPlaceholders(const char* format, const std::vector<const char*>& texts, bool braceEscapes) {
    if (!format) return std::string();
    // Without texts the format comes back untouched, doubled braces included, whatever
    // `braceEscapes` says.
    if (texts.empty()) return std::string(format);
    EnsurePlaceholders(texts.size());
    const std::vector<std::string>& placeholders = PlaceholderCache();
    std::string out;
    const char* p = format;
    while (*p) {
        if (*p == '{' || *p == '}') {
            bool matched = false;
            // Placeholders are tried before doubled braces. Given "{{0}}" and the text "a", the
            // first brace matches no placeholder. With `braceEscapes` the pair becomes "{", then
            // "0" and "}" follow, giving "{0}". Without it the first brace is copied alone, "{0}"
            // is then matched, and the output is "{a}".
            for (size_t i = 0; i < texts.size(); ++i) {
                const std::string& ph = placeholders[i];
                if (std::strncmp(p, ph.c_str(), ph.size()) == 0) {
                    out += texts[i] ? texts[i] : "";
                    p += ph.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            if (braceEscapes && p[1] == p[0]) {
                out += *p;
                p += 2;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

void F_StringInternal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    StringFormatted(result, argc, args, false);
}

const char* ZVKTL_string(const ZVRValue& value) {
    if (KIND_OF(&value) == KIND_STRING) return RValueStringText(&value);
    const std::string text = ValueText(&value, 16);
    // The extra byte holds the terminator, which the copy below takes along from c_str().
    char* block = static_cast<char*>(ZVAlloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

namespace {

using namespace stringtext;

// Numbers are written with a point as the decimal mark whatever the locale.
locale_t NumericC() {
    // Made once, on the first call, and kept for the life of the process, so callers must not free
    // it.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Widths and decimals of `string_format` beyond this are cut to it: a number
// needs no more, and a script-given width must not ask for gigabytes.
constexpr int kMaxFormatWidth = 1000;

// The text at character position `position` (1-based, below 2 meaning 1), or
// null when the text ends before it.
const char* AtPosition(const char* text, int32_t position) {
    // The terminator itself counts as a reachable position. For "abc", position 3 gives "c",
    // position 4 gives the terminator, and position 5 gives null because only three of the four
    // steps could be made. Callers therefore test both for null and for an empty character.
    int64_t done = 0;
    const int64_t steps = position < 2 ? 0 : int64_t{position} - 1;
    const char* p = Advance(text, steps, &done);
    return done == steps ? p : nullptr;
}

// Whether `sub` (of `length` bytes) starts at p; p must have at least that many bytes.
bool MatchAt(const char* p, const char* sub, size_t length) { return std::memcmp(p, sub, length) == 0; }

// The first match of sub at or after character index `first` (0-based) of
// text, as a 1-based position; 0 when none.
int64_t FindForward(const char* text, const char* sub, const char* from, int64_t fromIndex) {
    // `from` must be the text after `fromIndex` characters, since the two advance together and the
    // answer is counted from `fromIndex`. The sizes compared are bytes while the index counts
    // characters: "l" in "héllo" is found at byte 3 but gives position 3, after two steps.
    const size_t sl = std::strlen(sub);
    const char* end = text + std::strlen(text);
    int64_t index = fromIndex;
    // The length test keeps MatchAt inside the text, and it can end the loop because later starts
    // leave even fewer bytes.
    for (const char* p = from; *p && size_t(end - p) >= sl; p += CharBytes(p), ++index)
        if (MatchAt(p, sub, sl)) return index + 1;
    return 0;
}

// Byte offsets of every character of text.
std::vector<size_t> CharOffsets(const char* text) {
    std::vector<size_t> offsets;
    for (const char* p = text; *p; p += CharBytes(p)) offsets.push_back(size_t(p - text));
    return offsets;
}

// The last match of sub starting at or before character index `last` (0-based).
int64_t FindBackward(const char* text, const char* sub, int64_t last) {
    // Characters differ in byte length, so the walk backwards goes over the offsets collected by a
    // forward pass. A match may reach past `last`, since the limit is on where it starts: "bc" in
    // "abcabc" with `last` 4 gives position 5.
    const size_t sl = std::strlen(sub);
    const size_t tl = std::strlen(text);
    const std::vector<size_t> offsets = CharOffsets(text);
    if (offsets.empty()) return 0;
    if (last >= int64_t(offsets.size())) last = int64_t(offsets.size()) - 1;
    for (int64_t i = last; i >= 0; --i) {
        const size_t at = offsets[size_t(i)];
        // Near the end too few bytes may remain for `sub`; such starts are passed over and the
        // search goes on towards the front.
        if (tl - at >= sl && MatchAt(text + at, sub, sl)) return i + 1;
    }
    return 0;
}

}  // namespace

void F_String(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    StringFormatted(result, argc, args, true);
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING) return ZVError("string_ext :: argument 0 is not a string");
    if (argc < 2 || KIND_OF(&args[1]) != KIND_ARRAY || !args[1].pRefArray)
        return ZVError("string_ext :: argument 1 is not an array");
    RefDynamicArrayOfRValue* a = args[1].pRefArray;
    if (a->m_length <= 0) {
        FREE_RValue(&result);
        COPY_RValue(&result, &args[0]);
        return;
    }
    // Texts converted in the arena stay valid for the frame; copy them first
    // so that every pointer outlives the expansion.
    std::vector<std::string> owned;
    owned.reserve(size_t(a->m_length));
    for (int32_t i = 0; i < a->m_length; ++i) owned.emplace_back(ZVGetString(a->m_items, i));
    std::vector<const char*> texts;
    // Pointers are taken once `owned` is full. Taken while it was being filled, they would depend
    // on the strings not being moved.
    for (const std::string& t : owned) texts.push_back(t.c_str());
    SetText(result, StringExpandPlaceholders(RValueStringText(&args[0]), texts, true));
}

// A string is returned as it is, without padding. Otherwise the second argument counts the places
// before the point and the third those after it, and the result is padded with spaces on the left.
void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (KIND_OF(&args[0]) == KIND_STRING) {
        FREE_RValue(&result);
        COPY_RValue(&result, &args[0]);
        return;
    }
    const double x = ZVGetReal(args, 0);
    const int32_t t = ZVGetInt32(args, 1);
    const int32_t d = ZVGetInt32(args, 2);
    int64_t digits = t > 0 ? t : 0;
    int64_t decimals = d > 0 ? d : 0;
    if (digits > kMaxFormatWidth) digits = kMaxFormatWidth;
    if (decimals > kMaxFormatWidth) decimals = kMaxFormatWidth;
    // The width covers the whole number, so the point needs a place of its own when there are
    // decimals. With 5 and 2 the width is 8, and 3.14159 becomes "3.14" after four spaces; with 5
    // and 0 the width is 5.
    const int width = static_cast<int>(d > 0 ? digits + decimals + 1 : digits + decimals);
    // uselocale changes the calling thread alone, and the previous locale is put back once both
    // snprintf calls are done.
    const locale_t saved = uselocale(NumericC());
    // The first call measures. The length depends on the value too, since 1e300 has 301 digits
    // before the point, so no fixed buffer would fit.
    const int n = std::snprintf(nullptr, 0, "%*.*f", width, static_cast<int>(decimals), x);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(text.data(), size_t(n) + 1, "%*.*f", width, static_cast<int>(decimals), x);
    uselocale(saved);
    SetText(result, text);
}

// "a#b" becomes "a", a carriage return, a line feed and "b". A backslash right before "#" is
// already in the output when the "#" is met, so it is overwritten and a plain "#" remains. Working
// by bytes is enough, because neither character occurs inside a longer UTF-8 sequence.
void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    std::string out;
    bool escaped = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '#') {
            if (escaped)
                out.back() = '#';
            else
                out += "\r\n";
            escaped = false;
            continue;
        }
        out += *p;
        escaped = *p == '\\';
    }
    SetText(result, out);
}

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t code = static_cast<uint32_t>(ZVGetInt32(args, 0));
    // Zero filled, so an encoding of up to four bytes is still terminated. Code 0 leaves the text
    // empty.
    char bytes[5] = {0, 0, 0, 0, 0};
    if (code != 0) utf8_set_char(bytes, code);
    SetText(result, bytes);
}

// Gives one raw byte without encoding it as UTF-8. The low eight bits count, so 321 gives the same
// as 65.
void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char bytes[2] = {static_cast<char>(ZVGetInt32(args, 0) & 0xFF), 0};
    SetText(result, bytes);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, utf8_get_char(ZVGetString(args, 0)));
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, utf8_strlen(ZVGetString(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, double(std::strlen(ZVGetString(args, 0))));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    const char* p = AtPosition(text, ZVGetInt32(args, 1));
    if (!p || !*p) {
        SetText(result, "");
        return;
    }
    SetText(result, p, size_t(CharBytes(p)));
}

// Tells the end from what lies beyond it: for "abc", position 3 gives 99, position 4 gives 0 and
// position 5 gives -1.
void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    const char* p = AtPosition(text, ZVGetInt32(args, 1));
    if (!p) {
        SetNumber(result, -1.0);
        return;
    }
    SetNumber(result, *p ? double(utf8_get_char(p)) : 0.0);
}

int ZVKTL_StringByteAt(const char* text, int position) {
    const size_t length = std::strlen(text);
    if (length == 0) return 0;
    size_t at = position < 1 ? 1 : size_t(position);
    if (at > length) at = length;
    // The unsigned cast keeps bytes above 127 positive. For "abc", position 0 reads the first byte
    // and position 9 the last.
    return static_cast<unsigned char>(text[at - 1]);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    SetNumber(result, ZVKTL_StringByteAt(text, ZVGetInt32(args, 1)));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string text = ZVGetString(args, 0);
    const int32_t position = ZVGetInt32(args, 1);
    const int32_t value = ZVGetInt32(args, 2);
    // Unlike the reader above, the setter does not clamp: a position outside the text raises and
    // nothing is written. An empty text therefore has no valid position.
    if (position < 1 || size_t(position) > text.size())
        return ZVError("string_set_byte_at : index beyond end of string");
    text[size_t(position) - 1] = static_cast<char>(value & 0xFF);
    SetText(result, text);
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const char* text = ZVGetString(args, 1);
    if (sub.empty()) {
        SetNumber(result, 1.0);
        return;
    }
    SetNumber(result, double(FindForward(text, sub.c_str(), text, 0)));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const char* text = ZVGetString(args, 1);
    const int32_t start = ZVGetInt32(args, 2);
    if (start < 0) {
        SetNumber(result, 0.0);
        return;
    }
    const int64_t s = start < 2 ? 1 : start;
    if (sub.empty()) {
        SetNumber(result, double(s));
        return;
    }
    int64_t done = 0;
    // When the start lies beyond the text, `from` rests on the terminator and the search gives 0.
    // For "a" in "banana" from 3, two characters are stepped and the match at index 3 gives 4.
    const char* from = Advance(text, s - 1, &done);
    SetNumber(result, double(FindForward(text, sub.c_str(), from, done)));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const char* text = ZVGetString(args, 1);
    const int64_t count = utf8_strlen(text);
    // Tested before the empty `sub`, so an empty text gives 0 here, whereas string_pos gives 1 for
    // an empty `sub` in any text.
    if (count == 0 || sub.size() > std::strlen(text)) {
        SetNumber(result, 0.0);
        return;
    }
    if (sub.empty()) {
        SetNumber(result, double(count));
        return;
    }
    SetNumber(result, double(FindBackward(text, sub.c_str(), count - 1)));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const char* text = ZVGetString(args, 1);
    const int32_t start = ZVGetInt32(args, 2);
    const int64_t count = utf8_strlen(text);
    if (start <= 0 || count == 0 || sub.size() > std::strlen(text)) {
        SetNumber(result, 0.0);
        return;
    }
    // The start is cut to the last character and turned into an index. For "an" in "banana" with
    // start 3, the search begins at index 2 and finds the match at index 1, giving 2.
    const int64_t last = (int64_t{start} > count ? count : int64_t{start}) - 1;
    if (sub.empty()) {
        SetNumber(result, double(last + 1));
        return;
    }
    SetNumber(result, double(FindBackward(text, sub.c_str(), last)));
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    const int32_t position = ZVGetInt32(args, 1);
    const int32_t count = ZVGetInt32(args, 2);
    const char* from = AtPosition(text, position);
    if (!from || !*from || count <= 0) {
        SetText(result, "");
        return;
    }
    // Advance stops at the terminator, so a count past the end takes what is left. Position 2 and
    // count 3 of "hello" give "ell", and count 99 gives "ello".
    const char* to = Advance(from, count);
    SetText(result, from, size_t(to - from));
}
