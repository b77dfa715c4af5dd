// Small support routines of the runtime core: bit helpers, path and text
// widening helpers, a plain byte buffer, and the skeletal-animation error record.
#pragma once

#include <string>

#include <cstdint>

// The least power of two at or above v (0 gives 0, 1 gives 1).
uint32_t NextPowerOfTwo(uint32_t v);
// floor(log2 v) for v >= 1.
int FastLog2(uint32_t v);
bool IsBigEndian();

// A new memory-manager text: the path up to its last '/' or '\\', with the
// separator when `keepSeparator`; an empty text when there is none.
char* ExtractFilePath(const char* path, bool keepSeparator);
// A new zero-terminated array of 16-bit units, each byte widened with its sign.
uint16_t* ASCIIToUnicode(const char* text);
// A new zero-terminated text of the low byte of each unit.
char* UnicodeToASCII(const uint16_t* units);

// A plain byte buffer over caller-owned memory.
struct Buffer {
    uint8_t* m_pData = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;

    // Copy `length` bytes at the position and advance; nothing when they do not fit.
    void WriteByteArray(uint32_t length, const uint8_t* bytes);
    void ReadByteArray(uint32_t length, uint8_t* bytes);
};

extern char g_lastSpineError[1024];
extern int g_totalSpineErrors;
// Prints "Spine Error:%s\n", keeps the text (cut to 1023 bytes) and counts it.
void ReportSpineError(const char* text);

// printf-style formatting into a std::string (of any length).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
