// Radix conversion, case changes and the comma-tolerant number reader.
#include "runtime/core/support/TextConvert.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

char* _itoa(int value, char* buffer, int radix) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Indexed at remainder + 35, so the negative remainders of a negative
    // value give the same digits as the positive ones.
    static const char kDigits[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    char* p = buffer;
    int v = value;
    do {
        const int rest = v / radix;
        *p++ = kDigits[35 + (v - rest * radix)];
        v = rest;
    } while (v != 0);
    if (value < 0) *p++ = '-';
    *p = '\0';
    for (char *a = buffer, *b = p - 1; a < b; ++a, --b) {
        const char t = *a;
        *a = *b;
        *b = t;
    }
    return buffer;
}

char* strlwr(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (std::isupper(static_cast<unsigned char>(*p))) *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* strupr(char* text) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (std::islower(static_cast<unsigned char>(*p))) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

double MyStrToFloat(const char* text) {
    if (!text || !*text) return 0.0;
    const size_t n = std::strlen(text);
    if (n >= 64) return 0.0;
    char copy[64];
    std::memcpy(copy, text, n + 1);
    for (char* p = copy; *p; ++p)
        if (*p == ',') *p = '.';
    return std::atof(copy);
}
