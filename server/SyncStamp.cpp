/*
 * Reads the stamp a file's JSON text carries and builds new ones from a UTC time, keeping no
 * state.
 */
#include "server/SyncStamp.h"

#include "server/BoundedJson.h"

namespace tovarin::server {

std::optional<double> readSyncStamp(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text that does not open an object is turned away before the parser runs.
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  const auto json = parseBoundedJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  const auto it = json->find("sync_time");
  if (it == json->end() || !it->is_array() || it->empty() || !(*it)[0].is_number())
    return std::nullopt;
  return (*it)[0].get<double>();
}

std::int64_t syncStampAt(std::time_t utcSeconds) {
  std::tm parts{};
  gmtime_r(&utcSeconds, &parts);
  std::tm yearStart{};
  yearStart.tm_year = parts.tm_year;
  yearStart.tm_mday = 1;
  const std::time_t start = timegm(&yearStart);
  const std::int64_t year = parts.tm_year + 1900;
  // A year has fewer than 10^8 seconds, so years never overlap: one day into 2024 gives
  // 202400086400.
  return year * 100000000LL + static_cast<std::int64_t>(utcSeconds - start);
}

}  // namespace tovarin::server
