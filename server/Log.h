// The service's log: one line per event on standard error, with a UTC time.
// Callers never pass request bodies or credentials to it.
#pragma once

#include <string_view>

namespace tovarin::server {

void logLine(std::string_view text);

}  // namespace tovarin::server
