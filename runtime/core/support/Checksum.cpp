// CRC-32 without final complement.
#include "runtime/core/support/Checksum.h"

#include <cstring>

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

// Slicing by 8: table k gives the CRC of a byte followed by k zero bytes, so
// eight bytes are folded in with eight independent lookups. Table 0 is
// g_crcTable; the others are built with it.
uint32_t g_sliceTables[7][256];

void BuildSliceTables() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = g_crcTable[i];
        for (int k = 0; k < 7; ++k) {
            c = (c >> 8) ^ g_crcTable[c & 0xFF];
            g_sliceTables[k][i] = c;
        }
    }
}

inline uint32_t Load32(const uint8_t* p) {
    // Bytes in little-endian order, whatever the address's alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Bytes(const void* data, size_t length, uint32_t crc) {
    EnsureTable();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t(&t)[7][256] = g_sliceTables;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t one = Load32(p) ^ crc;
        const uint32_t two = Load32(p + 4);
        crc = t[6][one & 0xFF] ^ t[5][(one >> 8) & 0xFF] ^ t[4][(one >> 16) & 0xFF] ^ t[3][one >> 24] ^
              t[2][two & 0xFF] ^ t[1][(two >> 8) & 0xFF] ^ t[0][(two >> 16) & 0xFF] ^ g_crcTable[two >> 24];
    }
    for (; length > 0; --length) crc = Step(crc, *p++);
    return crc;
}

uint32_t Text(const char* text, uint32_t crc) { return Bytes(text, std::strlen(text), crc); }

}  // namespace

void InitFastCRC() {
    if (g_crcTableInitialised) return;
    for (uint32_t i = 0; i < 256; ++i) g_crcTable[i] = TableEntry(i);
    BuildSliceTables();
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
    return Bytes(data, static_cast<size_t>(length), 0xFFFFFFFFu);
}

uint32_t CalcCRC(const void* data, int length, uint32_t start) {
    if (length <= 0) return start;
    return Bytes(data, static_cast<size_t>(length), start);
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
