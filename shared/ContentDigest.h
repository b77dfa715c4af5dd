// The digest by which the application names the copy of a file its edit
// began from, and by which the service finds that copy among those it
// keeps: SHA-256 (FIPS 180-4) of the file's bytes, as 64 lower-case hex
// digits. Both sides digest exactly the bytes the service stores and serves.
#pragma once

#include <string>
#include <string_view>

namespace tovarin::shared {

// Lower-case hex digits of a digest.
inline constexpr std::size_t kContentDigestLength = 64;

std::string contentDigest(std::string_view bytes);

// Whether the text has the form of a digest (64 lower-case hex digits).
bool isContentDigest(std::string_view text);

}  // namespace tovarin::shared
