// Small support routines of the runtime core.
#include "runtime/core/support/SupportFunctions.h"

#include <cstdarg>

#include <cstdio>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"

char g_lastSpineError[1024];
int g_totalSpineErrors = 0;

namespace {

constexpr int kDeBruijnTable[32] = {0, 9,  1,  10, 13, 21, 2,  29, 11, 14, 16, 18, 22, 25, 3, 30,
                                    8, 12, 20, 28, 15, 17, 24, 7,  19, 27, 23, 6,  26, 5,  4, 31};

char* NewText(const char* src, size_t length) {
    char* out = static_cast<char*>(ZV_ALLOC(length + 1));
    if (length) std::memcpy(out, src, length);
    out[length] = '\0';
    return out;
}

}  // namespace

uint32_t NextPowerOfTwo(uint32_t v) {
    if (v == 0) return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

int FastLog2(uint32_t v) {
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return kDeBruijnTable[(v * 0x07C4ACDDu) >> 27];
}

bool IsBigEndian() { return false; }

char* ExtractFilePath(const char* path, bool keepSeparator) {
    if (!path) return NewText("", 0);
    // '/' and '\\' never occur inside a multi-byte UTF-8 sequence, so a byte
    // search finds the same separator as a character search.
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p;
    if (!last) return NewText("", 0);
    const size_t length = size_t(last - path) + (keepSeparator ? 1 : 0);
    return NewText(path, length);
}

uint16_t* ASCIIToUnicode(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    uint16_t* out = static_cast<uint16_t*>(ZV_ALLOC((n + 1) * sizeof(uint16_t)));
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(text[i])));
    out[n] = 0;
    return out;
}

char* UnicodeToASCII(const uint16_t* units) {
    size_t n = 0;
    if (units)
        while (units[n]) ++n;
    char* out = static_cast<char*>(ZV_ALLOC(n + 1));
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(units[i] & 0xFF);
    out[n] = '\0';
    return out;
}

void Buffer::WriteByteArray(uint32_t length, const uint8_t* bytes) {
    if (uint64_t(m_Position) + length > m_Size) return;
    std::memcpy(m_pData + m_Position, bytes, length);
    m_Position += length;
}

void Buffer::ReadByteArray(uint32_t length, uint8_t* bytes) {
    if (uint64_t(m_Position) + length > m_Size) return;
    std::memcpy(bytes, m_pData + m_Position, length);
    m_Position += length;
}

void ReportSpineError(const char* text) {
    if (!text) text = "";
    dbg_csol.Output("Spine Error:%s\n", text);
    std::snprintf(g_lastSpineError, sizeof g_lastSpineError, "%s", text);
    ++g_totalSpineErrors;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}
