/*
 * Takes apart the text of requests (form bodies, account and file addresses, percent-encoded
 * queries, catalogue paths) and judges whether emails, passwords and file names are acceptable.
 * FormBody cuts a body at "&" and "=" and leaves its values escaped, so unescapeText belongs after
 * the split: an unescaped "&" would cut a value in two. escapeText and unescapeText share one
 * token table, and the address parsers lean on the characters that passwordProblem refuses. The
 * two functions ending in Problem answer with an empty string for acceptable input and a message
 * otherwise. Nothing here keeps state between calls outside a FormBody object.
 */
#include "server/Protocol.h"

#include <algorithm>
#include <array>

namespace tovarin::server {
namespace {

// No token contains any of the four characters, so escapeText can replace them one after another
// without a later pass damaging the tokens of an earlier one. Each key must stay one character
// long, since tokenAt returns only its first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTokens{{
    {"&", "QwErTy[AND]"},
    {"=", "QwErTy[EQUALS]"},
    {"+", "QwErTy[PLUS]"},
    {"%", "QwErTy[PERCENT]"},
}};

// `from` must not be empty: find would then hit at the same place forever. Inserted text is not
// searched again, because the search runs over `text` and not over `out`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

constexpr std::string_view kTokenStart = "QwErTy[";

// The token at the start of `text` and the character it stands for, if any.
std::optional<std::pair<char, std::size_t>> tokenAt(std::string_view text) {
  // Turns away a "Q" of ordinary text with one comparison, before the table is walked.
  if (text.substr(0, kTokenStart.size()) != kTokenStart) return std::nullopt;
  for (const auto& [ch, token] : kTokens) {
    if (text.substr(0, token.size()) == token) return std::pair{ch[0], token.size()};
  }
  return std::nullopt;
}

// Calls plain(run) for each stretch of plain text and decoded(char) for each
// token, in the text's order.
template <typename Plain, typename Decoded>
void scanTokens(std::string_view text, Plain&& plain, Decoded&& decoded) {
  // `at` is where the search goes on and `runStart` is where the plain text not yet handed out
  // begins. With "QQwErTy[AND]x" the first "Q" is no token, so only `at` moves, to 1; the token at
  // 1 then yields plain("Q") and decoded('&'), both positions become 12, and the rest is
  // plain("x"). A run may be empty.
  std::size_t at = 0;
  std::size_t runStart = 0;
  while (true) {
    const std::size_t hit = text.find('Q', at);
    if (hit == std::string_view::npos) break;
    if (const auto token = tokenAt(text.substr(hit))) {
      plain(text.substr(runStart, hit - runStart));
      decoded(token->first);
      at = runStart = hit + token->second;
    } else {
      at = hit + 1;
    }
  }
  plain(text.substr(runStart));
}

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Compared with the dot and with case, so ".INFO" is not accepted.
constexpr std::array<std::string_view, 6> kAcceptedExtensions{".ag",   ".events", ".course",
                                                              ".info", ".img",    ".ics"};

}  // namespace

FormBody::FormBody(std::string_view body, std::size_t maxFields, std::string_view tailField)
    : raw_(body) {
  std::size_t at = 0;
  while (at <= body.size()) {
    std::size_t end = body.find('&', at);
    if (end == std::string_view::npos) end = body.size();
    std::string_view part = body.substr(at, end - at);
    // The tail field may hold bare "&" characters, so it runs on to the last "&key=" of the body.
    // With the tail field "f", "n=1&f=a&b&key=k" first gives "f=a", ending at 7; the last "&key="
    // is at 9, so the part becomes "f=a&b" and the next one is "key=k". Without a later "&key="
    // the ordinary split stands.
    if (!tailField.empty() && part.substr(0, part.find('=')) == tailField) {
      const std::size_t key = body.rfind("&key=");
      if (key != std::string_view::npos && key > end) {
        end = key;
        part = body.substr(at, end - at);
      }
    }
    if (!part.empty()) {
      // Checked before adding, so exactly `maxFields` non-empty parts are still accepted; empty
      // parts do not count. One more drops them all, and get then finds nothing rather than part
      // of a form.
      if (fields_.size() == maxFields) {
        fields_.clear();
        fields_.shrink_to_fit();
        tooMany_ = true;
        return;
      }
      const std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        fields_.emplace_back(part, std::string_view{});
      } else {
        fields_.emplace_back(part.substr(0, eq), part.substr(eq + 1));
      }
    }
    at = end + 1;
  }
}

