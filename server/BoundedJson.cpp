/*
 * Scans a text's brackets before handing it to the parser, so that a too deeply nested one never
 * becomes a document.
 */
#include "server/BoundedJson.h"

namespace tovarin::server {

bool nestsTooDeep(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, whatever it is
      } else if (c == '"') {
        inString = false;
      }
      // Brackets inside strings do not count: ["[["] reaches depth 1.
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // The 128th open bracket still passes, the 129th ends the scan.
        if (++depth > kMaxJsonDepth) return true;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth; the parser rejects such text
        // later.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

bool looksLikeJson(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

std::optional<ServiceJson> parseBoundedJson(std::string_view text) {
  if (nestsTooDeep(text)) return std::nullopt;
  auto json = ServiceJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

}  // namespace tovarin::server
