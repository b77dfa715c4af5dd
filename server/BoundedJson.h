// JSON the service reads from files (uploaded, stored, the operator's
// catalogue), held to a nesting depth. The parser itself needs no stack for
// depth, but copying, comparing and writing a document recurse once per
// level: a file nested 100,000 levels overflowed the stack there. So a text
// nested deeper than kMaxJsonDepth is never parsed into a document at all,
// and uploads of such texts are refused with a reason.
//
// The application's own reader takes no text nested this deep either, so
// whatever it reads as JSON, the service reads too; its files are a few
// levels deep.
#pragma once

#include "server/JsonMembers.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovarin::server {

inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether the text opens more than kMaxJsonDepth brackets ("[" or "{", outside
// strings) at once. Exact for JSON; a scan without recursion or allocation.
bool nestsTooDeep(std::string_view text);

// Whether the text is meant as JSON: its first character after blanks opens
// an object or a list.
bool looksLikeJson(std::string_view text);

// The text as a document; nothing when it is not JSON or nests too deep.
std::optional<ServiceJson> parseBoundedJson(std::string_view text);

}  // namespace tovarin::server
