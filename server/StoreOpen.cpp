// Chooses the store from the configuration.
#include "server/Config.h"
#include "server/PgStore.h"
#include "server/SqliteStore.h"

#include <fstream>

namespace tovarin::server {

std::unique_ptr<Store> openStore(const ServerConfig& config, int connections) {
  if (config.store == "postgresql") {
    if (config.database.empty()) {
      throw StoreError("store postgresql needs the setting database (a libpq connection string)");
    }
    std::string password;
    if (!config.databasePasswordFile.empty()) {
      std::ifstream in(config.databasePasswordFile);
      if (!in) throw StoreError("cannot read " + config.databasePasswordFile);
      std::getline(in, password);
      while (!password.empty() && (password.back() == '\r' || password.back() == ' '))
        password.pop_back();
    }
    return std::make_unique<PgStore>(config.database, std::move(password), connections);
  }
  return std::make_unique<SqliteStore>(config.dataDir + "/tovarin.sqlite", connections);
}

}  // namespace tovarin::server
