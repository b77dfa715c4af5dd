#include "shared/CipherEscapes.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tovarin::shared {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kHighSurrogates = 0xD800, kLowSurrogates = 0xDC00, kSurrogatesEnd = 0xE000;
constexpr std::uint32_t kPlaneSize = 0x10000;
constexpr std::size_t kEscapeLength = 6;  // "\uXXXX"

bool printable(std::uint32_t code) { return code >= 32 && code <= 126; }

// The code points of a UTF-8 text; a byte that starts no valid sequence
// stands for itself as U+FFFD.
std::vector<std::uint32_t> codePoints(std::string_view text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        std::uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1Fu : extra == 2 ? c & 0x0Fu : c & 0x07u;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((t >> 6) != 2) ok = false;
            code = (code << 6) | (t & 0x3Fu);
        }
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < kPlaneSize) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendUnit(std::string& out, std::uint32_t unit) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit & 0xFFFF));
    out += hex;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of a "\uXXXX" at position i of the text, or -1.
int unitAt(std::string_view text, std::size_t i) {
    if (i + kEscapeLength > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t k = i + 2; k < i + kEscapeLength; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

}  // namespace

std::string escapeForCipher(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::uint32_t code : codePoints(text)) {
        if (code == '\\') {
            out += "\\\\";
        } else if (printable(code)) {
            out += static_cast<char>(code);
        } else if (code >= kPlaneSize) {
            code -= kPlaneSize;
            appendUnit(out, kHighSurrogates + (code >> 10));
            appendUnit(out, kLowSurrogates + (code & 0x3FF));
        } else {
            appendUnit(out, code);
        }
    }
    return out;
}

std::string unescapeFromCipher(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        const int unit = unitAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        auto code = static_cast<std::uint32_t>(unit);
        i += kEscapeLength;
        if (code >= kHighSurrogates && code < kLowSurrogates) {
            const int low = unitAt(text, i);
            if (low >= static_cast<int>(kLowSurrogates) && low < static_cast<int>(kSurrogatesEnd)) {
                code =
                    kPlaneSize + ((code - kHighSurrogates) << 10) + (static_cast<std::uint32_t>(low) - kLowSurrogates);
                i += kEscapeLength;
            } else {
                code = kReplacement;
            }
        } else if (code >= kLowSurrogates && code < kSurrogatesEnd) {
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

}  // namespace tovarin::shared
