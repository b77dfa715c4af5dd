#include "server/Admin.h"

#include "server/BoundedJson.h"
#include "server/Protocol.h"
#include "server/SyncStamp.h"
#include "server/TeacherFlag.h"

#include <cmath>

namespace tovarin::server {
namespace {

using Json = ServiceJson;

// Refuses, before anything is changed, a stored file that is no account file
// naming this account (one nested too deep to read included).
void checkAccountFile(const AccountRow& account, const StoredFile& file) {
  const auto name = accountFileName(file.content);
  if (!name) {
    throw AdminError("the stored account.info of " + account.name + " is not an account file");
  }
  if (canonicalName(*name) != account.name) {
    throw AdminError("the stored account.info of " + account.name + " names another account");
  }
}

// Stores the account's file rewritten for the flag, stamped newer than the
// stored copy so that a client that compares stamps takes it too; returns
// the stamp. Only the flag's element and the stamp change.
std::int64_t storeFileForFlag(Store& store, const AccountRow& account, const StoredFile& file,
                              bool teacher, std::time_t now) {
  const auto rewritten = accountFileWithFlag(file.content, teacher);
  auto json = parseBoundedJson(rewritten ? *rewritten : file.content);
  if (!json) throw AdminError("the stored account.info of " + account.name + " cannot be read");
  std::int64_t stamp = syncStampAt(now);
  if (file.stamp && *file.stamp >= static_cast<double>(stamp)) {
    stamp = static_cast<std::int64_t>(std::floor(*file.stamp)) + 1;
  }
  (*json)["sync_time"] = Json::array({stamp});
  const std::string text = json->dump(-1, ' ', false, Json::error_handler_t::replace);
  if (store.putFile(account.id, "account.info", text, static_cast<double>(stamp), "admin",
                    static_cast<std::int64_t>(now)) != PutResult::Stored) {
    throw AdminError("account.info changed meanwhile; run the command again");
  }
  return stamp;
}

}  // namespace

std::int64_t makeTeacher(Store& store, const std::string& name, std::time_t now) {
  const auto account = store.findAccount(canonicalName(name));
  if (!account) throw AdminError("no account named " + canonicalName(name));
  const auto file = store.getFile(account->id, "account.info");
  if (!file) {
    throw AdminError(
        "account " + account->name +
        " has no account.info yet: sign in once with the application, then run this again");
  }
  checkAccountFile(*account, *file);
  store.setTeacher(account->id, true);
  return storeFileForFlag(store, *account, *file, true, now);
}

std::int64_t makeStudent(Store& store, const std::string& name, std::time_t now) {
  const auto account = store.findAccount(canonicalName(name));
  if (!account) throw AdminError("no account named " + canonicalName(name));
  const auto file = store.getFile(account->id, "account.info");
  if (file) checkAccountFile(*account, *file);
  store.setTeacher(account->id, false);
  return file ? storeFileForFlag(store, *account, *file, false, now) : 0;
}

}  // namespace tovarin::server
