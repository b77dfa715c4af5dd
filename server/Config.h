// The service's settings: defaults, then the environment, then a config file,
// then command-line flags, each later source overriding the earlier ones.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovarin::server {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 8471;
  std::string dataDir = "tovarin-data";
  std::string accessKey;  // defaults to the client's built-in key

  // Where accounts and files live: "sqlite" (a file in dataDir, the default)
  // or "postgresql", reached with the libpq connection string `database`
  // (e.g. "host=/run/postgresql dbname=tovarin user=tovarin"). Its password,
  // when one is needed, is read from databasePasswordFile (or libpq's own
  // PGPASSFILE), never given in the connection string of a shared config.
  std::string store = "sqlite";
  std::string database;
  std::string databasePasswordFile;

  // Password verifiers (Argon2id). Lower costs are only for tests.
  unsigned long long hashOps = 0;  // 0: libsodium's interactive limit
  std::size_t hashMemoryKiB = 0;   // 0: libsodium's interactive limit
  unsigned hashParallel = 0;       // concurrent hash computations; 0: cores

  // Failed sign-ins (and failed credential checks of sync requests). One
  // address that fails too often for one name, or for any names, is refused
  // for the rest of the window. A name is never locked: its failures from
  // everywhere only slow its password checks down, by a delay that doubles
  // with each failure from failDelayMs up to failDelayMaxMs, so an owner
  // whose address has not failed always gets in.
  int failLimitPerNameAndAddress = 10;
  int failLimitPerAddress = 50;
  int failWindowSeconds = 900;
  int failDelayMs = 100;
  int failDelayMaxMs = 3000;
  // Registration and password-reset requests per address in the same window.
  int accountActionsPerAddress = 20;
  // Student accounts one verified teacher may create in the same window: a
  // class or two in one sitting, from one school address; not a flood.
  int studentsPerTeacher = 100;

  std::size_t maxFileBytes = 32u * 1024u * 1024u;

  // Threads: ioThreads move bytes and never wait for anything else (with
  // the local SQLite store they also answer the GETs of small account
  // files, which read without waiting); `threads` run the requests' store work (one
  // store connection each); hashParallel above hashes passwords. Cores are
  // those the process may run on (its CPU affinity), not all the machine's.
  // 0 takes half the cores for each, but every core for the I/O threads
  // with SQLite, where a GET is the I/O thread's own work: measured on
  // loopback, more threads than cores cost more in wake-ups and lock
  // contention than they gain.
  int ioThreads = 0;
  int threads = 0;

  // What one client may hold. The whole request head must arrive within
  // headTimeoutSeconds of its first byte; a kept-alive connection that sends
  // nothing for keepAliveSeconds (shorter) is closed, as is a new one. A body
  // must move bodyMinRate * bodyTimeoutSeconds bytes (or end) within every
  // bodyTimeoutSeconds, counted from its start and from each time it did;
  // replies are sent under the same rule. So a transfer that stops is
  // dropped within bodyTimeoutSeconds, however much it moved before.
  int headTimeoutSeconds = 10;
  int keepAliveSeconds = 5;
  int bodyTimeoutSeconds = 10;
  int bodyMinRate = 8192;
  int maxHeadBytes = 16 * 1024;
  int maxHeaderLines = 100;
  // Connections past these are refused at once (503), never queued. Trusted
  // proxies are not held to the per-address cap.
  int maxConnections = 16000;
  int maxConnectionsPerAddress = 256;
  // Requests waiting for a store thread or a password hash; past this the
  // service answers 503 at once instead of queueing further.
  int maxPendingRequests = 4096;

  // Mail: with no SMTP address, each message is written as a file under
  // <data>/mail. The SMTP password is read from a file, never from a flag.
  std::string smtpUrl;
  std::string smtpUser;
  std::string smtpPasswordFile;
  std::string mailFrom = "Tovarin <no-reply@localhost>";
  std::string publicUrl;  // base of password-reset links; defaults to http://host:port

  bool accessLog = true;
  // Peers (e.g. 127.0.0.1 for a local nginx) whose X-Real-IP header names the
  // client; rate limits per address then count the real clients.
  std::vector<std::string> trustedProxies;

  // Ready-made calendars: <calendarsDir>/catalogue.json and the files it names.
  std::string calendarsDir;  // default <data>/calendars
  // Update manifest: clients older than updateVersion are sent updateUrl.
  long long updateVersion = 0;
  std::string updateUrl;
  // Crash reports: kept this many days, at most this many.
  int crashRetentionDays = 30;
  int crashMaxReports = 1000;
  // Actions that carry no password (library, public calendars, crash
  // reports): per client address, and writes per id, in the window above.
  int openActionsPerAddress = 60;
  int writesPerId = 20;
  // GETs of public calendars per client address in the window above.
  int publicGetsPerAddress = 600;
};

// Thrown for a malformed setting; the message names it.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Command-line arguments left after the options (e.g. "admin make-teacher NAME").
struct CommandLine {
  ServerConfig config;
  std::vector<std::string> rest;
};

// Applies one setting by its config-file name ("listen", "data", "key", ...).
void applySetting(ServerConfig& config, const std::string& name, const std::string& value);

// Reads "name = value" lines ("#" starts a comment) from a file.
std::map<std::string, std::string> readConfigFile(const std::string& path);

// The thread counts in effect (settings of 0 resolved).
int storeThreads(const ServerConfig& config);
int ioThreads(const ServerConfig& config);
// Threads that read and answer the GETs of large files (half the store
// threads, at least one), so that neither the I/O threads nor the store
// threads wait for them.
int largeFileThreads(const ServerConfig& config);
// The cores this process may run on (its CPU affinity), at least 1.
int usableCores();

// Refuses settings that contradict each other (e.g. a keep-alive idle time
// not shorter than the head deadline).
void checkConfig(const ServerConfig& config);

// Builds the configuration from defaults, environment (TOVARIN_SERVER_<NAME>,
// e.g. TOVARIN_SERVER_LISTEN), the file given by --config (or
// TOVARIN_SERVER_CONFIG) and the flags --listen, --data, --key.
CommandLine parseCommandLine(int argc, char** argv);

}  // namespace tovarin::server
