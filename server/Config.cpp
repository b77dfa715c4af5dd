/*
 * Turns named text values from several sources into one checked ServerConfig, and derives the
 * thread counts from it. parseCommandLine drives the work: it seeds the defaults, then sends each
 * value it finds through applySetting, so one name gets the same parsing and limits whichever
 * source it came from. Each call overwrites the field in place, which makes the order of calls the
 * order of precedence. Bad input surfaces as a ConfigError. Limits that involve two settings are
 * left to checkConfig, which runs after the last source. The thread functions work from the
 * finished config and resolve a count of 0 at each call.
 */
#include "server/Config.h"

#include "shared/ServiceDefaults.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tovarin::server {
namespace {

// Strips blanks at both ends and keeps those inside. The carriage return is in the set, so lines
// ending in CRLF read the same as lines ending in LF.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks must leave here, since substr with npos as its start would throw.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Parses a whole decimal number and holds it to low..high, both ends included. The name serves
// only the error message, so the caller passes the setting the operator actually wrote.
long long toNumber(const std::string& name, const std::string& value, long long low,
                   long long high) {
  std::size_t used = 0;
  long long number = 0;
  try {
    number = std::stoll(value, &used);
  } catch (const std::exception&) {
    // stoll throws on text without digits, including empty text, and on values too large for long
    // long. Both end as used == 0 and so share the message below.
    used = 0;
  }
  // Comparing used with the length refuses trailing text: for "10s" stoll returns 10 with used =
  // 2, but the size is 3.
  if (used == 0 || used != value.size() || number < low || number > high) {
    throw ConfigError("setting " + name + ": expected a number from " + std::to_string(low) +
                      " to " + std::to_string(high) + ", got \"" + value + "\"");
  }
  return number;
}

void applyListen(ServerConfig& config, const std::string& value) {
  // The last colon is the separator, because an IPv6 address has colons of its own: "[::1]:8471"
  // splits into "[::1]" and "8471". A colon at position 0 means that no address was given.
  const auto colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw ConfigError("setting listen: expected ADDRESS:PORT, got \"" + value + "\"");
  }
  std::string host = value.substr(0, colon);
  // Brackets only mark where an IPv6 address ends, so "[::1]" is stored as "::1". The size test
  // leaves a bare "[]" as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  config.host = host;
  config.port = static_cast<int>(toNumber("listen", value.substr(colon + 1), 0, 65535));
}

// The names looked up in the environment. A setting handled in applySetting but absent here would
// work in a config file and be ignored in the environment. Order counts too: address and port come
// after listen and so override its parts, and fail_limit_per_name_and_address comes after its
// older name and wins over it.
constexpr const char* kSettingNames[] = {"listen",
                                         "address",
                                         "port",
                                         "data",
                                         "key",
                                         "store",
                                         "database",
                                         "database_password_file",
                                         "trusted_proxies",
                                         "hash_ops",
                                         "hash_memory_kib",
                                         "hash_parallel",
                                         "fail_limit_per_name",
                                         "fail_limit_per_name_and_address",
                                         "fail_limit_per_address",
                                         "fail_window_seconds",
                                         "fail_delay_ms",
                                         "fail_delay_max_ms",
                                         "account_actions_per_address",
                                         "students_per_teacher",
                                         "max_file_bytes",
                                         "threads",
                                         "io_threads",
                                         "head_timeout_seconds",
                                         "keep_alive_seconds",
                                         "body_timeout_seconds",
                                         "body_min_rate",
                                         "max_head_bytes",
                                         "max_header_lines",
                                         "max_connections",
                                         "max_connections_per_address",
                                         "max_pending_requests",
                                         "smtp_url",
                                         "smtp_user",
                                         "smtp_password_file",
                                         "mail_from",
                                         "public_url",
                                         "access_log",
                                         "calendars_dir",
                                         "update_version",
                                         "update_url",
                                         "crash_retention_days",
                                         "crash_max_reports",
                                         "open_actions_per_address",
                                         "writes_per_id",
                                         "public_gets_per_address"};

}  // namespace

