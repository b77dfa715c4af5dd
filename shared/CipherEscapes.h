// The escapes that carry any text through the text cipher, which keeps only
// the codes 32-126: the application writes the account name so before it
// enciphers it as a teacher's proof, and undoes them after deciphering, so
// whoever checks or writes that proof must escape exactly as it does.
//
// Invariants: escapeForCipher gives printable ASCII only (codes 32-126); for
// valid UTF-8, unescapeFromCipher(escapeForCipher(t)) == t. A byte that
// starts no valid UTF-8 sequence stands for U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tovarin::shared {

// "\" doubled and every character outside 32-126 as "\u" and four lower-case
// hex digits (two such for characters beyond the first 65536).
std::string escapeForCipher(std::string_view text);

// The reverse: "\\" becomes "\", "\uXXXX" (a surrogate pair as one
// character, a lone surrogate as U+FFFD) the character in UTF-8; any other
// "\" stays, so texts stored before the escapes read as they did.
std::string unescapeFromCipher(std::string_view text);

}  // namespace tovarin::shared
