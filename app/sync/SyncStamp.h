// The texts and stamps the application shares with the web service.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "runtime/core/values/ZVRValue.h"

namespace tovarin::sync {

// "&", "=", "+" and "%" replaced by their "QwErTy[...]" forms, and back.
std::string SafeForServer(const std::string& text);
std::string SafeForServerReverse(const std::string& text);
// Any script value as the text a request carries: a text as it is, booleans
// as "1" and "0", every other value as `string` writes it.
std::string RequestText(const ZVRValue& value);

// The sync stamp of a file written at the instant: UTC year * 10^8 + the
// second of that year. It grows across year ends and equals the service's
// own stamps. `sc_time_now_utc` makes the same number from the date
// built-ins' clock.
int64_t SyncStampAt(std::time_t utcSeconds);
// The stamp of a UTC year and a second of that year.
inline constexpr int64_t kStampYearFactor = 100000000;
inline constexpr int64_t SyncStamp(int64_t year, int64_t secondOfYear) {
    return year * kStampYearFactor + secondOfYear;
}

}  // namespace tovarin::sync
