// Text-to-number parsing: decimal numbers, 0x hexadecimal and 0b binary
// integers, with underscores allowed between groups of digits.
#pragma once

#include <cstdint>
#include <string>

// When 1 a double is accepted only when the whole text is a number.
extern uint8_t g_strictStringNumberConversion;

bool tryParseInt32(const char* text, int& value);
bool tryParseInt64(const char* text, long long& value);
bool tryParseDouble(const char* text, double& value);
// A number above 0.5 is true; otherwise "true" or "false" in any letter case.
bool tryParseBool(const char* text, bool& value);

// The offending text as a conversion error echoes it: whole up to 64 UTF-8
// characters, else its first 64 and "...", so a long string cannot flood the message.
std::string ConversionEcho(const char* text);

// tryParseDouble; on failure sets *failed and, when report is set, raises
// "unable to convert string \"%s\" to float". Returns the parsed value.
double ConvertStringToDouble(const char* text, bool report, bool* failed);
// tryParseBool; on failure sets *failed, reports when asked, returns false.
bool ConvertStringToBool(const char* text, bool report, bool* failed);
// tryParseInt64; on failure sets *failed, reports when asked, returns the parsed value.
int64_t ConvertStringToInt64(const char* text, bool report, bool* failed);

// Whether a name can be a constant's: a letter or underscore, then letters,
// digits and underscores.
bool CheckConstName(const char* name);

long underbar_strtol(const char* text, char** end, int base);
long long underbar_strtoll(const char* text, char** end, int base);
bool is_base_digit(int c, int base);
