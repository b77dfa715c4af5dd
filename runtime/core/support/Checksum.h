// CRC-32 over the reflected polynomial 0xEDB88320, as used for value hashing and
// buffer checksums; no variant applies the final complement.
#pragma once

#include <cstdint>

extern uint32_t g_crcTable[256];
extern bool g_crcTableInitialised;

// Builds the table once; later calls do nothing.
void InitFastCRC();
// True when every table entry equals the bit-by-bit computation.
bool CheckFastCRC();

// Zero-terminated text; an empty text gives 0xFFFFFFFF.
uint32_t CalcCRC(const char* text);
// Zero-terminated text, continued from `start`.
uint32_t CalcCRC(const char* text, uint32_t start);
// `length` bytes; 0xFFFFFFFF for a length of 0 or less.
uint32_t CalcCRC(const void* data, int length);
// `length` bytes continued from `start`; `start` for a length of 0 or less.
uint32_t CalcCRC(const void* data, int length, uint32_t start);
// The 4 bytes of the integer, lowest first.
uint32_t CalcCRC(int value);
// The 8 bytes of the integer, lowest first.
uint32_t CalcCRC(uint64_t value);
// As CalcCRC(text); a null text gives 0xFFFFFFFF.
uint32_t CalcCRC_string(const char* text);
