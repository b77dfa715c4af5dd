#include "server/TeacherFlag.h"

#include "server/Protocol.h"
#include "shared/TextCipher.h"

#include <nlohmann/json.hpp>

namespace tovarin::server {
namespace {

using Json = nlohmann::ordered_json;

// Elements 0-5 make the application's account row; a shorter list is no account file.
constexpr std::size_t kRowFields = 6;
constexpr std::size_t kProof = 2, kName = 3;

// The file's "main" list when it is an account file, else null.
Json* mainOf(Json& json) {
  if (!json.is_object()) return nullptr;
  const auto at = json.find("main");
  if (at == json.end() || !at->is_array() || at->size() < kRowFields) return nullptr;
  if (!(*at)[kName].is_string()) return nullptr;
  return &*at;
}

bool saysTeacher(const Json& main) {
  if (!main[kProof].is_string()) return false;
  const std::string name = unescapeText(main[kName].get<std::string>());
  return shared::decipher(unescapeText(main[kProof].get<std::string>())) == name;
}

}  // namespace

std::optional<bool> accountFileSaysTeacher(std::string_view content) {
  Json json = Json::parse(content, nullptr, /*allow_exceptions=*/false);
  const Json* main = mainOf(json);
  if (!main) return std::nullopt;
  return saysTeacher(*main);
}

std::optional<std::string> accountFileWithFlag(std::string_view content, bool teacher) {
  Json json = Json::parse(content, nullptr, /*allow_exceptions=*/false);
  Json* main = mainOf(json);
  if (!main || saysTeacher(*main) == teacher) return std::nullopt;
  const std::string name = unescapeText((*main)[kName].get<std::string>());
  (*main)[kProof] = teacher ? escapeText(shared::encipher(name)) : std::string();
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tovarin::server
