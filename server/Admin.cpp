#include "server/Admin.h"

#include "server/Protocol.h"
#include "server/SyncStamp.h"
#include "shared/TextCipher.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tovarin::server {

std::int64_t makeTeacher(Store& store, const std::string& name, std::time_t now) {
  const auto account = store.findAccount(canonicalName(name));
  if (!account) throw AdminError("no account named " + canonicalName(name));
  const auto file = store.getFile(account->id, "account.info");
  if (!file) {
    throw AdminError(
        "account " + account->name +
        " has no account.info yet: sign in once with the application, then run this again");
  }
  auto json = nlohmann::ordered_json::parse(file->content, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object() || !json.contains("main") || !json["main"].is_array() ||
      json["main"].size() < 5) {
    throw AdminError("the stored account.info of " + account->name + " is not an account file");
  }
  auto& main = json["main"];
  // The application compares element 2, deciphered, with element 3 as it
  // stores it (the name as typed), so encipher that very text.
  const std::string stored =
      main[3].is_string() ? unescapeText(main[3].get<std::string>()) : account->name;
  if (canonicalName(stored) != account->name) {
    throw AdminError("the stored account.info of " + account->name + " names another account");
  }
  main[2] = escapeText(shared::encipher(stored));

  std::int64_t stamp = syncStampAt(now);
  if (file->stamp && *file->stamp >= static_cast<double>(stamp)) {
    stamp = static_cast<std::int64_t>(std::floor(*file->stamp)) + 1;
  }
  json["sync_time"] = nlohmann::ordered_json::array({stamp});
  const std::string text =
      json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  store.setTeacher(account->id, true);
  if (store.putFile(account->id, "account.info", text, static_cast<double>(stamp), "admin",
                    static_cast<std::int64_t>(now)) != PutResult::Stored) {
    throw AdminError("account.info changed meanwhile; run the command again");
  }
  return stamp;
}

}  // namespace tovarin::server
