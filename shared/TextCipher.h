// The application's text cipher: a position-keyed shift over the printable range
// (codes 32-126) that keeps stored secrets out of plain sight in account files.
#pragma once

#include <string>
#include <string_view>

namespace tovarin::shared {

// Number of characters of the fixed key string; positions repeat after it.
inline constexpr std::size_t kCipherKeyLength = 991;

// The fixed key string (991 characters, codes 33-126). Changing it makes every
// stored enciphered text unreadable.
std::string_view cipherKey();

// Enciphers a UTF-8 text. Every code point becomes one character in 32-126:
// codes below 32 count as a space, codes above 126 as code 126.
std::string encipher(std::string_view text);

// Deciphers a text made by encipher(); same clamping of its input.
std::string decipher(std::string_view text);

}  // namespace tovarin::shared