// Handles one setting per call and knows nothing of its source. Numeric ranges are checked before
// the casts, so the narrower field types can hold what they are given. Settings that depend on
// each other are not compared here, because the other one may still change.
void applySetting(ServerConfig& config, const std::string& name, const std::string& value) {
  if (name == "listen") {
    applyListen(config, value);
  } else if (name == "address") {
    if (value.empty()) throw ConfigError("setting address: empty address");
    config.host = value;
  } else if (name == "port") {
    config.port = static_cast<int>(toNumber(name, value, 0, 65535));
  } else if (name == "data") {
    if (value.empty()) throw ConfigError("setting data: empty directory");
    config.dataDir = value;
  } else if (name == "key") {
    if (value.empty()) throw ConfigError("setting key: empty key");
    config.accessKey = value;
  } else if (name == "store") {
    if (value != "sqlite" && value != "postgresql") {
      throw ConfigError("setting store: expected sqlite or postgresql, got \"" + value + "\"");
    }
    config.store = value;
  } else if (name == "database") {
    // Never echoed back: the connection string may hold a password.
    config.database = value;
  } else if (name == "database_password_file") {
    config.databasePasswordFile = value;
  } else if (name == "trusted_proxies") {
    // A later source replaces the whole list instead of adding to it, and an empty value leaves no
    // proxies.
    config.trustedProxies.clear();
    std::size_t start = 0;
    // The bound includes value.size() so that a trailing comma is harmless: for "a," the second
    // pass starts at 2, the size, where substr gives empty text, which is skipped.
    while (start <= value.size()) {
      const auto comma = value.find(',', start);
      const std::string item =
          trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!item.empty()) config.trustedProxies.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else if (name == "hash_ops") {
    // The range starts at 1, so the default of 0 cannot be written out: once one source sets a
    // cost, a later one can change it but not return it to the library's limit. The same holds for
    // the two hash settings below.
    config.hashOps = static_cast<unsigned long long>(toNumber(name, value, 1, 100));
  } else if (name == "hash_memory_kib") {
    config.hashMemoryKiB = static_cast<std::size_t>(toNumber(name, value, 8, 4 * 1024 * 1024));
  } else if (name == "hash_parallel") {
    config.hashParallel = static_cast<unsigned>(toNumber(name, value, 1, 1024));
  } else if (name == "fail_limit_per_name_and_address" || name == "fail_limit_per_name") {
    // The older name counted a name's failures from every address; the count
    // is now per address, and config files that still use it keep working.
    config.failLimitPerNameAndAddress = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "fail_limit_per_address") {
    config.failLimitPerAddress = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "fail_window_seconds") {
    config.failWindowSeconds = static_cast<int>(toNumber(name, value, 1, 86400 * 7));
  } else if (name == "fail_delay_ms") {
    config.failDelayMs = static_cast<int>(toNumber(name, value, 0, 60000));
  } else if (name == "fail_delay_max_ms") {
    config.failDelayMaxMs = static_cast<int>(toNumber(name, value, 0, 60000));
  } else if (name == "account_actions_per_address") {
    config.accountActionsPerAddress = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "students_per_teacher") {
    config.studentsPerTeacher = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "max_file_bytes") {
    // The upper limit is 4 GiB. It needs the 1LL, as shifting a 32-bit int by 32 is undefined.
    config.maxFileBytes = static_cast<std::size_t>(toNumber(name, value, 1024, 1LL << 32));
  } else if (name == "threads") {
    // Here 0 is accepted, so a later source can go back to the automatic count that storeThreads
    // works out.
    config.threads = static_cast<int>(toNumber(name, value, 0, 256));
  } else if (name == "io_threads") {
    config.ioThreads = static_cast<int>(toNumber(name, value, 0, 256));
  } else if (name == "head_timeout_seconds") {
    config.headTimeoutSeconds = static_cast<int>(toNumber(name, value, 1, 3600));
  } else if (name == "keep_alive_seconds") {
    config.keepAliveSeconds = static_cast<int>(toNumber(name, value, 1, 3600));
  } else if (name == "body_timeout_seconds") {
    config.bodyTimeoutSeconds = static_cast<int>(toNumber(name, value, 1, 3600));
  } else if (name == "body_min_rate") {
    config.bodyMinRate = static_cast<int>(toNumber(name, value, 1, 1 << 30));
  } else if (name == "max_head_bytes") {
    config.maxHeadBytes = static_cast<int>(toNumber(name, value, 1024, 1 << 20));
  } else if (name == "max_header_lines") {
    config.maxHeaderLines = static_cast<int>(toNumber(name, value, 8, 10000));
  } else if (name == "max_connections") {
    config.maxConnections = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "max_connections_per_address") {
    config.maxConnectionsPerAddress = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "max_pending_requests") {
    config.maxPendingRequests = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "smtp_url") {
    config.smtpUrl = value;
  } else if (name == "smtp_user") {
    config.smtpUser = value;
  } else if (name == "smtp_password_file") {
    config.smtpPasswordFile = value;
  } else if (name == "mail_from") {
    config.mailFrom = value;
  } else if (name == "public_url") {
    config.publicUrl = value;
  } else if (name == "access_log") {
    if (value != "on" && value != "off")
      throw ConfigError("setting access_log: expected on or off");
    config.accessLog = value == "on";
  } else if (name == "calendars_dir") {
    config.calendarsDir = value;
  } else if (name == "update_version") {
    config.updateVersion = toNumber(name, value, 0, 999999999999LL);
  } else if (name == "update_url") {
    // rfind with position 0 can match only at the very start, which makes it a prefix test. Empty
    // text is let through and clears an address set by an earlier source.
    if (!value.empty() && value.rfind("https://", 0) != 0) {
      throw ConfigError("setting update_url: the address must start with https://");
    }
    config.updateUrl = value;
  } else if (name == "crash_retention_days") {
    config.crashRetentionDays = static_cast<int>(toNumber(name, value, 1, 3650));
  } else if (name == "crash_max_reports") {
    config.crashMaxReports = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "open_actions_per_address") {
    config.openActionsPerAddress = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "writes_per_id") {
    config.writesPerId = static_cast<int>(toNumber(name, value, 1, 1000000));
  } else if (name == "public_gets_per_address") {
    config.publicGetsPerAddress = static_cast<int>(toNumber(name, value, 1, 100000000));
  } else {
    // An unknown name is an error rather than being skipped, so a misspelt line in a config file
    // stops the load instead of leaving a default silently in force.
    throw ConfigError("unknown setting \"" + name + "\"");
  }
}

// Returns trimmed names and values without checking that the names exist; applySetting does that.
// A name given twice keeps its last value, and the map hands settings back in alphabetical order,
// not file order.
std::map<std::string, std::string> readConfigFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ConfigError("cannot read config file " + path);
  std::map<std::string, std::string> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto hash = line.find('#');
    // The cut is made wherever the sign stands and there is no quoting, so a value cannot contain
    // "#".
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      throw ConfigError(path + ":" + std::to_string(number) + ": expected name = value");
    }
    // Only the first "=" separates, so a value may hold more of them: "database = host=db user=x"
    // gives the value "host=db user=x".
    out[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return out;
}

