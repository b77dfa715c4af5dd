// The texts and stamps the application shares with the web service.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tovarin::sync {

// "&", "=", "+" and "%" replaced by their "QwErTy[...]" forms, and back.
std::string SafeForServer(const std::string& text);
std::string SafeForServerReverse(const std::string& text);

// The sync stamp of a file written at the instant: UTC year * 10^8 + the
// second of that year. It grows across year ends and equals the service's
// own stamps.
int64_t SyncStampAt(std::time_t utcSeconds);

}  // namespace tovarin::sync
