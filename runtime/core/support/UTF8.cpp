// UTF-8 helpers. Every sequence decodes to something; a sequence cut short by
// the terminator decodes with the missing bytes as zero and never reads or
// steps past the terminator.
#include "runtime/core/support/UTF8.h"

#include <cstddef>
#include <cstring>

namespace {

inline int LeadSize(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    if (b & 0x20) return 3;
    return 2;
}

// Decodes the character at p; *size receives the bytes it covers, cut at the terminator.
inline uint32_t Decode(const unsigned char* p, int* size) {
    const unsigned char b = p[0];
    const int n = LeadSize(b);
    unsigned char c[3] = {0, 0, 0};
    int got = 1;
    for (int k = 1; k < n; ++k) {
        if (p[k] == 0) break;
        c[k - 1] = p[k];
        ++got;
    }
    *size = got;
    switch (n) {
        case 1:
            return b;
        case 4:
            return (uint32_t{b & 7u} << 18) | (uint32_t{c[0] & 0x3Fu} << 12) | (uint32_t{c[1] & 0x3Fu} << 6) |
                   (c[2] & 0x3Fu);
        case 3:
            return (uint32_t{b & 0x0Fu} << 12) | (uint32_t{c[0] & 0x3Fu} << 6) | (c[1] & 0x3Fu);
        default:
            return (uint32_t{b & 0x1Fu} << 6) | (c[0] & 0x3Fu);
    }
}

inline uint32_t Extract(const unsigned char** p) {
    int size = 1;
    const uint32_t ch = Decode(*p, &size);
    if (**p != 0) *p += size;
    return ch;
}

inline uint32_t AsciiLower(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

}  // namespace

uint32_t utf8_extract_char(const char** text) {
    const unsigned char* p = U(*text);
    const uint32_t ch = Extract(&p);
    *text = reinterpret_cast<const char*>(p);
    return ch;
}

uint32_t utf8_get_char(const char* text) {
    int size = 1;
    return Decode(U(text), &size);
}

const char* utf8_next_char(const char** text) {
    utf8_extract_char(text);
    return *text;
}

int utf8_char_size(const char* text) { return LeadSize(*U(text)); }

int utf8_char_size(uint32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c <= 0xFFFF) return 3;
    return 4;
}

int utf8_set_char(char* out, uint32_t c) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | ((c >> 18) & 7));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

void utf8_add_char(char** out, uint32_t c) { *out += utf8_set_char(*out, c); }

int utf8_strlen(const char* text) {
    // The length is found first so that the word-wise count reads only bytes
    // of the text: characters = bytes - continuation bytes (10xxxxxx).
    const size_t n = std::strlen(text);
    const unsigned char* p = U(text);
    size_t continuation = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A byte is a continuation byte when bit 7 is set and bit 6 clear.
        const uint64_t marks = w & ~(w << 1) & 0x8080808080808080ull;
        continuation += static_cast<size_t>(__builtin_popcountll(marks));
    }
    for (; i < n; ++i)
        if ((p[i] & 0xC0) == 0x80) ++continuation;
    return static_cast<int>(n - continuation);
}

void utf8_strcpy(char* dest, const char* text) { std::memcpy(dest, text, std::strlen(text) + 1); }

int utf8_strcmp(const char* a, const char* b) {
    const unsigned char* pa = U(a);
    const unsigned char* pb = U(b);
    uint32_t ca = 0;
    uint32_t cb = 0;
    do {
        ca = Extract(&pa);
        cb = Extract(&pb);
        if (ca == 0) break;
    } while (ca == cb);
    return static_cast<int>(ca - cb);
}

int utf8_stricmp(const char* a, const char* b) {
    const unsigned char* pa = U(a);
    const unsigned char* pb = U(b);
    for (;;) {
        const uint32_t ca = Extract(&pa);
        const uint32_t cb = Extract(&pb);
        if (AsciiLower(ca) != AsciiLower(cb)) return static_cast<int>(ca - cb);
        if (ca == 0) return 0;
    }
}

int utf8_strncmp(const char* a, const char* b, int n) {
    if (n < 1) n = 1;
    const unsigned char* pa = U(a);
    const unsigned char* pb = U(b);
    for (;;) {
        const uint32_t ca = Extract(&pa);
        const uint32_t cb = Extract(&pb);
        if (ca == 0 || ca != cb) return static_cast<int>(ca - cb);
        if (--n == 0) return 0;
    }
}

const char* utf8_strstr(const char* haystack, const char* needle) {
    const int lh = utf8_strlen(haystack);
    const int ls = utf8_strlen(needle);
    const char* p = haystack;
    for (int i = 0; i < lh; ++i) {
        if (utf8_strncmp(p, needle, ls) == 0) return p;
        utf8_next_char(&p);
    }
    return nullptr;
}

const char* utf8_strrchr(const char* text, int c1, int c2) {
    const unsigned char* t = U(text);
    const unsigned char k1 = static_cast<unsigned char>(c1);
    const unsigned char k2 = static_cast<unsigned char>(c2);
    std::ptrdiff_t i = static_cast<ptrdiff_t>(std::strlen(text));
    while (i >= 0) {
        const unsigned char b = t[i];
        if (b < 0x80) {
            if (b == k1 || b == k2) return text + i;
            --i;
            continue;
        }
        int size = 1;
        const unsigned char ch = static_cast<unsigned char>(Decode(t + i, &size));
        if (ch == k1 || ch == k2) return text + i;
        if ((b & 0xC0) == 0x80) {
            // From a character's last byte, step back to its lead byte.
            --i;
            while (i > 0 && (t[i] & 0xC0) == 0x80) --i;
        } else {
            --i;
        }
    }
    return nullptr;
}

bool utf8_is_space(const char* text) {
    const uint32_t c = utf8_get_char(text);
    if ((c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E) return true;
    if (c >= 0x2000 && c <= 0x200D) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}