// Arguments are gathered first and applied last, because --config must be known before the file is
// read and the flags must still override that file.
CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine result;
  ServerConfig& config = result.config;
  config.accessKey = std::string(shared::kServiceAccessKey);
  config.host = std::string(shared::kServiceDefaultHost);
  config.port = shared::kServiceDefaultPort;

  std::string configFile;
  std::map<std::string, std::string> flags;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it. The next argument is
    // taken as it stands, even if it begins with "--".
    auto takeValue = [&](const std::string& flag) {
      if (i + 1 >= argc) throw ConfigError("option " + flag + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--config") {
      configFile = takeValue(arg);
    } else if (arg == "--listen") {
      flags["listen"] = takeValue(arg);
    } else if (arg == "--data") {
      flags["data"] = takeValue(arg);
    } else if (arg == "--key") {
      flags["key"] = takeValue(arg);
    } else if (arg.rfind("--", 0) == 0) {
      // An option and its value are separate arguments, so "--data=dir" ends here as well.
      throw ConfigError("unknown option " + arg);
    } else {
      result.rest.push_back(arg);
    }
  }

  // Environment, lowest of the explicit sources.
  for (const char* name : kSettingNames) {
    std::string env = "TOVARIN_SERVER_";
    // Builds the variable name, so "data" is looked up as TOVARIN_SERVER_DATA. The cast to
    // unsigned char matters because toupper is undefined for negative values other than EOF.
    for (const char* c = name; *c; ++c)
      env.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*c))));
    if (const char* value = std::getenv(env.c_str())) applySetting(config, name, value);
  }
  // The file's path is not a setting and is not in kSettingNames, so its variable is read
  // separately, and only when --config gave no path.
  if (configFile.empty()) {
    if (const char* value = std::getenv("TOVARIN_SERVER_CONFIG")) configFile = value;
  }
  if (!configFile.empty()) {
    for (const auto& [name, value] : readConfigFile(configFile)) applySetting(config, name, value);
  }
  for (const auto& [name, value] : flags) applySetting(config, name, value);
  // Must follow the last source: a pair that conflicts halfway, such as a raised keep-alive time
  // whose longer head timeout comes from the file, may be valid in the end.
  checkConfig(config);
  return result;
}

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails where the kernel's CPU mask is larger than cpu_set_t. The count then comes from
  // hardware_concurrency, which may return 0 when it cannot tell, hence the minimum of 1.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int storeThreads(const ServerConfig& config) {
  if (config.threads > 0) return config.threads;
  // With 8 usable cores this gives 4. With 1 core the division gives 0 and the minimum of 2
  // applies.
  return std::max(2, usableCores() / 2);
}

