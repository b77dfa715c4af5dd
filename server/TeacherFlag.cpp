#include "server/TeacherFlag.h"

#include "server/BoundedJson.h"
#include "server/Protocol.h"
#include "shared/CipherEscapes.h"
#include "shared/TextCipher.h"

namespace tovarin::server {
namespace {

using Json = ServiceJson;

// Elements 0-5 make the application's account row; a shorter list is no account file.
constexpr std::size_t kRowFields = 6;
constexpr std::size_t kProof = 2, kName = 3;
// What a student's proof deciphers to when "" cannot serve: no account name
// the application reads as a text, and no value it prints, is this word.
constexpr std::string_view kNotAName = "student";

// The file's "main" list when it is an account file, else null.
Json* mainOf(Json& json) {
  if (!json.is_object()) return nullptr;
  const auto at = json.find("main");
  if (at == json.end() || !at->is_array() || at->size() < kRowFields) return nullptr;
  return &*at;
}

// An element as the application reads it for the comparison, when it is a text.
std::optional<std::string> appText(const Json& element) {
  if (!element.is_string()) return std::nullopt;
  const auto& text = element.get_ref<const std::string&>();
  return unescapeText(std::string_view(text).substr(0, text.find('\0')));
}

std::optional<bool> proves(const Json& main) {
  const auto proof = appText(main[kProof]);
  const auto name = appText(main[kName]);
  if (!proof || !name) return std::nullopt;
  return shared::unescapeFromCipher(shared::decipher(*proof)) == *name;
}

// The proof the service writes for the flag.
std::string proofFor(const Json& main, bool teacher) {
  const auto name = appText(main[kName]);
  if (teacher && name) return escapeText(shared::encipher(shared::escapeForCipher(*name)));
  // A teacher's name that is no text cannot be proved: the copy says student.
  if (name && !name->empty()) return std::string();
  return escapeText(shared::encipher(kNotAName));
}

}  // namespace

AccountFileCopy accountFileCopy(std::string_view content, bool teacher) {
  AccountFileCopy copy;
  auto json = parseBoundedJson(content);
  if (!json) {
    // The application reads an object from a text that opens one.
    const auto first = content.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && content[first] == '{') {
      copy.kind = AccountFileCopy::Kind::Withheld;
    }
    return copy;
  }
  Json* main = mainOf(*json);
  if (!main) return copy;
  const std::string proof = proofFor(*main, teacher);
  const Json& stored = (*main)[kProof];
  if (stored.is_string() && stored.get_ref<const std::string&>() == proof) return copy;
  (*main)[kProof] = proof;
  copy.kind = AccountFileCopy::Kind::Rewritten;
  copy.text = json->dump(-1, ' ', false, Json::error_handler_t::replace);
  return copy;
}

std::optional<std::string> accountFileWithFlag(std::string_view content, bool teacher) {
  AccountFileCopy copy = accountFileCopy(content, teacher);
  if (copy.kind != AccountFileCopy::Kind::Rewritten) return std::nullopt;
  return std::move(copy.text);
}

std::optional<bool> accountFileSaysTeacher(std::string_view content) {
  auto json = parseBoundedJson(content);
  const Json* main = json ? mainOf(*json) : nullptr;
  if (!main) return std::nullopt;
  return proves(*main);
}

std::optional<std::string> accountFileName(std::string_view content) {
  auto json = parseBoundedJson(content);
  const Json* main = json ? mainOf(*json) : nullptr;
  if (!main) return std::nullopt;
  return appText((*main)[kName]);
}

}  // namespace tovarin::server
