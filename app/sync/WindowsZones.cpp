/*
 * Turns a Windows zone name into a zone database name through one ICU lookup, widening the input
 * to UTF-16 and narrowing the result only after checking that each character is ASCII; every
 * failure gives an empty string.
 */
#include "app/sync/WindowsZones.h"

#include <unicode/ucal.h>

#include <vector>

namespace tovarin::sync {
namespace {

// Windows zone names are a few dozen ASCII characters, database names too.
constexpr size_t kMaxNameLength = 128;
constexpr unsigned char kLastAscii = 0x7f;

}  // namespace

std::string ZoneOfWindowsName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return "";
    std::vector<UChar> windowsName;
    windowsName.reserve(name.size());
    for (const char c : name) {
        if (static_cast<unsigned char>(c) > kLastAscii) return "";
        windowsName.push_back(UChar(c));
    }
    UChar zone[kMaxNameLength];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucal_getTimeZoneIDForWindowsID(windowsName.data(), int32_t(windowsName.size()), nullptr,
                                                          zone, int32_t(kMaxNameLength), &status);
    // ICU reports an unknown name as length 0 without an error, so both are tested.
    if (U_FAILURE(status) || length <= 0 || size_t(length) >= kMaxNameLength) return "";
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        if (zone[i] > kLastAscii) return "";
        out += char(zone[i]);
    }
    return out;
}

}  // namespace tovarin::sync
