// CRC-32 without final complement.
#include "runtime/core/support/Checksum.h"

uint32_t g_crcTable[256];
bool g_crcTableInitialised = false;

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

uint32_t TableEntry(uint32_t i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    return c;
}

// Every entry point builds the table on first use: a checksum taken before
// start-up has built it must not run over an all-zero table.
inline void EnsureTable() {
    if (!g_crcTableInitialised) InitFastCRC();
}

inline uint32_t Step(uint32_t crc, uint8_t byte) { return (crc >> 8) ^ g_crcTable[(crc ^ byte) & 0xFF]; }

uint32_t Text(const char* text, uint32_t crc) {
    EnsureTable();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) crc = Step(crc, *p);
    return crc;
}

uint32_t Bytes(const void* data, int length, uint32_t crc) {
    EnsureTable();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int i = 0;
    for (; i + 1 < length; i += 2) {
        crc = Step(crc, p[i]);
        crc = Step(crc, p[i + 1]);
    }
    if (i < length) crc = Step(crc, p[i]);
    return crc;
}

}  // namespace

void InitFastCRC() {
    if (g_crcTableInitialised) return;
    for (uint32_t i = 0; i < 256; ++i) g_crcTable[i] = TableEntry(i);
    g_crcTableInitialised = true;
}

bool CheckFastCRC() {
    for (uint32_t i = 0; i < 256; ++i)
        if (g_crcTable[i] != TableEntry(i)) return false;
    return true;
}

uint32_t CalcCRC(const char* text) { return Text(text, 0xFFFFFFFFu); }

uint32_t CalcCRC(const char* text, uint32_t start) { return Text(text, start); }

uint32_t CalcCRC(const void* data, int length) {
    if (length <= 0) return 0xFFFFFFFFu;
    return Bytes(data, length, 0xFFFFFFFFu);
}

uint32_t CalcCRC(const void* data, int length, uint32_t start) {
    if (length <= 0) return start;
    return Bytes(data, length, start);
}

uint32_t CalcCRC(int value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Bytes(bytes, 4, 0xFFFFFFFFu);
}

uint32_t CalcCRC(uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
    return Bytes(bytes, 8, 0xFFFFFFFFu);
}

uint32_t CalcCRC_string(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    return Text(text, 0xFFFFFFFFu);
}