// Follows an explicit `threads` setting too: 4 store threads give 2 here, and a setting of 1
// halves to 0 and is raised to 1.
int largeFileThreads(const ServerConfig& config) { return std::max(1, storeThreads(config) / 2); }

int ioThreads(const ServerConfig& config) {
  // An explicit setting wins for either store. Otherwise 8 usable cores give 8 threads with sqlite
  // and 4 with postgresql.
  if (config.ioThreads > 0) return config.ioThreads;
  if (config.store == "sqlite") return usableCores();
  return std::max(1, usableCores() / 2);
}

// Compares final values, defaults included, so changing one setting of a pair can be refused
// because of the other.
void checkConfig(const ServerConfig& config) {
  // An idle kept-alive connection must go before a slow head would: the
  // other way round, a client could hold a connection by sending a head
  // slowly and then idling, each just inside its own limit.
  if (config.keepAliveSeconds >= config.headTimeoutSeconds) {
    throw ConfigError("setting keep_alive_seconds (" + std::to_string(config.keepAliveSeconds) +
                      ") must be shorter than head_timeout_seconds (" +
                      std::to_string(config.headTimeoutSeconds) + ")");
  }
  if (config.failDelayMs > config.failDelayMaxMs) {
    throw ConfigError("setting fail_delay_ms must not exceed fail_delay_max_ms");
  }
  // Lowering max_connections to 200 alone fails here, since the per-address default stays at 256.
  // Equal values pass.
  if (config.maxConnectionsPerAddress > config.maxConnections) {
    throw ConfigError("setting max_connections_per_address must not exceed max_connections");
  }
}

}  // namespace tovarin::server
