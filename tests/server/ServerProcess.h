// Test harness: runs the real tovarin-server on 127.0.0.1 (port 0) with a
// temporary data directory (and store), and speaks the protocol to it over HTTP.
#pragma once

#include <httplib.h>

#include <sys/types.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/ServicePaths.h"

namespace tovarin::server {
class Store;
}

namespace tovarin::testing {

// The PostgreSQL variant of the suite runs with TOVARIN_TEST_PG_STATE naming
// the state file of tests/server/postgres-cluster.sh; every server then gets
// a fresh database of that cluster unless its settings name a store.
bool testingPostgres();
// Creates an empty database in the test cluster; its libpq connection string.
// Throws (failing the test) when the cluster cannot be reached.
std::string newTestDatabase();

// The access key of the client, which the server takes by default.
std::string accessKey();

class ServerProcess {
 public:
  // Settings are written to a config file; fast password hashing is the default.
  explicit ServerProcess(std::map<std::string, std::string> settings = {});
  // A second server on the store of `other` (same database, or same data
  // directory for SQLite), with settings of its own on top.
  ServerProcess(const ServerProcess& other, std::map<std::string, std::string> settings);
  ~ServerProcess();

  // Starts (again) on the same data directory; waits for "listening on".
  void start();
  // SIGTERM and wait.
  void stop();
  // SIGKILL and wait.
  void kill();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& logPath() const { return logPath_; }
  const std::string& configPath() const { return configPath_; }
  const std::string& root() const { return root_; }

  // POST to path (e.g. "/php/login.php?") with a raw body; the reply body, or
  // "<no reply>" when the request failed.
  std::string post(const std::string& path, const std::string& body);
  // A body built from fields in order, ending with "&key=" + the access key.
  std::string postFields(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& fields);
  // GET; status 0 when the request failed.
  httplib::Result get(const std::string& path);

  // Registers an account, uploads the account.info its client would, and makes
  // it a teacher with the admin command. Fails the test on any step.
  void makeTeacher(const std::string& name, const std::string& password);
  // Creates the student `email` as the teacher's own (welcome "Hi", no
  // e-mail sent) and puts its "email(password)" address in `address`.
  // Fails the test on any step.
  void makeStudent(const std::string& teacher, const std::string& teacherPassword,
                   const std::string& email, std::string* address);

  // The settings written to the config file.
  const std::map<std::string, std::string>& settings() const { return settings_; }
  // Opens the server's store directly (with the server stopped or running).
  std::unique_ptr<server::Store> openStore() const;

  // Runs "tovarin-server --config <config> <args...>"; exit code and output.
  int runCommand(const std::vector<std::string>& args, std::string* output = nullptr);

 private:
  void writeConfig();

  std::map<std::string, std::string> settings_;
  std::string root_, dataDir_, logPath_, configPath_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

// Reads a whole file (empty when missing).
std::string readFile(const std::string& path);
// Every regular file below a directory, recursively.
std::vector<std::string> filesBelow(const std::string& dir);

}  // namespace tovarin::testing