bool endsWithKey(std::string_view body, std::string_view key) {
  // The last non-empty "&"-separated part, as the split above would see it.
  std::size_t end = body.size();
  while (end > 0 && body[end - 1] == '&') --end;
  // In "a=1&key=k&&" the trailing "&" are skipped, so `end` is 9; the search back from 8 finds the
  // "&" at 3, and the part is "key=k". The tests for zero keep `end - 1` from wrapping around when
  // the body is empty or only "&".
  const std::size_t amp = body.rfind('&', end == 0 ? 0 : end - 1);
  const std::size_t start = amp == std::string_view::npos || end == 0 ? 0 : amp + 1;
  const std::string_view part = body.substr(start, end - start);
  if (part.substr(0, 4) != "key=") return false;
  const std::string_view value = part.substr(4);
  if (value.size() != key.size()) return false;
  // Compared in full whatever the first difference, like a secret would be.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    diff |= static_cast<unsigned char>(value[i] ^ key[i]);
  return diff == 0;
}

// The first field of a repeated name wins. A field sent without "=" gives an empty value, which
// differs from the nullopt of an absent one.
std::optional<std::string_view> FormBody::get(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string escapeText(std::string_view text) {
  std::string out(text);
  for (const auto& [ch, token] : kTokens) out = replaceAll(out, ch, token);
  return out;
}

std::size_t unescapedSize(std::string_view text) {
  std::size_t size = 0;
  scanTokens(
      text, [&](std::string_view run) { size += run.size(); }, [&](char) { ++size; });
  return size;
}

// Measures first and then writes, so the result needs one reservation of its final size. Both
// passes go through scanTokens and therefore agree on what a token is. A decoded character is not
// scanned again.
std::string unescapeText(std::string_view text) {
  std::string out;
  out.reserve(unescapedSize(text));
  scanTokens(
      text, [&](std::string_view run) { out.append(run); }, [&](char c) { out.push_back(c); });
  return out;
}

// Changes only ASCII letters, whatever the locale; other bytes, including those of UTF-8
// sequences, pass unchanged.
std::string canonicalName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The name ends at the first "(" and the password at the final ")", so "Ann(pa(1)" gives the name
// "ann" and the password "pa(1". An empty password is accepted here, an empty name is not.
std::optional<AccountAddress> parseAccountAddress(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos || text.empty() || text.back() != ')') return std::nullopt;
  const std::size_t close = text.size() - 1;
  if (close <= open) return std::nullopt;
  AccountAddress out;
  out.name = canonicalName(text.substr(0, open));
  out.password = std::string(text.substr(open + 1, close - open - 1));
  if (out.name.empty()) return std::nullopt;
  return out;
}

std::optional<FileAddress> parseFileAddress(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The usual case, where the last "/" parts account and file. The file name is not checked here
  // and may be empty, as in "ann(pw)/"; fileNameProblem is what judges it.
  if (auto account = parseAccountAddress(text.substr(0, slash))) {
    return FileAddress{std::move(*account), std::string(text.substr(slash + 1))};
  }
  // A file name holding "/" ("name(password)/a/b.info"): the account is what
  // ends at the last ")/" (no password holds "/"), and the name is refused
  // for what it is rather than read as no account at all.
  const std::size_t close = text.rfind(")/");
  if (close == std::string_view::npos) return std::nullopt;
  auto account = parseAccountAddress(text.substr(0, close + 1));
  if (!account) return std::nullopt;
  return FileAddress{std::move(*account), std::string(text.substr(close + 2))};
}

bool isValidEmail(std::string_view text, bool allowHash) {
  if (text.find_first_of("&=+%") != std::string_view::npos) return false;
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return false;
  // The dot has to follow the first "@", so "a.b@c" is refused.
  if (text.find('.', at + 1) == std::string_view::npos) return false;
  bool hashSeen = false;
  for (char c : text) {
    if (isAsciiLetterOrDigit(c) || c == '@' || c == '.' || c == '_' || c == '-') continue;
    if (c == '#' && allowHash && !hashSeen) {
      hashSeen = true;
      continue;
    }
    return false;
  }
  return true;
}

