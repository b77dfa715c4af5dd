// Sync stamps of account files: reading element 0 of a file's "sync_time", and
// making a fresh stamp that is newer than any earlier one.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace tovarin::server {

// Element 0 of "sync_time" when the text is a JSON object holding it as a number.
std::optional<double> readSyncStamp(std::string_view text);

// UTC year * 10^8 + second of the year: grows with time across year ends and
// is larger than every unpadded year-and-second stamp of the same year.
std::int64_t syncStampAt(std::time_t utcSeconds);

}  // namespace tovarin::server
