#include "server/TransferCodings.h"

#include <string>
#include <vector>

namespace tovarin::server {
namespace {

constexpr std::string_view kChunked = "chunked";
constexpr std::string_view kBlanks = " \t";

// RFC 9110's tchar.
bool isTokenCharacter(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isTokenCharacter(c)) return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// One coding of the list: its name, and whether parameters follow it
// (`token *( OWS ";" OWS token "=" ( token / quoted-string ) )`, the values
// only checked as far as the list's commas allow: no coding this service
// decodes takes any).
struct Coding {
  std::string_view name;
  bool parameters = false;
};

bool readCoding(std::string_view element, Coding* out) {
  const auto semicolon = element.find(';');
  out->name = trimmed(element.substr(0, semicolon));
  out->parameters = semicolon != std::string_view::npos;
  if (!isToken(out->name)) return false;
  if (!out->parameters) return true;
  std::string_view rest = element.substr(semicolon + 1);
  while (true) {
    const auto next = rest.find(';');
    const std::string_view parameter = trimmed(rest.substr(0, next));
    const auto equals = parameter.find('=');
    if (equals == std::string_view::npos || !isToken(trimmed(parameter.substr(0, equals))))
      return false;
    if (trimmed(parameter.substr(equals + 1)).empty()) return false;
    if (next == std::string_view::npos) return true;
    rest = rest.substr(next + 1);
  }
}

}  // namespace

TransferCodings judgeTransferCodings(bool present, std::string_view codings, bool http10) {
  if (!present) return TransferCodings::None;
  // An HTTP/1.0 message is not framed by its codings.
  if (http10) return TransferCodings::Malformed;
  std::vector<Coding> list;
  std::size_t at = 0;
  while (at <= codings.size()) {
    const auto comma = codings.find(',', at);
    const std::string_view element =
        codings.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    // A list may hold empty elements; they name nothing.
    if (!trimmed(element).empty()) {
      Coding coding;
      if (!readCoding(element, &coding)) return TransferCodings::Malformed;
      list.push_back(coding);
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (list.empty()) return TransferCodings::Malformed;
  // The body's length is told only by "chunked" last, and applied once.
  const Coding& last = list.back();
  if (!equalsIgnoringCase(last.name, kChunked)) return TransferCodings::Malformed;
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    if (equalsIgnoringCase(list[i].name, kChunked)) return TransferCodings::Malformed;
  if (list.size() > 1 || last.parameters) return TransferCodings::NotImplemented;
  return TransferCodings::Chunked;
}

}  // namespace tovarin::server