bool isStudentUsername(std::string_view text) {
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos || hash + 1 >= text.size()) return false;
  if (!isValidEmail(text.substr(0, hash), false)) return false;
  for (char c : text.substr(hash + 1)) {
    if (!isAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

std::string passwordProblem(std::string_view password) {
  if (password.size() < 6) return "The password must be at least 6 characters long.";
  if (password.size() > 128) return "The password may be at most 128 characters long.";
  for (char c : password) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) return "The password may only use plain printable characters.";
    // These include the characters that escapeText replaces and the "(", ")" and "/" at which the
    // address parsers cut. A space passes the range test above and is caught here.
    if (std::string_view("&=+%()/,:#? ").find(c) != std::string_view::npos) {
      return "The password may not include spaces or any of & = + % ( ) / , : # ?";
    }
  }
  return {};
}

bool hasAcceptedExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot);
  for (auto accepted : kAcceptedExtensions) {
    if (ext == accepted) return true;
  }
  return false;
}

// The order decides which message is given: the length test comes first and so bounds the name
// repeated in the "/" message.
std::string fileNameProblem(std::string_view name) {
  if (name.empty()) return "empty file name";
  if (name.size() > 200) return "file name too long";
  if (name.find('/') != std::string_view::npos) {
    // Named, so that the person told sees which file: the application names
    // a refused upload by what follows the name's last "/". Only a name of
    // the characters of file names is repeated.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return isAsciiLetterOrDigit(c) ||
             std::string_view("@._-#/").find(c) != std::string_view::npos;
    });
    return plain ? "the file name \"" + std::string(name) + "\" holds \"/\""
                 : "file name holds \"/\"";
  }
  if (name.front() == '.') return "file name starts with a dot";
  if (name.find("..") != std::string_view::npos) return "file name holds ..";
  for (char c : name) {
    if (!(isAsciiLetterOrDigit(c) || c == '@' || c == '.' || c == '_' || c == '-' || c == '#')) {
      return "file name holds a character that is not allowed";
    }
  }
  if (!hasAcceptedExtension(name)) return "file kind not accepted";
  if (name == "delete.info") return "file name is reserved";
  return {};
}

std::string maskCredentials(std::string_view path) {
  std::string out;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t open = path.find('(', at);
    if (open == std::string_view::npos) break;
    // The credential runs to the last ")" of this path segment group; a
    // password may itself hold ")", so mask up to the last one.
    const std::size_t close = path.rfind(')');
    out.append(path.substr(at, open - at));
    // Without a ")" after this "(" the end of the credential is unknown, so the rest is dropped.
    // This also ends a second round: "a(b)/c(d" becomes "a(***)/c(***".
    if (close == std::string_view::npos || close < open) {
      out.append("(***");
      return out;
    }
    out.append("(***)");
    at = close + 1;
  }
  out.append(path.substr(at));
  return out;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands, so "%41%zz" gives "A%zz".
    // Decoded output is not read again: "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string formValue(std::string_view form, std::string_view name) {
  std::size_t at = 0;
  while (at <= form.size()) {
    std::size_t end = form.find('&', at);
    if (end == std::string_view::npos) end = form.size();
    const std::string_view part = form.substr(at, end - at);
    const std::size_t eq = part.find('=');
    // Names and values are decoded after the split, so "a=x%26y" keeps its "&" inside the value.
    // The first match wins, and an absent name gives the same empty string as an empty value.
    if (percentDecode(part.substr(0, eq), true) == name) {
      return eq == std::string_view::npos ? std::string()
                                          : percentDecode(part.substr(eq + 1), true);
    }
    at = end + 1;
  }
  return {};
}

// Extra slashes after "/php/" are skipped: "/php//calendars/x.ics" gives "x.ics". The result is a
// view into `path`, valid only as long as that text, and may be empty.
std::optional<std::string_view> cataloguePath(std::string_view path) {
  if (path.substr(0, 5) != "/php/") return std::nullopt;
  std::size_t at = 5;
  while (at < path.size() && path[at] == '/') ++at;
  if (path.substr(at, 10) != "calendars/") return std::nullopt;
  return path.substr(at + 10);
}

}  // namespace tovarin::server
