// Integer-to-text in any radix, in-place case changes and the comma-tolerant
// number reader: small text helpers the whole runtime shares.
#pragma once

#include <cstdint>

// Writes value in radix 2 to 36 into buffer (lower-case letters, a "-" for a
// negative value in every radix) and returns buffer; other radices write "".
char* _itoa(int value, char* buffer, int radix);
// In place: every byte the C library classes as upper (lower) case becomes
// lower (upper) case. Returns text.
char* strlwr(char* text);
char* strupr(char* text);
// A number read from text in which "," counts as the decimal point; 0 for a
// null or empty text, or one of 64 bytes or more.
double MyStrToFloat(const char* text);
