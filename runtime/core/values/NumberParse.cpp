// Text-to-number parsing with digit groups.
#include "runtime/core/values/NumberParse.h"

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <type_traits>

#include "runtime/core/support/Error.h"

uint8_t g_strictStringNumberConversion = 1;

namespace {

int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Continues a number that the standard conversion stopped at `*end`: each run
// of underscores followed by a digit group g appends g in the base. A run not
// followed by a digit ends the number right after the run. Arithmetic wraps in
// the unsigned type T, as the fixed-width conversions do.
template <typename T>
T ApplyDigitGroups(T value, const char** end, int base) {
    const char* p = *end;
    while (*p == '_') {
        while (*p == '_') ++p;
        if (!is_base_digit(static_cast<unsigned char>(*p), base)) break;
        T group = 0;
        T scale = 1;
        while (is_base_digit(static_cast<unsigned char>(*p), base)) {
            group = group * static_cast<T>(base) + static_cast<T>(DigitValue(static_cast<unsigned char>(*p)));
            scale = scale * static_cast<T>(base);
            ++p;
        }
        value = value * scale + group;
    }
    *end = p;
    return value;
}

// The prefix of `text`: 16 for "0x", 2 for "0b", else 0.
int PrefixBase(const char* text) {
    if (text[0] == '0' && text[1] == 'x') return 16;
    if (text[0] == '0' && text[1] == 'b') return 2;
    return 0;
}

// Where the digits of a whole-number text start, and their base: past a
// two-character base prefix that base, else the text itself in base 10.
const char* DigitsStart(const char* text, int* base) {
    const int prefixed = PrefixBase(text);
    if (prefixed == 0) return text;
    *base = prefixed;
    return text + 2;
}

}  // namespace

bool is_base_digit(int c, int base) {
    if (base > 36) return false;
    if (base <= 10) return c >= '0' && c < '0' + base;
    if (c >= '0' && c <= '9') return true;
    return c >= 'A' && c < 'A' + (base - 10);
}

bool tryParseInt32(const char* text, int& value) {
    if (text == nullptr) return false;
    int base = 10;
    const char* start = DigitsStart(text, &base);
    char* e = nullptr;
    const long raw = std::strtol(start, &e, base);
    const char* end = e;
    uint32_t v = static_cast<uint32_t>(raw);
    v = ApplyDigitGroups<uint32_t>(v, &end, base);
    value = static_cast<int>(v);
    return end > start && *end == '\0';
}

bool tryParseInt64(const char* text, long long& value) {
    if (text == nullptr) return false;
    int base = 10;
    const char* start = DigitsStart(text, &base);
    char* e = nullptr;
    const unsigned long long raw = std::strtoull(start, &e, base);
    const char* end = e;
    const uint64_t v = ApplyDigitGroups<uint64_t>(raw, &end, base);
    value = static_cast<long long>(v);
    return end > start && *end == '\0';
}

bool tryParseDouble(const char* text, double& value) {
    if (text == nullptr) return false;
    const char* end = text;
    const int base = PrefixBase(text);
    if (base != 0) {
        const char* start = text + 2;
        char* e = nullptr;
        const unsigned long long raw = std::strtoull(start, &e, base);
        end = e;
        const uint64_t v = ApplyDigitGroups<uint64_t>(raw, &end, base);
        value = static_cast<double>(static_cast<int64_t>(v));
        if (end == start) return false;
    } else {
        char* e = nullptr;
        value = std::strtod(text, &e);
        end = e;
        if (end == text) {
            if (std::strncmp(text, "ref ", 4) != 0) return false;
            const char* rest = text + 4;
            value = std::strtod(rest, &e);
            end = e;
            if (end == rest) return false;
        }
    }
    return g_strictStringNumberConversion == 0 || *end == '\0';
}

bool tryParseBool(const char* text, bool& value) {
    if (text == nullptr) return false;
    double d = 0.0;
    if (tryParseDouble(text, d)) {
        value = d > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        value = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) {
        value = false;
        return true;
    }
    return false;
}

namespace {

template <typename T>
T UnderbarStrto(const char* text, char** end, int base) {
    const char* p = text;
    if (base < 2) {
        // No digit alphabet below base 2 (and strtol's own base-0 guessing is not this rule): read nothing.
        if (end) *end = const_cast<char*>(text);
        return 0;
    }
    if (base > 36) {
        // Bases beyond the digit alphabet: the number is a run of underscores only.
        while (*p == '_') ++p;
        if (end) *end = const_cast<char*>(p);
        return 0;
    }
    char* e = nullptr;
    T v = static_cast<T>(sizeof(T) == 4 ? std::strtol(text, &e, base) : std::strtoll(text, &e, base));
    p = e;
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    if (p != text) v = static_cast<T>(ApplyDigitGroups<U>(static_cast<U>(v), &p, base));
    if (end) *end = const_cast<char*>(p);
    return v;
}

}  // namespace

long underbar_strtol(const char* text, char** end, int base) {
    return static_cast<int32_t>(UnderbarStrto<int32_t>(text, end, base));
}

long long underbar_strtoll(const char* text, char** end, int base) { return UnderbarStrto<int64_t>(text, end, base); }

std::string ConversionEcho(const char* text) {
    if (text == nullptr) return std::string();
    constexpr int kMaxCharacters = 64;
    const char* p = text;
    for (int n = 0; *p != '\0'; ++n) {
        if (n == kMaxCharacters) return std::string(text, p) + "...";
        ++p;
        // Continuation bytes belong to the character already counted.
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
    }
    return std::string(text);
}

double ConvertStringToDouble(const char* text, bool report, bool* failed) {
    double value = 0.0;
    if (!tryParseDouble(text, value)) {
        if (failed) *failed = true;
        if (report) ZVError("unable to convert string \"%s\" to float", ConversionEcho(text).c_str());
    }
    return value;
}

bool ConvertStringToBool(const char* text, bool report, bool* failed) {
    bool value = false;
    if (!tryParseBool(text, value)) {
        if (failed) *failed = true;
        if (report) ZVError("unable to convert string \"%s\" to bool", ConversionEcho(text).c_str());
        return false;
    }
    return value;
}

int64_t ConvertStringToInt64(const char* text, bool report, bool* failed) {
    long long value = 0;
    if (!tryParseInt64(text, value)) {
        if (failed) *failed = true;
        if (report) ZVError("unable to convert string \"%s\" to int64", ConversionEcho(text).c_str());
    }
    return value;
}

bool CheckConstName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!letter(*p) && !(*p >= '0' && *p <= '9')) return false;
    return true;
}
