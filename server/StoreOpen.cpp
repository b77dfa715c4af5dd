// Chooses the store from the configuration.
#include "server/Config.h"
#include "server/PgStore.h"
#include "server/SqliteStore.h"

#include <sodium.h>

#include <fstream>

namespace tovarin::server {

std::string databasePassword(const ServerConfig& config) {
  std::string password;
  if (!config.databasePasswordFile.empty()) {
    std::ifstream in(config.databasePasswordFile);
    if (!in) throw StoreError("cannot read " + config.databasePasswordFile);
    std::getline(in, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == ' '))
      password.pop_back();
  }
  return password;
}

std::int64_t newContentStamp() {
  std::int64_t stamp = 0;
  // Random rather than counted: a stamp never comes back after a row is
  // removed and written again, whichever process writes it.
  while (stamp == 0) randombytes_buf(&stamp, sizeof stamp);
  return stamp;
}

std::string sqliteStorePath(const ServerConfig& config) {
  return config.dataDir + "/tovarin.sqlite";
}

std::unique_ptr<Store> openStore(const ServerConfig& config, int connections) {
  if (config.store == "postgresql") {
    if (config.database.empty()) {
      throw StoreError("store postgresql needs the setting database (a libpq connection string)");
    }
    return std::make_unique<PgStore>(config.database, databasePassword(config), connections);
  }
  return std::make_unique<SqliteStore>(sqliteStorePath(config), connections);
}

}  // namespace tovarin::server
